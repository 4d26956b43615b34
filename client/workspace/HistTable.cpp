/*
 * Builds the shared history window body inside AWindow: a read-only table that selects single
 * rows, with the command button and "Закрыть" below it. The command runs ARun inside a try block,
 * so any exception ends in ShowException and does not escape the Qt slot. Fill replaces every cell
 * and sets the column widths. Current is how callers map the selection back to their own list of
 * rows.
 */
#include "client/workspace/HistTable.h"

#include "foundation/MsgDlg.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

THistTable::THistTable(QDialog *AWindow, const QStringList &AColumns, const QString &ACommand,
                       const std::function<void()> &ARun)
    : m_window(AWindow)
{
    auto *layout = new QVBoxLayout(AWindow);
    // The column count comes from AColumns and stays fixed; Fill drops any cells beyond it.
    m_table = new QTableWidget(0, int(AColumns.size()), AWindow);
    m_table->setHorizontalHeaderLabels(AColumns);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setWordWrap(false);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    layout->addWidget(m_table);
    auto *buttons = new QHBoxLayout;
    m_command = new QPushButton(ACommand, AWindow);
    auto *close = new QPushButton(QStringLiteral("Закрыть"), AWindow);
    // Enter in the table must not change data behind the person's back.
    m_command->setAutoDefault(false);
    // Enter presses "Закрыть", never the command.
    close->setDefault(true);
    buttons->addWidget(m_command);
    buttons->addStretch();
    buttons->addWidget(close);
    layout->addLayout(buttons);
    // The connection's context is AWindow, so it is removed with the window; ARun is copied into
    // the lambda.
    QObject::connect(m_command, &QPushButton::clicked, AWindow, [AWindow, ARun] {
        try {
            ARun();
        } catch (...) {
            // Catches every exception type, not only std::exception.
            ShowException(std::current_exception(), AWindow);
        }
    });
    QObject::connect(close, &QPushButton::clicked, AWindow, &QDialog::accept);
    m_table->setFocus();
}

void THistTable::Fill(const QList<QStringList> &ARows)
{
    m_table->setRowCount(int(ARows.size()));
    for (int r = 0; r < ARows.size(); ++r)
        for (int k = 0; k < ARows[r].size() && k < m_table->columnCount(); ++k) {
            auto *item = new QTableWidgetItem(ARows[r][k]);
            // A long value is cut to its column; the whole of it is under the mouse.
            item->setToolTip(ARows[r][k]);
            m_table->setItem(r, k, item);
        }
    // Columns first take their content width and are then capped. For a 640-pixel window the cap
    // is 213 pixels; any window narrower than 240 pixels gets the 80-pixel floor.
    m_table->resizeColumnsToContents();
    // No column takes more than a third of the window, so that the last ones stay in sight.
    const int widest = std::max(80, m_window->width() / 3);
    for (int k = 0; k < m_table->columnCount(); ++k)
        m_table->setColumnWidth(k, std::min(m_table->columnWidth(k), widest));
    // The first row is selected so that the command has a target right away.
    if (!ARows.isEmpty())
        m_table->setCurrentCell(0, 0);
    // With no rows the command is disabled, so ARun is only reached when there is a row to act on.
    m_command->setEnabled(!ARows.isEmpty());
}

int THistTable::Current() const
{
    const int row = m_table->currentRow();
    // currentRow can be -1; the range check also guards the case where the row count has shrunk.
    return row >= 0 && row < m_table->rowCount() ? row : -1;
}
