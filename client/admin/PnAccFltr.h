#pragma once

#include "client/admin/PnAccTree.h"
#include "foundation/Variant.h"

#include <memory>

class QStandardItem;
class TGrpUsrNode;
class TObj;
class TRec;
enum TAccF : int;

// Who may use one saved filter (the rights panel of the filters window): "Использовать в дочерних связях" for an
// object's filter, the level for everybody (FLTR.ACCF_ID) and, for the detailed level, one level per group (FGA)
// and per user (FUA).
//
//   TPnAccFltr pn(parent);
//   pn.Init(pnUsr->RootGrpUsrItem());
//   pn.SetFltrID(filterId);   // saves the previous filter's changes first
//
// Changes are written when another filter is shown (or Save is called), in one transaction. A failed save rolls
// back, raises, and keeps the panel on its filter with its changes (the caller shows the error). UI thread only.
class TPnAccFltr : public TPnAccTree
{
    Q_OBJECT
public:
    explicit TPnAccFltr(QWidget *AOwner);
    ~TPnAccFltr() override;

    void Init(TGrpUsrNode *ARootGrpUsrNode);
    void Save();
    const Variant &FltrID() const { return FFltrID; }
    void SetFltrID(const Variant &AFltrID);

    QStandardItem *ChDepNode = nullptr, *AllAccNode = nullptr, *DetailNode = nullptr;

    // The radio node of a level for everybody.
    QStandardItem *LevelNode(TAccF AAccF) const;
    void vtChecked(const QModelIndex &AIndex, bool AChecked) override;

private:
    Variant FFltrID = Variant::null();
    TObj *FltrObj = nullptr;
    std::unique_ptr<TRec> Rec;
    bool SettingID = false;
};
