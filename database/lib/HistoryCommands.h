#pragma once

#include <QString>
#include <QStringList>

class QTextStream;

// dbadmin history LOCATION TABLE [ID] [--since DATE] [--as LOGIN]: the change history of one row (or of every row)
// as the "История" window shows it, tab-separated UTF-8 with a heading line: when, who, what, row, field, was,
// became; newest first. With --as only what that user may see, else everything (the database owner's view).
int HistoryCommand(const QString &ALocation, const QStringList &AParams, const QString &ATable, const QString &AId,
                   const QString &ASince, const QString &AAs, QTextStream &AOut);
// dbadmin history-purge LOCATION --before DATE: deletes the history older than DATE in batches, one transaction
// each, and prints how many rows went.
int HistoryPurgeCommand(const QString &ALocation, const QStringList &AParams, const QString &ABefore,
                        QTextStream &AOut);
// dbadmin history-on / history-off LOCATION TABLE: turns the object's switch "Вести историю" on or off as the object
// card saves it; turning it off keeps the history already written.
int HistorySwitchCommand(const QString &ALocation, const QStringList &AParams, const QString &ATable, bool AOn,
                         QTextStream &AOut);
// A date of the command line: ДД.ММ.ГГГГ or ГГГГ-ММ-ДД, optionally followed by a time ЧЧ:ММ[:СС]; a day serial.
double HistoryDateArg(const QString &AText);
