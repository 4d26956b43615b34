#pragma once

#include "foundation/Variant.h"

#include <QPersistentModelIndex>
#include <QString>

#include <memory>
#include <vector>

enum class TGrpUsrNodeType { guntGrp, guntUsr };

// A node of the user tree: a group of users (USRGRP) or a visible user (USR). Owns its child nodes, groups first,
// then users. The rights windows copy this tree into their own trees; Node is where a panel shows this node.
//
//   std::unique_ptr<TGrpUsrNode> root = TGrpUsrNode::Load();   // the root group with everything below it
//   for (TGrpUsrNode *child : root->Children()) ...
class TGrpUsrNode
{
public:
    explicit TGrpUsrNode(TGrpUsrNodeType AType);
    ~TGrpUsrNode();
    TGrpUsrNode(const TGrpUsrNode &) = delete;
    TGrpUsrNode &operator=(const TGrpUsrNode &) = delete;

    TGrpUsrNodeType NodeType;
    // USRGRP_ID or USR_ID; Null after creation.
    Variant Id = Variant::null();
    // A group's name in parentheses, a user's name.
    QString Capt;
    // The node of the tree control showing it (invalid when none).
    QPersistentModelIndex Node;

    TGrpUsrNode *Add(std::unique_ptr<TGrpUsrNode> AChild);
    const std::vector<TGrpUsrNode *> &Children() const { return m_children; }
    int Count() const { return int(m_children.size()); }
    TGrpUsrNode *Parent() const { return m_parent; }

    // The node of that kind and key in this subtree (depth first, this node included), or null.
    TGrpUsrNode *Find(TGrpUsrNodeType AType, qint64 AId);

    // Reads the group hierarchy of the object of table "USRGRP" (in its tree order) with the users of every group
    // that are not hidden (in the order the database returns them). Users without a group are not in the tree.
    // Needs the loaded catalog; raises the hierarchy's loading errors.
    static std::unique_ptr<TGrpUsrNode> Load();

private:
    TGrpUsrNode *m_parent = nullptr;
    std::vector<TGrpUsrNode *> m_children;
};
