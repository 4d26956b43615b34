#pragma once

#include "client/workspace/SPanel.h"

#include <functional>

class QTabBar;
class TPageCon;

// One sheet of a page control: a panel tied to a tab.
class TTabSh : public TSPanel
{
    Q_OBJECT
public:
    TTabSh(TPageCon *pageCon, QWidget *parent);
    ~TTabSh() override;

    TPageCon *PageCon;

    QString Caption() const;
    void SetCaption(const QString &caption);
    int Index() const;
    // Moves the tab to that position.
    void SetIndex(int index);
    // Selects this sheet's tab.
    void Show();
};

// Tabs above a panel on which the sheets lie; selecting a tab shows its sheet and calls OnChange (not while a
// sheet is being added).
class TPageCon : public TSPanel
{
    Q_OBJECT
public:
    TPageCon(QWidget *parent, TBevelEdges ABevelEdges);
    ~TPageCon() override;

    QTabBar *tb;
    TSPanel *MainPanel;
    bool Adding = false;
    std::function<void()> OnChange;

    TTabSh *AddTabSh(const QString &ACaption);
    int Count() const;
    void Clear();
    int ActiveTabShIndex() const;
    void SetActiveTabShIndex(int index);
    TTabSh *ActiveTabSh() const;
    void SetActiveTabSh(TTabSh *sheet);
    TTabSh *TabSh(int index) const;
    void SetAllowTabMoving(bool on);
    void SetMainBevelEdges(TBevelEdges edges) { MainPanel->SetBevelEdges(edges); }

private:
    friend class TTabSh;
    void tabSelected(int index);
    int indexOf(const TTabSh *sheet) const;
};
