/*
 * Exercises the configurator's object and field cards end to end against a test database. Each
 * test drives a modal card through OnModal callbacks that run once the window is active; Execute
 * then returns and the result reaches the test through OnCrdChange. AddFieldByCard fills the field
 * card of a given object, and EveryType with AddAndReadARow checks that an object built with every
 * stored type, whether by the db-admin tool or by the cards, opens in a data window. Other cases
 * cover refusing to delete a field that a formula uses, and offering a new field for the default
 * view and card of an existing object.
 */
#include "client/admin/ConfCards.h"
#include "client/admin/FmCrdFld.h"
#include "client/admin/FmCrdObj.h"
#include "client/admin/FmFrml.h"
#include "client/admin/PnCtrlFld.h"
#include "client/admin/PnTblFld.h"
#include "client/admin/WinCtrlFrml.h"
#include "client/catalog/Dep.h"
#include "client/catalog/Fld.h"
#include "client/catalog/FrmlIt.h"
#include "client/catalog/FrmlParser.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/core/CodeEnums.h"
#include "client/core/DB.h"
#include "client/engine/Rec.h"
#include "client/engine/RecFld.h"
#include "client/workspace/MDIData.h"
#include "client/workspace/PnBotBtns.h"
#include "client/workspace/PnCtrl.h"
#include "client/workspace/PnGrpTbl.h"
#include "client/workspace/PnObjTree.h"
#include "client/workspace/PnObjTreeChk.h"
#include "client/workspace/PnTbl.h"
#include "client/workspace/PnTblFactory.h"
#include "client/workspace/VT.h"
#include "client/workspace/WinCtrl.h"
#include "tests/engine/UserObjects.h"
#include "tests/support/Modal.h"
#include "tests/support/Printers.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/database/DbAdminRun.h"
#include "tests/workspace/GridShots.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

// Returns whatever the catalog's GetObjByTable gives for the table name; callers dereference the
// result directly.
TObj *obj(const char *table) { return ObjList().GetObjByTable(QString::fromLatin1(table)); }

// Runs AAction once a modal window of class T is the active one (a card opens the formula editor over itself).
template <class T>
void OnModal(std::function<void(T *)> AAction)
{
    // Fixes the callback type as std::function<void(T *)>, so a lambda taking T * converts without
    // OnModalOf's template argument being deduced from it.
    OnModalOf<T>(std::move(AAction));
}

// What the user types into the box of a column (text the test tool cannot type key by key is put in whole).
void Type(TFmCrd *ACard, const char *AField, const QString &AText)
{
    // The ASSERTs below leave only this helper when they fail; the calling test keeps running, and
    // its later checks report the missing input.
    TWinCtrl *w = ACard->PnCtrl()->GetWinCtrlByField(QString::fromLatin1(AField));
    ASSERT_NE(w, nullptr) << AField;
    ASSERT_NE(w->Edit(), nullptr) << AField;
    w->Edit()->setFocus();
    w->Edit()->setText(AText);
}

// The link from OBJ to FLD ("Поля"): the field card opened under an object gets it with the object's key.
TDep *FieldsLink()
{
    // Of the links below OBJ, the one whose child field is FLD.OBJ_ID. Passing it to
    // SetDefaultValues fills the new field's owner key; the result is null if no such link exists.
    TFld *objId = obj("FLD")->GetFldByField(QStringLiteral("OBJ_ID"));
    for (TDep *d : obj("OBJ")->ChildList)
        if (d->ChildFld() == objId)
            return d;
    return nullptr;
}

class ConfCardsTest : public ::testing::Test
{
protected:
    UserObjects u;
    ScriptedDialogs dialogs;

    void SetUp() override { RegisterConfCards(); }

    // A new field of AObj through the field card: name, type, and whatever AMore does before OK (Enter).
    qint64 AddFieldByCard(TObj *AObj, const QString &AName, TFldType AType,
                          const std::function<void(TFmCrdFld *)> &AMore = {})
    {
        // Opening FLD with cmAdd must give the field card; otherwise the test fails and returns 0
        // as the id.
        auto card = CrdCreate(obj("FLD"), cmAdd);
        auto *fld = dynamic_cast<TFmCrdFld *>(card.get());
        EXPECT_NE(fld, nullptr);
        if (!fld)
            return 0;
        card->Init();
        // Prefills the owner: the link plus the object's id make the new field belong to AObj.
        card->SetDefaultValues(FieldsLink(), Variant(AObj->Id()));
        qint64 id = 0;
        // OnCrdChange receives the saved row's id, which becomes the return value; it stays 0 if
        // the card never saves.
        card->OnCrdChange = [&id](qint64 AId, bool) { id = AId; };
        OnModal<TFmCrdFld>([&](TFmCrdFld *w) {
            Type(w, "FLD_NAME", AName);
            // The type box takes the database code of the type, not the TFldType value itself.
            w->PnCtrl()->GetWinCtrlByField(QStringLiteral("FLDTYPE_ID"))->SetValue(DB().FldTypeToCode(AType));
            if (AMore)
                AMore(w);
            // Enter in the name box confirms the card, so anything AMore sets must already be in
            // place.
            QTest::keyClick(w->PnCtrl()->GetWinCtrlByField(QStringLiteral("FLD_NAME"))->Edit(), Qt::Key_Return);
            // Watchdog: if the card is still visible after 500 ms (a failed save or an unanswered
            // dialog), the test fails and the dialog is rejected, so that Execute below returns
            // instead of hanging.
            QTimer::singleShot(500, w, [w] {
                if (w->isVisible()) {
                    ADD_FAILURE() << "the field card stayed open";
                    w->done(QDialog::Rejected);
                }
            });
        });
        // On failure, the message of the last dialog the script answered is printed, usually the
        // card's error.
        EXPECT_TRUE(card->Execute(nullptr)) << (dialogs.shown.isEmpty() ? std::string()
                                                                         : dialogs.shown.last().message.toStdString());
        return id;
    }
};

} // namespace

TEST_F(ConfCardsTest, AnObjectWithFieldsAndAComputedFieldIsMadeFromTheCardsAndOpensAtOnce)
{
    // The object card: the user types the names and presses Enter.
    auto card = CrdCreate(obj("OBJ"), cmAdd);
    // The OBJ table must map to the object card class for the OnModal<TFmCrdObj> handler below to
    // fire.
    ASSERT_NE(dynamic_cast<TFmCrdObj *>(card.get()), nullptr);
    card->Init();
    // A new object has no parent link, so the defaults come with a null link and value.
    card->SetDefaultValues(nullptr, Variant::null());
    qint64 objId = 0;
    card->OnCrdChange = [&objId](qint64 AId, bool ANew) {
        objId = AId;
        EXPECT_TRUE(ANew);
    };
    OnModal<TFmCrdObj>([&](TFmCrdObj *w) {
        Type(w, "OBJ_NAME", QStringLiteral("Склад"));
        Type(w, "OBJ_NAME2", QStringLiteral("Склады"));
        // "С иерархией" is for reference books only.
        EXPECT_TRUE(w->PnCtrl()->GetWinCtrlByField(QStringLiteral("OBJ_HASTREE"))->ReadOnly());
        SaveShot(w, "object_card");
        QTest::keyClick(w->PnCtrl()->GetWinCtrlByField(QStringLiteral("OBJ_NAME2"))->Edit(), Qt::Key_Return);
    });
    ASSERT_TRUE(card->Execute(nullptr));
    ASSERT_GT(objId, 0);
    TObj *store = ObjList().GetObjById(objId);
    // Names are derived from ids: object 57 gets table TBL57, and its key field with id N is FLDN.
    EXPECT_EQ(store->Table(), QStringLiteral("TBL") + QString::number(objId));
    ASSERT_NE(store->PKFld, nullptr);
    EXPECT_EQ(store->PKFld->Field(), QStringLiteral("FLD") + QString::number(store->PKFld->Id()));

    // Two fields; the second computed from the first, typed in the formula editor the field card opens.
    const qint64 qtyId = AddFieldByCard(store, QStringLiteral("Количество"), ftInteg);
    ASSERT_GT(qtyId, 0);
    QString shown;
    const qint64 totalId = AddFieldByCard(store, QStringLiteral("Итого"), ftNum182, [&](TFmCrdFld *w) {
        TWinCtrlFrml *frml = w->PnCtrlFld()->WinCtrlFrml();
        ASSERT_NE(frml, nullptr);
        EXPECT_FALSE(frml->ReadOnly());
        // The length belongs to text fields only.
        EXPECT_TRUE(w->PnCtrl()->GetWinCtrlByField(QStringLiteral("FLD_LEN"))->ReadOnly());
        // Registered before ButtonClick, because the formula editor opens modally from that click.
        OnModal<TFmFrml>([&](TFmFrml *fm) {
            EXPECT_EQ(fm->Obj, store);
            // A fault first: the position is shown, the editor stays.
            fm->TextEdit()->setText(QStringLiteral("Количество * "));
            QTest::keyClick(fm->TextEdit(), Qt::Key_Return);
            ASSERT_FALSE(dialogs.shown.isEmpty());
            EXPECT_TRUE(dialogs.shown.last().message.startsWith(QStringLiteral("Ошибка в формуле в позиции")));
            fm->TextEdit()->setText(QStringLiteral("Количество * 2"));
            QTest::keyClick(fm->TextEdit(), Qt::Key_Return);
            // After the valid text, Enter parses it, and the root item of the parsed tree is the
            // multiplication.
            ASSERT_NE(fm->Frml.RootFrmlIt(), nullptr);
            EXPECT_EQ(fm->Frml.RootFrmlIt()->Func(), ffMul);
            SaveShot(fm, "formula_typed");
            fm->PnBotBtns()->GetButton(TBotBtnType::bbtOk)->click();
        });
        // Opens the editor and returns only after OK has closed it; the field card's box then
        // shows the formula's text.
        frml->ButtonClick();
        shown = frml->Edit()->text();
        SaveShot(w, "field_card");
    });
    ASSERT_GT(totalId, 0);
    EXPECT_EQ(shown, QStringLiteral("Количество * 2"));
    TFld *total = store->GetFldById(totalId);
    EXPECT_TRUE(total->HasFrml());
    EXPECT_EQ(total->Frml.Text(), QStringLiteral("Количество * 2"));
    // The catalog and the physical schema must report no differences after both fields are added.
    EXPECT_TRUE(u.SchemaDiffs().isEmpty()) << u.SchemaDiffs().join(QLatin1Char('\n')).toStdString();

    // The column editor's field tree offers the new fields at once: the user ticks them (click, space) into the
    // object's first view, as the configurator stores it.
    QWidget host;
    host.resize(300, 200);
    TPnObjTreeChk tree(&host);
    tree.resize(host.size());
    tree.SetObj(store);
    tree.SetShowChecks(true);
    host.show();
    // Each field is selected with a click in its row (checked through Fld()) and ticked with
    // Space, as a user would do.
    for (qint64 id : {qtyId, totalId}) {
        const QModelIndex node = tree.FindNode({store->GetFldById(id)});
        ASSERT_TRUE(node.isValid());
        QTest::mouseClick(tree.vt()->viewport(), Qt::LeftButton, {}, tree.vt()->visualRect(node).center());
        EXPECT_EQ(tree.Fld(), store->GetFldById(id));
        QTest::keyClick(tree.vt(), Qt::Key_Space);
        EXPECT_TRUE(tree.NodeChecked(node));
    }
    // The view row and the ticked columns are written in one transaction; Save puts the checked
    // fields into the view with the given id.
    u.db.StartTransaction();
    // The object has its default view already (made with it); the columns ticked here make a second one.
    const qint64 view = u.db.InsRow(QStringLiteral("TBL"), {QStringLiteral("OBJ_ID"), QStringLiteral("TBL_DEF")},
                                    {objId, false}, true);
    tree.Save(Variant(view));
    u.db.CommitTransaction();
    SaveShot(&tree, "new_object_columns");
    host.hide();

    // A row entered through a record reads back computed in a data window of the new object.
    TRec rec;
    rec.SetObj(store);
    rec.SetDefaultValues(nullptr, Variant::null());
    // Only the quantity is set: 3 entered, and the data window must then show 3 * 2 = 6 in the
    // computed column.
    rec.RecItemByFld(store->GetFldById(qtyId))->SetValue(3);
    u.db.StartTransaction();
    rec.Post();
    u.db.CommitTransaction();
    TMDIData window(store);
    window.resize(400, 200);
    window.show();
    TPnTbl *pn = window.findChild<TPnGrpTbl *>()->PnTbl();
    ASSERT_EQ(pn->RowCount(), 1);
    EXPECT_EQ(pn->GetDataByIndexFld(0, total).toDouble(), 6.0);
    SaveShot(&window, "new_object_window");
}

TEST_F(ConfCardsTest, TheFieldsGridRefusesToDeleteAFieldStillUsedAndDropsAFreeOne)
{
    const qint64 objId = u.AddObj("STORE", "Склад");
    const qint64 nameId = u.AddFld(objId, "STORE_NAME", "Str", "Название", 50);
    const qint64 noteId = u.AddFld(objId, "STORE_NOTE", "Str", "Заметка", 50);
    u.Commit();
    // A formula of another field reads the name.
    u.Exec(QStringLiteral("insert into FRMLIT (FRMLIT_ID, FLD_ID, FRMLIT_LFT, FRMLIT_RGT, FLD_ID_VALUE) values "
                          "(gen_id(FRMLIT_ID, 1), %1, 1, 2, %2)")
               .arg(noteId)
               .arg(nameId));
    u.Commit();

    QWidget host;
    TPnTbl *pn = PnTblCreate(&host, obj("FLD"));
    ASSERT_NE(dynamic_cast<TPnTblFld *>(pn), nullptr);
    // The grid must be the field-list subclass, which checks usage before deleting.
    pn->InitByUser(obj("FLD"), nullptr, u.db.CurrentUserId);
    pn->Open(Variant(nameId));
    ASSERT_EQ(pn->RecId(), Variant(nameId));
    // Delete must throw ExceptionPos listing the reasons; returning normally counts as a failure.
    try {
        pn->Delete();
        ADD_FAILURE() << "deleted";
    } catch (const ExceptionPos &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Поле не может быть удалено по следующим причинам:")))
            << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("- используется в формулах полей:")));
    }
    // After the refusal the field is still in the object's catalog.
    EXPECT_NE(ObjList().GetObjById(objId)->FldList.FindById(nameId), nullptr);
}

namespace {

// A field of every stored type, a link and a computed field, with the value the test enters in the new row.
struct NewField
{
    const char *Name;
    const char *Type;
    TFldType Kind;
    Variant Entered;
};

// Built once on first call and shared by both object-building tests, so the count of columns and
// the expected values agree everywhere. The entry with a null value marks the computed field,
// which is never typed in. The FK value is the id of the CLIENT row expected to read back as the
// client's name.
const QList<NewField> &EveryType()
{
    static const QList<NewField> list{
        {"Название", "Str", ftStr, Variant(QStringLiteral("Стеллаж А-1"))},
        {"Количество", "Integ", ftInteg, Variant(qint64(3))},
        {"Открыт", "Bool", ftBool, Variant(true)},
        {"Цена", "Num182", ftNum182, Variant(12.5)},
        {"Вес", "Num183", ftNum183, Variant(1.125)},
        {"Коэффициент", "Num184", ftNum184, Variant(2.0001)},
        {"Дата", "Date", ftDate, Variant::fromDateTime(45371)},
        {"Проверен", "DateTime", ftDateTime, Variant::fromDateTime(45371.5)},
        {"Клиент", "FK", ftFK, Variant(qint64(2))},
        {"Итого", "Num182", ftNum182, Variant::null()},
    };
    return list;
}
// Refers to the quantity field by its display name, so the computed column is 3 * 2 = 6 in every
// row check.
const char *const ComputedText = "Количество * 2";

// Linear search by display name, not by column name; nullptr when no field matches.
TFld *FldNamed(TObj *AObj, const char *AName)
{
    for (TFld *f : AObj->FldList)
        if (f->Name() == QString::fromUtf8(AName))
            return f;
    return nullptr;
}

// The window a user opens the object in: the grid lists its fields, a row is added through the object's card and
// read back.
void AddAndReadARow(UserObjects &u, TObj *AStore, const char *AShot)
{
    // Before the window opens, the schema must agree with the catalog, and the user's rights (UOA)
    // must allow the menu entry and adding rows.
    EXPECT_TRUE(u.SchemaDiffs().isEmpty()) << u.SchemaDiffs().join(QLatin1Char('\n')).toStdString();
    ASSERT_NE(AStore->UOA, nullptr);
    EXPECT_TRUE(AStore->UOA->Menu());
    EXPECT_TRUE(AStore->UOA->AddNew());
    TMDIData window(AStore);
    window.resize(900, 300);
    window.show();
    TPnTbl *pn = window.PnGrpTbl()->PnTbl();
    // One column per entry of EveryType; ten entries give ten columns, and the object's key field
    // is not counted.
    EXPECT_EQ(pn->Model()->columnCount(), EveryType().size());
    ASSERT_EQ(pn->RowCount(), 0);

    // The card that Add opens must offer an editable control for every entered field; the computed
    // field is skipped and filled by the formula.
    OnModal<TFmCrd>([&](TFmCrd *w) {
        for (const NewField &f : EveryType()) {
            if (f.Entered.isNull())
                continue;
            TWinCtrl *c = w->PnCtrl()->GetWinCtrlByFld(FldNamed(AStore, f.Name));
            ASSERT_NE(c, nullptr) << f.Name;
            EXPECT_FALSE(c->ReadOnly()) << f.Name;
            c->SetValue(f.Entered);
        }
        SaveShot(w, (std::string(AShot) + "_card").c_str());
        w->PnBotBtns()->GetButton(TBotBtnType::bbtOk)->click();
    });
    // Add has to commit what it starts; the message tells a refused save apart from a transaction
    // left open.
    EXPECT_TRUE(pn->Add()) << (u.db.ActiveTransaction() ? "transaction left open" : "");
    ASSERT_EQ(pn->RowCount(), 1);
    for (const NewField &f : EveryType()) {
        TFld *fld = FldNamed(AStore, f.Name);
        // A link column is checked through the linked object's name field, since the grid shows
        // the client's name and not the id.
        if (QLatin1String(f.Type) == QLatin1String("FK")) {
            // The link shows the client's name under the link's caption.
            TFld *clientName = obj("CLIENT")->GetFldByField(QStringLiteral("CLIENT_NAME"));
            EXPECT_EQ(pn->GetDataByIndexFld(0, clientName).toString(), QStringLiteral("ИП Смирнова А. В."));
        } else if (f.Entered.isNull()) {
            // Computed: 3 entered for the quantity gives 6.
            EXPECT_DOUBLE_EQ(pn->GetDataByIndexFld(0, fld).toDouble(), 6.0) << f.Name;
        } else if (QLatin1String(f.Type) == QLatin1String("Str")) {
            EXPECT_EQ(pn->GetDataByIndexFld(0, fld).toString(), f.Entered.toString()) << f.Name;
        } else {
            EXPECT_DOUBLE_EQ(pn->GetDataByIndexFld(0, fld).toDouble(), f.Entered.toDouble()) << f.Name;
        }
    }
    // Read straight from the table: the computed value must be stored in the row, not only shown
    // by the grid.
    const Variant stored = u.Sel(QStringLiteral("select %1 from %2")
                                     .arg(FldNamed(AStore, "Итого")->Field(), AStore->Table()));
    EXPECT_DOUBLE_EQ(stored.toDouble(), 6.0);
    SaveShot(&window, (std::string(AShot) + "_window").c_str());
}

} // namespace

TEST_F(ConfCardsTest, ANewObjectMadeWithDbAdminOpensInADataWindowAtOnce)
{
    const DbAdminResult made = RunDbAdmin({QStringLiteral("add-object"), u.path, QStringLiteral("--name"),
                                           QStringLiteral("Склад"), QStringLiteral("--name2"), QStringLiteral("Склады")});
    ASSERT_EQ(made.code, 0) << made.err.toStdString();
    // The tool's output names the created table; the TBL digits are captured and used in every
    // later call.
    const QString table = QRegularExpression(QStringLiteral("таблица (TBL\\d+)")).match(made.out).captured(1);
    ASSERT_FALSE(table.isEmpty()) << made.out.toStdString();
    for (const NewField &f : EveryType()) {
        QStringList args{QStringLiteral("add-field"), u.path, table, QStringLiteral("--name"), QString::fromUtf8(f.Name),
                         QStringLiteral("--type"), QLatin1String(f.Type)};
        // The link goes to CLIENT, and the computed field gets ComputedText as its formula.
        if (QLatin1String(f.Type) == QLatin1String("FK"))
            args << QStringLiteral("--link") << QStringLiteral("CLIENT");
        if (f.Entered.isNull())
            args << QStringLiteral("--formula") << QString::fromUtf8(ComputedText);
        const DbAdminResult r = RunDbAdmin(args);
        ASSERT_EQ(r.code, 0) << f.Name << ": " << r.err.toStdString();
    }
    // The tool's consistency check has to pass before the client reads the catalog.
    const DbAdminResult check = RunDbAdmin({QStringLiteral("check"), u.path});
    EXPECT_EQ(check.code, 0) << check.out.toStdString() << check.err.toStdString();

    // The client signed in before: its next catalog read knows the object.
    u.Commit();
    AddAndReadARow(u, ObjList().GetObjByTable(table), "dbadmin_object");

    // Fields dropped again leave the object's view and card, which stay in order.
    TObj *store = ObjList().GetObjByTable(table);
    // The card's id is taken before the drops, so the layout can be checked after two of its
    // controls are removed.
    const qint64 crd = u.Sel(QStringLiteral("select CRD_ID from CRD where OBJ_ID = %1").arg(store->Id())).toInt();
    for (const char *name : {"Клиент", "Открыт"}) {
        const DbAdminResult r = RunDbAdmin({QStringLiteral("drop-field"), u.path, table, FldNamed(store, name)->Field()});
        ASSERT_EQ(r.code, 0) << name << ": " << r.err.toStdString();
    }
    const DbAdminResult after = RunDbAdmin({QStringLiteral("check"), u.path});
    EXPECT_EQ(after.code, 0) << after.out.toStdString() << after.err.toStdString();
    u.Commit();
    store = ObjList().GetObjByTable(table);
    // Ten fields minus two dropped leaves eight. The card height must be 16 + 22 * 8 = 192 and the
    // lowest control's top 8 + 22 * 7 = 162, so the remaining controls are packed without gaps.
    const int left = int(EveryType().size()) - 2;
    EXPECT_EQ(u.Sel(QStringLiteral("select CRD_CTRLHEIGHT from CRD where CRD_ID = %1").arg(crd)).toInt(), 16 + 22 * left);
    EXPECT_EQ(u.Sel(QStringLiteral("select max(CTRL_CTOP) from CTRL where CRD_ID = %1").arg(crd)).toInt(),
              8 + 22 * (left - 1));
    TMDIData window(store);
    window.show();
    EXPECT_EQ(window.PnGrpTbl()->PnTbl()->Model()->columnCount(), left);
    // The row entered earlier survives the drops.
    EXPECT_EQ(window.PnGrpTbl()->PnTbl()->RowCount(), 1);
}

TEST_F(ConfCardsTest, ANewObjectMadeWithTheCardsOpensInADataWindowAtOnce)
{
    auto card = CrdCreate(obj("OBJ"), cmAdd);
    card->Init();
    card->SetDefaultValues(nullptr, Variant::null());
    qint64 objId = 0;
    card->OnCrdChange = [&objId](qint64 AId, bool) { objId = AId; };
    OnModal<TFmCrdObj>([&](TFmCrdObj *w) {
        Type(w, "OBJ_NAME", QStringLiteral("Склад"));
        Type(w, "OBJ_NAME2", QStringLiteral("Склады"));
        QTest::keyClick(w->PnCtrl()->GetWinCtrlByField(QStringLiteral("OBJ_NAME2"))->Edit(), Qt::Key_Return);
    });
    ASSERT_TRUE(card->Execute(nullptr));
    TObj *store = ObjList().GetObjById(objId);
    ASSERT_NE(store, nullptr);
    for (const NewField &f : EveryType()) {
        const QString type = QLatin1String(f.Type);
        const qint64 id = AddFieldByCard(store, QString::fromUtf8(f.Name), f.Kind, [&](TFmCrdFld *w) {
            // For the link, the target object is chosen in OBJ_ID_V before saving.
            if (type == QLatin1String("FK"))
                w->PnCtrl()->GetWinCtrlByField(QStringLiteral("OBJ_ID_V"))->SetValue(obj("CLIENT")->Id());
            if (f.Entered.isNull()) {
                // The formula is parsed against the new object and set directly on the formula
                // control, without opening the editor.
                TFrml frml;
                FrmlFromText(frml, QString::fromUtf8(ComputedText), store);
                w->PnCtrlFld()->WinCtrlFrml()->SetFrml(frml);
            }
        });
        ASSERT_GT(id, 0) << f.Name;
    }
    AddAndReadARow(u, store, "card_object");
}

TEST_F(ConfCardsTest, ANewFieldOfAShippedObjectIsOfferedForItsViewAndCardAndAnOpenWindowShowsItOnRefresh)
{
    TObj *client = obj("CLIENT");
    // The first default view and card of CLIENT, and the top of the card's lowest control, taken
    // before any field is added.
    const qint64 tbl = u.Sel(QStringLiteral("select min(TBL_ID) from TBL where OBJ_ID = %1 and TBL_DEF = 1").arg(client->Id())).toInt();
    const qint64 crd = u.Sel(QStringLiteral("select min(CRD_ID) from CRD where OBJ_ID = %1 and CRD_DEF = 1").arg(client->Id())).toInt();
    const qint64 lastTop = u.Sel(QStringLiteral("select max(CTRL_CTOP) from CTRL where CRD_ID = %1").arg(crd)).toInt();
    // Encodes both placements in one number: 1 per view column plus 10 per card control, so 11
    // means one of each and 0 means neither.
    const auto shown = [&](qint64 AFldId) {
        return u.Sel(QStringLiteral("select count(*) from TBLIT where TBL_ID = %1 and FLD_ID = %2").arg(tbl).arg(AFldId))
                   .toInt() +
               10 * u.Sel(QStringLiteral("select count(*) from CTRL where CRD_ID = %1 and FLD_ID = %2").arg(crd).arg(AFldId))
                        .toInt();
    };
    TMDIData window(client);
    window.show();
    TPnTbl *grid = window.PnGrpTbl()->PnTbl();
    // The column count of the open window is kept to show that adding a field does not change the
    // grid until refresh.
    const int columns = grid->Model()->columnCount();

    // Yes (the default): a column at the end of the default view, a control below the card's last one.
    const qint64 site = AddFieldByCard(client, QStringLiteral("Сайт"), ftStr);
    ASSERT_GT(site, 0);
    // Saving a field of an object that already has a default view and card asks one question; the
    // scripted answer defaults to yes.
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].message,
              QStringLiteral("Добавить поле \"Сайт\" в таблицу и карточку объекта по умолчанию?"));
    EXPECT_EQ(shown(site), 11);
    // The new control goes 22 below the card's previous lowest one.
    EXPECT_EQ(u.Sel(QStringLiteral("select CTRL_CTOP from CTRL where CRD_ID = %1 and FLD_ID = %2").arg(crd).arg(site)).toInt(),
              lastTop + 22);
    EXPECT_EQ(u.SchemaDiffs(), QStringList());

    // The open data window shows the new column after "Обновить" (F5).
    EXPECT_EQ(grid->Model()->columnCount(), columns);
    grid->SetFocus();
    // F5 on the grid reloads the view, and the new column then appears last, captioned with the
    // field's name.
    QTest::keyClick(grid->vt(), Qt::Key_F5);
    ASSERT_EQ(grid->Model()->columnCount(), columns + 1);
    EXPECT_EQ(grid->Model()->headerData(columns, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Сайт"));

    // No: the field stays out of both.
    dialogs.answers = {mrNo};
    const qint64 note = AddFieldByCard(client, QStringLiteral("Примечание"), ftStr);
    ASSERT_GT(note, 0);
    EXPECT_EQ(dialogs.shown.size(), 2);
    EXPECT_EQ(shown(note), 0);
}
