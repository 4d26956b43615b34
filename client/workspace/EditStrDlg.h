#pragma once

#include <QString>

class QWidget;

// A one-line input dialog built on the system card "EditStr", captioned ACaption, starting from AText and limited
// to the length of a catalog name. On OK AText takes the typed text; returns whether OK was pressed. Used for
// naming groups, filters, tabs, buttons, labels and check boxes.
bool EditStrDlg(const QString &ACaption, QString &AText, QWidget *AParent);
