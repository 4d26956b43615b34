#pragma once

// Where an import stands: links being set up, rows being imported, aborted or failed, the file imported.
enum TImportStatus { isSetting, isImporting, isAbort, isFinished };
