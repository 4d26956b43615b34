#pragma once

// Where an export stands: idle (a file may be chosen), writing rows, or stopped by the user or by a failure (the
// buttons treat that like idle).
enum class TExportStatus { esSetting, esExporting, esAbort };

// What an export reads: the rows of a table panel's statement, or the rows a pivot grid shows.
enum class TExportType { etPnTbl, etVT };
