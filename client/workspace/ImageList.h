#pragma once

#include <QIcon>

// The main window's small icons, taken by index by panels and controls:
// 0..3 arrows left, right, up, down; 4 a plain "..." button; 5 a calendar; 6, 7, 8 the Boolean pictures
// (unchecked, checked, undefined); 9 Skype; 10 web site; 11 file; 12 e-mail; 13 phone.
namespace ImageList {

constexpr int Count = 14;
constexpr int Size = 16;

// The icon of that index; an index outside the list gives an empty icon.
QIcon Icon(int index);
QPixmap Pixmap(int index);

} // namespace ImageList
