#pragma once

#include "client/workspace/PnTbl.h"

// The grid of the links in which an object is the child (its link fields and the objects they lead to), opened
// over the link of DEP through its column FLD_ID with the object's key as parent: after Setup the parent condition
// tests the object of the link's field (FLD_ID > OBJ_ID) instead of the field itself. It only lists: add, change and
// delete are off (links are made and removed on the parent's side). CurrentDep follows the focused row.
//
//   TPnTblDepParent pn(parent);
//   pn.InitByUser(ObjList().GetObjByTable("DEP"), linkOfDepThroughFldId, DB().CurrentUserId);
//   pn.SetParentId(obj->Id());
//   pn.Open();
class TPnTblDepParent : public TPnTbl
{
    Q_OBJECT
public:
    explicit TPnTblDepParent(QWidget *AParent, TBevelEdges AVTBevelEdges = beTop);

    TDep *CurrentDep() const { return FCurrentDep; }

protected:
    void Setup() override;
    void RowFocusChanged() override;

private:
    TDep *FCurrentDep = nullptr;
};
