#pragma once

#include "client/catalog/Ctrl.h"
#include "client/catalog/SObj.h"

#include <memory>

class TObj;

// A card: one row of CRD with its tree of controls. A card may have no object: such cards are free dialogs whose
// controls are found by CTRL_SID ("EditStr"). Owns its control tree; lives with its window. UI thread only.
class TCrd : public TSObj
{
public:
    // The pairs of the catalog entry of CRD; AObj may be null.
    explicit TCrd(TObj *AObj);
    ~TCrd() override;

    qint64 Id() const { return IntOf(QStringLiteral("CRD_ID")); }
    QString Name() const { return StrOf(QStringLiteral("CRD_NAME")); }
    bool Def() const { return BoolOf(QStringLiteral("CRD_DEF")); }
    bool Dev() const { return BoolOf(QStringLiteral("CRD_DEV")); }
    QString SId() const { return StrOf(QStringLiteral("CRD_SID")); }
    qint64 Width() const { return IntOf(QStringLiteral("CRD_WIDTH")); }
    void SetWidth(qint64 v) { Set(QStringLiteral("CRD_WIDTH"), v); }
    qint64 HeightAtr() const { return IntOf(QStringLiteral("CRD_CTRLHEIGHT")); }
    void SetHeightAtr(qint64 v) { Set(QStringLiteral("CRD_CTRLHEIGHT"), v); }
    qint64 HeightDet() const { return IntOf(QStringLiteral("CRD_DETHEIGHT")); }
    void SetHeightDet(qint64 v) { Set(QStringLiteral("CRD_DETHEIGHT"), v); }
    Variant ObjId() const { return Get(QStringLiteral("OBJ_ID")); }
    TObj *Obj() const { return m_obj; }
    void SetObj(TObj *AObj);

    // Loaders; a miss raises "Карточка с кодом \"%d\" не найдена.", "Для объекта \"%s\" карточка с
    // идентификатором \"%s\" не найдена." or "Для объекта \"%s\" карточка не найдена.".
    void LoadById(qint64 AId);
    void LoadBySId(const QString &ASId);
    // The user's own choice for the object, else the object's default card.
    void LoadByUser(qint64 AUserId);

    TCtrl *RootCtrl() const { return m_root.get(); }
    // Removes the control (with its subtree) from its parent; nothing happens when it is not in the tree.
    void DeleteCtrl(TCtrl *ADelCtrl);
    // The first control in tree order bound to this field, or with this CTRL_SID; null when none.
    TCtrl *FindByFld(const TFld *AFld) const;
    TCtrl *FindBySId(const QString &ASId) const;

private:
    bool loadRow(const QStringList &lines, const QString &sidParam = QString());
    void loadTree();
    QString objName() const;

    TObj *m_obj;
    std::unique_ptr<TCtrl> m_root;
};
