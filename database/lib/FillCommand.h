#pragma once

struct DbAdminArgs;
class QTextStream;

// dbadmin fill LOCATION TEMPLATE RECORD --output FILE: fills document template TEMPLATE (its TMDC_ID) for the record
// with key RECORD of the template's object, as the template list of a grid does, and writes the new document to
// FILE (never over an existing file). The record is read without the access restrictions of any user. Returns the
// exit code.
int FillCommand(const DbAdminArgs &AArgs, QTextStream &AOut, QTextStream &AErr);
