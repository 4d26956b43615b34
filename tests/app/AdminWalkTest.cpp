// The administrator's first application, built from the windows alone against the coordination service running as a
// process of its own: in the configurator ("Настройки") a new object "Проекты" with a text, a date and a link to the
// clients, made with the object and field cards; the clients get a field counting their projects, kept by a summary
// trigger made in the trigger card that the field card opens, and the count is ticked into the clients' view in the
// column editor; the projects' card is laid out in the designer (a control moved, a page control with a tab holding
// a field) and saved; the maker of the object has its rights and data menu item at once; "Проекты" opens from
// "Данные", a project is added in the new card with its client chosen in the selection dialog, and the client's
// project count goes up in the database and in the clients' grid. With NORVALEX_SHOTS set, pictures of the
// configurator, the designer and the new card go to that folder.
#include "client/admin/ConfCards.h"
#include "client/admin/FmCrdFld.h"
#include "client/admin/FmCrdObj.h"
#include "client/admin/FmCrdTri.h"
#include "client/admin/FmTriList.h"
#include "client/admin/MDIConf.h"
#include "client/admin/PnCrdDesig.h"
#include "client/admin/PnCtrlTri.h"
#include "client/admin/PnTblFld.h"
#include "client/admin/PnObjTreeChkTbl.h"
#include "client/admin/PnTblDefRow.h"
#include "client/admin/PnTblObj.h"
#include "client/admin/PnTblTri.h"
#include "client/admin/WinCtrlDepSD.h"
#include "client/admin/WinCtrlTri.h"
#include "client/admin/WinCtrlTriTypeSD.h"
#include "client/app/MainForm.h"
#include "client/catalog/Crd.h"
#include "client/catalog/Ctrl.h"
#include "client/catalog/Dep.h"
#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/core/CodeEnums.h"
#include "client/core/DB.h"
#include "client/workspace/DatePicker.h"
#include "client/workspace/FmCrd.h"
#include "client/workspace/FmSelVal.h"
#include "client/workspace/MDIData.h"
#include "client/workspace/MyToolBar.h"
#include "client/workspace/PageCon.h"
#include "client/workspace/PnBotBtns.h"
#include "client/workspace/PnCtrl.h"
#include "client/workspace/PnGrpTbl.h"
#include "client/workspace/PnTbl.h"
#include "client/workspace/VT.h"
#include "client/workspace/WinCtrl.h"
#include "tests/app/AppSession.h"
#include "tests/app/WalkSteps.h"
#include "tests/support/Modal.h"
#include "tests/support/Printers.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/database/DbAdminRun.h"
#include "tests/workspace/GridShots.h"

#include <QCalendarWidget>
#include <QToolButton>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

using walk::cell;
using walk::clickRow;
using walk::edit;
using walk::findRow;
using walk::typeInto;

// Runs AAction on the next modal window, which must be a T; any other window fails the test and is closed.
template <class T>
void onModal(std::function<void(T *)> AAction)
{
    OnNextModal([AAction](QWidget *w) {
        auto *t = qobject_cast<T *>(w);
        if (!t) {
            ADD_FAILURE() << "unexpected window " << w->metaObject()->className() << " \""
                          << w->windowTitle().toStdString() << "\"";
            if (auto *dlg = qobject_cast<QDialog *>(w))
                dlg->reject();
            return;
        }
        AAction(t);
    });
}

TObj *obj(const QString &ATable) { return ObjList().GetObjByTable(ATable); }

QString lastMessage(const ScriptedDialogs &ADialogs)
{
    return ADialogs.shown.isEmpty() ? QString() : ADialogs.shown.last().message;
}

// A key pressed in the grid (Insert adds, F2 changes), with the grid's window active.
void keyInGrid(TPnTbl *pn, Qt::Key AKey)
{
    pn->Grid()->setFocus();
    QTest::keyClick(pn->Grid(), AKey);
}

// A new field of the focused object through the fields grid: Insert opens the field card, the name is typed, the
// type chosen; AMore fills the rest before Enter.
void addField(TMDIConf *AConf, const QString &AName, TFldType AType, const std::function<void(TFmCrdFld *)> &AMore = {})
{
    bool seen = false;
    onModal<TFmCrdFld>([&](TFmCrdFld *w) {
        seen = true;
        typeInto(edit(w, QStringLiteral("FLD_NAME")), AName);
        w->PnCtrl()->GetWinCtrlByField(QStringLiteral("FLDTYPE_ID"))->SetValue(DB().FldTypeToCode(AType));
        if (AMore)
            AMore(w);
        QTest::keyClick(edit(w, QStringLiteral("FLD_NAME")), Qt::Key_Return);
    });
    keyInGrid(AConf->PnTblFld, Qt::Key_Insert);
    EXPECT_TRUE(seen) << AName.toStdString();
}

TFld *fldNamed(TObj *AObj, const QString &AName)
{
    for (TFld *f : AObj->FldList)
        if (f->Name() == AName)
            return f;
    return nullptr;
}

// The tree item of the designer showing that control.
QTreeWidgetItem *itemOf(TPnCrdDesig *d, const QString &AText)
{
    const QList<QTreeWidgetItem *> found = d->vt->findItems(AText, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

QAction *menuItem(QMenu *AMenu, const QString &AText)
{
    for (QAction *a : AMenu->actions())
        if (a->text() == AText)
            return a;
    return nullptr;
}

} // namespace

TEST(AdminWalk, TheAdministratorsFirstApplication)
{
    AppSession session;
    ScriptedDialogs dialogs;
    RegisterConfCards();
    const QString path = session.dbPath();
    auto form = session.NewForm();
    form->resize(1200, 760);
    OnNextModal([](QWidget *w) {
        auto *fm = qobject_cast<TFmCrd *>(w);
        ASSERT_NE(fm, nullptr);
        typeInto(edit(fm, QStringLiteral("USR_LOGIN")), QStringLiteral("admin"));
        QTest::keyClick(edit(fm, QStringLiteral("USR_PAS")), Qt::Key_Return);
    });
    form->show();
    ASSERT_TRUE(WaitFor([&] { return form->Inited(); }, 30000));
    ASSERT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown[0].message.toStdString();

    // The configurator from the "Настройки" menu.
    ASSERT_TRUE(form->miConf->isVisible());
    form->miConf->trigger();
    auto *conf = qobject_cast<TMDIConf *>(form->mdiArea()->activeSubWindow()->widget());
    ASSERT_NE(conf, nullptr);
    form->mdiArea()->activeSubWindow()->showMaximized();

    // The object: Insert in the objects' grid opens its card; the names typed, Enter.
    bool objCard = false;
    onModal<TFmCrdObj>([&](TFmCrdObj *w) {
        objCard = true;
        typeInto(edit(w, QStringLiteral("OBJ_NAME")), QStringLiteral("Проект"));
        typeInto(edit(w, QStringLiteral("OBJ_NAME2")), QStringLiteral("Проекты"));
        QTest::keyClick(edit(w, QStringLiteral("OBJ_NAME2")), Qt::Key_Return);
    });
    keyInGrid(conf->PnTblObj, Qt::Key_Insert);
    ASSERT_TRUE(objCard);
    ASSERT_TRUE(dialogs.shown.isEmpty()) << lastMessage(dialogs).toStdString();
    const qint64 projectsId =
        QueryValue(path, QStringLiteral("select OBJ_ID from OBJ where OBJ_NAME2 = 'Проекты'")).toInt();
    ASSERT_GT(projectsId, 0);
    TObj *projects = ObjList().GetObjById(projectsId);
    ASSERT_NE(projects, nullptr);
    ASSERT_TRUE(WaitFor([&] { return conf->CurrentObj() == projects; })) << "the new object is not focused";

    // Its fields: a text, a date, a link to the clients.
    TObj *clients = obj(QStringLiteral("CLIENT"));
    addField(conf, QStringLiteral("Название"), ftStr);
    addField(conf, QStringLiteral("Начало"), ftDate);
    addField(conf, QStringLiteral("Клиент"), ftFK, [&](TFmCrdFld *w) {
        w->PnCtrl()->GetWinCtrlByField(QStringLiteral("OBJ_ID_V"))->SetValue(clients->Id());
    });
    ASSERT_TRUE(dialogs.shown.isEmpty()) << lastMessage(dialogs).toStdString();
    projects = ObjList().GetObjById(projectsId);
    TFld *title = fldNamed(projects, QStringLiteral("Название"));
    TFld *start = fldNamed(projects, QStringLiteral("Начало"));
    TFld *client = fldNamed(projects, QStringLiteral("Клиент"));
    ASSERT_NE(title, nullptr);
    ASSERT_NE(start, nullptr);
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(conf->PnTblFld->RowCount(), int(projects->FldList.Count()));
    SaveShot(form.get(), "admin-walk-configurator");

    // The clients get the count of their projects: the field first, then its trigger from the field card's count.
    conf->PnTblObj->Open(clients->Id());
    ASSERT_TRUE(WaitFor([&] { return conf->CurrentObj() == clients; }));
    // The clients' view and card were made by hand: the new field is offered for them; the walk places it itself.
    dialogs.answers << mrNo;
    addField(conf, QStringLiteral("Проектов"), ftInteg);
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].message,
              QStringLiteral("Добавить поле \"Проектов\" в таблицу и карточку объекта по умолчанию?"));
    dialogs.shown.clear();
    TFld *count = fldNamed(clients, QStringLiteral("Проектов"));
    ASSERT_NE(count, nullptr);
    TDep *byClient = projects->ParentList.GetByFld(client);
    ASSERT_NE(byClient, nullptr);
    int listRows = -1;
    onModal<TFmCrdFld>([&](TFmCrdFld *w) {
        auto *tri = dynamic_cast<TWinCtrlTri *>(w->PnCtrl()->GetWinCtrlByField(QStringLiteral("FLD_TRIDST")));
        ASSERT_NE(tri, nullptr);
        OnModalOf<TFmTriList>([&](TFmTriList *list) {
            OnModalOf<TFmCrdTri>([&](TFmCrdTri *card) {
                TPnCtrlTri *pn = card->PnCtrlTri();
                pn->wcTriType->SetValue(DB().TriTypeToCode(ttAddCnt));
                pn->wcDep->SetValue(byClient->Id());
                SaveShot(card, "admin-walk-trigger-card");
                card->PnBotBtns()->GetButton(TBotBtnType::bbtOk)->click();
            });
            keyInGrid(list->PnTblTri, Qt::Key_Insert);
            listRows = list->PnTblTri->RowCount();
            list->PnBotBtns->GetButton(TBotBtnType::bbtClose)->click();
        });
        tri->ButtonClick();
        QTest::keyClick(edit(w, QStringLiteral("FLD_NAME")), Qt::Key_Escape);
    });
    const int countRow = findRow(conf->PnTblFld, obj(QStringLiteral("FLD"))->GetFldByField(QStringLiteral("FLD_NAME"))->Name(),
                                 QStringLiteral("Проектов"));
    ASSERT_GE(countRow, 0);
    clickRow(conf->PnTblFld, countRow);
    keyInGrid(conf->PnTblFld, Qt::Key_F2);
    ASSERT_TRUE(dialogs.shown.isEmpty()) << lastMessage(dialogs).toStdString();
    EXPECT_EQ(listRows, 1);
    EXPECT_EQ(count->TriDst(), 1);
    EXPECT_EQ(QueryValue(path, QStringLiteral("select count(*) from TRI where DFLD_ID = %1").arg(count->Id())).toInt(), 1);

    // The count joins the columns of the clients' default view: ticked in the column editor of the views' tab, saved.
    conf->pc->SetActiveTabShIndex(4);
    const qint64 clientsView = QueryValue(path, QStringLiteral("select min(TBL_ID) from TBL where OBJ_ID = %1 and TBL_DEF = 1")
                                                    .arg(clients->Id()))
                                   .toInt();
    conf->PnTblTbl->Open(clientsView);
    ASSERT_TRUE(WaitFor([&] { return conf->PnObjTbl->TblId().toInt() == clientsView; }));
    const QModelIndex countNode = conf->PnObjTbl->FindNode({count});
    ASSERT_TRUE(countNode.isValid());
    TVT *tree = conf->PnObjTbl->vt();
    tree->scrollTo(countNode);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(countNode).center());
    QTest::keyClick(tree, Qt::Key_Space);
    EXPECT_TRUE(conf->PnObjTbl->NodeChecked(countNode));
    SaveShot(form.get(), "admin-walk-columns");
    conf->PnObjTbl->MyToolBar()->GetByBtnType(TBtnType::btSave)->trigger();
    ASSERT_TRUE(dialogs.shown.isEmpty()) << lastMessage(dialogs).toStdString();
    EXPECT_EQ(QueryValue(path, QStringLiteral("select count(*) from TBLIT where TBL_ID = %1 and FLD_ID = %2")
                                   .arg(clientsView)
                                   .arg(count->Id()))
                  .toInt(),
              1);

    // The projects' card in the designer: the link moved a row down; a page control from the root's menu, moved
    // below the fields with the arrow, a tab "Сроки" from its menu, the start date dropped into the tab; saved.
    conf->PnTblObj->Open(projectsId);
    ASSERT_TRUE(WaitFor([&] { return conf->CurrentObj() == projects; }));
    conf->pc->SetActiveTabShIndex(3);
    TPnCrdDesig *d = conf->PnCrdDesig;
    ASSERT_GT(conf->PnTblCrd->RowCount(), 0);
    ASSERT_NE(d->FmCrd(), nullptr);
    ASSERT_EQ(d->FmCrd()->Crd()->Obj(), projects);
    const int cardHeight = d->FmCrd()->PnCtrl()->height();
    auto focus = [&](const QString &AText) -> TWinCtrl * {
        QTreeWidgetItem *it = itemOf(d, AText);
        if (!it)
            return nullptr;
        d->vt->scrollToItem(it);
        QTest::mouseClick(d->vt->viewport(), Qt::LeftButton, {}, d->vt->visualItemRect(it).center());
        return d->FocusedData();
    };
    TWinCtrl *clientCtrl = focus(client->Name());
    ASSERT_NE(clientCtrl, nullptr);
    ASSERT_EQ(clientCtrl->Ctrl()->Fld(), client);
    const int top = clientCtrl->Ctrl()->CTop().toInt();
    QTest::mouseClick(d->Arrows[TPnCrdDesig::btBottom], Qt::LeftButton);
    EXPECT_EQ(clientCtrl->Ctrl()->CTop().toInt(), top + 22);
    d->vt->setCurrentItem(d->vt->topLevelItem(0));
    QAction *addPc = menuItem(d->CreatePM(), QStringLiteral("Добавить панель вкладок"));
    ASSERT_NE(addPc, nullptr);
    addPc->trigger();
    TWinCtrl *pageCon = d->FocusedData();
    ASSERT_NE(pageCon, nullptr);
    ASSERT_EQ(pageCon->Ctrl()->CtrlType(), ctPageCon);
    while (pageCon->Ctrl()->CTop().toInt() < top + 22 + 22)
        QTest::mouseClick(d->Arrows[TPnCrdDesig::btBottom], Qt::LeftButton);
    const int pcTop = pageCon->Ctrl()->CTop().toInt();
    QAction *addTab = menuItem(d->CreatePM(), QStringLiteral("Добавить вкладку..."));
    ASSERT_NE(addTab, nullptr);
    OnNextModal([](QWidget *w) {
        auto *line = w->findChild<QLineEdit *>();
        ASSERT_NE(line, nullptr);
        typeInto(line, QStringLiteral("Сроки"));
        QTest::keyClick(line, Qt::Key_Return);
    });
    addTab->trigger();
    TWinCtrl *tab = d->FocusedData();
    ASSERT_NE(tab, nullptr);
    ASSERT_EQ(tab->Ctrl()->CtrlType(), ctTab);
    TWinCtrl *startCtrl = d->FmCrd()->PnCtrl()->GetWinCtrlByFld(start);
    ASSERT_TRUE(d->CanDrop(startCtrl, tab));
    d->Drop(startCtrl, tab);
    // The card grew to show the page control.
    EXPECT_GE(d->FmCrd()->PnCtrl()->height(), pcTop + 154 + 8);
    EXPECT_GT(d->FmCrd()->PnCtrl()->height(), cardHeight);
    SaveShot(form.get(), "admin-walk-designer");
    TMyToolBtn *save = d->MyToolBar->GetByBtnType(TBtnType::btSave);
    ASSERT_NE(save, nullptr);
    save->trigger();
    ASSERT_TRUE(dialogs.shown.isEmpty()) << lastMessage(dialogs).toStdString();
    EXPECT_FALSE(d->Modified());
    const qint64 crdId = d->CrdId().toInt();
    auto ctrlValue = [&](const QString &AColumn, const QString &AWhere) {
        return QueryValue(path, QStringLiteral("select %1 from CTRL where CRD_ID = %2 and %3").arg(AColumn).arg(crdId).arg(AWhere));
    };
    EXPECT_EQ(ctrlValue(QStringLiteral("CTRL_CTOP"), QStringLiteral("FLD_ID = %1").arg(client->Id())).toInt(), top + 22);
    // The start date lies inside the tab in the stored nested set.
    EXPECT_EQ(QueryValue(path, QStringLiteral("select count(*) from CTRL F join CTRL T on T.CRD_ID = F.CRD_ID and "
                                              "F.CTRL_LFT > T.CTRL_LFT and F.CTRL_RGT < T.CTRL_RGT where F.CRD_ID = %1 "
                                              "and F.FLD_ID = %2 and T.CTRL_NAME = 'Сроки'")
                                   .arg(crdId)
                                   .arg(start->Id()))
                  .toInt(),
              1);
    const int storedHeight =
        QueryValue(path, QStringLiteral("select CRD_CTRLHEIGHT from CRD where CRD_ID = %1").arg(crdId)).toInt();
    EXPECT_GE(storedHeight, pcTop + 154 + 8);
    // The cards' grid shows the stored size.
    EXPECT_EQ(cell(conf->PnTblCrd, conf->PnTblCrd->Grid()->currentIndex().row(),
                   obj(QStringLiteral("CRD"))->GetFldByField(QStringLiteral("CRD_CTRLHEIGHT"))->Name()),
              QString::number(storedHeight));

    // The maker of a new object gets every right on it and its data menu item with it: nothing to give by hand.
    auto dataItem = [&](const QString &AText) -> QAction * {
        for (QAction *a : form->miData->actions())
            if (a->text() == AText)
                return a;
        return nullptr;
    };
    const qint64 me = form->db().CurrentUserId;
    EXPECT_EQ(QueryValue(path, QStringLiteral("select count(*) from UOA where OBJ_ID = %1").arg(projectsId)).toInt(), 1);
    EXPECT_EQ(QueryValue(path, QStringLiteral("select count(*) from UOA where USR_ID = %1 and OBJ_ID = %2 and "
                                              "UOA_MENU = 1 and UOA_ADD = 1 and NOOWNACC_ID = %3 and OWNACC_ID = %3")
                                   .arg(me)
                                   .arg(projectsId)
                                   .arg(form->db().AccToCode(aFull).toInt()))
                  .toInt(),
              1);

    // "Проекты" from "Данные": a project added in the new card, its client chosen in the selection dialog.
    QAction *item = dataItem(QStringLiteral("Проекты"));
    ASSERT_NE(item, nullptr) << "the new object is not in the data menu";
    item->trigger();
    auto *projWin = qobject_cast<TMDIData *>(form->mdiArea()->activeSubWindow()->widget());
    ASSERT_NE(projWin, nullptr);
    form->mdiArea()->activeSubWindow()->showMaximized();
    TPnTbl *grid = projWin->PnGrpTbl()->PnTbl();
    const int before = grid->RowCount();
    const QString vector = QStringLiteral("АО «Вектор»");
    const qint64 vectorId =
        QueryValue(path, QStringLiteral("select CLIENT_ID from CLIENT where CLIENT_NAME = '%1'").arg(vector)).toInt();
    ASSERT_GT(vectorId, 0);
    const QString countSql =
        QStringLiteral("select %1 from CLIENT where CLIENT_ID = %2").arg(count->Field()).arg(vectorId);
    const int counted = QueryValue(path, countSql).toInt();
    bool cardSeen = false;
    QDate picked;
    OnNextModal([&](QWidget *w) {
        auto *fm = qobject_cast<TFmCrd *>(w);
        ASSERT_NE(fm, nullptr) << w->metaObject()->className();
        cardSeen = true;
        // The layout of the designer: the link a row lower, the page control with its tab.
        TWinCtrl *link = fm->PnCtrl()->GetWinCtrlByFld(client);
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(link->WinControl()->y(), top + 22);
        TWinCtrl *date = fm->PnCtrl()->GetWinCtrlByFld(start);
        ASSERT_NE(date, nullptr);
        EXPECT_EQ(date->ParentWinCtrl()->Ctrl()->CtrlType(), ctTab);
        EXPECT_TRUE(date->WinControl()->isVisible());
        // The start: the calendar opens from the date box's arrow; the day after the shown one is picked.
        auto *picker = qobject_cast<TDatePicker *>(date->WinControl());
        ASSERT_NO_FATAL_FAILURE(walk::pickNextDay(picker, picked));
        EXPECT_EQ(picker->DateTime().date(), picked);
        typeInto(edit(fm, title->Field()), QStringLiteral("Сайт"));
        OnNextModal([&](QWidget *dlg) {
            auto *sel = qobject_cast<TFmSelVal *>(dlg);
            ASSERT_NE(sel, nullptr) << dlg->metaObject()->className();
            TPnTbl *pn = sel->PnGrpTbl()->PnTbl();
            const int row = findRow(pn, clients->GetFldByField(QStringLiteral("CLIENT_NAME"))->Name(), vector);
            ASSERT_GE(row, 0);
            clickRow(pn, row, true);
        });
        QLineEdit *linkEdit = link->Edit();
        ASSERT_NE(linkEdit, nullptr);
        linkEdit->setFocus();
        QTest::keyClick(linkEdit, Qt::Key_F2);
        EXPECT_EQ(linkEdit->text(), vector);
        SaveShot(fm, "admin-walk-project-card");
        QTest::keyClick(edit(fm, title->Field()), Qt::Key_Return);
    });
    keyInGrid(grid, Qt::Key_Insert);
    ASSERT_TRUE(cardSeen);
    ASSERT_TRUE(dialogs.shown.isEmpty()) << lastMessage(dialogs).toStdString();
    EXPECT_EQ(grid->RowCount(), before + 1);
    EXPECT_GE(findRow(grid, title->Name(), QStringLiteral("Сайт")), 0);
    EXPECT_EQ(QueryValue(path, QStringLiteral("select count(*) from %1 where %2 = '%3' and %4 = %5 and %6 = '%7'")
                                   .arg(projects->Table(), title->Field(), QStringLiteral("Сайт"), client->Field())
                                   .arg(vectorId)
                                   .arg(start->Field(), picked.toString(Qt::ISODate)))
                  .toInt(),
              1);
    SaveShot(form.get(), "admin-walk-projects");

    // The client's count went up: in the database and in the clients' grid.
    EXPECT_EQ(QueryValue(path, countSql).toInt(), counted + 1);
    QAction *clientsItem = dataItem(clients->Name2());
    ASSERT_NE(clientsItem, nullptr);
    clientsItem->trigger();
    auto *clientsWin = qobject_cast<TMDIData *>(form->mdiArea()->activeSubWindow()->widget());
    ASSERT_NE(clientsWin, nullptr);
    TPnTbl *clientsGrid = clientsWin->PnGrpTbl()->PnTbl();
    const int row = findRow(clientsGrid, clients->GetFldByField(QStringLiteral("CLIENT_NAME"))->Name(), vector);
    ASSERT_GE(row, 0);
    EXPECT_EQ(cell(clientsGrid, row, count->Name()), QString::number(counted + 1));
    EXPECT_TRUE(dialogs.shown.isEmpty()) << lastMessage(dialogs).toStdString();
}
