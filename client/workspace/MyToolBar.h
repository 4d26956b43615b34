#pragma once

#include <QAction>
#include <QToolBar>

#include <functional>

class QMenu;
class QToolButton;

// Roles of tool buttons; a role only serves to find a button again.
enum class TBtnType { btAdd, btEdit, btDel, btReopen, btClose, btSave, btSaveAs, btFltr, btAdvFltr, btExecute, btNew,
                      btOther, btMore, btSep, btCount, btOpen };

using TNotifyEvent = std::function<void(QObject *sender)>;

class TMyToolBar;

// One item of a tool bar: a text button, a submenu (a button with a drop-down arrow) or a separator.
class TMyToolBtn : public QAction
{
    Q_OBJECT
public:
    TMyToolBtn(TMyToolBar *bar, TBtnType type, const QString &caption, QObject *parent);

    TBtnType BtnType;
    TMyToolBar *MyToolBar;
    TNotifyEvent OnClick;

    // Submenus hold their items here, in order; empty for buttons and separators.
    QList<TMyToolBtn *> Items;
    QMenu *Menu = nullptr;
    // The tool button showing a top-level item, when it has one of its own, and the bar's action holding it.
    QToolButton *Button = nullptr;
    QAction *ButtonAction = nullptr;

    // Runs the bar's OnBtnClick and then the item's own OnClick; an error is shown, not passed on.
    void Click();

    // Shows the item as switched on (bold caption, its "on" picture, AOnHint as tool tip) or as normal again.
    void SetMarked(bool AOn, const QString &AOnHint = QString());
    bool Marked() const { return m_marked; }

private:
    bool m_marked = false;
};

using TMyToolBtnSubmenu = TMyToolBtn;
using TMyToolBtnSeparator = TMyToolBtn;

// The tool bar at the top of panels. Every click of any item first calls OnBtnClick, then the item's OnClick.
// Buttons show the picture of their role (ToolIcons) beside the caption; a bar too narrow for the captions shows the
// pictures alone, with the captions as tool tips, so that no button hides behind the overflow arrow.
class TMyToolBar : public QToolBar
{
    Q_OBJECT
public:
    explicit TMyToolBar(QWidget *AParent);

    TNotifyEvent OnBtnClick;

    TMyToolBtn *AddBtn(TBtnType ABtnType, const QString &ACapt, TNotifyEvent AOnClick,
                       TMyToolBtn *AParentBtn = nullptr);
    TMyToolBtn *AddBtnSubmenu(TBtnType ABtnType, const QString &ACapt, TNotifyEvent AOnClick,
                              TMyToolBtn *AParentBtn = nullptr, bool ADropdownCombo = false);
    TMyToolBtn *AddBtnSeparator(TMyToolBtn *AParentBtn = nullptr);
    // The standard filter button of table panels: "Фильтр" with "Сбросить", optionally "Сложный фильтр...", and a
    // separator after which saved filters are listed.
    TMyToolBtn *AddBtnFltr(TNotifyEvent AFltrClick, TNotifyEvent AResetFltrClick, TNotifyEvent AAdvFltrClick,
                           bool AFltrSet);
    // The first item of the role, depth-first in item order; null when none.
    TMyToolBtn *GetByBtnType(TBtnType ABtnType) const;

    const QList<TMyToolBtn *> &Items() const { return m_items; }
    // Takes the top-level items from AFirst on off the bar, with the buttons of their submenus, and deletes them.
    void RemoveItemsFrom(int AFirst);
    // Enables or disables the bar and every top-level item.
    void SetEnabled(bool enabled);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void actionEvent(QActionEvent *event) override;

private:
    TMyToolBtn *add(TMyToolBtn *item, TMyToolBtn *parentBtn);
    // Captions beside the pictures while they fit, pictures alone when not.
    void FitButtons();

    QList<TMyToolBtn *> m_items;
    int m_fullWidth = 0;
    bool m_fitting = false;
};
