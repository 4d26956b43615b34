/*
 * Shows one record's changes from THistory in a table and lets the user put back the selected one.
 * The list is kept in m_changes, so table rows and changes share the same indices.
 */
#include "client/workspace/FmHist.h"

#include "client/catalog/Obj.h"
#include "client/workspace/HistTable.h"
#include "foundation/ExceptionPos.h"

#include <QPushButton>
#include <QTableWidget>

TFmHist::TFmHist(TObj *AObj, qint64 ARowId, QWidget *AParent) : TForm(AParent), m_history(AObj), m_rowId(ARowId)
{
    FormInit(this, true);
    setWindowTitle(QStringLiteral("История: %1, запись %2").arg(AObj->Name()).arg(ARowId));
    resize(760, 360);
    m_view = std::make_unique<THistTable>(
        this,
        QStringList{QStringLiteral("Когда"), QStringLiteral("Кто"), QStringLiteral("Действие"), QStringLiteral("Поле"),
                    QStringLiteral("Было"), QStringLiteral("Стало")},
        QStringLiteral("Вернуть"), [this] { Revert(); });
    // Only a person's edit of a value can be put back.
    connect(m_view->Table(), &QTableWidget::currentCellChanged, this, [this](int ARow) {
        // Only changes of kind 'U' can be put back; the range check also covers -1, when no cell
        // is current.
        m_view->Command()->setEnabled(ARow >= 0 && ARow < m_changes.size() && m_changes[ARow].Kind == u'U');
    });
}

TFmHist::~TFmHist() = default;

QTableWidget *TFmHist::Table() const
{
    return m_view->Table();
}

QPushButton *TFmHist::RevertButton() const
{
    return m_view->Command();
}

void TFmHist::Fill()
{
    m_changes = m_history.Changes(m_rowId);
    QList<QStringList> rows;
    for (const THistChange &c : std::as_const(m_changes))
        rows << QStringList{c.When, c.Who, c.KindText, c.Caption, c.Was, c.Became};
    m_view->Fill(rows);
    // After a refill the button state follows the first change only.
    m_view->Command()->setEnabled(!m_changes.isEmpty() && m_changes[0].Kind == u'U');
}

void TFmHist::Revert()
{
    const int row = m_view->Current();
    if (row < 0 || row >= m_changes.size())
        RaiseErr(QStringLiteral("Изменение не выделено."), this);
    m_history.Revert(m_changes[row].Id);
    if (OnChanged)
        OnChanged();
    // The list is filled again after OnChanged, so it reflects the revert.
    Fill();
}
