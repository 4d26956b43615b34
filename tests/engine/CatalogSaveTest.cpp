/*
 * Exercises the catalog save logic end to end against a template database: objects, fields, links
 * and hierarchies are created, edited and dropped through SaveObj, SaveFld, SaveDep, DropObj,
 * DropFld and the link-delete calls. Each test then checks the in-memory catalog (ObjList), the
 * catalog tables and the database's system tables. The Configurator helper builds OBJ and FLD
 * records the way the configurator cards fill them and passes them to those save functions. Its
 * UserObjects member supplies the connection, raw Exec and Sel, Commit and SchemaDiffs. Refusals
 * are checked by the exact message errorOf captures and by counts or snapshots showing nothing was
 * written; most tests also expect an empty SchemaDiffs list after each step.
 */
#include "client/catalog/Dep.h"
#include "client/catalog/Fld.h"
#include "client/catalog/Frml.h"
#include "client/catalog/FrmlParser.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/catalog/ObjValue.h"
#include "client/core/CodeEnums.h"
#include "client/core/DB.h"
#include "client/engine/DepSave.h"
#include "client/engine/FldSave.h"
#include "client/engine/ObjSave.h"
#include "client/engine/RecDep.h"
#include "client/engine/RecFld.h"
#include "client/engine/RecObj.h"
#include "client/engine/SQL.h"
#include "client/engine/TriSave.h"
#include "foundation/ExceptionPos.h"
#include "foundation/firebird/FbDatabase.h"
#include "foundation/firebird/FbStatement.h"
#include "foundation/firebird/FbTransaction.h"
#include "tests/engine/UserObjects.h"
#include "tests/support/ErrorOf.h"
#include "tests/support/Printers.h"
#include "tests/support/database/TemplateDb.h"

#include <gtest/gtest.h>

namespace {

// The configurator's way of making objects and fields: records of OBJ and FLD saved through the save logic.
struct Configurator
{
    // Gives every helper and test the database handle (db), raw Exec and Sel, Commit, the database
    // path and SchemaDiffs; each test makes its own Configurator.
    UserObjects u;

    // Builds an OBJ record from the catalog's own OBJ meta-object and returns the TObj that
    // SaveObj hands back. The second name is AName with one Cyrillic letter appended, so it
    // differs from the first.
    TObj *AddObj(const QString &AName, bool ARef = false, bool ATree = false)
    {
        TRecObj rec;
        rec.SetObj(ObjList().GetObjByTable(QStringLiteral("OBJ")));
        // Defaults come first so that the explicit values set below overwrite them, not the other
        // way round.
        rec.SetDefaultValues();
        rec.RecItemByField(QStringLiteral("OBJ_NAME"))->SetValue(AName);
        rec.RecItemByField(QStringLiteral("OBJ_NAME2"))->SetValue(AName + QStringLiteral("ы"));
        rec.RecItemByField(QStringLiteral("OBJ_REF"))->SetValue(ARef);
        // OBJ_HASTREE is set only on request, so one call can make an object with its hierarchy in
        // a single save while a plain call leaves it off.
        if (ATree)
            rec.RecItemByField(QStringLiteral("OBJ_HASTREE"))->SetValue(true);
        return SaveObj(rec);
    }

    // A new field's record, filled as the card fills it (events on); the caller may change more before SaveFld.
    std::unique_ptr<TRecFld> NewFld(TObj *AObj, TFldType AType, const QString &AName, TObj *ATarget = nullptr)
    {
        auto rec = std::make_unique<TRecFld>();
        rec->SetObj(ObjList().GetObjByTable(QStringLiteral("FLD")));
        rec->SetDefaultValues();
        // Order matters: setting FLDTYPE_ID and OBJ_ID_V fires the record's events, which propose
        // length, name and FK rule (see FieldRecordFollowsTheCardsRules). Setting them after
        // SetDefaultValues keeps those proposals from being overwritten.
        rec->RecItemByField(QStringLiteral("OBJ_ID"))->SetValue(AObj->Id());
        rec->RecItemByField(QStringLiteral("FLDTYPE_ID"))->SetValue(u.db.FldTypeToCode(AType));
        if (ATarget)
            rec->RecItemByField(QStringLiteral("OBJ_ID_V"))->SetValue(ATarget->Id());
        // An empty AName leaves FLD_NAME to whatever the events proposed; this is how a link field
        // takes its target object's name.
        if (!AName.isEmpty())
            rec->RecItemByField(QStringLiteral("FLD_NAME"))->SetValue(AName);
        return rec;
    }

    // Shortcut for a field saved exactly as NewFld prepared it; returns the TFld that SaveFld adds
    // to the object's FldList.
    TFld *AddFld(TObj *AObj, TFldType AType, const QString &AName, TObj *ATarget = nullptr)
    {
        auto rec = NewFld(AObj, AType, AName, ATarget);
        return SaveFld(*rec);
    }

    // Loads an existing field's FLD row for editing, with no defaults applied. AddAllToSelect
    // selects every column and SetRecId picks the row, so a later SaveFld writes back the stored
    // values plus only the items the caller changed.
    std::unique_ptr<TRecFld> EditFld(TFld *AFld)
    {
        auto rec = std::make_unique<TRecFld>();
        rec->SetObj(ObjList().GetObjByTable(QStringLiteral("FLD")));
        rec->AddAllToSelect();
        rec->SetRecId(AFld->Id());
        return rec;
    }

    // The grid's select over every field of the object, run to the end; returns the number of rows.
    int SelectAll(TObj *AObj)
    {
        TSQL sql;
        sql.SetObj(AObj);
        sql.AddAllFld();
        auto q = u.db.CreateIBSQLS();
        // GetSelectSQL(true, false) builds the grid statement over every field added above;
        // SetFltrParams then binds that statement's filter parameters before it runs.
        q->setSQL(sql.GetSelectSQL(true, false));
        sql.SetFltrParams(*q);
        int n = 0;
        // Fetching to eof rather than only preparing makes every row pass through the statement,
        // so a returned count also shows the whole select ran.
        for (q->execQuery(); !q->eof(); q->next())
            ++n;
        q->close();
        return n;
    }

    // Runs a single-value select through UserObjects::Sel and reads it as an integer; used for
    // count(*) checks and once for a column's declared length.
    qint64 Count(const QString &ASql) { return u.Sel(ASql).toInt(); }
};

} // namespace

TEST(CatalogSave, NewObjectGetsGeneratedNamesAndIsUsableAtOnce)
{
    Configurator c;
    TObj *obj = c.AddObj(QStringLiteral("Склад"));
    // The table name comes from the new OBJ_ID: an object saved with id 57 gets table TBL57. The
    // key column follows the same rule with its own FLD_ID, FLD<n>.
    EXPECT_EQ(obj->Table(), QStringLiteral("TBL%1").arg(obj->Id()));
    ASSERT_NE(obj->PKFld, nullptr);
    EXPECT_EQ(obj->PKFld->Field(), QStringLiteral("FLD%1").arg(obj->PKFld->Id()));
    EXPECT_EQ(obj->PKFld->Name(), QStringLiteral("Код"));
    EXPECT_TRUE(obj->PKFld->Sys());
    // The value template a fresh object is expected to carry is the literal %s.
    EXPECT_EQ(obj->Tmpl(), QStringLiteral("%s"));
    EXPECT_EQ(ObjList().GetObjByTable(obj->Table()), obj);
    EXPECT_EQ(c.u.SchemaDiffs(), QStringList());

    TFld *name = c.AddFld(obj, ftStr, QStringLiteral("Название"));
    EXPECT_EQ(name->Field(), QStringLiteral("FLD%1").arg(name->Id()));
    // No length was set on the record, so 50 is the default from SetDefaultValues.
    EXPECT_EQ(name->Len(), 50);
    // The key column's name is used both as the column and as the generator in gen_id, so a
    // generator with that name must exist as soon as the object is saved.
    c.u.Exec(QStringLiteral("insert into %1 (%2, %3) values (gen_id(%2, 1), 'Главный')")
                 .arg(obj->Table(), obj->PKFld->Field(), name->Field()));
    EXPECT_EQ(c.SelectAll(obj), 1);
    EXPECT_EQ(c.u.SchemaDiffs(), QStringList());

    // The catalog read afresh holds the same object.
    const QString table = obj->Table();
    // The table name was copied before Commit, so the lookup afterwards does not go through obj.
    // The two fields are the key and Название.
    c.u.Commit();
    TObj *reloaded = ObjList().GetObjByTable(table);
    EXPECT_EQ(reloaded->FldList.Count(), 2);
}

TEST(CatalogSave, FieldsOfEveryTypeWithLinksAndFormula)
{
    Configurator c;
    TObj *obj = c.AddObj(QStringLiteral("Поставка"));
    // A row before the fields: the new Boolean column must read false in it.
    c.u.Exec(QStringLiteral("insert into %1 (%2) values (gen_id(%2, 1))").arg(obj->Table(), obj->PKFld->Field()));

    // Eight plain types, each saved under its own type name so names never clash within the
    // object; each returned field must report its type and be found in FldList by column.
    const QList<TFldType> plain{ftStr, ftInteg, ftBool, ftNum182, ftNum183, ftNum184, ftDate, ftDateTime};
    for (TFldType t : plain) {
        TFld *f = c.AddFld(obj, t, c.u.db.FldTypeToName(t));
        EXPECT_EQ(f->FldType(), t);
        EXPECT_EQ(obj->FldList.FindByField(f->Field()), f);
    }
    TFld *flag = nullptr;
    // Only one of the plain types is ftBool, so this loop finds exactly one field.
    for (TFld *f : obj->FldList)
        if (f->FldType() == ftBool)
            flag = f;
    ASSERT_NE(flag, nullptr);
    // New rows of a Boolean field start false through its formula 0; existing rows were set to 0.
    EXPECT_EQ(flag->Frml.Text(), QStringLiteral("0"));
    // One row existed before the field was added: it must read 0, and the next check confirms no
    // row was left null.
    EXPECT_EQ(c.Count(QStringLiteral("select count(*) from %1 where %2 = 0").arg(obj->Table(), flag->Field())), 1);
    EXPECT_EQ(c.Count(QStringLiteral("select count(*) from %1 where %2 is null").arg(obj->Table(), flag->Field())), 0);

    // A reference book is proposed "no action", another object "set null".
    TObj *clients = ObjList().GetObjByTable(QStringLiteral("CLIENT"));
    TObj *orders = ObjList().GetObjByTable(QStringLiteral("ORD"));
    // With an empty name the link field takes the target object's name, as checked next.
    TFld *client = c.AddFld(obj, ftFK, QString(), clients);
    EXPECT_EQ(client->Name(), clients->Name());
    EXPECT_EQ(client->FKObj(), clients);
    EXPECT_EQ(client->FKRule(), fkNoAction);
    TFld *order = c.AddFld(obj, ftFK, QStringLiteral("Заказ"), orders);
    EXPECT_EQ(order->FKRule(), fkSetNull);
    // Saving an ftFK field also creates the TDep link. It appears in obj's ParentList, keyed by
    // the field, and in the target's ChildList.
    TDep *link = obj->ParentList.GetByFld(order);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->ParentObj(), orders);
    EXPECT_NE(orders->ChildList.IndexOf(link), -1);

    // A computed field over a linked row.
    auto rec = c.NewFld(obj, ftStr, QStringLiteral("Телефон клиента"));
    TFrml frml;
    // FrmlFromText parses against obj, so every name in the text must resolve from obj, including
    // the link field added just above.
    FrmlFromText(frml, QStringLiteral("Клиент>Телефон + ' / ' + Строка"), obj);
    rec->SetFrml(frml);
    TFld *phone = SaveFld(*rec);
    EXPECT_TRUE(phone->HasFrml());
    EXPECT_EQ(phone->Frml.Text(), QStringLiteral("Клиент>Телефон + ' / ' + Строка"));
    // FRMLIT holds the stored formula items; their count for this text is expected to be 4.
    EXPECT_EQ(c.Count(QStringLiteral("select count(*) from FRMLIT where FLD_ID = %1").arg(phone->Id())), 4);

    EXPECT_EQ(c.SelectAll(obj), 1);
    EXPECT_EQ(c.u.SchemaDiffs(), QStringList());
    const QString table = obj->Table();
    const qint64 phoneId = phone->Id();
    c.u.Commit();
    TObj *reloaded = ObjList().GetObjByTable(table);
    // After Commit the formula must read back with the same text from what was stored.
    EXPECT_EQ(reloaded->GetFldById(phoneId)->Frml.Text(), QStringLiteral("Клиент>Телефон + ' / ' + Строка"));
}

TEST(CatalogSave, LengthChangesOnlyWidenTextFields)
{
    Configurator c;
    TObj *obj = c.AddObj(QStringLiteral("Заметка"));
    TFld *text = c.AddFld(obj, ftStr, QStringLiteral("Текст"));
    TFld *number = c.AddFld(obj, ftInteg, QStringLiteral("Номер"));
    // One edit of FLD_LEN and the message SaveFld must raise; an empty message means the save must
    // go through.
    struct Case
    {
        TFld *fld;
        int len;
        QString error;
    };
    // Order matters: the refused edits run on the unchanged fields, then 60 widens the text field
    // from its default 50, which the checks after the loop rely on. 40 is below 50, so it is
    // refused; any length on an integer field is refused, 0 included.
    const QList<Case> cases{
        {text, 40, QStringLiteral("Длину поля можно только увеличить. Уменьшить нельзя.")},
        {number, 2, QStringLiteral("Длину поля можно менять только у текстового поля.")},
        {number, 0, QStringLiteral("Длину поля можно менять только у текстового поля.")},
        {text, 60, QString()},
    };
    for (const Case &k : cases) {
        auto rec = c.EditFld(k.fld);
        rec->RecItemByField(QStringLiteral("FLD_LEN"))->SetValue(k.len);
        // The cases expect an empty errorOf result for a save that goes through, so one comparison
        // covers both outcomes; the field name and length are streamed to tell failures apart.
        EXPECT_EQ(errorOf([&] { SaveFld(*rec); }), k.error) << k.fld->Name().toStdString() << " " << k.len;
    }
    EXPECT_EQ(text->Len(), 60);
    // Reads the column's declared character length from Firebird's RDB$RELATION_FIELDS and
    // RDB$FIELDS, so the widening must reach the table itself and not only the catalog.
    EXPECT_EQ(c.Count(QStringLiteral("select F.RDB$CHARACTER_LENGTH from RDB$RELATION_FIELDS R join RDB$FIELDS F on "
                                     "F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE where R.RDB$RELATION_NAME = '%1' and "
                                     "R.RDB$FIELD_NAME = '%2'")
                          .arg(obj->Table(), text->Field())),
              60);
    EXPECT_EQ(c.u.SchemaDiffs(), QStringList());

    // A new field without length is refused at its length.
    auto rec = c.NewFld(obj, ftStr, QStringLiteral("Пустой"));
    rec->RecItemByField(QStringLiteral("FLD_LEN"))->SetValue(0);
    // Here the exception type matters as well as its text: ERecItemException names the record item
    // at fault, expected to be the one bound to FLD_LEN.
    try {
        SaveFld(*rec);
        // Reached only if SaveFld returns normally.
        ADD_FAILURE() << "saved without length";
    } catch (const ERecItemException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Длина поля \"Пустой\" должна быть больше нуля."));
        EXPECT_EQ(e.RecItem->Fld->Field(), QStringLiteral("FLD_LEN"));
    }
}

TEST(CatalogSave, HierarchySwitchesOnAndOff)
{
    Configurator c;
    // Created as a reference book (ARef true) without a hierarchy; one row is inserted so the
    // switch acts on a table that holds data.
    TObj *obj = c.AddObj(QStringLiteral("Материал"), true);
    c.u.Exec(QStringLiteral("insert into %1 (%2) values (gen_id(%2, 1))").arg(obj->Table(), obj->PKFld->Field()));

    TRecObj rec;
    rec.SetObj(ObjList().GetObjByTable(QStringLiteral("OBJ")));
    rec.AddAllToSelect();
    // The switch goes through a reloaded OBJ record, as when editing an existing object; SaveObj
    // is expected to return the same TObj, not a new one.
    rec.SetRecId(obj->Id());
    rec.RecItemByField(QStringLiteral("OBJ_HASTREE"))->SetValue(true);
    EXPECT_EQ(SaveObj(rec), obj);
    EXPECT_TRUE(obj->HasTree());
    // Switching on builds a separate tree object. The link's child field is a new field on obj
    // that points at that tree, with rule fkNoAction.
    TDep *link = obj->GetObjTreeLink();
    TObj *tree = link->ParentObj();
    EXPECT_EQ(tree->Name(), QStringLiteral("Иерархия"));
    EXPECT_TRUE(tree->Tree());
    EXPECT_EQ(link->ChildFld()->Name(), QStringLiteral("Группа"));
    EXPECT_EQ(link->FKRule(), fkNoAction);
    EXPECT_EQ(link->ChildFld()->FKObj(), tree);
    // Lft, Rgt and Name are looked up by system id on the tree object.
    const TFld *lft = tree->GetFldBySId(QStringLiteral("Lft"));
    const TFld *rgt = tree->GetFldBySId(QStringLiteral("Rgt"));
    const TFld *name = tree->GetFldBySId(QStringLiteral("Name"));
    // The new tree must hold one root row reading 1:2:Корень.
    EXPECT_EQ(c.u.Sel(QStringLiteral("select %1 || ':' || %2 || ':' || %3 from %4")
                          .arg(lft->Field(), rgt->Field(), name->Field(), tree->Table()))
                  .toString(),
              QStringLiteral("1:2:Корень"));
    EXPECT_EQ(tree->TmplFldList.Count(), 1);
    EXPECT_EQ(c.u.SchemaDiffs(), QStringList());
    // The object's grid select must still run with the new link column, and the row inserted
    // earlier is still there.
    EXPECT_EQ(c.SelectAll(obj), 1);

    // A view of the object showing the group's name keeps the hierarchy.
    c.u.Exec(QStringLiteral("insert into TBL (TBL_ID, OBJ_ID, TBL_SID) values (9001, %1, 'Вид')").arg(obj->Id()));
    c.u.Exec(QStringLiteral("insert into TBLIT (TBLIT_ID, TBL_ID, TBLIT_LFT, TBLIT_RGT, FLD_ID) values (9001, 9001, 1, "
                            "2, %1)")
                 .arg(name->Id()));
    TRecObj off;
    off.SetObj(ObjList().GetObjByTable(QStringLiteral("OBJ")));
    off.AddAllToSelect();
    off.SetRecId(obj->Id());
    off.RecItemByField(QStringLiteral("OBJ_HASTREE"))->SetValue(false);
    // The refusal lists where the hierarchy is used, and obj must still have its tree afterwards.
    EXPECT_EQ(errorOf([&] { SaveObj(off); }),
              QStringLiteral("Иерархия не может быть удалена по следующим причинам:\r\n"
                             "- используется в таблицах объектов:\r\n"
                             "  - в объекте \"Материал\" 1 раз(а)"));
    EXPECT_TRUE(obj->HasTree());

    // With the view row gone, the same record now saves.
    c.u.Exec(QStringLiteral("delete from TBL where TBL_ID = 9001"));
    const qint64 treeId = tree->Id();
    bool dropped = false;
    // The third argument is a callback; the test checks only that it is called during this save.
    SaveObj(off, {}, [&] { dropped = true; });
    EXPECT_TRUE(dropped);
    EXPECT_FALSE(obj->HasTree());
    // After switching off there are no parent links and only the key field is left, so the group
    // field went with the link. The tree's OBJ row and its ObjList entry are gone too.
    EXPECT_TRUE(obj->ParentList.IsEmpty());
    EXPECT_EQ(obj->FldList.Count(), 1);
    EXPECT_EQ(c.Count(QStringLiteral("select count(*) from OBJ where OBJ_ID = %1").arg(treeId)), 0);
    for (TObj *o : ObjList())
        EXPECT_NE(o->Id(), treeId);
    EXPECT_EQ(c.u.SchemaDiffs(), QStringList());
    EXPECT_EQ(c.SelectAll(obj), 1);

    // Clearing "reference book" on the card clears the hierarchy switch too.
    TRecObj card;
    card.SetObj(ObjList().GetObjByTable(QStringLiteral("OBJ")));
    card.AddAllToSelect();
    card.SetRecId(obj->Id());
    card.RecItemByField(QStringLiteral("OBJ_HASTREE"))->SetValue(true);
    card.RecItemByField(QStringLiteral("OBJ_REF"))->SetValue(false);
    // Checked on the record alone, before any save: setting OBJ_REF false must clear OBJ_HASTREE
    // through the record's events.
    EXPECT_FALSE(card.RecItemByField(QStringLiteral("OBJ_HASTREE"))->AsBoolean());
}

TEST(CatalogSave, NewObjectWithHierarchyDeletesWithIt)
{
    Configurator c;
    // ARef and ATree are both true, so the hierarchy is built in the same save that creates the
    // object.
    TObj *obj = c.AddObj(QStringLiteral("Подразделение"), true, true);
    TObj *tree = obj->GetObjTreeLink()->ParentObj();
    const QString treeTable = tree->Table();
    EXPECT_EQ(c.u.SchemaDiffs(), QStringList());
    const int before = ObjList().Count();
    // Dropping the object takes its tree object too. ObjList shrinks by two and the tree's table
    // is gone from RDB$RELATIONS; treeTable was copied before the drop so nothing reads tree
    // afterwards.
    DropObj(obj);
    EXPECT_EQ(ObjList().Count(), before - 2);
    EXPECT_EQ(c.Count(QStringLiteral("select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = '%1'").arg(treeTable)),
              0);
    EXPECT_EQ(c.u.SchemaDiffs(), QStringList());
}

TEST(CatalogSave, DeletingAFieldUsedElsewhereListsThePlaces)
{
    Configurator c;
    TObj *obj = c.AddObj(QStringLiteral("Счёт"));
    TFld *sum = c.AddFld(obj, ftNum182, QStringLiteral("Сумма"));
    // A hand-made filter on obj for user 1, with the access row whose system id is Perm; its
    // single item points at sum.
    c.u.Exec(QStringLiteral("insert into FLTR (FLTR_ID, OBJ_ID, FLTR_NAME, USR_ID, ACCF_ID) values (9001, %1, "
                            "'Крупные', 1, (select ACCF_ID from ACCF where ACCF_SID = 'Perm'))")
                 .arg(obj->Id()));
    c.u.Exec(QStringLiteral("insert into FLTRIT (FLTRIT_ID, FLTR_ID, FLTRIT_LFT, FLTRIT_RGT, FLTRITTP_ID, FLD_ID) "
                            "values (9001, 9001, 1, 2, 4, %1)")
                 .arg(sum->Id()));
    // A computed field reading it.
    auto rec = c.NewFld(obj, ftNum182, QStringLiteral("С НДС"));
    TFrml frml;
    FrmlFromText(frml, QStringLiteral("Сумма * 2"), obj);
    rec->SetFrml(frml);
    SaveFld(*rec);

    // Both uses are reported in one message, each under its own heading with a count, and the
    // field must still be in FldList after the refusal.
    EXPECT_EQ(errorOf([&] { DropFld(sum); }),
              QStringLiteral("Поле не может быть удалено по следующим причинам:\r\n"
                             "- используется в фильтрах объектов:\r\n"
                             "  - в объекте \"Счёт\", у пользователя \"Администратор\", в фильтре \"Крупные\" 1 раз(а)\r\n"
                             "- используется в формулах полей:\r\n"
                             "  - в объекте \"Счёт\" в поле \"С НДС\" 1 раз(а)"));
    EXPECT_EQ(obj->FldList.FindById(sum->Id()), sum);
    // The key field is refused with its own system-field message.
    EXPECT_EQ(errorOf([&] { DropFld(obj->PKFld); }), QStringLiteral("Системное поле удалить нельзя."));

    c.u.Exec(QStringLiteral("delete from FLTR where FLTR_ID = 9001"));
    // The computed field is found by the column name left in its record's FLD_FIELD after SaveFld.
    // Dropping it first removes the last use of sum, so sum can go next.
    DropFld(obj->FldList.FindByField(rec->RecItemByField(QStringLiteral("FLD_FIELD"))->AsString()));
    // The id is copied before DropFld so nothing reads sum after it is dropped.
    const qint64 id = sum->Id();
    DropFld(sum);
    EXPECT_EQ(obj->FldList.FindById(id), nullptr);
    EXPECT_EQ(c.u.SchemaDiffs(), QStringList());
    // No rows were inserted in this test, so the grid returns 0.
    EXPECT_EQ(c.SelectAll(obj), 0);
}

TEST(CatalogSave, LinkFromTheParentsTab)
{
    Configurator c;
    TObj *parent = c.AddObj(QStringLiteral("Договор"));
    TObj *child = c.AddObj(QStringLiteral("Этап"));
    // A new link is set up as the card on OBJ's link tab would do it, using the DEP meta-object
    // and the tab link from OBJ to DEP.
    TObj *depObj = ObjList().GetObjByTable(QStringLiteral("DEP"));
    TObj *objObj = ObjList().GetObjByTable(QStringLiteral("OBJ"));
    TDep *tab = objObj->ChildList.GetByChiObjTable(QStringLiteral("DEP"));
    ASSERT_NE(tab, nullptr);

    TRecDep rec;
    rec.SetObj(depObj);
    // Given the tab and the parent id, SetDefaultValues proposes the link field's name from the
    // parent and the rule fkCascade.
    rec.SetDefaultValues(tab, parent->Id());
    EXPECT_EQ(rec.RecItemByField(QStringLiteral("FLD_NAME_V"))->AsString(), parent->Name());
    EXPECT_EQ(c.u.db.CodeToFKRule(rec.RecItemByField(QStringLiteral("FKRULE_ID"))->Value()), fkCascade);
    // Without a child object the save is refused as a required field.
    EXPECT_EQ(errorOf([&] { SaveDep(rec); }), QStringLiteral("Поле \"Дочерний объект\" обязательно к заполнению."));
    rec.RecItemByField(QStringLiteral("OBJ_ID_V"))->SetValue(child->Id());
    // DEP_DELTR asks for the cascade-delete trigger that the triggers lambda counts below.
    rec.RecItemByField(QStringLiteral("DEP_DELTR"))->SetValue(true);
    TDep *dep = SaveDep(rec);
    EXPECT_EQ(dep->ParentObj(), parent);
    EXPECT_EQ(dep->FKRule(), fkCascade);
    TFld *fld = dep->ChildFld();
    EXPECT_EQ(fld->Obj(), child);
    // The link field is created on the child with the generated FLD<n> column and points at the
    // parent.
    EXPECT_EQ(fld->Field(), QStringLiteral("FLD%1").arg(fld->Id()));
    EXPECT_EQ(fld->FKObj(), parent);
    EXPECT_EQ(child->ParentList.GetByFld(fld), dep);
    EXPECT_EQ(c.u.SchemaDiffs(), QStringList());

    EXPECT_EQ(errorOf([&] { DropObj(parent); }),
              QStringLiteral("Объект не может быть удален по следующим причинам:\r\n- есть дочерние связи"));
    // The cascade-delete trigger follows DEP_DELTR of an existing link.
    auto triggers = [&] {
        // The trigger name is FK_<parent table>_<child table>, looked up in Firebird's
        // RDB$TRIGGERS.
        return c.Count(QStringLiteral("select count(*) from RDB$TRIGGERS where RDB$TRIGGER_NAME = 'FK_%1_%2'")
                           .arg(parent->Table(), child->Table()));
    };
    EXPECT_EQ(triggers(), 1);
    TRecDep edit;
    edit.SetObj(depObj);
    edit.AddAllToSelect();
    edit.SetRecId(dep->Id());
    // The edit record loaded by SetRecId already holds the stored child id.
    EXPECT_EQ(edit.RecItemByField(QStringLiteral("OBJ_ID_V"))->Value().toInt(), child->Id());
    edit.RecItemByField(QStringLiteral("DEP_DELTR"))->SetValue(false);
    edit.RecItemByField(QStringLiteral("DEP_NAME"))->SetValue(QStringLiteral("Этапы договора"));
    EXPECT_EQ(SaveDep(edit), dep);
    // Saving with DEP_DELTR cleared drops the trigger, and the new DEP_NAME becomes the link's
    // SmartName.
    EXPECT_EQ(triggers(), 0);
    EXPECT_EQ(dep->SmartName(), QStringLiteral("Этапы договора"));
    EXPECT_EQ(c.u.SchemaDiffs(), QStringList());
    // A link is deleted in steps. CheckDeleteDep throws if the link is in use, DeleteDep runs
    // inside an explicit transaction, and AfterDeleteDep follows the commit, after which both link
    // lists are expected empty.
    CheckDeleteDep(dep);
    c.u.db.StartTransaction();
    DeleteDep(dep);
    c.u.db.CommitTransaction();
    AfterDeleteDep(dep);
    EXPECT_TRUE(child->ParentList.IsEmpty());
    EXPECT_TRUE(parent->ChildList.IsEmpty());
    // The link's field went with it: only the key field is left on the child.
    EXPECT_EQ(child->FldList.Count(), 1);
    EXPECT_EQ(c.u.SchemaDiffs(), QStringList());
    // With no links left, both objects drop, parent first.
    DropObj(parent);
    DropObj(child);
    EXPECT_EQ(c.u.SchemaDiffs(), QStringList());
}

TEST(CatalogSave, NamesTheStatementBuilderCannotAliasAreRefused)
{
    Configurator c;
    TObj *obj = c.AddObj(QStringLiteral("Журнал"));
    // Counted before the loop: only the first of the three cases saves, so FLD grows by exactly
    // one.
    const qint64 before = c.Count(QStringLiteral("select count(*) from FLD"));
    // The first name has 28 characters and is accepted, the second has 29 and is refused for
    // length, and 1ABC is refused because it starts with a digit.
    const QList<QPair<QString, QString>> cases{
        {QStringLiteral("A234567890123456789012345678"), QString()},
        {QStringLiteral("A2345678901234567890123456789"),
         QStringLiteral("Имя поля \"A2345678901234567890123456789\" длиннее 28 символов: запросы таблиц объекта не "
                        "смогут его использовать.")},
        {QStringLiteral("1ABC"), QStringLiteral("Имя поля \"1ABC\" недопустимо: нужны заглавные латинские буквы, цифры, "
                                                "\"_\" или \"$\", первой - буква.")},
    };
    for (const auto &k : cases) {
        // Each case builds a fresh record and sets its column name explicitly.
        auto rec = c.NewFld(obj, ftInteg, QStringLiteral("Номер"));
        rec->RecItemByField(QStringLiteral("FLD_FIELD"))->SetValue(k.first);
        EXPECT_EQ(errorOf([&] { SaveFld(*rec); }), k.second) << k.first.toStdString();
    }
    EXPECT_EQ(c.Count(QStringLiteral("select count(*) from FLD")), before + 1);
    // The grid select must still run with the accepted 28-character column.
    EXPECT_EQ(c.SelectAll(obj), 0);
}

TEST(CatalogSave, AFailingSchemaChangeLeavesNothing)
{
    Configurator c;
    TObj *obj = c.AddObj(QStringLiteral("Пробный"));
    // A column the catalog does not know: adding a field of that name fails in the database.
    c.u.Exec(QStringLiteral("alter table %1 add STRAY integer").arg(obj->Table()));
    // SaveFld must fail on the clashing column; only a non-empty message is required. No FLD row
    // is left, and only the key field remains in FldList.
    const qint64 before = c.Count(QStringLiteral("select count(*) from FLD"));
    auto rec = c.NewFld(obj, ftInteg, QStringLiteral("Лишний"));
    rec->RecItemByField(QStringLiteral("FLD_FIELD"))->SetValue(QStringLiteral("STRAY"));
    EXPECT_FALSE(errorOf([&] { SaveFld(*rec); }).isEmpty());
    EXPECT_EQ(c.Count(QStringLiteral("select count(*) from FLD")), before);
    EXPECT_EQ(obj->FldList.Count(), 1);
}

TEST(CatalogSave, ExistingFieldFlagsAndValueTemplateFollow)
{
    Configurator c;
    TObj *obj = c.AddObj(QStringLiteral("Касса"));
    TFld *number = c.AddFld(obj, ftInteg, QStringLiteral("Номер"));
    TFld *title = c.AddFld(obj, ftStr, QStringLiteral("Название"));

    auto rec = c.EditFld(number);
    // NOT NULL and default-zero are switched on together with a rename, then switched off again,
    // with SchemaDiffs checked after each save.
    rec->RecItemByField(QStringLiteral("FLD_NOTNULL"))->SetValue(true);
    rec->RecItemByField(QStringLiteral("FLD_DEF0"))->SetValue(true);
    rec->RecItemByField(QStringLiteral("FLD_NAME"))->SetValue(QStringLiteral("Номер кассы"));
    SaveFld(*rec);
    EXPECT_TRUE(number->NotNull());
    EXPECT_TRUE(number->Def0());
    EXPECT_EQ(number->Name(), QStringLiteral("Номер кассы"));
    EXPECT_EQ(c.u.SchemaDiffs(), QStringList());
    auto back = c.EditFld(number);
    back->RecItemByField(QStringLiteral("FLD_NOTNULL"))->SetValue(false);
    back->RecItemByField(QStringLiteral("FLD_DEF0"))->SetValue(false);
    SaveFld(*back);
    EXPECT_EQ(c.u.SchemaDiffs(), QStringList());

    // The value template: the card edits a copy and the save writes it.
    TRecObj card;
    card.SetObj(ObjList().GetObjByTable(QStringLiteral("OBJ")));
    card.AddAllToSelect();
    card.SetRecId(obj->Id());
    // A TObjValue entry naming the title field is added to the card's own list. Modified is set
    // alongside the change, as in every test here that edits TmplFldList.
    auto entry = std::make_unique<TObjValue>(ObjList());
    entry->SetObj(obj);
    entry->SetFld(title);
    card.TmplFldList.Add(std::move(entry));
    card.TmplFldList.Modified = true;
    SaveObj(card);
    // After the save, obj's own list holds one entry for title and OBJVALUE has the matching row.
    ASSERT_EQ(obj->TmplFldList.Count(), 1);
    EXPECT_EQ(obj->TmplFldList[0]->Fld(), title);
    EXPECT_EQ(c.Count(QStringLiteral("select count(*) from OBJVALUE where OBJ_ID = %1 and FLD_ID = %2")
                          .arg(obj->Id())
                          .arg(title->Id())),
              1);
    // That template entry now stops title from being dropped.
    EXPECT_EQ(errorOf([&] { DropFld(title); }),
              QStringLiteral("Поле не может быть удалено по следующим причинам:\r\n"
                             "- используется в шаблонах значения объектов:\r\n"
                             "  - в объекте \"Касса\" 1 раз(а)"));
}

TEST(CatalogSave, FieldRecordFollowsTheCardsRules)
{
    Configurator c;
    TObj *obj = c.AddObj(QStringLiteral("Сотрудник"));
    TObj *clients = ObjList().GetObjByTable(QStringLiteral("CLIENT"));
    TObj *users = ObjList().GetObjByTable(QStringLiteral("USR"));
    // The name is left empty so the name proposals can be seen; events are on, as NewFld leaves
    // them.
    auto rec = c.NewFld(obj, ftStr, QString());
    // Reads an item's raw Value by column name.
    auto value = [&](const char *field) { return rec->RecItemByField(QString::fromLatin1(field))->Value(); };
    EXPECT_EQ(value("FLD_LEN").toInt(), 50);

    // A link target proposes the name and the rule, and takes them back when cleared.
    rec->RecItemByField(QStringLiteral("FLDTYPE_ID"))->SetValue(c.u.db.FldTypeToCode(ftFK));
    EXPECT_EQ(value("FLD_LEN").toInt(), 1);
    rec->RecItemByField(QStringLiteral("OBJ_ID_V"))->SetValue(clients->Id());
    EXPECT_EQ(value("FLD_NAME").toString(), clients->Name());
    EXPECT_EQ(c.u.db.CodeToFKRule(value("FKRULE_ID_V")), fkNoAction);
    // FLD_ACC is set before the switch to USR, to show that changing the target clears it.
    rec->RecItemByField(QStringLiteral("FLD_ACC"))->SetValue(true);
    rec->RecItemByField(QStringLiteral("OBJ_ID_V"))->SetValue(users->Id());
    EXPECT_EQ(value("FLD_NAME").toString(), users->Name());
    EXPECT_FALSE(rec->RecItemByField(QStringLiteral("FLD_ACC"))->AsBoolean());
    // USR is treated as another object, not a reference book, so the proposed rule becomes
    // fkSetNull.
    EXPECT_EQ(c.u.db.CodeToFKRule(value("FKRULE_ID_V")), fkSetNull);
    // Clearing the target takes back both the name and the rule it proposed.
    rec->RecItemByField(QStringLiteral("OBJ_ID_V"))->SetValue(Variant::null());
    EXPECT_TRUE(value("FLD_NAME").isEmpty());
    EXPECT_TRUE(value("FKRULE_ID_V").isEmpty());

    // A typed name stays when the target changes.
    rec->RecItemByField(QStringLiteral("FLD_NAME"))->SetValue(QStringLiteral("Менеджер"));
    rec->RecItemByField(QStringLiteral("OBJ_ID_V"))->SetValue(users->Id());
    EXPECT_EQ(value("FLD_NAME").toString(), QStringLiteral("Менеджер"));

    // Another type drops the link; a Boolean field gets the formula 0; a key type no formula at all.
    rec->RecItemByField(QStringLiteral("FLDTYPE_ID"))->SetValue(c.u.db.FldTypeToCode(ftBool));
    EXPECT_TRUE(value("OBJ_ID_V").isEmpty());
    EXPECT_EQ(value("FLD_FRML_V").toString(), QStringLiteral("0"));
    EXPECT_TRUE(rec->RecItemByField(QStringLiteral("FLD_HASFRML"))->AsBoolean());
    // FLD_BOOL3 is set so the next type switch can be seen clearing it together with the formula.
    rec->RecItemByField(QStringLiteral("FLD_BOOL3"))->SetValue(true);
    rec->RecItemByField(QStringLiteral("FLDTYPE_ID"))->SetValue(c.u.db.FldTypeToCode(ftPK));
    EXPECT_TRUE(rec->Frml.IsEmpty());
    EXPECT_FALSE(rec->RecItemByField(QStringLiteral("FLD_HASFRML"))->AsBoolean());
    EXPECT_FALSE(rec->RecItemByField(QStringLiteral("FLD_BOOL3"))->AsBoolean());
    // Marking the field virtual brings the proposed length to 0.
    rec->RecItemByField(QStringLiteral("FLD_VIRT"))->SetValue(true);
    EXPECT_EQ(value("FLD_LEN").toInt(), 0);

    // With events off (a card loading its values) nothing is proposed.
    auto quiet = c.NewFld(obj, ftStr, QString());
    // NoEvents is set after NewFld has run, so the default length of 50 is already there; the type
    // change then proposes nothing.
    quiet->NoEvents = true;
    quiet->RecItemByField(QStringLiteral("FLDTYPE_ID"))->SetValue(c.u.db.FldTypeToCode(ftBool));
    EXPECT_EQ(quiet->RecItemByField(QStringLiteral("FLD_LEN"))->Value().toInt(), 50);
    EXPECT_TRUE(quiet->Frml.IsEmpty());
}

TEST(CatalogSave, FieldsAndLinksOnACardAreKept)
{
    Configurator c;
    TObj *parent = c.AddObj(QStringLiteral("Проект"));
    TObj *child = c.AddObj(QStringLiteral("Задача"));
    TFld *link = c.AddFld(child, ftFK, QStringLiteral("Проект"), parent);
    TFld *note = c.AddFld(child, ftStr, QStringLiteral("Описание"));
    c.u.Exec(QStringLiteral("insert into CRD (CRD_ID, OBJ_ID, CRD_NAME, CRD_DEF) values (9001, %1, 'Задача', 1)")
                 .arg(child->Id()));
    c.u.Exec(QStringLiteral("insert into CTRL (CTRL_ID, CRD_ID, FLD_ID, CTRLTYPE_ID, CTRL_LFT, CTRL_RGT) values "
                            "(9001, 9001, null, 1, 1, 6)"));
    // Two field controls inside root control 9001 (left 1, right 6). For i = 0 it is 9002 for link
    // with left 2 and right 3; for i = 1 it is 9003 for note with left 4 and right 5.
    for (int i = 0; i < 2; ++i)
        c.u.Exec(QStringLiteral("insert into CTRL (CTRL_ID, CRD_ID, FLD_ID, CTRLTYPE_ID, CTRL_LFT, CTRL_RGT) values "
                                "(%1, 9001, %2, 4, %3, %4)")
                     .arg(9002 + i)
                     .arg((i ? note : link)->Id())
                     .arg(2 + 2 * i)
                     .arg(3 + 2 * i));
    // note sits on the card once, so DropFld is refused with the card count.
    EXPECT_EQ(errorOf([&] { DropFld(note); }),
              QStringLiteral("Поле не может быть удалено по следующим причинам:\r\n- используется в карточках 1 раз(а)"));
    TDep *dep = child->ParentList.GetByFld(link);
    ASSERT_NE(dep, nullptr);
    // The link's field is on the card too, so the link's delete check is refused.
    EXPECT_EQ(errorOf([&] { CheckDeleteDep(dep); }),
              QStringLiteral("Связь не может быть удалена по следующим причинам:\r\n"
                             "- поле связи используется в карточках объектов:\r\n"
                             "  - в объекте \"Задача\" 1 раз(а)"));
    // Once the card row is deleted, the link check and the field drop both go through.
    c.u.Exec(QStringLiteral("delete from CRD where CRD_ID = 9001"));
    CheckDeleteDep(dep);
    DropFld(note);
    EXPECT_EQ(c.u.SchemaDiffs(), QStringList());
}

// Every place that uses a link or a field keeps it, in the system's words, whether the link card, the fields grid or
// the objects grid deletes: nothing is taken by the catalog's cascades, no raw server error.
TEST(CatalogSave, EveryUseOfALinkOrFieldKeepsIt)
{
    Configurator c;
    TObj *project = c.AddObj(QStringLiteral("Проект"));
    TObj *task = c.AddObj(QStringLiteral("Задача"));
    TFld *link = c.AddFld(task, ftFK, QStringLiteral("Проект"), project);
    TDep *dep = task->ParentList.GetByFld(link);
    ASSERT_NE(dep, nullptr);
    TFld *hours = c.AddFld(task, ftInteg, QStringLiteral("Часы"));
    TFld *plan = c.AddFld(task, ftInteg, QStringLiteral("План"));
    TFld *tasks = c.AddFld(project, ftInteg, QStringLiteral("Задач"));
    // A snapshot of the FLD, DEP, ST and FLTRIT counts joined into one string. refused compares it
    // before and after each action, so a refused delete may not remove rows from any of these
    // tables.
    const QString catalog = QStringLiteral("select (select count(*) from FLD) || ':' || (select count(*) from DEP) || "
                                           "':' || (select count(*) from ST) || ':' || (select count(*) from FLTRIT) from RDB$DATABASE");
    const QString head = QStringLiteral("Поле не может быть удалено по следующим причинам:\r\n");
    const QString linkHead = QStringLiteral("Связь не может быть удалена по следующим причинам:\r\n");
    const QString objHead = QStringLiteral("Объект не может быть удален по следующим причинам:\r\n");
    // Runs an action that must fail with exactly AMessage and leave the snapshot unchanged; the
    // message is streamed on mismatch to tell the cases apart.
    auto refused = [&](const std::function<void()> &AAction, const QString &AMessage) {
        const Variant before = c.u.Sel(catalog);
        EXPECT_EQ(errorOf(AAction), AMessage);
        EXPECT_EQ(c.u.Sel(catalog).toString(), before.toString()) << AMessage.toStdString();
    };

    // A pivot report grouping on the link field itself.
    c.u.Exec(QStringLiteral("insert into ST (ST_ID, OBJ_ID, ST_NAME, ROWFLD_ID) values (9001, %1, 'По проектам', %2)")
                 .arg(task->Id())
                 .arg(link->Id()));
    refused([&] { CheckDeleteDep(dep); },
            linkHead + QStringLiteral("- поле связи используется в сводных таблицах:\r\n"
                                      "  - в сводной таблице \"По проектам\""));
    refused([&] { DropFld(link); },
            head + QStringLiteral("- используется в сводных таблицах:\r\n  - в сводной таблице \"По проектам\""));
    c.u.Exec(QStringLiteral("delete from ST where ST_ID = 9001"));

    // A condition comparing with another field; a condition testing for rows along the link.
    c.u.Exec(QStringLiteral("insert into FLTR (FLTR_ID, OBJ_ID, FLTR_NAME, USR_ID, ACCF_ID) values (9001, %1, "
                            "'Перерасход', 1, (select ACCF_ID from ACCF where ACCF_SID = 'Perm'))")
                 .arg(task->Id()));
    // FLD_ID_VALUE makes plan the comparison value of the condition on hours; dropping plan is
    // refused under its own heading.
    c.u.Exec(QStringLiteral("insert into FLTRIT (FLTRIT_ID, FLTR_ID, FLTRIT_LFT, FLTRIT_RGT, FLTRITTP_ID, FLD_ID, "
                            "FLD_ID_VALUE) values (9001, 9001, 1, 2, 4, %1, %2)")
                 .arg(hours->Id())
                 .arg(plan->Id()));
    const QString overrun =
        QStringLiteral("  - в объекте \"Задача\", у пользователя \"Администратор\", в фильтре \"Перерасход\" 1 раз(а)");
    refused([&] { DropFld(plan); },
            head + QStringLiteral("- используется как значение условия в фильтрах объектов:\r\n") + overrun);
    // This filter has no USR_ID, so the user name in the messages is empty. Its item refers to the
    // link itself through DEP_ID, and the link delete, the field drop and the object drop are all
    // refused.
    c.u.Exec(QStringLiteral("insert into FLTR (FLTR_ID, OBJ_ID, FLTR_NAME, ACCF_ID) values (9002, %1, "
                            "'С задачами', (select ACCF_ID from ACCF where ACCF_SID = 'Perm'))")
                 .arg(project->Id()));
    c.u.Exec(QStringLiteral("insert into FLTRIT (FLTRIT_ID, FLTR_ID, FLTRIT_LFT, FLTRIT_RGT, FLTRITTP_ID, DEP_ID) "
                            "values (9002, 9002, 1, 2, 12, %1)")
                 .arg(dep->Id()));
    const QString withTasks = QStringLiteral("- связь используется в условиях \"существует\" в фильтрах объектов:\r\n"
                                             "  - в объекте \"Проект\", у пользователя \"\", в фильтре \"С задачами\" "
                                             "1 раз(а)");
    refused([&] { CheckDeleteDep(dep); }, linkHead + withTasks);
    refused([&] { DropFld(link); }, head + withTasks);
    refused([&] { DropObj(task); },
            objHead + QStringLiteral("- поля и связи используются в фильтрах:\r\n"
                                     "  - в объекте \"Проект\", у пользователя \"\", в фильтре \"С задачами\" 1 раз(а)"));
    c.u.Exec(QStringLiteral("delete from FLTR where FLTR_ID = 9002"));

    // A count along the link reads no field of the rows it counts.
    TTriSpec count;
    // A ttAddCnt trigger spec on the link that writes into the project's Задач field; SaveTri
    // returns the id that DropTri later uses.
    count.TriType = ttAddCnt;
    count.Dep = dep;
    count.DFld = tasks;
    const qint64 tri = SaveTri(count);
    // While the trigger exists, both the object drop and the link check are refused.
    refused([&] { DropObj(task); }, objHead + QStringLiteral("- поля используются в триггерах 1 раз(а)"));
    refused([&] { CheckDeleteDep(dep); }, linkHead + QStringLiteral("- связь используются в триггерах 1 раз(а)"));
    DropTri(tri, true);
    EXPECT_EQ(c.u.SchemaDiffs(), QStringList());

    // A link with the cascade-delete trigger: deleting its field takes the trigger with it.
    TRecDep edit;
    edit.SetObj(ObjList().GetObjByTable(QStringLiteral("DEP")));
    edit.AddAllToSelect();
    edit.SetRecId(dep->Id());
    edit.RecItemByField(QStringLiteral("DEP_DELTR"))->SetValue(true);
    SaveDep(edit);
    // DropFld on the link field removes the link and its cascade trigger, with no separate
    // CheckDeleteDep or DeleteDep calls.
    DropFld(link);
    EXPECT_EQ(task->ParentList.GetByFld(link), nullptr);
    EXPECT_EQ(c.Count(QStringLiteral("select count(*) from RDB$TRIGGERS where RDB$TRIGGER_NAME = 'FK_%1_%2'")
                          .arg(project->Table(), task->Table())),
              0);
    EXPECT_EQ(c.u.SchemaDiffs(), QStringList());

    // The object's own filter goes with it.
    DropObj(task);
    // Filter 9001 still referred to task's fields and is expected to be gone with the object.
    EXPECT_EQ(c.Count(QStringLiteral("select count(*) from FLTR where FLTR_ID = 9001")), 0);
    EXPECT_EQ(c.u.SchemaDiffs(), QStringList());
}

// Switching a hierarchy off takes nothing away silently: reports grouped by it, value-template entries through its
// group and document-template columns keep it; with them gone it goes and leaves no entry pointing at its fields.
TEST(CatalogSave, HierarchyInUseStays)
{
    Configurator c;
    TObj *obj = c.AddObj(QStringLiteral("Товар"), true, true);
    TDep *treeLink = obj->GetObjTreeLink();
    TObj *tree = treeLink->ParentObj();
    TFld *group = treeLink->ChildFld();
    TFld *groupName = tree->GetFldBySId(QStringLiteral("Name"));
    // Each call loads a fresh OBJ record for obj, so no save reuses a record that was already
    // saved.
    auto editObj = [&] {
        auto rec = std::make_unique<TRecObj>();
        rec->SetObj(ObjList().GetObjByTable(QStringLiteral("OBJ")));
        rec->AddAllToSelect();
        rec->SetRecId(obj->Id());
        return rec;
    };
    // Adds a template entry that reads the tree's Name through the group link field, held in Path;
    // this uses the hierarchy by path.
    auto throughGroup = [&](TRecObj &ARec) {
        auto entry = std::make_unique<TObjValue>(ObjList());
        entry->SetObj(obj);
        entry->SetFld(groupName);
        entry->SetHasPath(true);
        entry->Path.Add(group);
        ARec.TmplFldList.Add(std::move(entry));
        ARec.TmplFldList.Modified = true;
    };
    {
        // Saved in its own scope, so the record is destroyed before the other uses are added.
        auto rec = editObj();
        throughGroup(*rec);
        SaveObj(*rec);
    }
    // More uses are written by hand: a pivot grouped on the group field, and a document template
    // whose table has a column on the group field.
    c.u.Exec(QStringLiteral("insert into ST (ST_ID, OBJ_ID, ST_NAME, ROWFLD_ID) values (9001, %1, 'По группам', %2)")
                 .arg(obj->Id())
                 .arg(group->Id()));
    c.u.Exec(QStringLiteral("insert into TMDC (TMDC_ID, OBJ_ID, TMDC_NAME, TMDC_FILE) values (9001, %1, 'Прайс', 'a.docx')").arg(obj->Id()));
    c.u.Exec(QStringLiteral("insert into TBL (TBL_ID, OBJ_ID, TMDC_ID) values (9001, %1, 9001)").arg(obj->Id()));
    c.u.Exec(QStringLiteral("insert into TBLIT (TBLIT_ID, TBL_ID, TBLIT_LFT, TBLIT_RGT, FLD_ID) values (9001, 9001, 1, "
                            "2, %1)")
                 .arg(group->Id()));
    // A snapshot of the ST, OBJVALUE, OBJVALPT and TBLIT counts; the refusal must leave all four
    // unchanged.
    const QString rows = QStringLiteral("select (select count(*) from ST) || ':' || (select count(*) from OBJVALUE) || "
                                        "':' || (select count(*) from OBJVALPT) || ':' || (select count(*) from TBLIT) from RDB$DATABASE");
    const Variant before = c.u.Sel(rows);
    auto off = editObj();
    off->RecItemByField(QStringLiteral("OBJ_HASTREE"))->SetValue(false);
    // The entry through the group is listed under two headings, once as a path and once as a
    // value-template entry, next to the pivot and the document template.
    EXPECT_EQ(errorOf([&] { SaveObj(*off); }),
              QStringLiteral("Иерархия не может быть удалена по следующим причинам:\r\n"
                             "- используется в сводных таблицах:\r\n"
                             "  - в сводной таблице \"По группам\"\r\n"
                             "- используется в пути к полю в шаблонах значения объектов:\r\n"
                             "  - в объекте \"Товар\" 1 раз(а)\r\n"
                             "- используется в шаблонах документов:\r\n"
                             "  - в шаблоне документа \"Прайс\"\r\n"
                             "- используется в шаблонах значения объектов:\r\n"
                             "  - в объекте \"Товар\" 1 раз(а)"));
    EXPECT_EQ(c.u.Sel(rows).toString(), before.toString());
    EXPECT_TRUE(obj->HasTree());
    EXPECT_EQ(c.u.SchemaDiffs(), QStringList());

    // Taken away by hand, the hierarchy goes; a template entry through the group added in the same save keeps it.
    c.u.Exec(QStringLiteral("delete from ST where ST_ID = 9001"));
    c.u.Exec(QStringLiteral("delete from TMDC where TMDC_ID = 9001"));
    {
        auto rec = editObj();
        rec->TmplFldList.Clear();
        rec->TmplFldList.Modified = true;
        SaveObj(*rec);
    }
    EXPECT_EQ(obj->TmplFldList.Count(), 0);
    // The group entry is put back in the same save that switches the hierarchy off, and that save
    // is refused with a shorter message naming the object's own template.
    auto again = editObj();
    again->TmplFldList.Clear();
    throughGroup(*again);
    again->RecItemByField(QStringLiteral("OBJ_HASTREE"))->SetValue(false);
    EXPECT_EQ(errorOf([&] { SaveObj(*again); }),
              QStringLiteral("Иерархия не может быть удалена по следующим причинам:\r\n"
                             "- используется в шаблоне значения объекта"));
    // A record with no template changes then switches the hierarchy off.
    auto last = editObj();
    last->RecItemByField(QStringLiteral("OBJ_HASTREE"))->SetValue(false);
    SaveObj(*last);
    EXPECT_FALSE(obj->HasTree());
    // Every template entry of the loaded catalog points at fields the catalog still holds.
    auto held = [](const TFld *AFld) {
        for (TObj *o : ObjList())
            for (TFld *f : o->FldList)
                if (f == AFld)
                    return true;
        return false;
    };
    for (TObj *o : ObjList())
        for (const TObjValue *v : o->TmplFldList) {
            EXPECT_TRUE(held(v->Fld())) << o->Name().toStdString();
            for (const TFld *f : v->Path)
                EXPECT_TRUE(held(f)) << o->Name().toStdString();
        }
    EXPECT_EQ(c.u.SchemaDiffs(), QStringList());
}

// What the catalog could not keep as typed is refused before anything is written: names (empty, longer than the
// column, shared by two fields of one object), a renamed table or column, a formula where the database or the
// system decides the value.
TEST(CatalogSave, SavesTheCatalogCannotKeepAreRefused)
{
    Configurator c;
    TObj *obj = c.AddObj(QStringLiteral("Склад"));
    TFld *sum = c.AddFld(obj, ftNum182, QStringLiteral("Сумма"));
    TObj *client = ObjList().GetObjByTable(QStringLiteral("CLIENT"));
    TObj *order = ObjList().GetObjByTable(QStringLiteral("ORD"));
    // A snapshot of the OBJ, FLD and FRMLIT counts plus Firebird list() aggregates of every name
    // with its table or column. Every refused case, renames included, must leave it unchanged.
    const QString catalog = QStringLiteral("select (select count(*) from OBJ) || ':' || (select count(*) from FLD) || "
                                           "':' || (select count(*) from FRMLIT) || ':' || (select list(OBJ_NAME || "
                                           "OBJ_TABLE) from OBJ) || ':' || (select list(FLD_NAME || FLD_FIELD) from FLD) from RDB$DATABASE");
    // 101 characters, one more than the limit named in the expected message.
    const QString longName(101, u'Я');
    // Each builder returns a closure that errorOf runs later. The name, field and text are
    // captured by value because the builder's own parameters are gone by then, while c and obj are
    // captured by reference.
    auto newObj = [&](const QString &AName) {
        return [&, AName] {
            TRecObj rec;
            rec.SetObj(ObjList().GetObjByTable(QStringLiteral("OBJ")));
            rec.SetDefaultValues();
            rec.RecItemByField(QStringLiteral("OBJ_NAME"))->SetValue(AName);
            SaveObj(rec);
        };
    };
    auto newFld = [&](const QString &AName) {
        return [&, AName] { c.AddFld(obj, ftInteg, AName); };
    };
    auto formula = [&](TFld *AFld, const QString &AText) {
        return [&, AFld, AText] {
            auto rec = c.EditFld(AFld);
            TFrml frml;
            FrmlFromText(frml, AText, AFld->Obj());
            rec->SetFrml(frml);
            SaveFld(*rec);
        };
    };
    // OBJ_TABLE renames obj's table through an OBJ record; any other column renames sum's column
    // through its FLD record.
    auto renamed = [&](const char *AField, const QString &AName) {
        return [&, AField, AName] {
            if (QLatin1String(AField) == QLatin1String("OBJ_TABLE")) {
                TRecObj rec;
                rec.SetObj(ObjList().GetObjByTable(QStringLiteral("OBJ")));
                rec.AddAllToSelect();
                rec.SetRecId(obj->Id());
                rec.RecItemByField(QString::fromLatin1(AField))->SetValue(AName);
                SaveObj(rec);
            } else {
                auto rec = c.EditFld(sum);
                rec->RecItemByField(QString::fromLatin1(AField))->SetValue(AName);
                SaveFld(*rec);
            }
        };
    };
    // Messages are matched with contains, since some carry a name before the fixed text. The
    // lower-case сумма is refused against Сумма, so the duplicate check ignores case.
    const QList<QPair<std::function<void()>, QString>> cases{
        {newObj(QString()), QStringLiteral("обязательно к заполнению")},
        {newObj(QStringLiteral("   ")), QStringLiteral("обязательно к заполнению")},
        {newObj(longName), QStringLiteral("длиннее 100 символов.")},
        {newFld(QStringLiteral("  ")), QStringLiteral("обязательно к заполнению")},
        {newFld(longName), QStringLiteral("длиннее 100 символов.")},
        {newFld(QStringLiteral("сумма")), QStringLiteral("В объекте \"Склад\" уже есть поле с названием \"Сумма\".")},
        {renamed("OBJ_TABLE", QStringLiteral("STORE")), QStringLiteral("Имя таблицы существующего объекта изменить нельзя.")},
        {renamed("FLD_FIELD", QStringLiteral("TOTAL")), QStringLiteral("Имя столбца существующего поля изменить нельзя.")},
        {formula(client->PKFld, QStringLiteral("1+1")), QStringLiteral("У ключевого поля не может быть формулы.")},
        {formula(order->GetFldByField(QStringLiteral("ORD_SUM")), QStringLiteral("1")),
         QStringLiteral("Значение поля ведут триггеры: у него не может быть формулы.")},
        {formula(ObjList().GetObjByTable(QStringLiteral("USR"))->GetFldByField(QStringLiteral("USR_NAME")),
                 QStringLiteral("'x'")),
         QStringLiteral("У системного поля не может быть формулы.")},
    };
    const Variant before = c.u.Sel(catalog);
    for (const auto &[action, message] : cases) {
        const QString error = errorOf(action);
        EXPECT_TRUE(error.contains(message)) << message.toStdString() << "\n" << error.toStdString();
    }
    EXPECT_EQ(c.u.Sel(catalog).toString(), before.toString());
    // sum keeps its generated FLD<n> column after the refused rename.
    EXPECT_EQ(sum->Field(), QStringLiteral("FLD%1").arg(sum->Id()));
    EXPECT_EQ(c.u.SchemaDiffs(), QStringList());

    // A name with blanks around it is kept without them; a formula is cleared on any field.
    TFld *spaced = c.AddFld(obj, ftInteg, QStringLiteral("  Остаток "));
    EXPECT_EQ(spaced->Name(), QStringLiteral("Остаток"));
}

// A new Boolean field reads false in every existing row from the moment it exists: the column itself carries it, so
// nothing that fails (here a row another connection is changing) leaves a field with empty rows behind: either the
// field is not there or every row reads false.
TEST(CatalogSave, NewBooleanColumnReadsFalseAtOnce)
{
    Configurator c;
    TObj *client = ObjList().GetObjByTable(QStringLiteral("CLIENT"));
    // CLIENT must have rows, or the false-in-every-row check would prove nothing.
    const qint64 rows = c.Count(QStringLiteral("select count(*) from CLIENT"));
    ASSERT_GT(rows, 0);
    const qint64 fields = client->FldList.Count();
    {
        // A second connection to the same database. Its write, concurrency, nowait transaction
        // updates one CLIENT row, setting the key to itself, and holds that row while the field is
        // added.
        FbDatabase other;
        other.setDatabaseName(c.u.path);
        other.setParams(TestDbParams());
        other.open();
        FbTransaction tr(other, {QStringLiteral("write"), QStringLiteral("concurrency"), QStringLiteral("nowait")});
        FbTransactionGuard g(tr);
        FbStatement q(other, &tr);
        q.setSQL(QStringLiteral("update CLIENT set CLIENT_ID = CLIENT_ID rows 1"));
        q.execQuery();
        q.close();
        // Adding a Boolean column while the row is held must fail with the system's busy-catalog
        // message.
        const QString error = errorOf([&] { c.AddFld(client, ftBool, QStringLiteral("Важный")); });
        EXPECT_EQ(error, QStringLiteral("Эти же данные каталога сейчас изменяет другой пользователь. Повторите позже."));
    }
    const QString column = c.u.Sel(QStringLiteral("select FLD_FIELD from FLD where OBJ_ID = %1 and FLD_NAME = 'Важный'")
                                       .arg(client->Id()))
                               .toString();
    // Either outcome is accepted: with no FLD row, the object keeps its field count; otherwise
    // every CLIENT row reads 0 in the new column.
    if (column.isEmpty())
        EXPECT_EQ(client->FldList.Count(), fields);
    else
        EXPECT_EQ(c.Count(QStringLiteral("select count(*) from CLIENT where %1 = 0").arg(column)), rows);
    EXPECT_EQ(c.u.SchemaDiffs(), QStringList());

    // After the block, a nullable and a NOT NULL Boolean field are each added, and each must read
    // 0 in every row.
    for (const bool notNull : {false, true}) {
        auto rec = c.NewFld(client, ftBool, notNull ? QStringLiteral("Проверен") : QStringLiteral("Постоянный"));
        rec->RecItemByField(QStringLiteral("FLD_NOTNULL"))->SetValue(notNull);
        TFld *f = SaveFld(*rec);
        EXPECT_EQ(c.Count(QStringLiteral("select count(*) from CLIENT where %1 = 0").arg(f->Field())), rows);
        EXPECT_EQ(f->NotNull(), notNull);
    }
}

// Another connection's catalog change not yet committed stops a save or a delete with the system's words, and
// nothing of it is left.
TEST(CatalogSave, AConflictWithAnotherConnectionInTheSystemsWords)
{
    Configurator c;
    TObj *obj = c.AddObj(QStringLiteral("Касса"));
    TFld *sum = c.AddFld(obj, ftNum182, QStringLiteral("Сумма"));
    // The other connection stays open for the whole test; only its transaction is limited to the
    // block below.
    FbDatabase other;
    other.setDatabaseName(c.u.path);
    other.setParams(TestDbParams());
    other.open();
    const QString fields = QStringLiteral("select count(*) from FLD where OBJ_ID = %1").arg(obj->Id());
    const qint64 before = c.Count(fields);
    {
        FbTransaction tr(other, {QStringLiteral("write"), QStringLiteral("concurrency"), QStringLiteral("nowait")});
        FbTransactionGuard g(tr);
        FbStatement q(other, &tr);
        // The other transaction renames sum without committing and keeps hold of its FLD row.
        q.setSQL(QStringLiteral("update FLD set FLD_NAME = 'Итог' where FLD_ID = %1").arg(sum->Id()));
        q.execQuery();
        q.close();
        const QString drop = errorOf([&] { DropFld(sum); });
        // Either the catalog-row message or the table-in-use message is accepted; the field must
        // stay in FLD and in FldList.
        EXPECT_TRUE(drop == QStringLiteral("Эти же данные каталога сейчас изменяет другой пользователь. Повторите позже.")
                    || drop == QStringLiteral("Таблица объекта сейчас используется другим подключением. Повторите позже."))
            << drop.toStdString();
        EXPECT_EQ(c.Count(fields), before);
        EXPECT_EQ(obj->FldList.FindById(sum->Id()), sum);
        // Editing the same field also fails, and its text must not contain the server's word
        // conflict.
        const QString edit = errorOf([&] {
            auto rec = c.EditFld(sum);
            rec->RecItemByField(QStringLiteral("FLD_NAME"))->SetValue(QStringLiteral("Всего"));
            SaveFld(*rec);
        });
        EXPECT_FALSE(edit.isEmpty());
        EXPECT_FALSE(edit.contains(QStringLiteral("conflict"))) << edit.toStdString();
    }
    // Neither the other connection's rename nor the refused edit reached sum.
    EXPECT_EQ(sum->Name(), QStringLiteral("Сумма"));
    EXPECT_EQ(c.u.SchemaDiffs(), QStringList());
}
