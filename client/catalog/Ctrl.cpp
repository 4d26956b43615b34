/*
 * Holds one card control as named pairs from the CTRL catalog entry, plus a bound field pointer
 * and an owning list of raw child pointers that forms the card's tree. Type codes convert through
 * DB(). Children are freed by the destructor, so RemoveChild frees a whole subtree, while
 * TakeChild hands the subtree back to the caller.
 */
#include "client/catalog/Ctrl.h"

#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/core/DB.h"
#include "foundation/ExceptionPos.h"

#include <algorithm>

TCtrl::TCtrl()
{
    AddAllFld(*ObjList().GetObjByTable(QStringLiteral("CTRL")));
}

TCtrl::TCtrl(TCtrlType ACtrlType, const Variant &ALLeft, const Variant &ALTop, const Variant &ACLeft,
             const Variant &ACTop, const Variant &ACWidth, const Variant &ACHeight, const QString &AName)
    : TCtrl()
{
    SetCtrlType(ACtrlType);
    Set(QStringLiteral("CTRL_LLEFT"), ALLeft);
    Set(QStringLiteral("CTRL_LTOP"), ALTop);
    Set(QStringLiteral("CTRL_CLEFT"), ACLeft);
    Set(QStringLiteral("CTRL_CTOP"), ACTop);
    Set(QStringLiteral("CTRL_CWIDTH"), ACWidth);
    Set(QStringLiteral("CTRL_CHEIGHT"), ACHeight);
    SetName(AName);
}

TCtrl::~TCtrl()
{
    // Each child's destructor frees its own children, so deleting the root frees the whole tree.
    for (TCtrl *c : m_children)
        delete c;
}

TCtrlType TCtrl::CtrlType() const
{
    return DB().CodeToCtrlType(Get(QStringLiteral("CTRLTYPE_ID")));
}

void TCtrl::SetCtrlType(TCtrlType AType)
{
    Set(QStringLiteral("CTRLTYPE_ID"), DB().CtrlTypeToCode(AType));
}

void TCtrl::SetFld(TFld *AFld)
{
    m_fld = AFld;
    Set(QStringLiteral("FLD_ID"), AFld ? Variant(AFld->Id()) : Variant::null());
}

bool TCtrl::HasLabel() const
{
    const TCtrlType type = CtrlType();
    // Any field-bound control except a check box shows a label.
    if (m_fld && type != ctCheckBx)
        return true;
    // The range test relies on the editor types lying between ctStrEdit and ctDateTime in
    // TCtrlType.
    return type == ctLabel || (type >= ctStrEdit && type <= ctDateTime);
}

TCtrl *TCtrl::AddChild(std::unique_ptr<TCtrl> AChild)
{
    AChild->Parent = this;
    // The pointer is stored before release, so if push_back throws, the unique_ptr still frees the
    // child.
    m_children.push_back(AChild.get());
    return AChild.release();
}

bool TCtrl::RemoveChild(TCtrl *AChild)
{
    const auto it = std::find(m_children.begin(), m_children.end(), AChild);
    if (it == m_children.end())
        return false;
    m_children.erase(it);
    // Only a direct child is found; deleting it frees its whole subtree.
    delete AChild;
    return true;
}

TCtrl *TCtrl::InsertChild(int AIndex, std::unique_ptr<TCtrl> AChild)
{
    AChild->Parent = this;
    // Out-of-range indexes are clamped: -3 inserts at 0, and 10 with four children appends at 4.
    const auto at = m_children.begin() + std::clamp<qsizetype>(AIndex, 0, qsizetype(m_children.size()));
    m_children.insert(at, AChild.get());
    return AChild.release();
}

std::unique_ptr<TCtrl> TCtrl::TakeChild(TCtrl *AChild)
{
    const auto it = std::find(m_children.begin(), m_children.end(), AChild);
    if (it == m_children.end())
        return nullptr;
    m_children.erase(it);
    AChild->Parent = nullptr;
    // Parent is cleared so the taken control refers to no tree until it is added again.
    return std::unique_ptr<TCtrl>(AChild);
}

int TCtrl::IndexOf(const TCtrl *AChild) const
{
    const auto it = std::find(m_children.begin(), m_children.end(), AChild);
    return it == m_children.end() ? -1 : int(it - m_children.begin());
}

TCtrlType FldTypeToCtrlType(TFldType AFldType)
{
    switch (AFldType) {
    case ftStr: return ctStrEdit;
    case ftPK:
    // Primary keys and integers share the integer control.
    case ftInteg: return ctInteg;
    case ftNum182: return ctNum182;
    case ftNum183: return ctNum183;
    case ftNum184: return ctNum184;
    case ftFK: return ctObjEditBtn;
    case ftDate: return ctDate;
    case ftDateTime: return ctDateTime;
    case ftBool: return ctCheckBx;
    case ftNone: break;
    }
    // ftNone and any value outside the switch end here.
    RaiseErrFmt(QStringLiteral("FldTypeToCtrlType: Неизвестный тип поля \"%s\"."), {DB().FldTypeToName(AFldType)});
}
