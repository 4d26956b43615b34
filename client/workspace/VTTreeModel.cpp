/*
 * Adapts a QStandardItemModel for trees whose texts and check boxes are decided by the owner. The
 * display text comes from the TextOf callback when it is set. The check state is built from two
 * custom item roles and is shown only while ShowChecks is on. A user's click is passed to
 * OnUserCheck instead of being stored, and SetChecked stores the decision. mimeData tags each drag
 * with the model's own address so IsFrom can recognise it.
 */
#include "client/workspace/VTTreeModel.h"

#include <QMimeData>

TVTTreeModel::TVTTreeModel(QObject *AParent) : QStandardItemModel(AParent) {}

void TVTTreeModel::SetShowChecks(bool AOn)
{
    // Returning early avoids an unneeded layoutChanged and a full relayout of every attached view.
    if (FShowChecks == AOn)
        return;
    FShowChecks = AOn;
    // Every row may change its look: the views lay the tree out anew.
    emit layoutChanged();
}

bool TVTTreeModel::Checkable(const QModelIndex &AIndex)
{
    return AIndex.isValid() && AIndex.data(CheckableRole).toBool();
}

bool TVTTreeModel::Checked(const QModelIndex &AIndex)
{
    return AIndex.isValid() && AIndex.data(CheckedRole).toBool();
}

void TVTTreeModel::SetChecked(const QModelIndex &AIndex, bool AChecked)
{
    if (QStandardItem *item = itemFromIndex(AIndex))
        item->setData(AChecked, CheckedRole);
}

void TVTTreeModel::Repaint(const QModelIndex &AIndex)
{
    if (AIndex.isValid())
        emit dataChanged(AIndex, AIndex, {Qt::DisplayRole, Qt::CheckStateRole});
}

QVariant TVTTreeModel::data(const QModelIndex &AIndex, int ARole) const
{
    if (ARole == Qt::DisplayRole && TextOf && AIndex.isValid())
        return TextOf(AIndex);
    if (ARole == Qt::CheckStateRole) {
        // An empty variant here makes the view draw no check box at all. This also applies to an
        // unchecked node that is not checkable.
        if (!FShowChecks || !Checkable(AIndex))
            return {};
        return Checked(AIndex) ? Qt::Checked : Qt::Unchecked;
    }
    return QStandardItemModel::data(AIndex, ARole);
}

Qt::ItemFlags TVTTreeModel::flags(const QModelIndex &AIndex) const
{
    // No node is ever editable in place, and the checkable flag follows the same rule as the
    // CheckStateRole data.
    Qt::ItemFlags f = QStandardItemModel::flags(AIndex) & ~Qt::ItemIsEditable;
    if (FShowChecks && Checkable(AIndex))
        f |= Qt::ItemIsUserCheckable;
    else
        f &= ~Qt::ItemIsUserCheckable;
    return f;
}

bool TVTTreeModel::setData(const QModelIndex &AIndex, const QVariant &AValue, int ARole)
{
    if (ARole == Qt::CheckStateRole) {
        // Nothing is stored here: the shown state changes only when OnUserCheck calls SetChecked,
        // which writes CheckedRole on the item directly. The call still returns true when
        // OnUserCheck is absent or the state is unchanged.
        if (!FShowChecks || !Checkable(AIndex))
            return false;
        const bool want = AValue.toInt() == Qt::Checked;
        if (want != Checked(AIndex) && OnUserCheck)
            OnUserCheck(AIndex, want);
        return true;
    }
    return QStandardItemModel::setData(AIndex, AValue, ARole);
}

QString TVTTreeModel::NodesMimeType()
{
    return QStringLiteral("application/x-norvalex-nodes");
}

QStringList TVTTreeModel::mimeTypes() const
{
    return QStandardItemModel::mimeTypes() << NodesMimeType();
}

QMimeData *TVTTreeModel::mimeData(const QModelIndexList &AIndexes) const
{
    QMimeData *mime = QStandardItemModel::mimeData(AIndexes);
    if (!mime)
        mime = new QMimeData;
    // The identity is the model's address written as decimal text; an address of 0x1000 becomes
    // "4096". IsFrom compares against the same text.
    mime->setData(NodesMimeType(), QByteArray::number(quintptr(this)));
    return mime;
}

bool TVTTreeModel::IsFrom(const QMimeData *AData) const
{
    return AData && AData->hasFormat(NodesMimeType()) && AData->data(NodesMimeType()) == QByteArray::number(quintptr(this));
}
