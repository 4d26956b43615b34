#pragma once

#include "client/workspace/SPanel.h"
#include "foundation/Variant.h"

#include <functional>
#include <memory>
#include <vector>

class QMenu;
class QStandardItem;
class TFld;
class TGrpUsrNode;
class TObj;
class TRec;
class TVT;
class TVTTreeModel;
class TWinTitle;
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
class TPnAccFltr : public TSPanel
{
    Q_OBJECT
public:
    enum class TNodeType { ntSome, ntGrpUsr };
    enum class TCheckType { ctNone, ctCheckBox, ctRadio, ctButton };
    struct TData
    {
        TNodeType NodeType = TNodeType::ntSome;
        TCheckType CheckType = TCheckType::ctNone;
        TAccF AccF;
        TGrpUsrNode *GrpUsrNode = nullptr;
        TFld *Fld = nullptr;
        QString Capt;
        Variant RecId = Variant::null();
        bool Modified = false;
    };

    explicit TPnAccFltr(QWidget *AOwner);
    ~TPnAccFltr() override;

    void Init(TGrpUsrNode *ARootGrpUsrNode);
    void Save();
    const Variant &FltrID() const { return FFltrID; }
    void SetFltrID(const Variant &AFltrID);

    TVT *vt() const { return Fvt; }
    TVTTreeModel *Model() const { return FModel; }
    QMenu *pmGrp = nullptr;
    QMenu *pmUsr = nullptr;
    QStandardItem *ChDepNode = nullptr, *AllAccNode = nullptr, *DetailNode = nullptr;

    TData *Data(const QModelIndex &AIndex) const;
    QString NodeText(const QModelIndex &AIndex) const;
    // The radio node of a level for everybody.
    QStandardItem *LevelNode(TAccF AAccF) const;
    QStandardItem *GrpUsrItem(const TGrpUsrNode *AGrpUsrNode) const;
    // What a level menu's item does: the node takes the level, and the filter's level becomes the detailed one.
    void SetGrpUsrLevel(QStandardItem *ANode, TAccF AAccF);
    void vtChecked(const QModelIndex &AIndex, bool AChecked);
    bool Modified() const;

private:
    QStandardItem *NewNode(QStandardItem *AParent, TCheckType ACheckType, TAccF AAccF, TFld *AFld,
                           const QString &ACapt = QString());
    void CopyGrpUsr(QStandardItem *AParent, TGrpUsrNode *ANode);
    void ForEachGrpUsr(const std::function<void(QStandardItem *, TData *)> &AFn) const;
    void PopupLevelMenu(const QModelIndex &AIndex);

    TWinTitle *FWinTitle = nullptr;
    TVT *Fvt = nullptr;
    TVTTreeModel *FModel = nullptr;
    Variant FFltrID = Variant::null();
    TObj *FltrObj = nullptr;
    std::unique_ptr<TRec> Rec;
    bool SettingID = false;
    QStandardItem *CheckedButtonNode = nullptr;
    std::vector<std::unique_ptr<TData>> m_data;
};
