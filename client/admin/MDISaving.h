#pragma once

#include "client/workspace/MDI.h"

// A work window whose edits are written when the user leaves it: when another window becomes the active one (a
// failure is shown) and when it closes (a failure is shown and the user is asked whether to close without saving;
// "no" keeps the window open with its edits).
class TMDISaving : public TMDI
{
    Q_OBJECT
public:
    explicit TMDISaving(QWidget *AParent = nullptr);

    // Writes the window's edits; raises on failure.
    virtual void SaveChanges() = 0;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    bool m_watching = false;
};
