/*
 * Paints the panel's bevel lines and docks the panel in its parent. Each chosen edge also gets a
 * one-pixel content margin, so child widgets leave room for its line.
 */
#include "client/workspace/SPanel.h"

#include <QPainter>

TSPanel::TSPanel(QWidget *parent) : QWidget(parent)
{
    setAutoFillBackground(false);
}

TSPanel::TSPanel(QWidget *parent, TAlign AAlign, TBevelEdges ABevelEdges, int ALeftTop) : TSPanel(parent)
{
    // ALeftTop sets the panel's position on the docking axis before SetAlign docks it.
    if (AAlign == TAlign::alTop)
        move(x(), ALeftTop);
    else if (AAlign == TAlign::alLeft)
        move(ALeftTop, y());
    SetBevelEdges(ABevelEdges);
    SetAlign(AAlign);
}

void TSPanel::SetAlign(TAlign align)
{
    ::SetAlign(this, align);
}

void TSPanel::SetBevelEdges(TBevelEdges edges)
{
    m_edges = edges;
    // Each edge flag reserves one pixel on its side, matching the line paintEvent draws there.
    setContentsMargins(edges & beLeft ? 1 : 0, edges & beTop ? 1 : 0, edges & beRight ? 1 : 0,
                       edges & beBottom ? 1 : 0);
    update();
}

void TSPanel::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    if (!m_edges)
        return;
    QPainter p(this);
    // Every set edge flag draws one line in the palette's Mid color along that side of rect().
    p.setPen(palette().color(QPalette::Mid));
    const QRect r = rect();
    if (m_edges & beTop)
        p.drawLine(r.topLeft(), r.topRight());
    if (m_edges & beBottom)
        p.drawLine(r.bottomLeft(), r.bottomRight());
    if (m_edges & beLeft)
        p.drawLine(r.topLeft(), r.bottomLeft());
    if (m_edges & beRight)
        p.drawLine(r.topRight(), r.bottomRight());
}
