#pragma once

#include <QList>
#include <QStringList>

class FbStatement;
class TFld;

// Where a field is still used in views, filters, formulas and value templates: for each kind of place with uses, a
// heading line ("- используется в фильтрах объектов:") and one line per place ("  - в объекте \"Клиент\", у
// пользователя \"Иванов\", в фильтре \"Мои\" 2 раз(а)"), appended to AList. Reads through AQuery (a statement on
// the read transaction). Used before deleting a field or a link.
void FldUsageReport(FbStatement &AQuery, QStringList &AList, const TFld *AFld, qint64 AOwnObjId = 0);

// Every place that still uses AFld, the one list the field grid, the link card and the object grid go by before
// anything is deleted (the catalog's cascades would otherwise take reports, template entries or columns with the
// field, or the server would refuse with its own text). In this order: summary triggers along the field's link
// ("- используется в триггерах как поле связи %d раз(а)", for a link "- связь используются в триггерах %d раз(а)"),
// cards (the card made for an object excepted; for a link grouped by object), pivot reports that show or group on
// the field or reach through it (by report name), FldUsageReport, filter conditions that compare with the field or
// test for rows along its link ("существует"), summary triggers that read or write it. AAsLink words the lines for
// the link card. Places that belong to the object AOwnObjId (when not 0) are left out: they go with that object.
void FldUsage(FbStatement &AQuery, QStringList &AList, const TFld *AFld, bool AAsLink = false, qint64 AOwnObjId = 0);

// Filters of other objects, links and reports whose conditions still need the fields or the links of the object
// AObjId (a field compared or reached through, or rows tested along one of its links): heading "- поля и связи
// используются в фильтрах:" and one line per filter. Its own filters go with the object.
void ObjFltrUsage(FbStatement &AQuery, QStringList &AList, qint64 AObjId);

// One grouped query of such a report: ASQL (parameter :ID := AId) returns text columns and, last, a count. When it
// returns rows, AHeading (unless empty) and then one line per row, ALine formatted with the row's texts and count,
// are appended to AList. Returns whether rows came.
bool UsageLines(FbStatement &AQuery, QStringList &AList, const QString &AHeading, const QString &ALine,
                const QStringList &ASQL, qint64 AId);
