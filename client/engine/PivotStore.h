#pragma once

#include "foundation/Variant.h"

#include <QString>

class TDB;
class TPivot;

// Saved pivot reports: rows of the system object ST (object, the three fields, the two date groupings) with the
// paths of the fields in STROWPT, STCOLPT and STDATPT (in the order of their own keys) and the report's saved
// filters in FLTR (ST_ID), with their nodes (FLTRIT, FLTRITPT) and access rows (FGA, FUA).
//
// Writing runs in the change transaction of the gateway: started and committed here, or rolled back and the error
// passed on. Errors are ExceptionPos. UI thread.
namespace PivotStore {

// Sets the object, the axes and their groupings of APivot from the saved report AId.
// "Сводная таблица с кодом %d не найдена." when there is no such row.
void Load(TPivot &APivot, qint64 AId);
// Writes the object, the axes and the groupings of APivot into the existing row AId and replaces its paths.
void Save(const TPivot &APivot, qint64 AId);
// The report's name (ST_NAME; may be empty).
QString Name(qint64 AId);
// The report given by its id or, when that is not a number or no such id exists, by its name (letter case
// ignored). "Отчет \"%s\" не найден.", or "Отчетов с названием \"%s\" несколько; укажите код." for a name
// several reports have.
qint64 Find(const QString &AIdOrName);

// The number of saved filters of the report.
qint64 FltrCount(qint64 AId);
// Deletes the report's saved filters (with their nodes and access rows).
void DeleteFltrs(qint64 AId);
// Copies every saved filter of AFromId to AToId with its nodes, node paths and access rows, each copy pointing to
// the copy of its parent.
void CopyFltrs(qint64 AFromId, qint64 AToId);

} // namespace PivotStore
