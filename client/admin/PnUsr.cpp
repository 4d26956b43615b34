#include "client/admin/PnUsr.h"

#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/engine/GrpUsrNode.h"
#include "client/workspace/VT.h"
#include "client/workspace/WinTitle.h"

#include <QStandardItemModel>

namespace {

constexpr int NodeRole = Qt::UserRole + 1;

TGrpUsrNode *nodeOf(const QModelIndex &AIndex)
{
    return AIndex.isValid() ? reinterpret_cast<TGrpUsrNode *>(AIndex.data(NodeRole).value<quintptr>()) : nullptr;
}

} // namespace

TPnUsr::TPnUsr(QWidget *AOwner) : TSPanel(AOwner)
{
    FWinTitle = TWinTitle::CreateAll(this, QString());
    Fvt = VTCreate(this, TVT::vkTree, TAlign::alClient, 0);
    FModel = new QStandardItemModel(this);
    Fvt->setModel(FModel);
    connect(Fvt->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &ACurrent) { FocusChanged(ACurrent); });
}

TPnUsr::~TPnUsr()
{
    Fvt->selectionModel()->disconnect(this);
}

void TPnUsr::Init()
{
    FWinTitle->SetCaption(ObjList().GetObjByTable(QStringLiteral("USR"))->Name2());
    {
        const QSignalBlocker block(Fvt->selectionModel());
        FModel->clear();
    }
    FGrpUsrNode = nullptr;
    m_root = TGrpUsrNode::Load();
    if (!m_root->Id.isEmpty())
        AddNode(FModel->invisibleRootItem(), m_root.get());
    Fvt->expand(FModel->index(0, 0));
}

void TPnUsr::AddNode(QStandardItem *AParent, TGrpUsrNode *ANode)
{
    auto *item = new QStandardItem(ANode->Capt);
    item->setEditable(false);
    item->setData(QVariant::fromValue(quintptr(ANode)), NodeRole);
    AParent->appendRow(item);
    ANode->Node = item->index();
    for (TGrpUsrNode *child : ANode->Children())
        AddNode(item, child);
    if (ANode->NodeType == TGrpUsrNodeType::guntGrp && ANode->Count() > 0)
        Fvt->expand(item->index());
}

void TPnUsr::SetFocus2()
{
    Fvt->setFocus();
}

void TPnUsr::FocusNode(const TGrpUsrNode *ANode)
{
    if (ANode && ANode->Node.isValid())
        Fvt->setCurrentIndex(ANode->Node);
}

void TPnUsr::FocusChanged(const QModelIndex &AIndex)
{
    FGrpUsrNode = nodeOf(AIndex);
    if (OnChange)
        OnChange();
}
