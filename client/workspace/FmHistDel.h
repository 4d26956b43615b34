#pragma once

#include "client/workspace/Form.h"
#include "client/engine/History.h"

#include <functional>
#include <memory>

class QPushButton;
class QTableWidget;
class THistTable;
class TObj;

// "Удаленные записи": the deleted rows of an object (key, when, who, the row as its value template read), with
// "Восстановить" on the selected one. A thin form over THistory; a row that cannot come back says why in the
// system's message box. UI thread only.
//
//   TFmHistDel dlg(payments);
//   dlg.OnRestored = [&](qint64 id) { grid->Reopen(); };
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
    // After a row came back, with its key: the windows showing the object read it again and show the row.
    std::function<void(qint64 ARowId)> OnRestored;

    QTableWidget *Table() const;
    QPushButton *RestoreButton() const;
    const QList<THistDeleted> &Rows() const { return m_rows; }

private:
    THistory m_history;
    QList<THistDeleted> m_rows;
    std::unique_ptr<THistTable> m_view;
};
