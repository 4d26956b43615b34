#include "client/workspace/FmHist.h"

#include "client/catalog/Obj.h"
#include "foundation/ExceptionPos.h"
#include "foundation/MsgDlg.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TFmHist::TFmHist(TObj *AObj, qint64 ARowId, QWidget *AParent) : TForm(AParent), m_history(AObj), m_rowId(ARowId)
{
    FormInit(this, true);
    setWindowTitle(QStringLiteral("История: %1, запись %2").arg(AObj->Name()).arg(ARowId));
    resize(760, 360);
    auto *layout = new QVBoxLayout(this);
    m_table = new QTableWidget(0, 6, this);
    m_table->setHorizontalHeaderLabels({QStringLiteral("Когда"), QStringLiteral("Кто"), QStringLiteral("Действие"),
                                        QStringLiteral("Поле"), QStringLiteral("Было"), QStringLiteral("Стало")});
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_table);
    auto *buttons = new QHBoxLayout;
    m_revert = new QPushButton(QStringLiteral("Вернуть"), this);
    auto *close = new QPushButton(QStringLiteral("Закрыть"), this);
    buttons->addWidget(m_revert);
    buttons->addStretch();
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(m_revert, &QPushButton::clicked, this, [this] {
        try {
            Revert();
        } catch (...) {
            ShowException(std::current_exception(), this);
        }
    });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_table, &QTableWidget::currentCellChanged, this, [this](int ARow) {
        m_revert->setEnabled(ARow >= 0 && ARow < m_changes.size() && m_changes[ARow].Kind == u'U');
    });
}

TFmHist::~TFmHist() = default;

void TFmHist::Fill()
{
    m_changes = m_history.Changes(m_rowId);
    m_table->setRowCount(int(m_changes.size()));
    for (int r = 0; r < m_changes.size(); ++r) {
        const THistChange &c = m_changes[r];
        const QStringList cells{c.When, c.Who, c.KindText, c.Caption, c.Was, c.Became};
        for (int k = 0; k < cells.size(); ++k)
            m_table->setItem(r, k, new QTableWidgetItem(cells[k]));
    }
    m_table->resizeColumnsToContents();
    if (!m_changes.isEmpty())
        m_table->setCurrentCell(0, 0);
    m_revert->setEnabled(!m_changes.isEmpty() && m_changes[0].Kind == u'U');
}

void TFmHist::Revert()
{
    const int row = m_table->currentRow();
    if (row < 0 || row >= m_changes.size())
        RaiseErr(QStringLiteral("Изменение не выделено."), this);
    m_history.Revert(m_changes[row].Id);
    if (OnChanged)
        OnChanged();
    Fill();
}
