#pragma once

#include <QtGlobal>

// Saves a filter on the orders' number (containing ANumber, or not containing it with ANo) owned by AOwner at the
// access level ACCF_SID AAccF: a filter of the orders' grid, or of the pivot report AReport when it is not 0.
// Returns its FLTR_ID. Needs the process's gateway with the catalog loaded.
qint64 SaveOrderNumberFilter(const char *AName, qint64 AReport, qint64 AOwner, const char *AAccF, const char *ANumber,
                             bool ANo);
