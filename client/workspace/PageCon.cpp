/*
 * Keeps a tab bar and a panel of sheets in step. Each tab's data holds a pointer to its sheet, and
 * a sheet finds its position by scanning the tabs for that pointer, so moved tabs stay matched.
 * Selecting a tab hides the visible sheet, shows the selected one and calls OnChange. Deleting a
 * sheet removes its own tab with Adding raised, so the resulting selection change does not switch
 * sheets; Clear and the destructor free sheets through this path.
 */
#include "client/workspace/PageCon.h"

#include <QTabBar>

TTabSh::TTabSh(TPageCon *pageCon, QWidget *parent) : TSPanel(parent), PageCon(pageCon) {}

TTabSh::~TTabSh()
{
    // The sheet frees its tab.
    if (PageCon) {
        // The index is looked up by pointer each time, since tabs can be moved.
        const int i = PageCon->indexOf(this);
        if (i >= 0) {
            // Adding is saved and restored rather than reset to false, so a caller that had
            // already raised it keeps it raised.
            const bool adding = PageCon->Adding;
            PageCon->Adding = true;
            PageCon->tb->removeTab(i);
            PageCon->Adding = adding;
        }
    }
}

QString TTabSh::Caption() const
{
    const int i = Index();
    return i >= 0 ? PageCon->tb->tabText(i) : QString();
}

void TTabSh::SetCaption(const QString &caption)
{
    const int i = Index();
    if (i >= 0)
        PageCon->tb->setTabText(i, caption);
}

int TTabSh::Index() const
{
    return PageCon ? PageCon->indexOf(this) : -1;
}

void TTabSh::SetIndex(int index)
{
    const int from = Index();
    if (from >= 0 && index >= 0 && index < PageCon->Count() && from != index)
        PageCon->tb->moveTab(from, index);
}

void TTabSh::Show()
{
    PageCon->SetActiveTabSh(this);
}

TPageCon::TPageCon(QWidget *parent, TBevelEdges ABevelEdges) : TSPanel(parent)
{
    tb = new QTabBar(this);
    tb->setTabsClosable(false);
    tb->setExpanding(false);
    tb->setDrawBase(true);
    // Falls back to 24 pixels when the bar gives no height hint.
    tb->setFixedHeight(tb->sizeHint().height() > 0 ? tb->sizeHint().height() : 24);
    ::SetAlign(tb, TAlign::alTop);
    MainPanel = new TSPanel(this);
    MainPanel->SetAlign(TAlign::alClient);
    MainPanel->SetBevelEdges(ABevelEdges);
    connect(tb, &QTabBar::currentChanged, this, &TPageCon::tabSelected);
}

TPageCon::~TPageCon()
{
    // OnChange is dropped before the sheets are freed, so no change notification reaches the owner
    // during destruction.
    OnChange = nullptr;
    Clear();
}

int TPageCon::indexOf(const TTabSh *sheet) const
{
    for (int i = 0; i < tb->count(); ++i)
        if (tb->tabData(i).value<void *>() == sheet)
            return i;
    return -1;
}

TTabSh *TPageCon::TabSh(int index) const
{
    if (index < 0 || index >= tb->count())
        return nullptr;
    return static_cast<TTabSh *>(tb->tabData(index).value<void *>());
}

TTabSh *TPageCon::AddTabSh(const QString &ACaption)
{
    auto *sheet = new TTabSh(this, MainPanel);
    sheet->SetAlign(TAlign::alClient);
    const bool first = tb->count() == 0;
    // Only the first sheet starts visible: adding the first tab makes it current, while later tabs
    // leave the current one alone, and Adding keeps tabSelected from running meanwhile.
    sheet->setVisible(first);
    Adding = true;
    const int i = tb->addTab(ACaption);
    tb->setTabData(i, QVariant::fromValue<void *>(sheet));
    Adding = false;
    return sheet;
}

int TPageCon::Count() const
{
    return tb->count();
}

void TPageCon::Clear()
{
    // Each sheet's destructor removes its tab, so tab 0 is always the next one until none are
    // left.
    while (tb->count() > 0)
        delete TabSh(0);
}

int TPageCon::ActiveTabShIndex() const
{
    return tb->currentIndex();
}

void TPageCon::SetActiveTabShIndex(int index)
{
    // Selecting the tab that is already current emits no currentChanged, so tabSelected is called
    // directly to show the sheet and call OnChange anyway.
    if (index == tb->currentIndex())
        tabSelected(index);
    else
        tb->setCurrentIndex(index);
}

TTabSh *TPageCon::ActiveTabSh() const
{
    return TabSh(tb->currentIndex());
}

void TPageCon::SetActiveTabSh(TTabSh *sheet)
{
    const int i = indexOf(sheet);
    if (i >= 0)
        SetActiveTabShIndex(i);
}

void TPageCon::SetAllowTabMoving(bool on)
{
    tb->setMovable(on);
}

void TPageCon::tabSelected(int index)
{
    if (Adding)
        return;
    // Stops at the first visible sheet, since tabSelected shows one sheet at a time.
    for (QObject *o : MainPanel->children()) {
        auto *sheet = qobject_cast<TTabSh *>(o);
        if (sheet && sheet->isVisible()) {
            sheet->hide();
            break;
        }
    }
    // With no tabs the index is -1, TabSh gives null and nothing is shown.
    if (TTabSh *sheet = TabSh(index))
        sheet->show();
    if (OnChange)
        OnChange();
}
