/*
 * Lists an object's deleted rows from THistory in a THistTable and restores the selected one. Fill
 * copies THistory::Deleted into m_rows and passes one string list per entry to the view, in the
 * same order, so a table row index is also an index into m_rows. Restore relies on that to find
 * the row's key, then reports it through OnRestored and rereads the list.
 */
#include "client/workspace/FmHistDel.h"

#include "client/catalog/Obj.h"
#include "client/workspace/HistTable.h"
#include "foundation/ExceptionPos.h"

#include <QPushButton>
#include <QTableWidget>

TFmHistDel::TFmHistDel(TObj *AObj, QWidget *AParent) : TForm(AParent), m_history(AObj)
{
    FormInit(this, true);
    // Objects made before plural names were kept have none: the name stands in.
    setWindowTitle(QStringLiteral("Удаленные записи: %1").arg(AObj->Name2().isEmpty() ? AObj->Name() : AObj->Name2()));
    resize(640, 320);
    m_view = std::make_unique<THistTable>(
        this,
        QStringList{QStringLiteral("Код"), QStringLiteral("Удалена"), QStringLiteral("Кто"), QStringLiteral("Запись")},
        QStringLiteral("Восстановить"), [this] { Restore(); });
}

TFmHistDel::~TFmHistDel() = default;

QTableWidget *TFmHistDel::Table() const
{
    return m_view->Table();
}

QPushButton *TFmHistDel::RestoreButton() const
{
    return m_view->Command();
}

void TFmHistDel::Fill()
{
    m_rows = m_history.Deleted();
    QList<QStringList> rows;
    for (const THistDeleted &d : std::as_const(m_rows))
        rows << QStringList{QString::number(d.RowId), d.When, d.Who, d.Title};
    m_view->Fill(rows);
}

void TFmHistDel::Restore()
{
    const int row = m_view->Current();
    // Current gives -1 when nothing is selected, and the index is checked against m_rows as well,
    // so an empty list or a stale selection stops here with the message.
    if (row < 0 || row >= m_rows.size())
        RaiseErr(QStringLiteral("Запись не выделена."), this);
    const qint64 id = m_rows[row].RowId;
    m_history.Restore(id);
    if (OnRestored)
        OnRestored(id);
    // The list is read again after the restore, so m_rows and the table keep matching.
    Fill();
}
