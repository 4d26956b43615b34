/*
 * TPnTblDefRow checks <table>_SYS before a delete and marks the first row of an empty grid as the
 * default. TPnTblTbl adds a filter on TMDC_ID that it replaces on each Setup and removes in its
 * destructor.
 */
#include "client/admin/PnTblDefRow.h"

#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/core/CodeEnums.h"
#include "client/core/DB.h"
#include "foundation/firebird/FbStatement.h"
#include "client/engine/Fltr.h"
#include "client/engine/Rec.h"
#include "client/engine/RecItem.h"
#include "client/workspace/PnCtrl.h"
#include "foundation/ExceptionPos.h"

TPnTblDefRow::TPnTblDefRow(QWidget *AParent, const QString &ATable, const QString &ASysMessage)
    : TPnTbl(AParent, beTop), FTable(ATable), FSysMessage(ASysMessage)
{
}

void TPnTblDefRow::PrepareCrd(TFmCrd *AFmCrd)
{
    // A card opened on a grid that already has rows is left as it is.
    if (RowCount() > 0)
        return;
    if (TRecItem *def = AFmCrd->PnCtrl()->Rec()->RecItemByField(FTable + QStringLiteral("_DEF")))
        def->SetValue(true);
}

void TPnTblDefRow::CheckDelete()
{
    const Variant id = RecId();
    if (!id.isEmpty()) {
        auto q = DB().CreateIBSQLS();
        // For ATable "TBL" this reads: select TBL_SYS from TBL where TBL_ID = :ID.
        q->setSQL(QStringLiteral("select %1_SYS from %1 where %1_ID = :ID").arg(FTable));
        q->setParam(QStringLiteral("ID"), id);
        q->execQuery();
        // A missing row reads as Null, and the delete then goes on to the base check.
        const Variant sys = q->eof() ? Variant::null() : q->field(0);
        q->close();
        if (!sys.isEmpty() && sys.toBool())
            RaiseErr(FSysMessage, this);
    }
    TPnTbl::CheckDelete();
}

TPnTblTbl::TPnTblTbl(QWidget *AParent)
    : TPnTblDefRow(AParent, QStringLiteral("TBL"), QStringLiteral("Системную таблицу удалить нельзя."))
{
}

TPnTblTbl::~TPnTblTbl()
{
    // The filter is taken out of the grid's extra filters before the object that holds it is
    // freed.
    if (FFltr)
        RemoveExtraFltr(FFltr.get());
}

void TPnTblTbl::Setup()
{
    TPnTblDefRow::Setup();
    // Views of document templates belong to their templates.
    if (FFltr)
        RemoveExtraFltr(FFltr.get());
    FFltr = std::make_unique<TFltr>();
    // An fitEmpty condition on TMDC_ID keeps only the rows that have no document template.
    FFltr->AddChild(nullptr, Variant::null(), Obj()->GetFldByField(QStringLiteral("TMDC_ID")), nullptr, false, fitEmpty,
                    fitvConst, Variant::null(), fifNone, nullptr, Variant::null());
    AddExtraFltr(FFltr.get());
}
