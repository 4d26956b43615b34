#pragma once

class TObj;

// What the current user may do with saved pivot reports, shared by the reports window and `dbadmin pivot`.
//
// The reports window is offered with the user's menu right USR_ST. The rights on the reports themselves are those of
// the system object ST: a database has no rights row on ST unless the administrator adds one, and without it a
// report shows its object's rows and is exported with that object's export right.
//
//   if (!PivotRights::MayUseReports()) ...;
//   if (!PivotRights::MayExport(pivot.Obj)) ...;
//
// Reads the catalog loaded for the current user and the gateway's read transaction; raises ExceptionPos only when
// the database cannot be read. UI thread.
namespace PivotRights {

// Whether the current user has the reports right (USR_ST).
bool MayUseReports();
// Whether the current user has a rights row on the reports (object ST).
bool HasSTRow();
// Whether the current user may export a report on AObj (null: a report without object, which shows no rows).
bool MayExport(const TObj *AObj);

} // namespace PivotRights
