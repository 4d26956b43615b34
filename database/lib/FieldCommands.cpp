/*
 * Implements the add-field, change-field and drop-field commands against the catalog. Each command
 * opens a TCatalogSession and finds the object, or the field, by its table and column names
 * trimmed and upper-cased. It then fills a TRecFld record bound to the FLD catalog object and
 * hands it to SaveFld, or passes the field to DropFld. Every option is checked before SaveFld is
 * reached, so a refused combination raises with the record unsaved. The helpers in the anonymous
 * namespace turn command-line texts into code keys, lengths and formulas, and describe builds the
 * one-line report printed afterwards.
 */
#include "database/lib/FieldCommands.h"

#include "database/lib/CatalogSession.h"

#include "client/catalog/Fld.h"
#include "client/catalog/Frml.h"
#include "client/catalog/FrmlIt.h"
#include "client/catalog/FrmlParser.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/core/CodeEnums.h"
#include "client/core/DB.h"
#include "client/engine/FldSave.h"
#include "client/engine/RecFld.h"
#include "foundation/ExceptionPos.h"
#include "foundation/firebird/FbStatement.h"

#include <QTextStream>

namespace {

// The key of a code-table row by SId, or the message listing the SIds there are.
Variant codeBySId(TDB &ADb, const QString &ATable, const QString &ASId, const QString &AWhat)
{
    auto q = ADb.CreateIBSQLS();
    // The table name is spliced into the column names, so FLDTYPE gives FLDTYPE_ID and
    // FLDTYPE_SID. Reading in key order makes the list of allowed values in the error message come
    // out in that order.
    q->setSQL(QStringLiteral("select %1_ID, %1_SID from %1 order by %1_ID").arg(ATable));
    QStringList known;
    Variant found = Variant::null();
    for (q->execQuery(); !q->eof(); q->next()) {
        const QString sid = q->field(1).toString();
        // A row whose SId is "PK" is neither offered nor matched, so asking for it fails with the
        // list of the other SIds.
        if (sid == QLatin1String("PK"))
            continue;
        known << sid;
        // The comparison ignores case and surrounding blanks in the argument, so " str " matches
        // "Str". If two SIds differ only in case, the later one in key order wins.
        if (sid.compare(ASId.trimmed(), Qt::CaseInsensitive) == 0)
            found = q->field(0);
    }
    q->close();
    // found is still null only when no row matched. The message then repeats the text as typed,
    // with the list of SIds joined by commas.
    if (found.isEmpty())
        RaiseErrFmt(QStringLiteral("%s: значение \"%s\" не найдено. Допустимые значения: %s."),
                    {AWhat, ASId, known.join(QStringLiteral(", "))});
    return found;
}

int sizeOf(const QString &AText)
{
    bool ok = false;
    // The text is trimmed, so " 40 " gives 40, while "40a" or an empty text makes ok false and
    // raises.
    const int n = AText.trimmed().toInt(&ok);
    if (!ok)
        RaiseErrFmt(QStringLiteral("Длина поля \"%s\" должна быть целым числом."), {AText});
    return n;
}

// Parses and validates a typed formula; a formula with a fault is refused (the editor would ask).
void setFormula(TRecFld &ARec, TObj *AObj, const QString &AText)
{
    TFrml frml;
    // The text is parsed in the context of AObj. SetFrml comes only after the validity check, so a
    // faulty formula never reaches the record.
    FrmlFromText(frml, AText, AObj);
    TFrmlIt *bad = nullptr;
    QString msg;
    // Only the message is used. The faulty item returned through bad is ignored.
    if (!frml.isValid(bad, msg))
        RaiseErr(QStringLiteral("Формула имеет ошибку:\r\n") + msg);
    ARec.SetFrml(frml);
}

QString describe(TFld *AFld)
{
    TDB &db = DB();
    // The report reads, for example, field 12 of an object with table TBL5: column TBL5.FLD12 and
    // the type's name. The optional parts below are appended in a fixed order.
    QString text = QStringLiteral("поле %1 \"%2\" объекта \"%3\": столбец %4.%5, тип %6")
                       .arg(AFld->Id())
                       .arg(AFld->Name(), AFld->Obj()->Name(), AFld->Obj()->Table(), AFld->Field(),
                            db.FldTypeToName(AFld->FldType()));
    // The length is shown only for a string field. The target and its delete rule are shown only
    // for an FK field whose target object is set.
    if (AFld->FldType() == ftStr)
        text += QStringLiteral(", длина %1").arg(AFld->Len());
    if (AFld->NotNull())
        text += QStringLiteral(", обязательное");
    if (AFld->FldType() == ftFK && AFld->FKObj())
        text += QStringLiteral(", ссылка на %1 (%2)").arg(AFld->FKObj()->Table(), db.FKRuleToSQL(AFld->FKRule()));
    if (!AFld->Frml.IsEmpty())
        text += QStringLiteral(", формула: ") + AFld->Frml.Text();
    return text + QLatin1Char('.');
}

TFld *fieldOf(const QString &ATable, const QString &AColumn)
{
    // Upper-casing lets "tbl5" and "fld12" find TBL5 and FLD12.
    TObj *obj = ObjList().GetObjByTable(ATable.trimmed().toUpper());
    return obj->GetFldByField(AColumn.trimmed().toUpper());
}

} // namespace

int AddFieldCommand(const QString &ALocation, const QStringList &AParams, const QString &ATable,
                    const TAddFieldArgs &AArgs, QTextStream &AOut)
{
    TCatalogSession session(ALocation, AParams);
    TDB &db = session.db;
    // The object is looked up before the type, so the table is resolved first even when the type
    // is wrong.
    TObj *obj = ObjList().GetObjByTable(ATable.trimmed().toUpper());
    // The SId is first turned into the key of its FLDTYPE row and then into the enum. An unknown
    // type raises with the list of SIds.
    const Variant typeCode = codeBySId(db, QStringLiteral("FLDTYPE"), AArgs.Type, QStringLiteral("Тип поля"));
    const TFldType type = db.CodeToFldType(typeCode);
    // Four cross-checks: an FK field needs --link, --link needs an FK field, --rule needs --link,
    // and --size is allowed only for a string field.
    if (type == ftFK && AArgs.Link.isEmpty())
        RaiseErr(QStringLiteral("Для поля-ссылки нужен объект, на который оно ссылается (--link ТАБЛИЦА)."));
    if (type != ftFK && !AArgs.Link.isEmpty())
        RaiseErr(QStringLiteral("Ссылаться на объект может только поле типа FK."));
    if (!AArgs.Rule.isEmpty() && AArgs.Link.isEmpty())
        RaiseErr(QStringLiteral("Правило удаления задаётся только вместе с --link."));
    if (!AArgs.Size.isEmpty() && type != ftStr)
        RaiseErr(QStringLiteral("Длину поля можно менять только у текстового поля."));

    TRecFld rec;
    // SetDefaultValues fills in the card's defaults, and the options below override them. An
    // omitted --size keeps the default FLD_LEN, and an empty --rule keeps the default FKRULE_ID_V.
    rec.SetObj(ObjList().GetObjByTable(QStringLiteral("FLD")));
    rec.SetDefaultValues();
    rec.RecItemByField(QStringLiteral("OBJ_ID"))->SetValue(obj->Id());
    rec.RecItemByField(QStringLiteral("FLDTYPE_ID"))->SetValue(typeCode);
    // The link table is trimmed and upper-cased in the same way, and its object's key goes into
    // OBJ_ID_V.
    if (!AArgs.Link.isEmpty())
        rec.RecItemByField(QStringLiteral("OBJ_ID_V"))
            ->SetValue(ObjList().GetObjByTable(AArgs.Link.trimmed().toUpper())->Id());
    if (!AArgs.Rule.isEmpty())
        rec.RecItemByField(QStringLiteral("FKRULE_ID_V"))
            ->SetValue(codeBySId(db, QStringLiteral("FKRULE"), AArgs.Rule, QStringLiteral("Правило удаления")));
    // A blank name becomes null rather than an empty string, so CheckEmpty on the next line sees
    // it as missing.
    rec.RecItemByField(QStringLiteral("FLD_NAME"))->SetValue(AArgs.Name.trimmed().isEmpty() ? Variant::null()
                                                                                            : Variant(AArgs.Name.trimmed()));
    rec.RecItemByField(QStringLiteral("FLD_NAME"))->CheckEmpty();
    if (!AArgs.Size.isEmpty())
        rec.RecItemByField(QStringLiteral("FLD_LEN"))->SetValue(sizeOf(AArgs.Size));
    if (AArgs.NotNull)
        rec.RecItemByField(QStringLiteral("FLD_NOTNULL"))->SetValue(true);
    // The formula is parsed against obj, the object the new field belongs to.
    if (!AArgs.Formula.isEmpty())
        setFormula(rec, obj, AArgs.Formula);
    // The description is built from the field SaveFld returns, so it shows the key and the column
    // the save assigned.
    TFld *fld = SaveFld(rec);
    AOut << QStringLiteral("Создано ") << describe(fld) << Qt::endl;
    return 0;
}

int ChangeFieldCommand(const QString &ALocation, const QStringList &AParams, const QString &ATable,
                       const QString &AColumn, const QString *AName, const QString *ASize, const QString *AFormula,
                       QTextStream &AOut)
{
    TCatalogSession session(ALocation, AParams);
    TFld *fld = fieldOf(ATable, AColumn);
    TRecFld rec;
    rec.SetObj(ObjList().GetObjByTable(QStringLiteral("FLD")));
    // The record selects every column of the FLD row with the field's key. Only the items set
    // below are given new values.
    rec.AddAllToSelect();
    rec.SetRecId(fld->Id());
    // A null pointer means the option was absent. A blank name is set to null and then put through
    // CheckEmpty, as in add-field.
    if (AName) {
        TRecItem *name = rec.RecItemByField(QStringLiteral("FLD_NAME"));
        name->SetValue(AName->trimmed().isEmpty() ? Variant::null() : Variant(AName->trimmed()));
        name->CheckEmpty();
    }
    if (ASize)
        rec.RecItemByField(QStringLiteral("FLD_LEN"))->SetValue(sizeOf(*ASize));
    // A blank formula text removes the formula. Any other text is parsed against the object that
    // owns the field.
    if (AFormula) {
        if (AFormula->trimmed().isEmpty())
            rec.ClearFrml();
        else
            setFormula(rec, fld->Obj(), *AFormula);
    }
    // fld is replaced by the field SaveFld returns, so the report shows the saved state.
    fld = SaveFld(rec);
    AOut << QStringLiteral("Изменено ") << describe(fld) << Qt::endl;
    return 0;
}

int DropFieldCommand(const QString &ALocation, const QStringList &AParams, const QString &ATable,
                     const QString &AColumn, QTextStream &AOut)
{
    TCatalogSession session(ALocation, AParams);
    TFld *fld = fieldOf(ATable, AColumn);
    // The message is composed before DropFld, and fld is not read after the drop.
    const QString text = QStringLiteral("Удалено поле %1 \"%2\" (столбец %3.%4).")
                             .arg(fld->Id())
                             .arg(fld->Name(), fld->Obj()->Table(), fld->Field());
    DropFld(fld);
    AOut << text << Qt::endl;
    return 0;
}
