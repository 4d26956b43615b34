#pragma once

#include "foundation/Variant.h"

#include <QAbstractItemModel>
#include <QSet>

#include <functional>
#include <memory>
#include <vector>

class TTblIt;

// One row handed to the model: the values of the select columns, in the order of the select list.
using TRow = std::vector<Variant>;

// The rows of a table panel as an item model: one item row per fetched TRow, one item column per shown view column.
// The model keeps typed values and turns them into text only when a cell is painted; it never holds more rows than
// were fetched. Fetching is the panel's work: the model asks through FetchMore whenever the view wants rows it has
// not got while CanFetch says the statement still has some. UI thread only.
//
// Storage is kept compact because a panel may hold hundreds of thousands of rows: every row has the same number of
// values (Width, the select list's length, taken from the first row after Clear), and the values live in blocks of
// BlockRows rows, so there is no allocation per row and at most one block is partly unused. Equal strings of one
// select column share their text (a small table per column, capped at InternLimit entries, so names of linked rows
// repeated on every row are held once), and strings are kept without spare capacity.
class TTblModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    explicit TTblModel(QObject *parent = nullptr);

    // Rows pulled per request of the view.
    static constexpr int FetchBatch = 64;

    // The columns shown: the view items, in the order the columns were added (their select column is ColNum).
    void SetColumns(const std::vector<TTblIt *> &AColumns);
    const std::vector<TTblIt *> &Columns() const { return m_columns; }
    TTblIt *Column(int ACol) const;
    int ColumnOf(const TTblIt *AItem) const;
    void AddColumn(TTblIt *AItem);
    void RemoveColumn(int ACol);

    static constexpr int BlockRows = 256;
    static constexpr int InternLimit = 512;

    int RowCount() const { return m_rowCount; }
    // Values per row; 0 while the model has had no row since Clear.
    int Width() const { return m_width; }

    // Rows of another width than the rows held raise ExceptionPos.
    void AppendRow(TRow ARow);
    // AValues holds whole rows of AWidth values one after another.
    void AppendRows(std::vector<Variant> &&AValues, int AWidth);
    void InsertRow(int AIndex, TRow ARow);
    void RemoveRow(int AIndex);
    void ReplaceRow(int AIndex, TRow ARow);
    void Clear();
    // The value of select column AColNum in row ARow.
    const Variant &Value(int ARow, int AColNum) const;
    void SetValue(int ARow, int AColNum, const Variant &AValue);

    bool Checked(int ARow) const;
    void SetChecked(int ARow, bool AChecked);
    bool CheckSupport = false;

    // Set by the panel: whether the statement has rows left, and how to fetch up to n of them.
    std::function<bool()> CanFetch;
    std::function<void(int)> FetchMore;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    Qt::DropActions supportedDragActions() const override;

    // The display text of a value of a column of that view item (empty for Boolean columns, which show a picture).
    static QString CellText(const TTblIt *AItem, const Variant &AValue);

    // Mime type of dragged rows: the model's tag and the row numbers as text.
    static QString RowsMimeType();
    // Whether the dragged data came from this model.
    bool IsFrom(const QMimeData *AData) const;

private:
    Variant *RowData(int ARow);
    const Variant *RowData(int ARow) const;
    void CheckWidth(int AWidth);
    // Adds room for ACount rows at the end (values Unassigned) and returns the first new row.
    int Grow(int ACount);
    void Store(int ARow, TRow &&AValues);
    void Intern(int AColNum, Variant &AValue);

    std::vector<TTblIt *> m_columns;
    int m_width = 0;
    int m_rowCount = 0;
    std::vector<std::unique_ptr<Variant[]>> m_blocks;
    // Per select column: the texts shared. A column whose table fills up while most of its texts were new (names of
    // the rows themselves, not of linked ones) stops looking texts up.
    struct TShared
    {
        QSet<QString> Texts;
        int Hits = 0;
        bool Off = false;
    };
    std::vector<TShared> m_strings;
    std::vector<bool> m_checked;
};
