/*
 * Registers card factories under the codes OBJ, FLD, DEP and CRD, and grid factories under OBJ,
 * FLD and DEP. The workspace looks them up by code. Each card factory hands its new card to the
 * caller in a unique_ptr, and each grid factory returns a raw pointer to a new panel built on
 * AParent with the given bevel edges.
 */
#include "client/admin/ConfCards.h"

#include "client/admin/FmCrdCrd.h"
#include "client/admin/FmCrdDepChild.h"
#include "client/admin/FmCrdFld.h"
#include "client/admin/FmCrdObj.h"
#include "client/admin/PnTblDepChild.h"
#include "client/admin/PnTblFld.h"
#include "client/admin/PnTblObj.h"
#include "client/workspace/PnTblFactory.h"

void RegisterConfCards()
{
    RegisterCrdFactory(QStringLiteral("OBJ"), [](TObj *AObj, TCardMode AMode) -> std::unique_ptr<TFmCrd> {
        return std::make_unique<TFmCrdObj>(AObj, AMode);
    });
    RegisterCrdFactory(QStringLiteral("FLD"), [](TObj *AObj, TCardMode AMode) -> std::unique_ptr<TFmCrd> {
        return std::make_unique<TFmCrdFld>(AObj, AMode);
    });
    RegisterCrdFactory(QStringLiteral("DEP"), [](TObj *AObj, TCardMode AMode) -> std::unique_ptr<TFmCrd> {
        return std::make_unique<TFmCrdDepChild>(AObj, AMode);
    });
    // CRD gets only a card here; no grid factory is registered for it in this function.
    RegisterCrdFactory(QStringLiteral("CRD"), [](TObj *AObj, TCardMode AMode) -> std::unique_ptr<TFmCrd> {
        return std::make_unique<TFmCrdCrd>(AObj, AMode);
    });
    RegisterPnTblFactory(QStringLiteral("OBJ"), [](QWidget *AParent, TBevelEdges AEdges) -> TPnTbl * {
        return new TPnTblObj(AParent, AEdges);
    });
    RegisterPnTblFactory(QStringLiteral("FLD"), [](QWidget *AParent, TBevelEdges AEdges) -> TPnTbl * {
        return new TPnTblFld(AParent, AEdges);
    });
    RegisterPnTblFactory(QStringLiteral("DEP"), [](QWidget *AParent, TBevelEdges AEdges) -> TPnTbl * {
        return new TPnTblDepChild(AParent, AEdges);
    });
}
