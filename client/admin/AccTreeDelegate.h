#pragma once

#include <QStyledItemDelegate>

#include <functional>

// Draws the marks of the rights trees: a node whose KindRole is Radio shows a radio button where the tree would
// show its check box (the levels of which one is chosen), a node whose KindRole is Button shows a drop-down arrow
// after its text (a click opens its level menu). Everything else is drawn as usual.
class TAccTreeDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    enum { KindRole = Qt::UserRole + 50 };
    enum Kind { kBox = 0, kRadio = 1, kButton = 2 };

    using QStyledItemDelegate::QStyledItemDelegate;

    // Whether the level menus can be opened now (the arrows are drawn only then).
    std::function<bool()> ButtonsActive;

    void paint(QPainter *APainter, const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const override;
    QSize sizeHint(const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const override;
};
