/*
 * TMyToolBar holds TMyToolBtn actions. Top-level items are in m_items; a submenu's items are in
 * their parent's Items and Menu. add places a separator, a submenu or a plain action. A top-level
 * submenu gets its own QToolButton, wrapped in a widget action and kept in ButtonAction.
 * FitButtons shows text beside the icons while the full width fits the bar, and icons only when it
 * does not. Click runs the bar's OnBtnClick, then the item's OnClick, and shows any exception
 * instead of letting it escape.
 */
#include "client/workspace/MyToolBar.h"

#include "client/workspace/Align.h"
#include "client/workspace/App.h"
#include "client/workspace/ToolIcons.h"

#include <QActionEvent>
#include <QMenu>
#include <QToolButton>

TMyToolBtn::TMyToolBtn(TMyToolBar *bar, TBtnType type, const QString &caption, QObject *parent)
    : QAction(caption, parent), BtnType(type), MyToolBar(bar)
{
    setIcon(ToolIcons::Icon(type));
}

void TMyToolBtn::SetMarked(bool AOn, const QString &AOnHint)
{
    // Nothing changes if the mark is unchanged and, when marked, the hint is already in place.
    if (m_marked == AOn && (!AOn || toolTip() == AOnHint))
        return;
    m_marked = AOn;
    QFont f = font();
    f.setBold(AOn);
    setFont(f);
    setIcon(ToolIcons::Icon(BtnType, AOn));
    // An unmarked item has no tooltip of its own.
    setToolTip(AOn && !AOnHint.isEmpty() ? AOnHint : QString());
    // A submenu's QToolButton is a separate widget, so it gets the font and icon by hand.
    if (Button) {
        Button->setFont(f);
        Button->setIcon(icon());
    }
}

void TMyToolBtn::Click()
{
    try {
        if (MyToolBar && MyToolBar->OnBtnClick)
            MyToolBar->OnBtnClick(this);
        if (OnClick)
            OnClick(this);
    } catch (...) {
        ShowCurrentException(MyToolBar);
    }
}

TMyToolBar::TMyToolBar(QWidget *AParent) : QToolBar(AParent)
{
    setMovable(false);
    setFloatable(false);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setIconSize(QSize(16, 16));
    setFixedHeight(26);
    if (AParent)
        SetAlign(this, TAlign::alTop);
}

void TMyToolBar::resizeEvent(QResizeEvent *event)
{
    QToolBar::resizeEvent(event);
    FitButtons();
}

void TMyToolBar::actionEvent(QActionEvent *event)
{
    QToolBar::actionEvent(event);
    // Items came or went (or changed their captions): measure again.
    m_fullWidth = 0;
    if (isVisible())
        FitButtons();
}

void TMyToolBar::FitButtons()
{
    // setToolButtonStyle changes the layout and can lead back here through resizeEvent or
    // actionEvent; the flag stops those nested calls.
    if (m_fitting)
        return;
    m_fitting = true;
    // Icon-only mode tries text again when the width is unknown (0, after items changed) or the
    // last full width now fits. Example: measured at 500, the bar grows to 520, so text comes back
    // and the width is measured again.
    if (toolButtonStyle() != Qt::ToolButtonTextBesideIcon && (m_fullWidth == 0 || m_fullWidth <= width()))
        setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    if (toolButtonStyle() == Qt::ToolButtonTextBesideIcon) {
        // sizeHint is only read in text mode, so m_fullWidth is always the width with captions.
        m_fullWidth = sizeHint().width();
        if (m_fullWidth > width())
            setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
    m_fitting = false;
}

TMyToolBtn *TMyToolBar::add(TMyToolBtn *item, TMyToolBtn *parentBtn)
{
    if (parentBtn) {
        parentBtn->Items.append(item);
        if (item->BtnType == TBtnType::btSep)
            parentBtn->Menu->addSeparator()->setParent(item);
        else if (item->Menu)
            parentBtn->Menu->addMenu(item->Menu);
        else
            parentBtn->Menu->addAction(item);
        return item;
    }
    m_items.append(item);
    if (item->BtnType == TBtnType::btSep) {
        addSeparator()->setParent(item);
    } else if (item->Menu) {
        auto *button = new QToolButton(this);
        button->setDefaultAction(item);
        button->setMenu(item->Menu);
        button->setToolButtonStyle(toolButtonStyle());
        button->setIconSize(iconSize());
        // The button follows the bar's later style changes, which setToolButtonStyle in FitButtons
        // makes.
        connect(this, &QToolBar::toolButtonStyleChanged, button, &QToolButton::setToolButtonStyle);
        // A combo has a button part that clicks and an arrow that opens the menu; otherwise the
        // whole button opens the menu.
        button->setPopupMode(item->property("dropdownCombo").toBool() ? QToolButton::MenuButtonPopup
                                                                      : QToolButton::InstantPopup);
        item->Button = button;
        item->ButtonAction = addWidget(button);
    } else {
        addAction(item);
    }
    return item;
}

void TMyToolBar::RemoveItemsFrom(int AFirst)
{
    // Removes from the end down to index AFirst; a negative AFirst removes everything. Items
    // inside submenus go with their parent.
    while (m_items.size() > std::max(AFirst, 0)) {
        TMyToolBtn *item = m_items.takeLast();
        // A submenu's button sits on the bar as a widget action of its own; removing only the item would leave the
        // button behind, and every rebuild would add another one.
        if (item->ButtonAction) {
            removeAction(item->ButtonAction);
            item->ButtonAction->deleteLater(); // owns the button
        }
        removeAction(item);
        item->deleteLater();
    }
}

TMyToolBtn *TMyToolBar::AddBtn(TBtnType ABtnType, const QString &ACapt, TNotifyEvent AOnClick, TMyToolBtn *AParentBtn)
{
    auto *item = new TMyToolBtn(this, ABtnType, ACapt, this);
    item->OnClick = std::move(AOnClick);
    // A plain item's click comes from QAction::triggered.
    connect(item, &QAction::triggered, item, &TMyToolBtn::Click);
    return add(item, AParentBtn);
}

TMyToolBtn *TMyToolBar::AddBtnSubmenu(TBtnType ABtnType, const QString &ACapt, TNotifyEvent AOnClick,
                                      TMyToolBtn *AParentBtn, bool ADropdownCombo)
{
    auto *item = new TMyToolBtn(this, ABtnType, ACapt, this);
    item->OnClick = std::move(AOnClick);
    item->Menu = new QMenu(ACapt, this);
    item->setMenu(item->Menu);
    item->setProperty("dropdownCombo", ADropdownCombo);
    if (ADropdownCombo)
        connect(item, &QAction::triggered, item, &TMyToolBtn::Click); // the button part clicks
    else
        connect(item->Menu, &QMenu::aboutToShow, item, &TMyToolBtn::Click); // opening is the click
    return add(item, AParentBtn);
}

TMyToolBtn *TMyToolBar::AddBtnSeparator(TMyToolBtn *AParentBtn)
{
    return add(new TMyToolBtn(this, TBtnType::btSep, QString(), this), AParentBtn);
}

TMyToolBtn *TMyToolBar::AddBtnFltr(TNotifyEvent AFltrClick, TNotifyEvent AResetFltrClick, TNotifyEvent AAdvFltrClick,
                                   bool AFltrSet)
{
    // The filter is a combo: its button part runs AFltrClick, and its menu holds "Сбросить", the
    // advanced filter when AFltrSet, and a separator at the end.
    TMyToolBtn *sub = AddBtnSubmenu(TBtnType::btFltr, QStringLiteral("Фильтр"), std::move(AFltrClick), nullptr, true);
    AddBtn(TBtnType::btOther, QStringLiteral("Сбросить"), std::move(AResetFltrClick), sub);
    if (AFltrSet)
        AddBtn(TBtnType::btAdvFltr, QStringLiteral("Сложный фильтр..."), std::move(AAdvFltrClick), sub);
    AddBtnSeparator(sub);
    return sub;
}

namespace {
TMyToolBtn *findIn(const QList<TMyToolBtn *> &items, TBtnType type)
{
    // Depth-first: an item is checked before its own subitems, and those before the next sibling,
    // so the first match in that order wins.
    for (TMyToolBtn *item : items) {
        if (item->BtnType == type)
            return item;
        if (TMyToolBtn *inner = findIn(item->Items, type))
            return inner;
    }
    return nullptr;
}
} // namespace

TMyToolBtn *TMyToolBar::GetByBtnType(TBtnType ABtnType) const
{
    return findIn(m_items, ABtnType);
}

void TMyToolBar::SetEnabled(bool enabled)
{
    // Only top-level items are switched; subitems stay as they are but are reached through their
    // parent.
    for (TMyToolBtn *item : m_items)
        item->setEnabled(enabled);
    setEnabled(enabled);
}
