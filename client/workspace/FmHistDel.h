#pragma once

#include "client/workspace/Form.h"
#include "client/engine/History.h"

#include <functional>

class QPushButton;
class QTableWidget;
class TObj;

// "Удаленные записи": the deleted rows of an object (key, when, who, the row as its value template read), with
// "Восстановить" on the selected one. A thin form over THistory; a row that cannot come back says why in the
// system's message box. UI thread only.
//
//   TFmHistDel dlg(payments);
//   dlg.OnChanged = [&] { grid->Reopen(); };
//   dlg.Fill();
//   dlg.ShowModal();
class TFmHistDel : public TForm
{
    Q_OBJECT
public:
    explicit TFmHistDel(TObj *AObj, QWidget *AParent = nullptr);
    ~TFmHistDel() override;

    void Fill();
    // Re-inserts the selected row (the "Восстановить" button).
    void Restore();
    std::function<void()> OnChanged;

    QTableWidget *Table() const { return m_table; }
    QPushButton *RestoreButton() const { return m_restore; }
    const QList<THistDeleted> &Rows() const { return m_rows; }

private:
    THistory m_history;
    QList<THistDeleted> m_rows;
    QTableWidget *m_table = nullptr;
    QPushButton *m_restore = nullptr;
};
