#include "client/workspace/FmHistDel.h"

#include "client/catalog/Obj.h"
#include "foundation/ExceptionPos.h"
#include "foundation/MsgDlg.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TFmHistDel::TFmHistDel(TObj *AObj, QWidget *AParent) : TForm(AParent), m_history(AObj)
{
    FormInit(this, true);
    setWindowTitle(QStringLiteral("Удаленные записи: %1").arg(AObj->Name2()));
    resize(640, 320);
    auto *layout = new QVBoxLayout(this);
    m_table = new QTableWidget(0, 4, this);
    m_table->setHorizontalHeaderLabels({QStringLiteral("Код"), QStringLiteral("Удалена"), QStringLiteral("Кто"),
                                        QStringLiteral("Запись")});
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_table);
    auto *buttons = new QHBoxLayout;
    m_restore = new QPushButton(QStringLiteral("Восстановить"), this);
    auto *close = new QPushButton(QStringLiteral("Закрыть"), this);
    buttons->addWidget(m_restore);
    buttons->addStretch();
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(m_restore, &QPushButton::clicked, this, [this] {
        try {
            Restore();
        } catch (...) {
            ShowException(std::current_exception(), this);
        }
    });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

TFmHistDel::~TFmHistDel() = default;

void TFmHistDel::Fill()
{
    m_rows = m_history.Deleted();
    m_table->setRowCount(int(m_rows.size()));
    for (int r = 0; r < m_rows.size(); ++r) {
        const THistDeleted &d = m_rows[r];
        const QStringList cells{QString::number(d.RowId), d.When, d.Who, d.Title};
        for (int k = 0; k < cells.size(); ++k)
            m_table->setItem(r, k, new QTableWidgetItem(cells[k]));
    }
    m_table->resizeColumnsToContents();
    if (!m_rows.isEmpty())
        m_table->setCurrentCell(0, 0);
    m_restore->setEnabled(!m_rows.isEmpty());
}

void TFmHistDel::Restore()
{
    const int row = m_table->currentRow();
    if (row < 0 || row >= m_rows.size())
        RaiseErr(QStringLiteral("Запись не выделена."), this);
    m_history.Restore(m_rows[row].RowId);
    if (OnChanged)
        OnChanged();
    Fill();
}
