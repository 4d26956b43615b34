/*
 * Supplies tool bar icons per button type: a desktop theme icon when one of the listed names
 * exists, otherwise a picture drawn with QPainter. Pictures are drawn in 16 by 16 units and
 * scaled, so Fallback builds each icon at 16 and 32 pixels from the same code. A marked button
 * always gets the drawn picture, since only the drawing reflects AMarked, as the orange funnel
 * does. Button types with no picture give an empty icon.
 */
#include "client/workspace/ToolIcons.h"

#include "client/workspace/IconPainting.h"

#include <QPainter>
#include <QPixmap>

namespace ToolIcons {

namespace {

using IconPainting::ClosedPath;
using IconPainting::Ink;

// Shared colors of the pictures; their darker variants serve as outlines.
const QColor Blue(30, 110, 190);
const QColor Green(40, 150, 60);
const QColor Red(200, 50, 40);
const QColor Orange(235, 140, 20);

QPen pen(const QColor &c, qreal w)
{
    return IconPainting::RoundPen(c, w);
}

void funnel(QPainter &p, bool filled)
{
    // The marked funnel is orange with a darker orange outline, the unmarked one pale blue inside
    // a blue outline.
    p.setPen(pen(filled ? Orange.darker(130) : Blue, 1.2));
    p.setBrush(filled ? Orange : QColor(220, 235, 250));
    p.drawPath(ClosedPath({{2, 3}, {14, 3}, {9.5, 8.5}, {9.5, 13.5}, {6.5, 12}, {6.5, 8.5}}));
}

// A blue disk with a white label at the top and a pale shutter at the bottom, shared by Save and
// Save As.
void floppy(QPainter &p)
{
    p.setPen(pen(Blue.darker(140), 1));
    p.setBrush(Blue);
    p.drawRoundedRect(QRectF(2.5, 2.5, 11, 11), 1.5, 1.5);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4.5, 3, 7, 4));
    p.setBrush(QColor(200, 220, 240));
    p.drawRect(QRectF(5, 9.5, 6, 4));
}

// Draws the picture of AType in 16-unit coordinates; false means the type has no picture, and
// Fallback then gives an empty icon.
bool draw(QPainter &p, TBtnType AType, bool AMarked)
{
    switch (AType) {
    case TBtnType::btAdd:
        p.setPen(pen(Green, 3));
        p.drawLine(QPointF(8, 3), QPointF(8, 13));
        p.drawLine(QPointF(3, 8), QPointF(13, 8));
        return true;
    case TBtnType::btEdit: {
        // A pencil lying from the lower left to the upper right.
        p.setPen(pen(Ink, 1));
        p.setBrush(Orange);
        p.drawPath(ClosedPath({{3, 13}, {4, 10}, {11, 3}, {13, 5}, {6, 12}}));
        p.setPen(pen(Ink, 1.5));
        p.drawLine(QPointF(3, 13), QPointF(4.5, 12.5));
        return true;
    }
    case TBtnType::btDel:
        p.setPen(pen(Red, 2.6));
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
        return true;
    case TBtnType::btReopen: {
        p.setPen(pen(Blue, 2));
        p.setBrush(Qt::NoBrush);
        // Qt arc angles are in sixteenths of a degree: the arc starts at 60 degrees and runs 280,
        // leaving an 80-degree gap at the upper right where the arrow head sits.
        p.drawArc(QRectF(3, 3, 10, 10), 60 * 16, 280 * 16);
        QPolygonF head;
        head << QPointF(9.5, 0.8) << QPointF(13.5, 3.8) << QPointF(8.8, 5.8);
        p.setPen(Qt::NoPen);
        p.setBrush(Blue);
        p.drawPolygon(head);
        return true;
    }
    case TBtnType::btClose:
        p.setPen(pen(Ink, 2));
        p.drawLine(QPointF(4.5, 4.5), QPointF(11.5, 11.5));
        p.drawLine(QPointF(11.5, 4.5), QPointF(4.5, 11.5));
        return true;
    case TBtnType::btSave:
        floppy(p);
        return true;
    case TBtnType::btSaveAs:
        floppy(p);
        p.setPen(pen(Orange, 2));
        // An orange stroke across the lower right corner sets Save As apart from Save.
        p.drawLine(QPointF(10, 14), QPointF(15, 9));
        return true;
    case TBtnType::btNew:
        IconPainting::DrawPage(p);
        p.setPen(pen(Green, 2));
        p.drawLine(QPointF(8, 7), QPointF(8, 12));
        p.drawLine(QPointF(5.5, 9.5), QPointF(10.5, 9.5));
        return true;
    case TBtnType::btOpen: {
        p.setPen(pen(QColor(170, 120, 20), 1));
        p.setBrush(QColor(250, 200, 80));
        p.drawPath(ClosedPath({{1.5, 4.5}, {6, 4.5}, {7.5, 6}, {14.5, 6}, {14.5, 13.5}, {1.5, 13.5}}));
        return true;
    }
    case TBtnType::btExecute: {
        QPolygonF tri;
        tri << QPointF(4, 2.5) << QPointF(13, 8) << QPointF(4, 13.5);
        p.setPen(pen(Green.darker(130), 1));
        p.setBrush(Green);
        p.drawPolygon(tri);
        return true;
    }
    case TBtnType::btFltr:
        funnel(p, AMarked);
        return true;
    case TBtnType::btAdvFltr:
        funnel(p, AMarked);
        // A small plus beside the funnel marks the advanced filter.
        p.setPen(pen(Ink, 1.6));
        p.drawLine(QPointF(12.5, 10), QPointF(12.5, 15));
        p.drawLine(QPointF(10, 12.5), QPointF(15, 12.5));
        return true;
    case TBtnType::btCount:
        // A sigma.
        p.setPen(pen(Ink, 1.8));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF() << QPointF(12, 3.5) << QPointF(4, 3.5) << QPointF(8.5, 8) << QPointF(4, 12.5)
                                   << QPointF(12, 12.5));
        return true;
    case TBtnType::btMore:
        p.setPen(Qt::NoPen);
        p.setBrush(Ink);
        for (int i = 0; i < 3; ++i)
            p.drawEllipse(QPointF(3.5 + 4.5 * i, 8), 1.5, 1.5);
        return true;
    // Separators and other buttons have no picture.
    case TBtnType::btOther:
    case TBtnType::btSep:
        return false;
    }
    // Reached only for a value outside the named cases.
    return false;
}

// Theme names are tried in order; the advanced filter and count have none, so they are always
// drawn.
QStringList themeNames(TBtnType AType)
{
    switch (AType) {
    case TBtnType::btAdd: return {QStringLiteral("list-add")};
    case TBtnType::btEdit: return {QStringLiteral("document-edit"), QStringLiteral("document-properties")};
    case TBtnType::btDel: return {QStringLiteral("edit-delete"), QStringLiteral("list-remove")};
    case TBtnType::btReopen: return {QStringLiteral("view-refresh")};
    case TBtnType::btClose: return {QStringLiteral("window-close")};
    case TBtnType::btSave: return {QStringLiteral("document-save")};
    case TBtnType::btSaveAs: return {QStringLiteral("document-save-as")};
    case TBtnType::btNew: return {QStringLiteral("document-new")};
    case TBtnType::btOpen: return {QStringLiteral("document-open")};
    case TBtnType::btExecute: return {QStringLiteral("system-run"), QStringLiteral("media-playback-start")};
    case TBtnType::btFltr: return {QStringLiteral("view-filter")};
    case TBtnType::btMore: return {QStringLiteral("view-more-horizontal"), QStringLiteral("view-more")};
    default: return {};
    }
}

} // namespace

QIcon Fallback(TBtnType AType, bool AMarked)
{
    QIcon icon;
    // The same drawing is rendered at 16 and 32 pixels so the icon stays sharp at both sizes.
    for (int size : {16, 32}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(size / 16.0, size / 16.0);
        // A type without a picture makes the whole icon empty.
        if (!draw(p, AType, AMarked))
            return QIcon();
        // Painting ends before the pixmap is added to the icon.
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

QIcon Icon(TBtnType AType, bool AMarked)
{
    // A marked button skips the theme, since only the drawn picture shows the marked state.
    if (!AMarked)
        for (const QString &name : themeNames(AType))
            if (QIcon::hasThemeIcon(name))
                return QIcon::fromTheme(name);
    return Fallback(AType, AMarked);
}

} // namespace ToolIcons
