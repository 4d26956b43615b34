#pragma once

#include <QList>
#include <QStringList>

class FbStatement;
class TFld;

// Where a field is still used in views, filters, formulas and value templates: for each kind of place with uses, a
// heading line ("- используется в фильтрах объектов:") and one line per place ("  - в объекте \"Клиент\", у
// пользователя \"Иванов\", в фильтре \"Мои\" 2 раз(а)"), appended to AList. Reads through AQuery (a statement on
// the read transaction). Used before deleting a field or a link.
void FldUsageReport(FbStatement &AQuery, QStringList &AList, const TFld *AFld);

// One grouped query of such a report: ASQL (parameter :ID := AId) returns text columns and, last, a count. When it
// returns rows, AHeading (unless empty) and then one line per row, ALine formatted with the row's texts and count,
// are appended to AList. Returns whether rows came.
bool UsageLines(FbStatement &AQuery, QStringList &AList, const QString &AHeading, const QString &ALine,
                const QStringList &ASQL, qint64 AId);
