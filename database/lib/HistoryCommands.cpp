/*
 * Implements the history commands: listing changes, purging old rows and switching history on an
 * object. HistoryDateArg turns a command-line date into a day serial. The listing and the purge
 * parse their arguments before the session opens, so a bad date or key fails without connecting.
 * The switch saves the object's OBJ row as the card does and then brings the history trigger in
 * line.
 */
#include "database/lib/HistoryCommands.h"

#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/engine/History.h"
#include "client/engine/ObjSave.h"
#include "client/engine/RecItem.h"
#include "client/engine/RecObj.h"
#include "database/lib/CatalogSession.h"
#include "foundation/DateSerial.h"
#include "foundation/ExceptionPos.h"

#include <QDate>
#include <QTextStream>
#include <QTime>

double HistoryDateArg(const QString &AText)
{
    const QString t = AText.trimmed();
    // The first space-separated word is the day and the second is the time. Any third word is
    // rejected by the final check.
    const QString day = t.section(u' ', 0, 0, QString::SectionSkipEmpty);
    const QString time = t.section(u' ', 1, 1, QString::SectionSkipEmpty);
    // dd.MM.yyyy is tried first and yyyy-MM-dd is the fallback. Either text fails the other
    // format, so the order only sets which format is tried first.
    QDate d = QDate::fromString(day, QStringLiteral("dd.MM.yyyy"));
    if (!d.isValid())
        d = QDate::fromString(day, QStringLiteral("yyyy-MM-dd"));
    // With no time the moment is midnight. HH:mm:ss is tried before HH:mm.
    QTime tm(0, 0);
    if (!time.isEmpty()) {
        tm = QTime::fromString(time, QStringLiteral("HH:mm:ss"));
        if (!tm.isValid())
            tm = QTime::fromString(time, QStringLiteral("HH:mm"));
    }
    // One check covers a bad day, a bad time and extra words. Each case raises with the same
    // message quoting the text as typed.
    if (!d.isValid() || !tm.isValid() || !t.section(u' ', 2, -1, QString::SectionSkipEmpty).isEmpty())
        RaiseErrFmt(QStringLiteral("Неверная дата \"%s\": нужна ДД.ММ.ГГГГ или ГГГГ-ММ-ДД, можно со временем ЧЧ:ММ."),
                    {AText});
    return DateSerial::fromDateTime(d, tm);
}

int HistoryCommand(const QString &ALocation, const QStringList &AParams, const QString &ATable, const QString &AId,
                   const QString &ASince, const QString &AAs, QTextStream &AOut)
{
    // Without --since, 0 is passed as the limit.
    const double since = ASince.isEmpty() ? 0 : HistoryDateArg(ASince);
    qint64 id = 0;
    // An id of 0 means no record key, so an explicit "0" also lists the changes of every row.
    if (!AId.isEmpty()) {
        bool ok = false;
        id = AId.trimmed().toLongLong(&ok);
        if (!ok)
            RaiseErrFmt(QStringLiteral("Неверный код записи \"%s\": нужно целое число."), {AId});
    }
    TCatalogSession session(ALocation, AParams);
    // Without --as there is no sign-in, and NoAcc lifts the access limits.
    if (!AAs.isEmpty())
        session.SignInAs(AAs);
    THistory history(ObjList().GetObjByTable(ATable.trimmed().toUpper()));
    history.NoAcc = AAs.isEmpty();
    const QList<THistChange> changes = id ? history.Changes(id, since) : history.AllChanges(since);
    AOut << QStringLiteral("Когда\tКто\tДействие\tЗапись\tПоле\tБыло\tСтало") << Qt::endl;
    // Tabs and line feeds become spaces and carriage returns are dropped, so each change stays one
    // line with seven columns. When, KindText and RowId are written unfiltered.
    const auto cell = [](QString AText) { return AText.replace(u'\t', u' ').replace(u'\n', u' ').remove(u'\r'); };
    for (const THistChange &c : changes)
        AOut << c.When << u'\t' << cell(c.Who) << u'\t' << c.KindText << u'\t' << c.RowId << u'\t' << cell(c.Caption)
             << u'\t' << cell(c.Was) << u'\t' << cell(c.Became) << Qt::endl;
    return 0;
}

int HistoryPurgeCommand(const QString &ALocation, const QStringList &AParams, const QString &ABefore,
                        QTextStream &AOut)
{
    const double before = HistoryDateArg(ABefore);
    TCatalogSession session(ALocation, AParams);
    // Purge works on the session's database and returns the number of rows deleted, which is
    // printed.
    const qint64 n = THistory::Purge(session.db, before);
    AOut << QStringLiteral("Удалено строк истории: %1.").arg(n) << Qt::endl;
    return 0;
}

int HistorySwitchCommand(const QString &ALocation, const QStringList &AParams, const QString &ATable, bool AOn,
                         QTextStream &AOut)
{
    TCatalogSession session(ALocation, AParams);
    TObj *obj = ObjList().GetObjByTable(ATable.trimmed().toUpper());
    // The OBJ catalog row of the object is saved through SaveObj with only OBJ_HIST set, as the
    // object card would.
    TRecObj rec;
    rec.SetObj(ObjList().GetObjByTable(QStringLiteral("OBJ")));
    rec.SetRecId(obj->Id());
    rec.RecItemByField(QStringLiteral("OBJ_HIST"))->SetValue(AOn);
    SaveObj(rec);
    // Saving an unchanged switch leaves the trigger as it is; the command also repairs a trigger lost or outdated.
    THistory::SyncTrigger(obj->Id());
    // The message differs only by the state requested and names the object's key and name.
    AOut << (AOn ? QStringLiteral("Объект %1 \"%2\": история изменений ведется.")
                 : QStringLiteral("Объект %1 \"%2\": история изменений больше не ведется, записанная сохранена."))
                .arg(obj->Id())
                .arg(obj->Name())
         << Qt::endl;
    return 0;
}
