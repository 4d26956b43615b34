#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QDialog;
class QPushButton;
class QTableWidget;

// The body the history windows share: a read-only table that selects whole rows, with the window's one command on
// the left under it and "Закрыть" on the right. The command's error is shown in the system's message box and
// changes nothing; Enter closes the window rather than running the command, which changes data. The widgets are
// children of the window and live as long as it does. UI thread only.
//
//   m_view = std::make_unique<THistTable>(this, QStringList{"Код", "Удалена"}, "Восстановить", [this] { Restore(); });
//   m_view->Fill({{"3", "20.03.2024 10:37"}});
class THistTable
{
public:
    THistTable(QDialog *AWindow, const QStringList &AColumns, const QString &ACommand,
               const std::function<void()> &ARun);

    // Shows the rows (cells in column order), sizes the columns to them within the window's width and selects the
    // first row; the command is enabled when there is a row.
    void Fill(const QList<QStringList> &ARows);
    // The selected row, -1 when none.
    int Current() const;

    QTableWidget *Table() const { return m_table; }
    QPushButton *Command() const { return m_command; }

private:
    QDialog *m_window;
    QTableWidget *m_table;
    QPushButton *m_command;
};
