#pragma once

#include "client/workspace/MDI.h"

#include <vector>

class TNotice;
class TPageCon;
class TPnTblNotice;

// "Напоминания": one tab per notice field ("Объект>Поле"), each with the grid of that field's due reminders.
// Closing stores the user's columns of every grid. The pairs are TNotice's; the window is closed before they
// change (at logout).
class TMDINotice : public TMDI
{
    Q_OBJECT
public:
    explicit TMDINotice(TNotice *ANotice, QWidget *AParent = nullptr);

    // Closes and reopens every grid (after a click on the status-bar item).
    void RefreshAll();
    std::vector<TPnTblNotice *> PnTblList;
    TPageCon *PageCon() const { return m_pageCon; }

protected:
    void FormClose() override;

private:
    TPageCon *m_pageCon = nullptr;
};

// Makes ShowMDI open the notices window of ANotice (TMDIType::mtNotice).
void RegisterMDINotice(TNotice *ANotice);
