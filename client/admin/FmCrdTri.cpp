/*
 * Gives a trigger card its own panel, which is told the trigger role and field. Only a new trigger
 * is checked and saved, with the checks and the database work done through TriSave. A stored one
 * just has its flags reset.
 */
#include "client/admin/FmCrdTri.h"

#include "client/admin/PnCtrlTri.h"
#include "client/engine/Rec.h"
#include "client/workspace/WinCtrl.h"
#include "foundation/Abort.h"
#include "foundation/ExceptionPos.h"

#include <QApplication>

TFmCrdTri::TFmCrdTri(TObj *AObj, TCardMode ACardMode, TTriRole AFldTri, TFld *AFld)
    : TFmCrd(AObj, ACardMode), FldTri(AFldTri), Fld(AFld)
{
    // A trigger has no detail rows.
    NoDetail = true;
}

void TFmCrdTri::CreatePnCtrl()
{
    auto *pn = new TPnCtrlTri(this);
    pn->FldTri = FldTri;
    pn->Fld = Fld;
    FPnCtrl = pn;
    pn->SetAlign(TAlign::alTop);
    pn->Init(FCrd.get());
}

TPnCtrlTri *TFmCrdTri::PnCtrlTri() const { return static_cast<TPnCtrlTri *>(FPnCtrl); }

void TFmCrdTri::Save()
{
    // Typed text is committed before the NoPost test, so it reaches the record even when nothing
    // is stored.
    FPnCtrl->CommitTyped();
    if (NoPost)
        return;
    TRec *rec = FPnCtrl->Rec();
    const bool isNew = rec->New;
    if (isNew) {
        FPnCtrl->CheckMand();
        const TTriSpec tri = PnCtrlTri()->Spec();
        try {
            CheckTriChoice(tri);
            CheckTri(tri);
        } catch (const ExceptionPos &e) {
            throw ExceptionPos(e.message(), this, e.inner());
        }
        // Declining the formula question ends the save quietly through Abort.
        if (!AskTriFrml(tri))
            Abort();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        try {
            // The callback posts the TRI row and returns its id to SaveTri.
            SaveTri(tri, [this] {
                FPnCtrl->Post();
                return FPnCtrl->RecId();
            });
        } catch (const ExceptionPos &e) {
            QApplication::restoreOverrideCursor();
            throw ExceptionPos(e.message(), this, e.inner());
        } catch (...) {
            QApplication::restoreOverrideCursor();
            throw;
        }
        QApplication::restoreOverrideCursor();
    }
    rec->New = false;
    rec->SetModifiedFalse();
    if (OnCrdChange)
        OnCrdChange(rec->RecId(), isNew);
}
