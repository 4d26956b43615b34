#pragma once

#include <QString>
#include <QStringList>

class QTextStream;

// What add-trigger takes besides the location. Fields are "ТАБЛИЦА.СТОЛБЕЦ"; empty ones are not given.
struct TAddTriggerArgs
{
    QString Type;   // TRITYPE_SID: AddSum, DedSum, AddCnt, DedCnt, Add, Ded, Mul, Div
    QString Dest;
    QString Source;
    QString Source2;
    QString Link;   // the link field in the child table
    QString Order;  // empty: 0
    bool NoRecalc = false;
};

// dbadmin add-trigger LOCATION --type TYPE --dest TABLE.COLUMN [--source TABLE.COLUMN] [--source2 TABLE.COLUMN]
// [--link TABLE.COLUMN] [--order N] [--no-recalc]: creates a summary trigger as the trigger card of the destination
// field saves it, with the card's checks and messages, and prints what it created. The question about formulas
// that use the destination is answered Yes and printed as a warning.
int AddTriggerCommand(const QString &ALocation, const QStringList &AParams, const TAddTriggerArgs &AArgs,
                      QTextStream &AOut);
// dbadmin drop-trigger LOCATION ID [--keep-values]: deletes a summary trigger as the trigger list does. ARecalc is
// the confirmation's answer: true (its default) takes the trigger's contribution out of the destination (a
// replacing trigger's destination is emptied), false leaves the destination's values as they are.
int DropTriggerCommand(const QString &ALocation, const QStringList &AParams, const QString &AId, bool ARecalc,
                       QTextStream &AOut);
