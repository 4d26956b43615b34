#pragma once

#include <QString>

class QDate;
class QLineEdit;
class TDatePicker;
class TFmCrd;
class TPnTbl;

// What the walks through the application do as a user would: type into a card's box, find and click grid rows,
// read a cell under its caption.
namespace walk {

// The edit box of the card's control for AField (null when the card has none).
QLineEdit *edit(TFmCrd *AForm, const QString &AField);
// Types into the box, replacing its text (the test tool types ASCII key by key only; other text is put in whole).
void typeInto(QLineEdit *AEdit, const QString &AText);
// Every row of the grid fetched; the row whose column captioned AHeader shows AText, -1 when none.
int findRow(TPnTbl *APnTbl, const QString &AHeader, const QString &AText);
// The text of the row's cell under the column captioned AHeader.
QString cell(TPnTbl *APnTbl, int ARow, const QString &AHeader);
// A mouse click on the row (twice: a double click as well).
void clickRow(TPnTbl *APnTbl, int ARow, bool ATwice = false);
// Opens the date box's calendar with a click on its arrow and picks the day after the shown one with the keys;
// APicked is that day.
void pickNextDay(TDatePicker *APicker, QDate &APicked);

} // namespace walk
