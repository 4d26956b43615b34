#pragma once

#include <QString>
#include <QVariantList>

// The format function of the system's messages and SQL templates. Supported: %s, %d, %u, %x, %g, %f, %e, %%,
// an argument index ("%1:s"), a left-justify flag, a width and a precision ("%.2d" pads with zeros to two digits,
// "%.3f" gives three decimals). Floating values print with "." as separator; %g keeps 15 significant digits.
// A placeholder without its argument, or of the wrong kind, raises ExceptionPos.
QString Format(const QString &format, const QVariantList &args);
