#pragma once

#include "client/catalog/SObj.h"
#include "client/core/CodeEnums.h"

#include <memory>
#include <vector>

class TFld;

// One control of a card: a row of CTRL. The root control holds the card's controls; a page control holds tabs,
// which hold controls. Owns its children (CtrlList, in CTRL_LFT order).
class TCtrl : public TSObj
{
public:
    // The pairs of the catalog entry of CTRL, values empty.
    TCtrl();
    TCtrl(TCtrlType ACtrlType, const Variant &ALLeft, const Variant &ALTop, const Variant &ACLeft,
          const Variant &ACTop, const Variant &ACWidth, const Variant &ACHeight, const QString &AName);
    ~TCtrl() override;

    qint64 Lft() const { return IntOf(QStringLiteral("CTRL_LFT")); }
    void SetLft(qint64 v) { Set(QStringLiteral("CTRL_LFT"), v); }
    qint64 Rgt() const { return IntOf(QStringLiteral("CTRL_RGT")); }
    void SetRgt(qint64 v) { Set(QStringLiteral("CTRL_RGT"), v); }
    Variant CLeft() const { return Get(QStringLiteral("CTRL_CLEFT")); }
    Variant CTop() const { return Get(QStringLiteral("CTRL_CTOP")); }
    Variant CWidth() const { return Get(QStringLiteral("CTRL_CWIDTH")); }
    Variant CHeight() const { return Get(QStringLiteral("CTRL_CHEIGHT")); }
    Variant LLeft() const { return Get(QStringLiteral("CTRL_LLEFT")); }
    Variant LTop() const { return Get(QStringLiteral("CTRL_LTOP")); }
    Variant LWidth() const { return Get(QStringLiteral("CTRL_LWIDTH")); }
    Variant LHeight() const { return Get(QStringLiteral("CTRL_LHEIGHT")); }
    TCtrlType CtrlType() const;
    void SetCtrlType(TCtrlType AType);
    QString Name() const { return StrOf(QStringLiteral("CTRL_NAME")); }
    void SetName(const QString &AName) { Set(QStringLiteral("CTRL_NAME"), AName); }
    bool ROAdd() const { return BoolOf(QStringLiteral("CTRL_ROADD")); }
    bool ROEdt() const { return BoolOf(QStringLiteral("CTRL_ROEDT")); }
    bool Mand() const { return BoolOf(QStringLiteral("CTRL_MAND")); }
    Variant FldId() const { return Get(QStringLiteral("FLD_ID")); }
    TFld *Fld() const { return m_fld; }
    void SetFld(TFld *AFld);
    QString SId() const { return StrOf(QStringLiteral("CTRL_SID")); }

    // Whether the control shows a label: bound to a field and not a check box, a label, or an editor type.
    bool HasLabel() const;

    TCtrl *Parent = nullptr;
    const std::vector<TCtrl *> &Children() const { return m_children; }
    // Appends a child (taking ownership) and sets its Parent.
    TCtrl *AddChild(std::unique_ptr<TCtrl> AChild);
    // Removes and frees a direct child with its subtree; false when it is not a child of this control.
    bool RemoveChild(TCtrl *AChild);
    // Inserts a child at AIndex (clamped to the list) and sets its Parent.
    TCtrl *InsertChild(int AIndex, std::unique_ptr<TCtrl> AChild);
    // Takes a direct child out of the list without freeing it (null when it is not one); its Parent is cleared.
    std::unique_ptr<TCtrl> TakeChild(TCtrl *AChild);
    int IndexOf(const TCtrl *AChild) const;
    // Sets a pair of the control's rectangle (CTRL_CLEFT, CTRL_CTOP, ...).
    void SetRect(const QString &AField, const Variant &AValue) { Set(AField, AValue); }

private:
    TFld *m_fld = nullptr;
    std::vector<TCtrl *> m_children;
};

// The default control of a field type; raises "FldTypeToCtrlType: Неизвестный тип поля \"%s\"." for ftNone.
TCtrlType FldTypeToCtrlType(TFldType AFldType);
