#pragma once

#include <QColor>
#include <QPainterPath>
#include <QPen>
#include <QPointF>

#include <initializer_list>

class QPainter;

// Drawing helpers shared by the small pictures the program paints itself (tool buttons, the image list of the
// grids), all drawn on a 16 x 16 grid in the same few colours.
namespace IconPainting {

inline const QColor Ink(40, 60, 110);

// A pen with round caps and joins, as every line of our pictures uses.
QPen RoundPen(const QColor &AColor, qreal AWidth);
// The closed outline through APoints.
QPainterPath ClosedPath(std::initializer_list<QPointF> APoints);
// A white page with a folded upper right corner.
void DrawPage(QPainter &APainter);

} // namespace IconPainting
