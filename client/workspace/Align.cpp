/*
 * Each widget's docking side is stored as a dynamic property on the widget. SetAlign keeps the
 * widget in or out of its parent's TAlignLayout, creating that layout when needed. reorder sorts
 * the items by position within their side. setGeometry then carves the parent's rectangle one side
 * after another, in list order, so the list order decides which of two controls on one side sits
 * outermost.
 */
#include "client/workspace/Align.h"

#include <QWidget>

#include <algorithm>

namespace {
const char *const AlignProperty = "norvalexAlign";
}

TAlign GetAlign(const QWidget *w)
{
    // A widget that was never aligned has no property and counts as alNone.
    const QVariant v = w->property(AlignProperty);
    return v.isValid() ? TAlign(v.toInt()) : TAlign::alNone;
}

void SetAlign(QWidget *w, TAlign align)
{
    w->setProperty(AlignProperty, int(align));
    QWidget *parent = w->parentWidget();
    if (!parent)
        return;
    auto *layout = qobject_cast<TAlignLayout *>(parent->layout());
    if (!layout)
        layout = new TAlignLayout(parent);
    // Checking membership first keeps a widget whose side changes from being added twice.
    bool present = false;
    for (int i = 0; i < layout->count(); ++i)
        if (layout->itemAt(i)->widget() == w)
            present = true;
    if (align == TAlign::alNone) {
        if (present)
            layout->removeWidget(w);
        return;
    }
    if (!present)
        layout->addWidget(w);
    layout->reorder();
    layout->invalidate();
}

TAlignLayout::TAlignLayout(QWidget *parent) : QLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
}

TAlignLayout::~TAlignLayout()
{
    while (!m_items.isEmpty())
        delete m_items.takeFirst();
}

void TAlignLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

int TAlignLayout::count() const
{
    return int(m_items.size());
}

QLayoutItem *TAlignLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem *TAlignLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

void TAlignLayout::reorder()
{
    // Bottom and right keys are the negated far edge, so the control nearest that edge sorts first
    // and docks outermost: bottom edges 400 and 300 give keys -400 and -300. stable_sort keeps
    // equal keys in their insertion order.
    auto key = [](QLayoutItem *item) {
        QWidget *w = item->widget();
        if (!w)
            return 0;
        switch (GetAlign(w)) {
        case TAlign::alTop: return w->y();
        case TAlign::alBottom: return -(w->y() + w->height());
        case TAlign::alLeft: return w->x();
        case TAlign::alRight: return -(w->x() + w->width());
        default: return 0;
        }
    };
    std::stable_sort(m_items.begin(), m_items.end(),
                     [&](QLayoutItem *a, QLayoutItem *b) { return key(a) < key(b); });
}

QSize TAlignLayout::sizeHint() const
{
    return minimumSize().expandedTo(QSize(100, 50));
}

QSize TAlignLayout::minimumSize() const
{
    int w = 0, h = 0;
    for (QLayoutItem *item : m_items) {
        QWidget *c = item->widget();
        if (!c || c->isHidden())
            continue;
        const QSize min = c->minimumSize();
        // Top and bottom controls add their current height, not their minimum: a top control 30
        // high with minimum width 200 and a left one 80 wide with minimum height 100 give 280 by
        // 100.
        switch (GetAlign(c)) {
        case TAlign::alTop:
        case TAlign::alBottom:
            h += c->height();
            w = std::max(w, min.width());
            break;
        case TAlign::alLeft:
        case TAlign::alRight:
            w += c->width();
            h = std::max(h, min.height());
            break;
        default: break;
        }
    }
    return QSize(w, h);
}

void TAlignLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    QRect rest = rect;
    // Top and bottom pass first, so they span the full width and the sides get only the height
    // left between them. alNone controls are never placed, and every client control receives the
    // same remaining rectangle.
    const TAlign order[] = {TAlign::alTop, TAlign::alBottom, TAlign::alLeft, TAlign::alRight, TAlign::alClient};
    for (TAlign side : order) {
        for (QLayoutItem *item : m_items) {
            QWidget *c = item->widget();
            if (!c || c->isHidden() || GetAlign(c) != side)
                continue;
            QRect g;
            switch (side) {
            case TAlign::alTop:
                g = QRect(rest.left(), rest.top(), rest.width(), c->height());
                rest.setTop(rest.top() + c->height());
                break;
            case TAlign::alBottom:
                // QRect's bottom is inclusive: with rest spanning 0..99 and a control 20 high, the
                // control covers 80..99 and rest then ends at 79.
                g = QRect(rest.left(), rest.bottom() + 1 - c->height(), rest.width(), c->height());
                rest.setBottom(rest.bottom() - c->height());
                break;
            case TAlign::alLeft:
                g = QRect(rest.left(), rest.top(), c->width(), rest.height());
                rest.setLeft(rest.left() + c->width());
                break;
            case TAlign::alRight:
                g = QRect(rest.right() + 1 - c->width(), rest.top(), c->width(), rest.height());
                rest.setRight(rest.right() - c->width());
                break;
            default:
                g = rest;
                break;
            }
            c->setGeometry(g);
        }
    }
}
