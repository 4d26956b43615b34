#include "client/workspace/TblModel.h"

#include "client/catalog/Fld.h"
#include "client/catalog/TblIt.h"
#include "client/core/CodeEnums.h"
#include "client/core/DB.h"
#include "client/workspace/ImageList.h"

#include <QMimeData>

TTblModel::TTblModel(QObject *parent) : QAbstractItemModel(parent) {}

void TTblModel::SetColumns(const std::vector<TTblIt *> &AColumns)
{
    beginResetModel();
    m_columns = AColumns;
    endResetModel();
}

TTblIt *TTblModel::Column(int ACol) const
{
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

void TTblModel::AppendRows(std::vector<TRow> &&ARows)
{
    if (ARows.empty())
        return;
    const int n = RowCount();
    beginInsertRows(QModelIndex(), n, n + int(ARows.size()) - 1);
    for (TRow &row : ARows)
        m_rows.push_back(std::move(row));
    m_checked.resize(m_rows.size(), false);
    endInsertRows();
}

void TTblModel::AppendRow(TRow ARow)
{
    const int n = RowCount();
    beginInsertRows(QModelIndex(), n, n);
    m_rows.push_back(std::move(ARow));
    m_checked.push_back(false);
    endInsertRows();
}

void TTblModel::InsertRow(int AIndex, TRow ARow)
{
    beginInsertRows(QModelIndex(), AIndex, AIndex);
    m_rows.insert(m_rows.begin() + AIndex, std::move(ARow));
    m_checked.insert(m_checked.begin() + AIndex, false);
    endInsertRows();
}

void TTblModel::RemoveRow(int AIndex)
{
    beginRemoveRows(QModelIndex(), AIndex, AIndex);
    m_rows.erase(m_rows.begin() + AIndex);
    m_checked.erase(m_checked.begin() + AIndex);
    endRemoveRows();
}

void TTblModel::ReplaceRow(int AIndex, TRow ARow)
{
    m_rows[size_t(AIndex)] = std::move(ARow);
    emit dataChanged(index(AIndex, 0), index(AIndex, columnCount() - 1));
}

void TTblModel::Clear()
{
    beginResetModel();
    std::vector<TRow>().swap(m_rows);
    std::vector<bool>().swap(m_checked);
    endResetModel();
}

const Variant &TTblModel::Value(int ARow, int AColNum) const
{
    return m_rows[size_t(ARow)][size_t(AColNum)];
}

void TTblModel::SetValue(int ARow, int AColNum, const Variant &AValue)
{
    m_rows[size_t(ARow)][size_t(AColNum)] = AValue;
    emit dataChanged(index(ARow, 0), index(ARow, columnCount() - 1));
}

bool TTblModel::Checked(int ARow) const
{
    return m_checked[size_t(ARow)];
}

void TTblModel::SetChecked(int ARow, bool AChecked)
{
    m_checked[size_t(ARow)] = AChecked;
    emit dataChanged(index(ARow, 0), index(ARow, 0), {Qt::CheckStateRole});
}

QModelIndex TTblModel::index(int row, int column, const QModelIndex &parent) const
{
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
    const TFld *fld = AItem ? AItem->Fld() : nullptr;
    if (!fld)
        return AValue.isEmpty() ? QString() : AValue.toString();
    const TFldType type = fld->FldType();
    if (type == ftBool)
        return {};
    if (AValue.isEmpty())
        return {};
    QString text = DB().VarToStrByFldType(AValue, type, true);
    if (type == ftStr)
        text.replace(QStringLiteral("\r\n"), QStringLiteral("  "));
    return text;
}

QVariant TTblModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const TTblIt *item = m_columns[size_t(index.column())];
    if (item->ColNum < 0)
        return {};
    const Variant &value = m_rows[size_t(index.row())][size_t(item->ColNum)];
    const TFldType type = item->Fld() ? item->Fld()->FldType() : ftNone;
    switch (role) {
    case Qt::DisplayRole:
        return CellText(item, value);
    case Qt::EditRole:
        return DB().VarToStrByFldType(value, type, false);
    case Qt::DecorationRole:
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
        if (CheckSupport && index.column() == 0)
            return m_checked[size_t(index.row())] ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::BackgroundRole:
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
    if (role == Qt::CheckStateRole && CheckSupport) {
        SetChecked(index.row(), value.toInt() == Qt::Checked);
        return true;
    }
    TTblIt *item = m_columns[size_t(index.column())];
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
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren;
    if (CheckSupport && index.column() == 0)
        f |= Qt::ItemIsUserCheckable;
    if (m_columns[size_t(index.column())]->Editable)
        f |= Qt::ItemIsEditable;
    return f;
}

bool TTblModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && CanFetch && CanFetch();
}

void TTblModel::fetchMore(const QModelIndex &parent)
{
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
    for (const QModelIndex &i : indexes)
        if (i.column() == 0)
            rows << QString::number(i.row());
    auto *mime = new QMimeData;
    mime->setData(RowsMimeType(), (QString::number(quintptr(this)) + QLatin1Char(':') + rows.join(QLatin1Char(',')))
                                      .toUtf8());
    return mime;
}

bool TTblModel::IsFrom(const QMimeData *AData) const
{
    if (!AData || !AData->hasFormat(RowsMimeType()))
        return false;
    const QByteArray data = AData->data(RowsMimeType());
    return data.left(data.indexOf(':')) == QByteArray::number(quintptr(this));
}

Qt::DropActions TTblModel::supportedDragActions() const
{
    return Qt::MoveAction;
}
