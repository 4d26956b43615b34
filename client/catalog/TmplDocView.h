#pragma once

class TDB;

// The default table view of the document templates (object TMDC: name and file), which the templates window and
// the template lists of the grids show. Added by the catalog upgrade inside its change transaction when TMDC has no
// view yet.
void AddTmplDocView(TDB &ADB);
