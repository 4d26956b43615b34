/*
 * Picks one record of an object from a TPnGrpTbl. Init creates the grid panel, so it must come
 * before Execute, which opens the grid with Value preselected. Value is both input and result: OK
 * sets it from the grid's RecId, and a double click sets it and closes with mrOk. done saves the
 * grid's user columns however the dialog closes.
 */
#include "client/workspace/FmSelVal.h"

#include "client/catalog/Obj.h"
#include "client/workspace/CenterForm.h"
#include "client/workspace/PnBotBtns.h"
#include "client/workspace/PnGrpTbl.h"
#include "client/workspace/PnTbl.h"
#include "client/core/DB.h"

#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTreeView>

TFmSelVal::TFmSelVal() : TForm(nullptr)
{
    FormInit(this, true);
    m_pnBotBtns = new TPnBotBtns(this);
    // Before Init there is no grid, so OK leaves a null Value.
    m_pnBotBtns->AddOkCancel([this](QObject *) { Value = m_pnGrpTbl ? m_pnGrpTbl->RecId() : Variant::null(); },
                             [](QObject *) {});
}

TFmSelVal::~TFmSelVal() = default;

void TFmSelVal::Init(TObj *AObj, TDep *ADep, const QString &ATblSId, const QString &AFormCapt)
{
    FObj = AObj;
    setWindowTitle(AFormCapt.isEmpty() ? AObj->Name() : AFormCapt);
    m_pnGrpTbl = new TPnGrpTbl(this);
    ::SetAlign(m_pnGrpTbl, TAlign::alClient);
    // A non-empty ATblSId picks a named view; otherwise the current user's own view is used.
    if (!ATblSId.isEmpty())
        m_pnGrpTbl->InitBySId(AObj, ADep, ATblSId);
    else
        m_pnGrpTbl->InitByUser(AObj, ADep, DB().CurrentUserId);
    TPnTbl *pnTbl = m_pnGrpTbl->PnTbl();
    if (AObj->Meta())
        pnTbl->DisableAddEditDel();
    pnTbl->OnDblClick = [this] {
        Value = m_pnGrpTbl->RecId();
        done(mrOk);
    };

    const int scroll = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // The width fits every column plus a vertical scroll bar, never below 330; a tree adds 203 for
    // the group pane.
    int width = std::max(330, scroll + pnTbl->ColumnsWidth());
    if (AObj->HasTree())
        width += 203;
    // Used only when there is no primary screen.
    QRect work(0, 0, 1024, 768);
    if (QScreen *screen = QGuiApplication::primaryScreen())
        work = screen->availableGeometry();
    // The height follows the screen's proportions: on a 1920 × 1080 work area a width of 640 gives
    // 1080 * 640 / 1920 = 360. The floor is 300, and max(1, …) avoids a division by zero.
    const int height = std::max(300, work.height() * width / std::max(1, work.width()));
    resize(width, height);
}

bool TFmSelVal::Execute(QWidget *AParentPosition)
{
    m_pnGrpTbl->Open(Value);
    CenterForm(AParentPosition, this);
    m_pnGrpTbl->PnTbl()->SetFocus();
    return ShowModal() == mrOk;
}

void TFmSelVal::done(int r)
{
    if (m_pnGrpTbl)
        m_pnGrpTbl->PnTbl()->SaveUserColumns();
    TForm::done(r);
}
