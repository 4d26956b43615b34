// The administrator sets up a colleague, through the real windows against the coordination service running as a
// process of its own: a group and a user with a password made in the users' data window, rights on the orders
// owned by that group and the orders in the data menu given in the rights window; the colleague signs in, sees
// only those orders and cannot delete one, and "dbadmin rows --as" shows the same rows (run in this process:
// without a Firebird server only one process may open the file); a lower level applies at the colleague's next
// refresh. Screenshots go to "colleague-shots" beside the test program (or NORVALEX_SHOTS).
#include "client/admin/MDIAcc.h"
#include "client/admin/PnAccData.h"
#include "client/admin/PnAccMenu.h"
#include "client/admin/PnUsr.h"
#include "client/app/MainForm.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/core/CodeEnums.h"
#include "client/core/DB.h"
#include "client/engine/GrpUsrNode.h"
#include "client/workspace/FmCrd.h"
#include "client/workspace/MDIData.h"
#include "client/workspace/PageCon.h"
#include "client/workspace/PnCtrl.h"
#include "client/workspace/PnGrpTbl.h"
#include "client/workspace/PnObj.h"
#include "client/workspace/PnTbl.h"
#include "client/workspace/PnTreeGrp.h"
#include "client/workspace/VT.h"
#include "client/workspace/WinCtrl.h"
#include "foundation/ExceptionPos.h"
#include "foundation/firebird/FbDatabase.h"
#include "tests/app/AppSession.h"
#include "tests/app/WalkSteps.h"
#include "tests/support/Modal.h"
#include "tests/support/Printers.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/database/DbAdminRun.h"
#include "tests/support/database/TemplateDb.h"
#include "tests/support/database/TestConfigurator.h"

#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QStandardItem>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using walk::edit;
using walk::typeInto;

QString shotsDir()
{
    const QString dir = qEnvironmentVariableIsSet("NORVALEX_SHOTS")
                            ? qEnvironmentVariable("NORVALEX_SHOTS")
                            : QCoreApplication::applicationDirPath() + QStringLiteral("/colleague-shots");
    QDir().mkpath(dir);
    return dir;
}

void shot(QWidget *w, const QString &name)
{
    QApplication::processEvents();
    w->grab().save(shotsDir() + QLatin1Char('/') + name + QStringLiteral(".png"));
}

void signIn(const QString &login, const QString &password)
{
    OnNextModal([login, password](QWidget *w) {
        auto *fm = qobject_cast<TFmCrd *>(w);
        ASSERT_NE(fm, nullptr);
        typeInto(edit(fm, "USR_LOGIN"), login);
        typeInto(edit(fm, "USR_PAS"), password);
        QTest::keyClick(edit(fm, "USR_PAS"), Qt::Key_Return);
    });
}

// The grid's values of the column captioned AHeader, every row fetched.
QStringList column(TPnTbl *pn, const QString &AHeader)
{
    QAbstractItemModel *m = pn->Grid()->model();
    while (m->canFetchMore(QModelIndex()))
        m->fetchMore(QModelIndex());
    QStringList values;
    for (int c = 0; c < m->columnCount(); ++c)
        if (m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() == AHeader)
            for (int r = 0; r < m->rowCount(); ++r)
                values << m->data(m->index(r, c), Qt::DisplayRole).toString();
    values.sort();
    return values;
}

// dbadmin's rows command for the orders as that user sees them. Run in this process: without a Firebird server
// only one process can open the database file, and the client's session holds it here.
QString dbadminRows(const QString &APath, const QString &ALogin)
{
    const DbAdminResult r = RunDbAdmin({QStringLiteral("rows"), APath, QStringLiteral("ORD"), QStringLiteral("--as"), ALogin});
    return r.out + r.err;
}

void execSql(const QString &APath, const QString &ASql)
{
    ExecSql(APath, ASql);
}

} // namespace

TEST(ColleagueWalk, TheAdministratorSetsUpAColleague)
{
    AppSession session;
    ScriptedDialogs dialogs;
    const QString path = session.dbPath();

    // The orders get an owner field (a link to the users marked as row owner), as the configurator would add it.
    {
        TDB db;
        db.Database().setParams(TestDbParams());
        db.SetDatabaseName(path);
        db.Connect();
        TestConfigurator(db).AddLink(QStringLiteral("ORD"), QStringLiteral("OWNER_ID"), QStringLiteral("USR"), false,
                                     QStringLiteral("Владелец"), true);
        db.Disconnect();
    }

    auto form = session.NewForm();
    form->resize(1100, 700);
    signIn(QStringLiteral("admin"), QString());
    form->show();
    ASSERT_TRUE(WaitFor([&] { return form->Inited(); }, 30000));
    ASSERT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown[0].message.toStdString();

    // The users' data window, opened directly (the configurator, which lists it, is not part of this build).
    TObj *usrObj = ObjList().GetObjByTable(QStringLiteral("USR"));
    auto *users = qobject_cast<TMDIData *>(form->ShowMDI(usrObj, TMDIType::mtData));
    ASSERT_NE(users, nullptr);
    form->mdiArea()->activeSubWindow()->showMaximized();
    TPnTreeGrp *groups = users->PnGrpTbl()->PnTreeGrp();
    ASSERT_NE(groups, nullptr);

    // A group "Склад" under the root.
    OnNextModal([](QWidget *w) {
        auto *line = w->findChild<QLineEdit *>();
        ASSERT_NE(line, nullptr);
        typeInto(line, QStringLiteral("Склад"));
        QTest::keyClick(line, Qt::Key_Return);
    });
    groups->AddGrp();
    const Variant storeId = QueryValue(path, QStringLiteral("select USRGRP_ID from USRGRP where USRGRP_NAME = 'Склад'"));
    ASSERT_FALSE(storeId.isEmpty()) << (dialogs.shown.isEmpty() ? "" : dialogs.shown[0].message.toStdString());

    // The colleague, added with the card while the new group is focused.
    bool cardSeen = false;
    OnNextModal([&](QWidget *w) {
        auto *fm = qobject_cast<TFmCrd *>(w);
        ASSERT_NE(fm, nullptr) << w->metaObject()->className();
        cardSeen = true;
        typeInto(edit(fm, "USR_NAME"), QStringLiteral("Кладовщик"));
        typeInto(edit(fm, "USR_LOGIN"), QStringLiteral("clerk"));
        typeInto(edit(fm, "USR_PAS"), QStringLiteral("sklad-2024"));
        shot(fm, QStringLiteral("01-user-card"));
        QTest::keyClick(edit(fm, "USR_NAME"), Qt::Key_Return);
    });
    users->PnGrpTbl()->PnTbl()->Add();
    ASSERT_TRUE(cardSeen);
    ASSERT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown[0].message.toStdString();
    const Variant clerkId = QueryValue(path, QStringLiteral("select USR_ID from USR where USR_LOGIN = 'clerk'"));
    ASSERT_FALSE(clerkId.isEmpty());
    EXPECT_EQ(QueryValue(path, QStringLiteral("select USRGRP_ID from USR where USR_LOGIN = 'clerk'")).toInt(),
              storeId.toInt());
    // The grid tells that a password is set, never the stored hash.
    EXPECT_EQ(column(users->PnGrpTbl()->PnTbl(), QStringLiteral("Пароль")), QStringList{QStringLiteral("••••••")});
    shot(form.get(), QStringLiteral("02-users"));

    // Two orders belong to the colleague (as if the colleague had entered them), one to the administrator.
    execSql(path, QStringLiteral("update ORD set OWNER_ID = %1 where ORD_ID in (select first 2 ORD_ID from ORD order "
                                 "by ORD_ID)")
                      .arg(clerkId.toInt()));
    execSql(path, QStringLiteral("update ORD set OWNER_ID = 1 where OWNER_ID is null"));
    QStringList clerksOrders;
    {
        const Variant n1 = QueryValue(path, QStringLiteral("select first 1 ORD_NUM from ORD order by ORD_ID"));
        const Variant n2 = QueryValue(path, QStringLiteral("select first 1 skip 1 ORD_NUM from ORD order by ORD_ID"));
        clerksOrders << n1.toString() << n2.toString();
        clerksOrders.sort();
    }

    // The rights window: the colleague, the orders, the group's level on owned rows; the orders in the data menu.
    form->miAcc->trigger();
    auto *acc = qobject_cast<TMDIAcc *>(form->mdiArea()->activeSubWindow()->widget());
    ASSERT_NE(acc, nullptr);
    form->mdiArea()->activeSubWindow()->showMaximized();
    TGrpUsrNode *clerkNode = acc->PnUsr->RootGrpUsrItem()->Find(TGrpUsrNodeType::guntUsr, clerkId.toInt());
    ASSERT_NE(clerkNode, nullptr);
    acc->PnUsr->FocusNode(clerkNode);
    acc->PnObjDat->vt()->setCurrentIndex(acc->PnObjDat->NodeOf(ObjList().GetObjByTable(QStringLiteral("ORD"))));
    TPnAccData *data = acc->PnAccData;
    QStandardItem *storeItem =
        data->GrpUsrItem(acc->PnUsr->RootGrpUsrItem()->Find(TGrpUsrNodeType::guntGrp, storeId.toInt()));
    ASSERT_NE(storeItem, nullptr);
    // The group's button opens the level menu; "Чтение таблицы" is chosen.
    data->vtChecked(storeItem->index(), true);
    QAction *readTbl = nullptr;
    for (QAction *a : data->pmGrp->actions())
        if (a->text() == form->db().AccToName(aReadTbl))
            readTbl = a;
    ASSERT_NE(readTbl, nullptr);
    readTbl->trigger();
    data->pmGrp->hide();
    shot(form.get(), QStringLiteral("03-rights-data"));
    acc->PC->SetActiveTabShIndex(2);
    acc->PnAccMenu->SetNodeChecked(acc->PnAccMenu->ObjNode(ObjList().GetObjByTable(QStringLiteral("ORD"))), true);
    shot(form.get(), QStringLiteral("04-rights-menu"));
    // Leaving the colleague (focusing the root group) writes the three tabs.
    acc->PnUsr->FocusNode(acc->PnUsr->RootGrpUsrItem());
    ASSERT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown[0].message.toStdString();
    const Variant uoa = QueryValue(path, QStringLiteral("select UOA_ID from UOA where USR_ID = %1 and UOA_MENU = 1")
                                             .arg(clerkId.toInt()));
    ASSERT_FALSE(uoa.isEmpty());
    EXPECT_EQ(QueryValue(path, QStringLiteral("select count(*) from UGA where UOA_ID = %1").arg(uoa.toInt())).toInt(), 1);

    // The colleague signs in (the administrator signs out by that) and sees only the orders of the group.
    signIn(QStringLiteral("clerk"), QStringLiteral("sklad-2024"));
    form->DoLogin();
    ASSERT_TRUE(form->Inited());
    ASSERT_EQ(form->db().CurrentUserName, QStringLiteral("Кладовщик"));
    QStringList menu;
    for (QAction *a : form->miData->actions())
        if (a->isVisible() && !a->isSeparator())
            menu << a->text();
    EXPECT_EQ(menu, QStringList{QStringLiteral("Заказы")});
    EXPECT_FALSE(form->miSettings->menuAction()->isVisible());
    form->miData->actions().first()->trigger();
    auto *ordersWin = qobject_cast<TMDIData *>(form->mdiArea()->activeSubWindow()->widget());
    ASSERT_NE(ordersWin, nullptr);
    form->mdiArea()->activeSubWindow()->showMaximized();
    TPnTbl *orders = ordersWin->PnGrpTbl()->PnTbl();
    EXPECT_EQ(column(orders, QStringLiteral("Номер")), clerksOrders);
    shot(form.get(), QStringLiteral("05-colleague-orders"));

    // Reading the table does not allow deleting.
    orders->Grid()->setCurrentIndex(orders->Grid()->model()->index(0, 0));
    EXPECT_FALSE(orders->CanAcc(aFull));
    try {
        orders->Delete();
        ADD_FAILURE() << "the colleague deleted an order";
    } catch (const ExceptionPos &e) {
        EXPECT_EQ(e.message(), QStringLiteral("У вас нет доступа удалить эту запись объекта \"Заказ\"."));
    }
    EXPECT_EQ(QueryValue(path, QStringLiteral("select count(*) from ORD where OWNER_ID = %1").arg(clerkId.toInt())).toInt(),
              2);

    // The administrator's tool shows the colleague the same rows.
    const QString rows = dbadminRows(path, QStringLiteral("clerk"));
    EXPECT_TRUE(rows.contains(QStringLiteral("Строк: 2."))) << rows.toStdString();
    for (const QString &num : clerksOrders)
        EXPECT_TRUE(rows.contains(QLatin1Char('\n') + num + QLatin1Char('\t')) || rows.contains(QLatin1Char('\t') + num + QLatin1Char('\t')))
            << num.toStdString() << "\n" << rows.toStdString();

    // The administrator (from another client) lowers the group's level to no access: the colleague's next refresh
    // shows nothing, without signing in again.
    execSql(path, QStringLiteral("delete from UGA where UOA_ID = %1").arg(uoa.toInt()));
    orders->Reopen();
    EXPECT_TRUE(column(orders, QStringLiteral("Номер")).isEmpty());
    shot(form.get(), QStringLiteral("06-after-lowering"));
    EXPECT_TRUE(dbadminRows(path, QStringLiteral("clerk")).contains(QStringLiteral("Строк: 0.")));
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown[0].message.toStdString();
}
