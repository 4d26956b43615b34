#pragma once

#include "client/workspace/SPanel.h"
#include "foundation/Variant.h"

class QStandardItem;
class TSObj;
class TVT;
class TVTTreeModel;
class TWinTitle;

// Which card, table view and detail book one user gets for one object (the "Интерфейс" tab of the rights window),
// or which view for one link: three lists with check boxes, at most one checked item per list, kept as CRDUSR,
// TBLUSR and DETBKUSR rows.
//
//   TPnAccInt pn(parent);
//   pn.SetUsrId(userId);
//   pn.SetObjOrDep(orders);      // an object (TObj) or a link (TDep)
//
// Changes are written when the user or the object changes (or Save is called), in one transaction; a failed write
// rolls it back, raises, and leaves the panel on its selection with its checks. UI thread only.
class TPnAccInt : public TSPanel
{
    Q_OBJECT
public:
    // The three lists.
    enum TList { lCrd, lTbl, lDet };

    explicit TPnAccInt(QWidget *AOwner);
    ~TPnAccInt() override;

    void Init() {}
    void Save();
    const Variant &UsrId() const { return FUsrId; }
    void SetUsrId(const Variant &AUsrId);
    TSObj *ObjOrDep() const { return FObjOrDep; }
    void SetObjOrDep(TSObj *AObjOrDep);

    TVT *vt(TList AList) const { return m_vt[AList]; }
    TVTTreeModel *Model(TList AList) const { return m_model[AList]; }
    // The item of that key in a list (null when none).
    QStandardItem *Item(TList AList, qint64 AKey) const;
    // What a click on an item's check box does: checking unchecks every other item of the list.
    void SetItemChecked(TList AList, QStandardItem *AItem, bool AChecked);

private:
    void Fill();
    void ShowChoices();
    bool IsDep() const;

    TVT *m_vt[3] = {};
    TVTTreeModel *m_model[3] = {};
    TWinTitle *m_title[3] = {};
    Variant FUsrId = Variant::null();
    TSObj *FObjOrDep = nullptr;
};
