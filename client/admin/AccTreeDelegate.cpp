/*
 * Adds the rights tree's marks on top of the standard item painting. paint first lets the base
 * class draw the item, then, depending on KindRole, covers the check box with a radio button or
 * draws a drop-down arrow after the text. sizeHint widens button items by ArrowWidth so that the
 * arrow fits.
 */
#include "client/admin/AccTreeDelegate.h"

#include <QApplication>
#include <QPainter>

namespace {

constexpr int ArrowWidth = 14;

} // namespace

void TAccTreeDelegate::paint(QPainter *APainter, const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const
{
    // The standard item is drawn first, so the radio button below is painted over its check box.
    QStyledItemDelegate::paint(APainter, AOption, AIndex);
    const int kind = AIndex.data(KindRole).toInt();
    if (kind == kBox)
        return;
    QStyleOptionViewItem opt(AOption);
    initStyleOption(&opt, AIndex);
    QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
    if (kind == kRadio && (opt.features & QStyleOptionViewItem::HasCheckIndicator)) {
        // The radio button takes the place of the check box drawn above.
        const QRect r = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, opt.widget);
        APainter->save();
        // The check box area is filled with the row's background first, so the box drawn by the
        // base class does not show through.
        APainter->fillRect(r, (opt.state & QStyle::State_Selected) ? opt.palette.highlight() : opt.palette.base());
        QStyleOption radio;
        radio.initFrom(opt.widget ? opt.widget : nullptr);
        radio.rect = r;
        // Only Checked shows as on; a partly checked state shows as off.
        radio.state = QStyle::State_Enabled | (opt.checkState == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
        style->drawPrimitive(QStyle::PE_IndicatorRadioButton, &radio, APainter, opt.widget);
        APainter->restore();
    } else if (kind == kButton && ButtonsActive && ButtonsActive()) {
        const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, opt.widget);
        const int width = opt.fontMetrics.horizontalAdvance(opt.text);
        QStyleOption arrow;
        arrow.initFrom(opt.widget ? opt.widget : nullptr);
        // For example, text starting at x = 10 and 60 pixels wide puts the arrow at x = 74, 10
        // pixels wide and ending at 84, within the 14 pixels sizeHint adds.
        arrow.rect = QRect(text.left() + width + 4, text.top(), ArrowWidth - 4, text.height());
        arrow.state = QStyle::State_Enabled;
        APainter->save();
        style->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, APainter, opt.widget);
        APainter->restore();
    }
}

QSize TAccTreeDelegate::sizeHint(const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const
{
    QSize s = QStyledItemDelegate::sizeHint(AOption, AIndex);
    if (AIndex.data(KindRole).toInt() == kButton)
        s.rwidth() += ArrowWidth;
    return s;
}
