#pragma once

#include "client/workspace/Form.h"
#include "client/engine/History.h"

#include <functional>
#include <memory>

class QPushButton;
class QTableWidget;
class THistTable;
class TObj;

// "История": the changes of one record, newest first (when, who, what, field, was, became), as THistory gives them
// to the signed-in user, with "Вернуть" on the selected change. A thin form over THistory; errors are shown in the
// system's message box and change nothing. UI thread only.
//
//   TFmHist dlg(orders, orderId);
//   dlg.OnChanged = [&] { grid->Reopen(); };
//   dlg.Fill();            // raises when the user may not read the record's card
//   dlg.ShowModal();
class TFmHist : public TForm
{
    Q_OBJECT
public:
    TFmHist(TObj *AObj, qint64 ARowId, QWidget *AParent = nullptr);
    ~TFmHist() override;

    void Fill();
    // Puts back the old value of the selected change (the "Вернуть" button).
    void Revert();
    // After a change was put back: the windows showing the record read it again.
    std::function<void()> OnChanged;

    QTableWidget *Table() const;
    QPushButton *RevertButton() const;
    const QList<THistChange> &Changes() const { return m_changes; }

private:
    THistory m_history;
    qint64 m_rowId;
    QList<THistChange> m_changes;
    std::unique_ptr<THistTable> m_view;
};
