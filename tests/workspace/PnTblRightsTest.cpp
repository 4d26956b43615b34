// The grid's tool bar offers what the signed-in user's rights allow: a user without the add flag or without the
// full level on the focused row finds "Добавить" and "Удалить" disabled, and a refusal says its one line once.

#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/core/CodeEnums.h"
#include "client/workspace/Align.h"
#include "client/workspace/MyToolBar.h"
#include "client/workspace/PnTbl.h"
#include "foundation/ExceptionPos.h"
#include "tests/engine/EngineDb.h"
#include "tests/support/Printers.h"
#include "tests/support/ScriptedDialogs.h"

#include <QApplication>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

struct PnTblRightsTest : ::testing::Test
{
    EngineDb e;
    ScriptedDialogs dialogs;

    // The enabled state of Добавить, Изменить, Удалить on a grid of the orders opened by that user.
    QList<bool> buttonsFor(qint64 AUsrId, TPnTbl **AKeep = nullptr, QWidget *AHost = nullptr)
    {
        e.SignInAs(AUsrId);
        ObjList().LoadUOA(AUsrId, Variant::null());
        auto *pn = new TPnTbl(AHost);
        SetAlign(pn, TAlign::alClient);
        pn->InitByUser(e.Obj(QStringLiteral("ORD")), nullptr, AUsrId);
        pn->Open(Variant::null());
        QApplication::processEvents();
        EXPECT_GT(pn->RowCount(), 0);
        pn->Grid()->setCurrentIndex(pn->Grid()->model()->index(0, 0));
        QList<bool> r;
        for (TBtnType t : {TBtnType::btAdd, TBtnType::btEdit, TBtnType::btDel})
            r << pn->MyToolBar()->GetByBtnType(t)->isEnabled();
        if (AKeep)
            *AKeep = pn;
        else
            delete pn;
        return r;
    }
};

TEST_F(PnTblRightsTest, WhatTheRightsForbidIsDisabledAndARefusalIsOneLine)
{
    const qint64 editor = e.AddUser(QStringLiteral("editor"));
    e.SetRights(editor, QStringLiteral("ORD"), aEdit, aEdit);
    const qint64 manager = e.AddUser(QStringLiteral("manager"));
    const qint64 full = e.SetRights(manager, QStringLiteral("ORD"), aFull, aFull);
    e.Exec(QStringLiteral("update UOA set UOA_ADD = 1 where UOA_ID = :U"), {full});

    EXPECT_EQ(buttonsFor(manager), QList<bool>({true, true, true}));
    QWidget host;
    TPnTbl *pn = nullptr;
    EXPECT_EQ(buttonsFor(editor, &pn, &host), QList<bool>({false, true, false}));

    // Asked anyway (a caller, not the button), the refusal is one message without itself as inner error.
    std::exception_ptr refused;
    try {
        pn->Add();
    } catch (...) {
        refused = std::current_exception();
    }
    ASSERT_TRUE(refused);
    EXPECT_EQ(ErrorChain(refused), QStringList({QStringLiteral("У вас нет доступа добавлять записи в объект \"%1\".")
                                                    .arg(e.Obj(QStringLiteral("ORD"))->Name())}));
}

} // namespace
