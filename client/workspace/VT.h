#pragma once

#include "client/workspace/SPanel.h"

#include <QTreeView>

// The grid and tree control of every window: a QTreeView over the system's own item models.
// As a grid it shows a header, full-row selection and grid lines; as a tree it shows the branches.
class TVT : public QTreeView
{
    Q_OBJECT
public:
    enum Kind { vkGrid = 0, vkTree = 1 };
    TVT(Kind kind, QWidget *parent);

    Kind kind() const { return m_kind; }

protected:
    void drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    Kind m_kind;
};

TVT *VTCreate(QWidget *AParent, TVT::Kind AKind, TAlign AAlign, TBevelEdges ABevelEdges);

// A 3-pixel bar that resizes the control docked right before it on the same side.
class TSplitter : public QWidget
{
    Q_OBJECT
public:
    TSplitter(QWidget *parent, TAlign align);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QWidget *neighbour() const;
    TAlign m_align;
    QWidget *m_target = nullptr;
    QPoint m_pressPos;
    QSize m_pressSize;
};

// Raises "SplitterCreate: Неправильный параметр для разделителя." for any alignment but top, bottom and left.
TSplitter *SplitterCreate(QWidget *AParent, TAlign AAlign, int ALeftTop);
