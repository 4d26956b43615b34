/*
 * Command-line handlers that add or remove a summary trigger through the client's catalog code.
 * Each opens a TCatalogSession on the location and turns its text arguments into catalog objects:
 * the trigger type by its code in TRITYPE, and fields from "TABLE.COLUMN". Adding runs the same
 * checks the trigger card uses before SaveTri. Dropping reads the trigger with ReadTri before
 * DropTri, so it can still be described. Both write a one-line description to the output stream.
 */
#include "database/lib/TriggerCommands.h"

#include "database/lib/CatalogSession.h"

#include "client/catalog/Dep.h"
#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/core/DB.h"
#include "client/engine/TriSave.h"
#include "foundation/ExceptionPos.h"
#include "foundation/firebird/FbStatement.h"

#include <QTextStream>

namespace {

// Reads every TRITYPE row, not just the match, so an unknown code can be reported with the list of
// valid ones. The comparison trims the input and ignores case, so " addsum" finds "AddSum". If two
// rows matched, the later one would win.
TTriType triTypeBySId(TDB &ADb, const QString &ASId)
{
    auto q = ADb.CreateIBSQLS();
    q->setSQL(QStringLiteral("select TRITYPE_ID, TRITYPE_SID from TRITYPE order by TRITYPE_ID"));
    QStringList known;
    Variant found = Variant::null();
    for (q->execQuery(); !q->eof(); q->next()) {
        const QString sid = q->field(1).toString();
        known << sid;
        if (sid.compare(ASId.trimmed(), Qt::CaseInsensitive) == 0)
            found = q->field(0);
    }
    q->close();
    // found stays null when no row matched; the message then lists every known code, joined by ",
    // ".
    if (found.isEmpty())
        RaiseErrFmt(QStringLiteral("Тип триггера: значение \"%s\" не найдено. Допустимые значения: %s."),
                    {ASId, known.join(QStringLiteral(", "))});
    return ADb.CodeToTriType(found.toInt());
}

// "ТАБЛИЦА.СТОЛБЕЦ" -> the field; null for an empty text.
TFld *fieldOf(const QString &AText, const QString &AOption)
{
    // An empty or blank option means it was not given, and the caller stores null.
    if (AText.trimmed().isEmpty())
        return nullptr;
    // Upper-casing makes "usr.usr_name" find table USR, field USR_NAME. "A.B.C" (3 parts) and "A."
    // (empty column) are refused.
    const QStringList parts = AText.trimmed().toUpper().split(QLatin1Char('.'));
    if (parts.size() != 2 || parts[0].isEmpty() || parts[1].isEmpty())
        RaiseErrFmt(QStringLiteral("%s: ожидается ТАБЛИЦА.СТОЛБЕЦ, указано \"%s\"."), {AOption, AText});
    return ObjList().GetObjByTable(parts[0])->GetFldByField(parts[1]);
}

QString columnText(const TFld *AFld)
{
    // Gives, for example, USR.USR_NAME ("Имя"): table, column, then the field's caption.
    return QStringLiteral("%1.%2 (\"%3\")").arg(AFld->Obj()->Table(), AFld->Field(), AFld->Name());
}

QString describe(TDB &ADb, qint64 AId, const TTriType AType, const TDep *ADep, const TFld *D, const TFld *S,
                 const TFld *S2)
{
    // The type name is found by turning the enum into its code and the code into its name.
    QString text = QStringLiteral("триггер %1 \"%2\": приемник %3")
                       .arg(AId)
                       .arg(ADb.CodeToTriTypeName(ADb.TriTypeToCode(AType)), columnText(D));
    if (S)
        text += QStringLiteral(", источник ") + columnText(S);
    if (S2)
        text += QStringLiteral(", источник 2 ") + columnText(S2);
    // A link is shown as the child field of the dependency, the same field given to --link.
    if (ADep)
        text += QStringLiteral(", связь %1.%2").arg(ADep->ChildFld()->Obj()->Table(), ADep->ChildFld()->Field());
    return text;
}

} // namespace

int AddTriggerCommand(const QString &ALocation, const QStringList &AParams, const TAddTriggerArgs &AArgs,
                      QTextStream &AOut)
{
    TCatalogSession session(ALocation, AParams);
    TDB &db = session.db;
    TTriSpec t;
    t.TriType = triTypeBySId(db, AArgs.Type);
    t.DFld = fieldOf(AArgs.Dest, QStringLiteral("--dest"));
    t.SFld = fieldOf(AArgs.Source, QStringLiteral("--source"));
    t.S2Fld = fieldOf(AArgs.Source2, QStringLiteral("--source2"));
    if (TFld *link = fieldOf(AArgs.Link, QStringLiteral("--link"))) {
        // The link field must be one for which the child object's ParentList holds a dependency;
        // any other field is refused.
        t.Dep = link->Obj()->ParentList.GetByFld(link);
        if (!t.Dep)
            RaiseErrFmt(QStringLiteral("Поле \"%s\" объекта \"%s\" не является полем связи."),
                        {link->Name(), link->Obj()->Name()});
    }
    // An empty --order leaves t.Pos as TTriSpec sets it; otherwise the trimmed text must parse as
    // an int, so "1.5" and "x" are refused.
    if (!AArgs.Order.trimmed().isEmpty()) {
        bool ok = false;
        t.Pos = AArgs.Order.trimmed().toInt(&ok);
        if (!ok)
            RaiseErrFmt(QStringLiteral("Порядок \"%s\" должен быть целым числом."), {AArgs.Order});
    }
    t.Recalc = !AArgs.NoRecalc;
    // These checks run before SaveTri, so the trigger is saved only after they have all returned.
    CheckTriChoice(t);
    CheckTriMand(TTriRole::Dst, t);
    CheckTri(t);
    // The card asks a question here. The command takes Yes, prints the warning, and goes on to
    // save.
    if (TriDstInFormulas(t.DFld))
        AOut << QStringLiteral("Внимание: поле-приемник используется в формулах. Изменение триггером этого поля не "
                               "всегда будет приводить к пересчету этих формул.")
             << Qt::endl;
    // The new trigger's id is needed for the description printed below.
    const qint64 id = SaveTri(t);
    AOut << QStringLiteral("Создан ") << describe(db, id, t.TriType, t.Dep, t.DFld, t.SFld, t.S2Fld)
         << (t.Recalc ? QStringLiteral("; существующие данные пересчитаны.")
                      : QStringLiteral("; существующие данные не пересчитывались."))
         << Qt::endl;
    return 0;
}

int DropTriggerCommand(const QString &ALocation, const QStringList &AParams, const QString &AId, bool ARecalc,
                       QTextStream &AOut)
{
    TCatalogSession session(ALocation, AParams);
    TDB &db = session.db;
    bool ok = false;
    // Leading and trailing spaces are allowed; anything that is not a whole 64-bit number is
    // refused.
    const qint64 id = AId.trimmed().toLongLong(&ok);
    if (!ok)
        RaiseErrFmt(QStringLiteral("Код триггера \"%s\" должен быть целым числом."), {AId});
    const TTriRow tri = ReadTri(id);
    // Built before DropTri, from the row ReadTri returned.
    const QString text = describe(db, id, tri.TriType, tri.Dep, tri.DFld, tri.SFld, tri.S2Fld);
    DropTri(id, ARecalc);
    AOut << QStringLiteral("Удален ") << text
         << (ARecalc ? QStringLiteral("; существующие данные пересчитаны.")
                     : QStringLiteral("; значения поля-приемника оставлены как есть."))
         << Qt::endl;
    return 0;
}
