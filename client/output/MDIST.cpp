/*
 * Pairs a grid of saved reports (ST) with a report panel in a splitter. Focusing a row loads it
 * into the panel and sets the panel's read-only state from the grid's rights. When the panel needs
 * a row to save into, it calls NeedId, which adds one through the grid with the chosen object
 * preset. m_adding keeps the focus handler from reloading the panel while that row is being added.
 */
#include "client/output/MDIST.h"

#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/catalog/UOA.h"
#include "client/core/CodeEnums.h"
#include "client/core/DB.h"
#include "client/engine/FldValue.h"
#include "client/output/PnST.h"
#include "client/workspace/PnTbl.h"
#include "foundation/MsgDlg.h"
#include "foundation/firebird/FbStatement.h"

#include <QCloseEvent>
#include <QSplitter>
#include <QVBoxLayout>

TMDIST::TMDIST(QWidget *AParent) : TMDI(AParent)
{
    MDIType = TMDIType::mtST;
    TObj *st = ObjList().GetObjByTable(QStringLiteral("ST"));
    setWindowTitle(st->Name2());
    resize(900, 560);

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(splitter);

    m_pnTbl = new TPnTbl(splitter);
    m_pnTbl->InitByUser(st, nullptr, DB().CurrentUserId);
    m_pnST = new TPnST(splitter);
    // Only the report panel grows with the window; 260 and 640 pixels are just the starting split.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({260, 640});
    m_pnST->OnNeedId = [this] { return NeedId(); };
    m_pnST->OnNewClick = [this] { m_pnTbl->DeselectedRow(); };
    m_pnTbl->OnChangeRowFocus = [this] {
        try {
            RowFocusChanged();
        } catch (...) {
            ShowException(std::current_exception(), this);
        }
    };
    // The first saved report is shown at once.
    Variant first = Variant::null();
    {
        auto q = DB().CreateIBSQLS();
        q->setSQL(QStringLiteral("select first 1 ST_ID from ST order by ST_ID"));
        q->execQuery();
        if (!q->eof())
            first = q->field(0);
    }
    m_pnTbl->Open(first);
    m_pnTbl->SetFocus();
    try {
        RowFocusChanged();
    } catch (...) {
        ShowException(std::current_exception(), this);
    }
}

void TMDIST::RowFocusChanged()
{
    if (m_adding)
        return;
    const Variant id = m_pnTbl->RecId();
    m_pnST->SetId(id);
    const bool addNew = TPnST::MayAdd();
    // Without a row, the panel is editable only when the user may add reports. With a row, editing
    // needs the edit right and the advanced filter needs the card-read right.
    if (id.isEmpty()) {
        m_pnST->SetReadOnly(!addNew);
        m_pnST->SetAdvFltrReadOnly(!addNew);
    } else {
        m_pnST->SetReadOnly(!m_pnTbl->CanAcc(aEdit));
        m_pnST->SetAdvFltrReadOnly(!m_pnTbl->CanAcc(aReadCrd));
    }
    m_pnST->ShowParamTabSh();
}

Variant TMDIST::NeedId()
{
    // The new row starts with the chosen object; the card asks for the rest (its name).
    m_adding = true;
    // Done resets m_adding on every exit, including a refused Add or an exception.
    struct Done
    {
        bool &flag;
        ~Done() { flag = false; }
    } done{m_adding};
    TFldValueList &defaults = m_pnTbl->DefaultValues();
    // Clearing first drops defaults left by an earlier add, so only OBJ_ID is preset.
    defaults.Clear();
    if (TObj *obj = m_pnST->Obj())
        defaults.Add(ObjList().GetObjByTable(QStringLiteral("ST"))->GetFldByField(QStringLiteral("OBJ_ID")),
                     Variant(obj->Id()));
    // A cancelled add gives Null, and the panel gets no id.
    if (!m_pnTbl->Add())
        return Variant::null();
    return m_pnTbl->RecId();
}

void TMDIST::closeEvent(QCloseEvent *event)
{
    m_pnTbl->SaveUserColumns();
    TMDI::closeEvent(event);
}

void RegisterMDIST()
{
    RegisterMDIFactory(TMDIType::mtST, [](TObj *) -> TMDI * { return new TMDIST; });
}
