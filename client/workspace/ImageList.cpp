/*
 * Paints the fourteen small icons that the ImageList index names. Pixmap draws all Count pixmaps
 * the first time it gets a valid index and keeps them in a static cache. Later calls copy them
 * from there, and an index out of range returns a null pixmap without painting. draw picks the
 * picture by index on a transparent, antialiased Size × Size pixmap. Icon only wraps Pixmap,
 * giving an empty QIcon for a null one.
 */
#include "client/workspace/ImageList.h"

#include "client/workspace/IconPainting.h"

#include <QPainter>
#include <QPixmap>
#include <QVector>

namespace ImageList {

namespace {

using IconPainting::Ink;
const QColor Accent(30, 120, 200);

void arrow(QPainter &p, int dir)
{
    // An arrow head pointing left (0), right (1), up (2) or down (3).
    QPolygonF tri;
    // dir 3 and any other value fall to the downward arrow.
    switch (dir) {
    case 0: tri << QPointF(4, 8) << QPointF(11, 3) << QPointF(11, 13); break;
    case 1: tri << QPointF(12, 8) << QPointF(5, 3) << QPointF(5, 13); break;
    case 2: tri << QPointF(8, 4) << QPointF(3, 11) << QPointF(13, 11); break;
    default: tri << QPointF(8, 12) << QPointF(3, 5) << QPointF(13, 5); break;
    }
    p.setPen(Qt::NoPen);
    p.setBrush(Ink);
    p.drawPolygon(tri);
}

void checkBox(QPainter &p, int state)
{
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(2.5, 2.5, 11, 11));
    // state 0 leaves the box empty (unchecked), 1 draws a tick, and 2 draws a grey square
    // (undefined).
    if (state == 1) {
        QPen pen(Ink, 2);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        p.drawPolyline(QPolygonF() << QPointF(4.5, 8) << QPointF(7, 10.5) << QPointF(11.5, 5));
    } else if (state == 2) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(150, 150, 150));
        p.drawRect(QRectF(5, 5, 6, 6));
    }
}

QPixmap draw(int index)
{
    QPixmap pm(Size, Size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    switch (index) {
    case 0:
    case 1:
    case 2:
    case 3: arrow(p, index); break;
    case 4:
        p.setPen(Qt::NoPen);
        p.setBrush(Ink);
        for (int x : {3, 7, 11})
            p.drawEllipse(QRectF(x, 9, 2.5, 2.5));
        break;
    case 5:
        p.setPen(QPen(Ink, 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(2.5, 3.5, 11, 10));
        // The filled band across the top is the calendar's header.
        p.fillRect(QRectF(3, 4, 10, 3), Accent);
        break;
    case 6:
    case 7:
    // index - 6 maps 6, 7 and 8 to the states 0, 1 and 2.
    case 8: checkBox(p, index - 6); break;
    case 9: // Skype: a rounded "S" badge
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 175, 240));
        p.drawEllipse(QRectF(1, 1, 14, 14));
        p.setPen(Qt::white);
        p.setFont(QFont(p.font().family(), 8, QFont::Bold));
        // The letter is centred over the whole pixmap rather than the circle, which is nearly the
        // same area.
        p.drawText(QRect(0, 0, Size, Size), Qt::AlignCenter, QStringLiteral("S"));
        break;
    case 10: // web site: a globe
        p.setPen(QPen(Accent, 1.2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(2, 2, 12, 12));
        p.drawEllipse(QRectF(5.5, 2, 5, 12));
        p.drawLine(QPointF(2, 8), QPointF(14, 8));
        break;
    case 11: // file: a page with a folded corner
        IconPainting::DrawPage(p);
        break;
    case 12: // e-mail: an envelope
        p.setPen(QPen(Ink, 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(1.5, 3.5, 13, 9));
        p.drawPolyline(QPolygonF() << QPointF(1.5, 3.5) << QPointF(8, 9) << QPointF(14.5, 3.5));
        break;
    case 13: // phone: a handset
        p.setPen(QPen(Ink, 3, Qt::SolidLine, Qt::RoundCap));
        // Qt angles are in sixteenths of a degree, counter-clockwise from three o'clock. This arc
        // runs from 200° through 340°, the lower curve of the handset.
        p.drawArc(QRectF(3, 3, 10, 10), 200 * 16, 140 * 16);
        p.setPen(QPen(Ink, 4, Qt::SolidLine, Qt::RoundCap));
        // The wide round-capped points make the thick ends of the handset.
        p.drawPoint(QPointF(4, 11));
        p.drawPoint(QPointF(12, 11));
        break;
    default: break;
    }
    return pm;
}

} // namespace

QPixmap Pixmap(int index)
{
    static QVector<QPixmap> cache;
    // The range check comes first, so a bad index never starts the cache fill.
    if (index < 0 || index >= Count)
        return QPixmap();
    if (cache.isEmpty())
        for (int i = 0; i < Count; ++i)
            cache << draw(i);
    return cache.at(index);
}

QIcon Icon(int index)
{
    const QPixmap pm = Pixmap(index);
    return pm.isNull() ? QIcon() : QIcon(pm);
}

} // namespace ImageList
