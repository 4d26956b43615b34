/*
 * Builds a card's detail book. Init loads the user's book for the object and, when it has links,
 * makes a page control with one tab per link. Each tab holds a TWinDetTbl whose grid shows that
 * link's child rows. The book owns its details and passes SetParentId, Open, Close and the other
 * calls on to each of them in tab order. It also relays each grid's post-parent and data-changed
 * events to its own handlers, with the detail that raised them.
 */
#include "client/workspace/WinDetBk.h"

#include "client/catalog/Dep.h"
#include "client/catalog/Fld.h"
#include "client/catalog/DetBk.h"
#include "client/workspace/PageCon.h"
#include "client/workspace/PnTbl.h"
#include "client/workspace/PnTblFactory.h"

TWinDetTbl::TWinDetTbl(QObject *AOwner, QWidget *AParent) : m_owner(AOwner), m_parent(AParent) {}

TWinDetTbl::~TWinDetTbl()
{
    delete m_pnTbl;
}

void TWinDetTbl::Init(TDep *ADep, const Variant &AUserId)
{
    m_dep = ADep;
    m_userId = AUserId;
    // The grid class of the child rows' table (the catalog's own tables delete their rows their own way).
    std::unique_ptr<TPnTbl> pnTbl(PnTblCreate(m_parent, ADep->ChildFld() ? ADep->ChildFld()->Obj() : nullptr, beTop));
    pnTbl->InitByUser(nullptr, ADep, AUserId);
    SetAlign(pnTbl.get(), TAlign::alClient);
    // The grid's events carry no sender, so each is re-raised with this detail as the argument;
    // the handler is read when the event fires, so one assigned after Init is still called.
    pnTbl->OnNeedParentPost = [this] {
        if (OnNeedParentPost)
            OnNeedParentPost(this);
    };
    pnTbl->OnChangeData = [this] {
        if (OnAfterChange)
            OnAfterChange(this);
    };
    pnTbl->show();
    m_pnTbl = pnTbl.release();
}

void TWinDetTbl::SetParentId(qint64 AId)
{
    // Every forwarding call is skipped while the grid is not built, before Init or after a failed
    // Init.
    if (m_pnTbl)
        m_pnTbl->SetParentId(AId);
}

void TWinDetTbl::Open()
{
    if (m_pnTbl)
        m_pnTbl->Open(Variant::null());
}

void TWinDetTbl::Close()
{
    if (m_pnTbl)
        m_pnTbl->Close();
}

void TWinDetTbl::EnableAddBtn()
{
    if (m_pnTbl)
        m_pnTbl->EnableAddBtn();
}

void TWinDetTbl::SaveUserColumns()
{
    if (m_pnTbl)
        m_pnTbl->SaveUserColumns();
}

TWinDetBk::TWinDetBk(QObject *AOwner, QWidget *AParent)
    : m_owner(AOwner), m_parent(AParent), m_detBk(std::make_unique<TDetBk>())
{
}

TWinDetBk::~TWinDetBk()
{
    // Details, and the grids they delete, go before the page control whose tab sheets they were
    // placed on.
    m_items.clear();
    delete m_pc;
}

void TWinDetBk::LoadDetBk(TObj *AObj, const Variant &AUserId)
{
    m_detBk->LoadByUser(AObj, AUserId.toInt());
}

void TWinDetBk::Init(TObj *AObj, const Variant &AUserId)
{
    LoadDetBk(AObj, AUserId);
    m_userId = AUserId;
    // With no links m_pc stays null, so SetEnabled does nothing and the fan-out calls loop over no
    // items.
    if (!HasLinks())
        return;
    m_pc = new TPageCon(m_parent, 0);
    SetAlign(m_pc, TAlign::alClient);
    for (TDep *dep : m_detBk->DepList) {
        TTabSh *sheet = m_pc->AddTabSh(dep->SmartName());
        auto det = std::make_unique<TWinDetTbl>(m_owner, sheet);
        det->Init(dep, m_userId);
        det->OnNeedParentPost = [this](TWinDet *d) {
            if (OnNeedParentPost)
                OnNeedParentPost(d);
        };
        det->OnAfterChange = [this](TWinDet *d) {
            if (OnAfterChange)
                OnAfterChange(d);
        };
        m_items.push_back(std::move(det));
    }
}

bool TWinDetBk::HasLinks() const
{
    return !m_detBk->DepList.IsEmpty();
}

void TWinDetBk::SetParentId(qint64 AId)
{
    for (auto &det : m_items)
        det->SetParentId(AId);
}

void TWinDetBk::Open()
{
    for (auto &det : m_items)
        det->Open();
}

void TWinDetBk::Close()
{
    for (auto &det : m_items)
        det->Close();
}

void TWinDetBk::EnableAddBtn()
{
    for (auto &det : m_items)
        det->EnableAddBtn();
}

void TWinDetBk::SaveUserColumns()
{
    for (auto &det : m_items)
        det->SaveUserColumns();
}

void TWinDetBk::SetEnabled(bool AEnabled)
{
    if (m_pc)
        m_pc->setEnabled(AEnabled);
}

QWidget *TWinDetBk::PageCon() const
{
    return m_pc;
}
