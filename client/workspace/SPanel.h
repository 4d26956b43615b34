#pragma once

#include "client/workspace/Align.h"

#include <QWidget>

// The edges a panel draws a line on.
enum TBevelEdge : unsigned { beLeft = 1, beTop = 2, beRight = 4, beBottom = 8 };
using TBevelEdges = unsigned;

// The flat panel every panel of the system derives from: no frame of its own except the lines along the chosen
// edges, docked into its parent by TAlign.
class TSPanel : public QWidget
{
    Q_OBJECT
public:
    explicit TSPanel(QWidget *parent = nullptr);
    // Docks the panel; for top alignment ALeftTop becomes its Top, for left alignment its Left, so that it docks
    // after the control already there.
    TSPanel(QWidget *parent, TAlign AAlign, TBevelEdges ABevelEdges, int ALeftTop = 0);

    TBevelEdges BevelEdges() const { return m_edges; }
    void SetBevelEdges(TBevelEdges edges);
    void SetAlign(TAlign align);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TBevelEdges m_edges = 0;
};
