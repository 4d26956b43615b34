/*
 * Builds the grid and tree views, the docking splitter bar and the functions that create them. TVT
 * sets up a QTreeView in one of two modes in its constructor, and in grid mode its drawRow adds
 * grid lines after Qt paints each row. TSplitter resizes the control docked directly against it on
 * the same side. It finds that control when the mouse is pressed, resizes it by how far the
 * pointer has moved since the press, and reapplies the parent's layout. VTCreate and
 * SplitterCreate create these widgets, position them and dock them with SetAlign.
 */
#include "client/workspace/VT.h"

#include "foundation/ExceptionPos.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>

TVT::TVT(Kind kind, QWidget *parent) : QTreeView(parent), m_kind(kind)
{
    setFrameShape(QFrame::NoFrame);
    setUniformRowHeights(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setContextMenuPolicy(Qt::CustomContextMenu);
    // A grid selects whole rows, possibly several at once, and can be dragged from but never
    // dropped on. A tree selects one row and shows branch decorations.
    if (kind == vkGrid) {
        header()->setVisible(true);
        header()->setHighlightSections(true);
        header()->setSectionsMovable(true);
        header()->setStretchLastSection(false);
        setRootIsDecorated(false);
        setItemsExpandable(false);
        setAllColumnsShowFocus(true);
        setSelectionBehavior(QAbstractItemView::SelectRows);
        setSelectionMode(QAbstractItemView::ExtendedSelection);
        setDragDropMode(QAbstractItemView::DragOnly);
    } else {
        header()->setVisible(false);
        setRootIsDecorated(true);
        setSelectionBehavior(QAbstractItemView::SelectRows);
        setSelectionMode(QAbstractItemView::SingleSelection);
    }
}

void TVT::drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QTreeView::drawRow(painter, option, index);
    // Only grids get grid lines; a tree row stays as Qt drew it.
    if (m_kind != vkGrid)
        return;
    // save and restore keep the pen change from leaking into the painting of the following rows.
    painter->save();
    painter->setPen(palette().color(QPalette::Midlight));
    const QRect r = option.rect;
    painter->drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    for (int section = 0; section < header()->count(); ++section) {
        if (header()->isSectionHidden(section))
            continue;
        // The vertical line sits on the last pixel inside each visible section, so a section at
        // viewport x 0 with width 80 gets its line at x 79.
        const int x = header()->sectionViewportPosition(section) + header()->sectionSize(section) - 1;
        painter->drawLine(x, r.top(), x, r.bottom());
    }
    painter->restore();
}

TVT *VTCreate(QWidget *AParent, TVT::Kind AKind, TAlign AAlign, TBevelEdges ABevelEdges)
{
    auto *vt = new TVT(AKind, AParent);
    // Any bevel edge replaces the frameless look the constructor set with the style's panel frame.
    if (ABevelEdges)
        vt->setFrameShape(QFrame::StyledPanel);
    SetAlign(vt, AAlign);
    return vt;
}

TSplitter::TSplitter(QWidget *parent, TAlign align) : QWidget(parent), m_align(align)
{
    // A bar docked at the top or bottom drags vertically and is 3 pixels high; any other side
    // makes it 3 pixels wide.
    const bool horizontal = align == TAlign::alTop || align == TAlign::alBottom;
    if (horizontal)
        setFixedHeight(3);
    else
        setFixedWidth(3);
    setCursor(horizontal ? Qt::SplitVCursor : Qt::SplitHCursor);
}

// Returns the first visible sibling with the same alignment that touches the bar on the side away
// from the parent's edge: directly above for top, directly below for bottom, directly left for
// left. Returns null if none touches.
QWidget *TSplitter::neighbour() const
{
    QWidget *parent = parentWidget();
    if (!parent)
        return nullptr;
    const QRect me = geometry();
    for (QObject *o : parent->children()) {
        auto *w = qobject_cast<QWidget *>(o);
        if (!w || w == this || w->isHidden() || GetAlign(w) != m_align)
            continue;
        const QRect g = w->geometry();
        if ((m_align == TAlign::alTop && g.bottom() + 1 == me.top()) ||
            (m_align == TAlign::alBottom && g.top() == me.bottom() + 1) ||
            (m_align == TAlign::alLeft && g.right() + 1 == me.left()))
            return w;
    }
    return nullptr;
}

void TSplitter::mousePressEvent(QMouseEvent *event)
{
    m_target = neighbour();
    // Global coordinates are used because the bar itself may move when the layout is reapplied
    // during the drag.
    m_pressPos = event->globalPosition().toPoint();
    if (m_target)
        m_pressSize = m_target->size();
}

void TSplitter::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_target)
        return;
    // The size is measured from the press, not from the previous move. With a height of 100 at
    // press and the pointer 20 pixels lower, a top-docked target becomes 120 and a bottom-docked
    // one 80. Sizes never go below 0.
    const QPoint delta = event->globalPosition().toPoint() - m_pressPos;
    switch (m_align) {
    case TAlign::alTop: m_target->resize(m_target->width(), qMax(0, m_pressSize.height() + delta.y())); break;
    case TAlign::alBottom: m_target->resize(m_target->width(), qMax(0, m_pressSize.height() - delta.y())); break;
    case TAlign::alLeft: m_target->resize(qMax(0, m_pressSize.width() + delta.x()), m_target->height()); break;
    default: break;
    }
    if (QLayout *l = parentWidget()->layout())
        l->setGeometry(parentWidget()->contentsRect());
}

void TSplitter::mouseReleaseEvent(QMouseEvent *)
{
    // Clearing the target makes later moves without a press do nothing.
    m_target = nullptr;
}

TSplitter *SplitterCreate(QWidget *AParent, TAlign AAlign, int ALeftTop)
{
    if (AAlign != TAlign::alTop && AAlign != TAlign::alBottom && AAlign != TAlign::alLeft)
        RaiseErr(QStringLiteral("SplitterCreate: Неправильный параметр для разделителя."));
    auto *s = new TSplitter(AParent, AAlign);
    // ALeftTop is the starting x for a left bar and the starting y for a top or bottom bar.
    if (AAlign == TAlign::alLeft)
        s->move(ALeftTop, 0);
    else
        s->move(0, ALeftTop);
    SetAlign(s, AAlign);
    return s;
}
