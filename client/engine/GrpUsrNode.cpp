/*
 * Builds and owns the tree of user groups with their visible users. Load reads the USRGRP
 * hierarchy, and fill copies it node by node, then asks the database for each group's users. One
 * prepared statement is rebound and reused for every group.
 */
#include "client/engine/GrpUsrNode.h"

#include "client/catalog/ObjList.h"
#include "client/core/DB.h"
#include "client/engine/TreeGrp.h"
#include "foundation/firebird/FbStatement.h"

TGrpUsrNode::TGrpUsrNode(TGrpUsrNodeType AType) : NodeType(AType) {}

TGrpUsrNode::~TGrpUsrNode()
{
    // Each child was released from a unique_ptr in Add, so the parent owns it and deletes it;
    // deleting the root frees the whole tree.
    for (TGrpUsrNode *c : m_children)
        delete c;
}

TGrpUsrNode *TGrpUsrNode::Add(std::unique_ptr<TGrpUsrNode> AChild)
{
    AChild->m_parent = this;
    m_children.push_back(AChild.release());
    return m_children.back();
}

TGrpUsrNode *TGrpUsrNode::Find(TGrpUsrNodeType AType, qint64 AId)
{
    // A node with a Null Id never matches, e.g. the root when the hierarchy has no root item.
    if (NodeType == AType && !Id.isEmpty() && Id.toInt() == AId)
        return this;
    for (TGrpUsrNode *c : m_children)
        if (TGrpUsrNode *found = c->Find(AType, AId))
            return found;
    return nullptr;
}

namespace {

void fill(TGrpUsrNode *ANode, TTreeGrpItem *AItem, FbStatement &AUsers)
{
    ANode->Id = AItem->Id();
    ANode->Capt = QStringLiteral("(%1)").arg(AItem->Capt());
    // Child groups are added before this group's users, which gives the groups-first order of
    // every node's children.
    for (TTreeGrpItem *child : AItem->Children())
        fill(ANode->Add(std::make_unique<TGrpUsrNode>(TGrpUsrNodeType::guntGrp)), child, AUsers);
    // The shared statement is rebound to this group and closed after its rows are read, so the
    // next group can execute it again.
    AUsers.setParam(QStringLiteral("USRGRP_ID"), ANode->Id);
    for (AUsers.execQuery(); !AUsers.eof(); AUsers.next()) {
        TGrpUsrNode *usr = ANode->Add(std::make_unique<TGrpUsrNode>(TGrpUsrNodeType::guntUsr));
        usr->Id = AUsers.field(0);
        usr->Capt = AUsers.field(1).toString();
    }
    AUsers.close();
}

} // namespace

std::unique_ptr<TGrpUsrNode> TGrpUsrNode::Load()
{
    TTreeGrp tree;
    tree.Load(ObjList().GetObjByTable(QStringLiteral("USRGRP")));
    auto root = std::make_unique<TGrpUsrNode>(TGrpUsrNodeType::guntGrp);
    auto users = DB().CreateIBSQLS();
    users->setSQL(QStringLiteral("select USR_ID, USR_NAME from USR where USRGRP_ID = :USRGRP_ID and USR_HIDE = 0"));
    // With no root item in the hierarchy the result is a single group node with a Null Id and no
    // children.
    if (tree.RootTreeItem())
        fill(root.get(), tree.RootTreeItem(), *users);
    return root;
}
