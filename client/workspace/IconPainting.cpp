/*
 * Helpers for icons painted on a 16 × 16 grid. Coordinates ending in .5 put one-pixel lines on
 * pixel centres, so the lines stay sharp.
 */
#include "client/workspace/IconPainting.h"

#include <QPainter>
#include <QPolygonF>

namespace IconPainting {

QPen RoundPen(const QColor &AColor, qreal AWidth)
{
    QPen p(AColor, AWidth);
    p.setCapStyle(Qt::RoundCap);
    p.setJoinStyle(Qt::RoundJoin);
    return p;
}

QPainterPath ClosedPath(std::initializer_list<QPointF> APoints)
{
    QPainterPath path;
    path.addPolygon(QPolygonF(QList<QPointF>(APoints)));
    path.closeSubpath();
    return path;
}

void DrawPage(QPainter &APainter)
{
    APainter.setPen(RoundPen(Ink, 1));
    APainter.setBrush(Qt::white);
    // The outline runs from the top-left corner across the top, down the cut corner, and around
    // the rest of the page.
    APainter.drawPath(ClosedPath({{3.5, 1.5}, {9.5, 1.5}, {12.5, 4.5}, {12.5, 14.5}, {3.5, 14.5}}));
    // The fold: down from the cut and back across to the right edge.
    APainter.drawPolyline(QPolygonF() << QPointF(9.5, 1.5) << QPointF(9.5, 4.5) << QPointF(12.5, 4.5));
}

} // namespace IconPainting
