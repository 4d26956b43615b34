#pragma once

class TDB;

// The sample application's document template: template 1, the order form (".\templates\order.docx" beside the
// program) with the order's number, date, client and sum and a table of its lines. Added by the catalog upgrade
// inside its change transaction (with the right to fill it from the orders grid and the templates menu for the
// shipped administrator), only when the database holds the sample orders and their lines as shipped and has
// no template 1 yet; otherwise it does nothing.
void AddSampleTmplDoc(TDB &ADB);
