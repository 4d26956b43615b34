/*
 * Stores fetched rows as typed values in fixed-size blocks and serves them to views as a flat
 * table model. Every row first passes CheckWidth, which fixes the width on the first row after
 * Clear. Grow then makes room, and Store or the AppendRows loop moves the values in while Intern
 * shares repeated strings per select column. View columns in m_columns map to select columns
 * through each item's ColNum, so data and setData read and write by ColNum, not by view column.
 * m_checked runs parallel to the rows and is grown, shifted and cleared with them.
 */
#include "client/workspace/TblModel.h"

#include "client/catalog/Fld.h"
#include "client/catalog/TblIt.h"
#include "client/core/CodeEnums.h"
#include "client/core/DB.h"
#include "client/engine/SecretFld.h"
#include "client/workspace/ImageList.h"
#include "foundation/ExceptionPos.h"

#include <QMimeData>

#include <algorithm>

TTblModel::TTblModel(QObject *parent) : QAbstractItemModel(parent) {}

void TTblModel::SetColumns(const std::vector<TTblIt *> &AColumns)
{
    beginResetModel();
    m_columns = AColumns;
    endResetModel();
}

TTblIt *TTblModel::Column(int ACol) const
{
    // A view column out of range gives null instead of failing.
    return ACol >= 0 && ACol < int(m_columns.size()) ? m_columns[size_t(ACol)] : nullptr;
}

int TTblModel::ColumnOf(const TTblIt *AItem) const
{
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i] == AItem)
            return int(i);
    return -1;
}

void TTblModel::AddColumn(TTblIt *AItem)
{
    const int n = columnCount();
    beginInsertColumns(QModelIndex(), n, n);
    m_columns.push_back(AItem);
    endInsertColumns();
}

void TTblModel::RemoveColumn(int ACol)
{
    beginRemoveColumns(QModelIndex(), ACol, ACol);
    m_columns.erase(m_columns.begin() + ACol);
    endRemoveColumns();
}

Variant *TTblModel::RowData(int ARow)
{
    // Row 300 with BlockRows 256 lies in block 1, 44 rows in, that is 44 * m_width values from the
    // block's start; ARow must be below RowCount.
    return m_blocks[size_t(ARow / BlockRows)].get() + size_t(ARow % BlockRows) * size_t(m_width);
}

const Variant *TTblModel::RowData(int ARow) const
{
    return m_blocks[size_t(ARow / BlockRows)].get() + size_t(ARow % BlockRows) * size_t(m_width);
}

void TTblModel::CheckWidth(int AWidth)
{
    // The width may change only while the model is empty: the blocks, sized for the old width, and
    // the per-column string tables are rebuilt. A first row of 5 values sets width 5; a later row
    // of 6 then raises.
    if (m_rowCount == 0 && m_width != AWidth) {
        m_blocks.clear();
        m_width = AWidth;
        m_strings.assign(size_t(AWidth), {});
    }
    if (AWidth != m_width)
        RaiseErrFmt(QStringLiteral("TTblModel: строка из %d значений, в таблице строки из %d."), {AWidth, m_width});
}

int TTblModel::Grow(int ACount)
{
    const int first = m_rowCount;
    m_rowCount += ACount;
    // Blocks are added until they cover every row: appending 1 row to 256 held adds a second block
    // of 256 * m_width default values.
    while (int(m_blocks.size()) * BlockRows < m_rowCount)
        m_blocks.push_back(std::make_unique<Variant[]>(size_t(BlockRows) * size_t(m_width)));
    // The check flags grow with the rows so they can be indexed by row.
    m_checked.resize(size_t(m_rowCount), false);
    return first;
}

void TTblModel::Intern(int AColNum, Variant &AValue)
{
    // Only strings are shared; other kinds pass through untouched.
    if (AValue.kind() != Variant::Kind::Str)
        return;
    TShared &shared = m_strings[size_t(AColNum)];
    QString text = AValue.toString();
    // A text already in the table replaces the value with the stored copy, so equal strings share
    // one buffer, and counts as a hit.
    if (!shared.Off) {
        const auto found = shared.Texts.constFind(text);
        if (found != shared.Texts.cend()) {
            ++shared.Hits;
            AValue = Variant(*found);
            return;
        }
    }
    // A new text loses its spare capacity before it is stored or kept.
    if (text.capacity() > text.size()) {
        text.squeeze();
        AValue = Variant(text);
    }
    if (shared.Off)
        return;
    // Below InternLimit texts every new text is added. A full table with fewer than InternLimit
    // hits, say 512 texts and 40 hits, means mostly distinct texts, so it is dropped and lookups
    // stop until Clear; with more hits it is kept but grows no further.
    if (shared.Texts.size() < InternLimit) {
        shared.Texts.insert(text);
    } else if (shared.Hits < InternLimit) {
        shared.Texts = {};
        shared.Off = true;
    }
}

// Each value is interned before it moves into the block, so the shared copy is what gets stored.
void TTblModel::Store(int ARow, TRow &&AValues)
{
    Variant *to = RowData(ARow);
    for (int i = 0; i < m_width; ++i) {
        Intern(i, AValues[size_t(i)]);
        to[i] = std::move(AValues[size_t(i)]);
    }
}

void TTblModel::AppendRows(std::vector<Variant> &&AValues, int AWidth)
{
    if (AValues.empty() || AWidth <= 0)
        return;
    CheckWidth(AWidth);
    // Values after the last whole row of AWidth are not stored.
    const int count = int(AValues.size()) / AWidth;
    beginInsertRows(QModelIndex(), m_rowCount, m_rowCount + count - 1);
    const int first = Grow(count);
    Variant *from = AValues.data();
    for (int r = 0; r < count; ++r) {
        Variant *to = RowData(first + r);
        for (int i = 0; i < AWidth; ++i, ++from) {
            // The value moves first and is interned in place; the result matches Store's
            // intern-then-move.
            to[i] = std::move(*from);
            Intern(i, to[i]);
        }
    }
    endInsertRows();
}

void TTblModel::AppendRow(TRow ARow)
{
    CheckWidth(int(ARow.size()));
    beginInsertRows(QModelIndex(), m_rowCount, m_rowCount);
    Store(Grow(1), std::move(ARow));
    endInsertRows();
}

void TTblModel::InsertRow(int AIndex, TRow ARow)
{
    CheckWidth(int(ARow.size()));
    beginInsertRows(QModelIndex(), AIndex, AIndex);
    // The rows from AIndex on move one down, value by value as a vector's insert would move them.
    for (int r = Grow(1); r > AIndex; --r)
        std::move(RowData(r - 1), RowData(r - 1) + m_width, RowData(r));
    // Store overwrites the moved-from values left at AIndex.
    Store(AIndex, std::move(ARow));
    // Grow appended an unchecked flag at the end; it moves to AIndex so the flags shift down with
    // the rows.
    m_checked.pop_back();
    m_checked.insert(m_checked.begin() + AIndex, false);
    endInsertRows();
}

void TTblModel::RemoveRow(int AIndex)
{
    beginRemoveRows(QModelIndex(), AIndex, AIndex);
    // Rows after AIndex move up one, and the freed last row is reset so its values are released
    // before the count drops.
    for (int r = AIndex; r + 1 < m_rowCount; ++r)
        std::move(RowData(r + 1), RowData(r + 1) + m_width, RowData(r));
    std::fill(RowData(m_rowCount - 1), RowData(m_rowCount - 1) + m_width, Variant());
    --m_rowCount;
    // The last block goes once the remaining rows fit before it: removing one of 257 rows leaves
    // 256, and (2 - 1) * 256 >= 256 drops the second block.
    if (!m_blocks.empty() && int(m_blocks.size() - 1) * BlockRows >= m_rowCount)
        m_blocks.pop_back();
    m_checked.erase(m_checked.begin() + AIndex);
    endRemoveRows();
}

void TTblModel::ReplaceRow(int AIndex, TRow ARow)
{
    CheckWidth(int(ARow.size()));
    Store(AIndex, std::move(ARow));
    // The whole row is reported, since any of its cells may differ.
    emit dataChanged(index(AIndex, 0), index(AIndex, columnCount() - 1));
}

void TTblModel::Clear()
{
    beginResetModel();
    // Swapping with empty vectors frees their capacity, which clear would keep.
    std::vector<std::unique_ptr<Variant[]>>().swap(m_blocks);
    std::vector<TShared>().swap(m_strings);
    std::vector<bool>().swap(m_checked);
    m_rowCount = 0;
    // Width 0 lets the next row set a new width in CheckWidth.
    m_width = 0;
    endResetModel();
}

const Variant &TTblModel::Value(int ARow, int AColNum) const
{
    return RowData(ARow)[AColNum];
}

void TTblModel::SetValue(int ARow, int AColNum, const Variant &AValue)
{
    // The value is stored as given, without Intern or a width check; AColNum must be below Width.
    RowData(ARow)[AColNum] = AValue;
    emit dataChanged(index(ARow, 0), index(ARow, columnCount() - 1));
}

bool TTblModel::Checked(int ARow) const
{
    return m_checked[size_t(ARow)];
}

void TTblModel::SetChecked(int ARow, bool AChecked)
{
    m_checked[size_t(ARow)] = AChecked;
    // Only column 0 carries the check box, so only that cell is reported.
    emit dataChanged(index(ARow, 0), index(ARow, 0), {Qt::CheckStateRole});
}

QModelIndex TTblModel::index(int row, int column, const QModelIndex &parent) const
{
    // A flat table: a valid parent, or a row or column out of range, gives an invalid index.
    if (parent.isValid() || row < 0 || row >= RowCount() || column < 0 || column >= columnCount())
        return {};
    return createIndex(row, column);
}

QModelIndex TTblModel::parent(const QModelIndex &) const
{
    return {};
}

int TTblModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : RowCount();
}

int TTblModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QString TTblModel::CellText(const TTblIt *AItem, const Variant &AValue)
{
    // Without a view item or field, the raw value is shown and an empty value as empty text.
    const TFld *fld = AItem ? AItem->Fld() : nullptr;
    if (!fld)
        return AValue.isEmpty() ? QString() : AValue.toString();
    if (IsSecretFld(fld))
        return SecretText(AValue);
    const TFldType type = fld->FldType();
    if (type == ftBool)
        return {};
    if (AValue.isEmpty())
        return {};
    QString text = DB().VarToStrByFldType(AValue, type, true);
    // Line breaks become two spaces so a cell stays on one line.
    if (type == ftStr)
        text.replace(QStringLiteral("\r\n"), QStringLiteral("  "));
    return text;
}

QVariant TTblModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const TTblIt *item = m_columns[size_t(index.column())];
    // A view item with negative ColNum has no select column and shows nothing.
    if (item->ColNum < 0)
        return {};
    const Variant &value = Value(index.row(), item->ColNum);
    const TFldType type = item->Fld() ? item->Fld()->FldType() : ftNone;
    switch (role) {
    case Qt::DisplayRole:
        return CellText(item, value);
    case Qt::EditRole:
        // An editable cell gets its value back as it is; a shown one never the stored secret.
        if (IsSecretFld(item->Fld()) && !item->Editable)
            return SecretText(value);
        return DB().VarToStrByFldType(value, type, false);
    case Qt::DecorationRole:
        // Boolean cells show one of three pictures: one for Null or Unassigned, one for zero, one
        // for any other value.
        if (type == ftBool)
            return ImageList::Icon(value.isNull() || value.isUnassigned() ? 8 : (value.toInt() == 0 ? 6 : 7));
        return {};
    case Qt::TextAlignmentRole:
        switch (type) {
        case ftPK: case ftFK: case ftInteg: case ftNum182: case ftNum183: case ftNum184:
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        default:
            return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
        }
    case Qt::CheckStateRole:
        // The check box appears only in view column 0, and only while CheckSupport is on.
        if (CheckSupport && index.column() == 0)
            return m_checked[size_t(index.row())] ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::BackgroundRole:
        // Editable columns get a tinted background.
        if (item->Editable)
            return QColor(0xDF, 0xDF, 0xFF);
        return {};
    default:
        return {};
    }
}

bool TTblModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid())
        return false;
    // Check state is handled before the column is looked at, so it works in non-editable columns
    // too.
    if (role == Qt::CheckStateRole && CheckSupport) {
        SetChecked(index.row(), value.toInt() == Qt::Checked);
        return true;
    }
    TTblIt *item = m_columns[size_t(index.column())];
    // Only EditRole on an editable item bound to a select column with a field is written; the text
    // is parsed back by that field's type.
    if (role != Qt::EditRole || !item->Editable || item->ColNum < 0 || !item->Fld())
        return false;
    SetValue(index.row(), item->ColNum, DB().StrToVarByFldType(value.toString(), item->Fld()->FldType()));
    return true;
}

QVariant TTblModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    const TTblIt *item = m_columns[size_t(section)];
    if (role == Qt::DisplayRole)
        return item->Capt();
    if (role == Qt::TextAlignmentRole && item->Fld()) {
        switch (item->Fld()->FldType()) {
        case ftPK: case ftFK: case ftInteg: case ftNum182: case ftNum183: case ftNum184:
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        default:
            break;
        }
    }
    return {};
}

Qt::ItemFlags TTblModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Every cell can be dragged; mimeData keeps one index per row.
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren;
    if (CheckSupport && index.column() == 0)
        f |= Qt::ItemIsUserCheckable;
    if (m_columns[size_t(index.column())]->Editable)
        f |= Qt::ItemIsEditable;
    return f;
}

bool TTblModel::canFetchMore(const QModelIndex &parent) const
{
    // Without CanFetch set the view never asks for more rows.
    return !parent.isValid() && CanFetch && CanFetch();
}

void TTblModel::fetchMore(const QModelIndex &parent)
{
    // Each request of the view asks the panel for at most FetchBatch rows.
    if (!parent.isValid() && FetchMore)
        FetchMore(FetchBatch);
}

QString TTblModel::RowsMimeType()
{
    return QStringLiteral("application/x-norvalex-rows");
}

QStringList TTblModel::mimeTypes() const
{
    return {RowsMimeType()};
}

QMimeData *TTblModel::mimeData(const QModelIndexList &indexes) const
{
    QStringList rows;
    // Only column 0 indexes are taken, so a row selected across several columns is listed once.
    for (const QModelIndex &i : indexes)
        if (i.column() == 0)
            rows << QString::number(i.row());
    auto *mime = new QMimeData;
    // The payload is the model's address in decimal, a colon and the row numbers joined by commas;
    // rows 2 and 5 end in ":2,5".
    mime->setData(RowsMimeType(), (QString::number(quintptr(this)) + QLatin1Char(':') + rows.join(QLatin1Char(',')))
                                      .toUtf8());
    return mime;
}

bool TTblModel::IsFrom(const QMimeData *AData) const
{
    if (!AData || !AData->hasFormat(RowsMimeType()))
        return false;
    const QByteArray data = AData->data(RowsMimeType());
    // The part before the first colon must equal this model's address, so rows dragged from
    // another model are not taken for this one's.
    return data.left(data.indexOf(':')) == QByteArray::number(quintptr(this));
}

Qt::DropActions TTblModel::supportedDragActions() const
{
    // Rows are offered for dragging only as moves.
    return Qt::MoveAction;
}
