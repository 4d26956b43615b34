/*
 * Keeps a check list of an object's child links in step with a row of movable tabs and with one
 * detail book's DETBKDEP rows. SetObj fills the list. SetDetBkId unchecks every box, then checks
 * the stored links in stored order. ItemChanged adds or drops a tab as a box changes, and Save
 * writes the tabs back. FLoading mutes ItemChanged while the code sets boxes itself, and nothing
 * reacts while no book is set.
 */
#include "client/admin/WinDetCheckList.h"

#include "client/catalog/Dep.h"
#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/core/DB.h"
#include "client/workspace/Align.h"
#include "client/workspace/MyToolBar.h"
#include "client/workspace/PageCon.h"
#include "client/workspace/VT.h"
#include "client/workspace/WinTitle.h"
#include "foundation/firebird/FbStatement.h"

#include <QTabBar>
#include <QTreeWidget>

namespace {

// The link pointer is stored in the item's UserRole as a quintptr when SetObj builds the list.
TDep *depOf(const QTreeWidgetItem *AItem)
{
    return reinterpret_cast<TDep *>(AItem->data(0, Qt::UserRole).value<quintptr>());
}

} // namespace

TWinDetCheckList::TWinDetCheckList(QWidget *AOwner, QWidget *AParent) : TSPanel(AParent)
{
    Q_UNUSED(AOwner);
    WinTitle = TWinTitle::CreateAll(this, QString());
    MyToolBar = new TMyToolBar(this);
    ::SetAlign(MyToolBar, TAlign::alTop);
    MyToolBar->AddBtn(TBtnType::btSave, QStringLiteral("Сохранить"), [this](QObject *) { Save(); });
    auto *bottom = new TSPanel(this);
    // The tab area starts 100 pixels high.
    bottom->resize(bottom->width(), 100);
    ::SetAlign(bottom, TAlign::alBottom);
    WinTitleTab = TWinTitle::CreateAll(bottom, QStringLiteral("Порядок"));
    pc = new TPageCon(bottom, TBevelEdges(0));
    pc->SetAllowTabMoving(true);
    ::SetAlign(pc, TAlign::alClient);
    SplitterCreate(this, TAlign::alBottom, 0);
    vt = new QTreeWidget(this);
    vt->setHeaderHidden(true);
    vt->setRootIsDecorated(false);
    ::SetAlign(vt, TAlign::alClient);
    // itemChanged also fires for setData and setCheckState made by code, hence the FLoading and
    // book tests in ItemChanged.
    connect(vt, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *AItem, int) { ItemChanged(AItem); });
    UpdateButtons();
}

void TWinDetCheckList::SetTitle(const QString &ATitle) { WinTitle->SetCaption(ATitle); }

void TWinDetCheckList::SetObj(TObj *AObj)
{
    // Creating items and setting their data fires itemChanged, which is muted here.
    FLoading = true;
    FObj = AObj;
    FDetBkId = Variant::null();
    vt->clear();
    pc->Clear();
    if (AObj)
        for (TDep *d : AObj->ChildList) {
            // Skips links that have no child field or whose child field's object is Meta.
            if (!d->ChildFld() || d->ChildFld()->Obj()->Meta())
                continue;
            auto *item = new QTreeWidgetItem(vt, {d->SmartName()});
            item->setData(0, Qt::UserRole, QVariant::fromValue(quintptr(d)));
        }
    FLoading = false;
    // Leaves the new list without check boxes and the save button disabled until a book is chosen.
    SetDetBkId(Variant::null());
}

QTreeWidgetItem *TWinDetCheckList::ItemOf(TDep *ADep) const
{
    for (int i = 0; i < vt->topLevelItemCount(); ++i)
        if (depOf(vt->topLevelItem(i)) == ADep)
            return vt->topLevelItem(i);
    return nullptr;
}

void TWinDetCheckList::SetDetBkId(const Variant &AValue)
{
    FLoading = true;
    FDetBkId = AValue;
    pc->Clear();
    for (int i = 0; i < vt->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = vt->topLevelItem(i);
        // Without a book the check state is removed, so no box is drawn. With a book, every box
        // starts unchecked.
        if (AValue.isEmpty())
            item->setData(0, Qt::CheckStateRole, QVariant());
        else
            item->setCheckState(0, Qt::Unchecked);
    }
    // Reset before the checks below, so each SetChecked runs ItemChanged and appends a tab.
    // Reading in DETBKDEP_POS order therefore rebuilds the tabs in stored order, e.g. positions 0
    // and 1 for links 7 and 3 give tab 7, then tab 3.
    FLoading = false;
    if (!AValue.isEmpty() && FObj) {
        auto q = DB().CreateIBSQLS();
        q->setSQL(QStringLiteral("select DEP_ID from DETBKDEP where DETBK_ID = :DETBK_ID order by DETBKDEP_POS"));
        q->setParam(QStringLiteral("DETBK_ID"), AValue);
        QList<qint64> ids;
        // The ids are all read and the query closed before any box is checked.
        for (q->execQuery(); !q->eof(); q->next())
            ids << q->field(0).toInt();
        q->close();
        // An id with no link in ChildList, or a link that was skipped in SetObj (no item), checks
        // nothing.
        for (qint64 id : ids)
            if (TDep *d = FObj->ChildList.GetById(id))
                SetChecked(d, true);
    }
    UpdateButtons();
}

void TWinDetCheckList::SetChecked(TDep *ADep, bool AChecked)
{
    if (QTreeWidgetItem *item = ItemOf(ADep))
        item->setCheckState(0, AChecked ? Qt::Checked : Qt::Unchecked);
}

void TWinDetCheckList::ItemChanged(QTreeWidgetItem *AItem)
{
    // Boxes set by the code, or changed while no book is set, leave the tabs alone.
    if (FLoading || FDetBkId.isEmpty())
        return;
    TDep *dep = depOf(AItem);
    const bool checked = AItem->checkState(0) == Qt::Checked;
    const QList<TDep *> tabs = TabDeps();
    // The index test keeps one tab per link: a check adds a tab only when the link has none, and
    // an uncheck deletes only an existing tab.
    const int at = int(tabs.indexOf(dep));
    if (checked && at < 0) {
        TTabSh *sheet = pc->AddTabSh(dep->SmartName());
        sheet->setProperty("dep", QVariant::fromValue(quintptr(dep)));
    } else if (!checked && at >= 0) {
        delete pc->TabSh(at);
    }
}

QList<TDep *> TWinDetCheckList::TabDeps() const
{
    QList<TDep *> deps;
    for (int i = 0; i < pc->Count(); ++i)
        deps << reinterpret_cast<TDep *>(pc->TabSh(i)->property("dep").value<quintptr>());
    return deps;
}

void TWinDetCheckList::UpdateButtons()
{
    if (TMyToolBtn *b = MyToolBar->GetByBtnType(TBtnType::btSave))
        b->setEnabled(!FDetBkId.isEmpty());
}

void TWinDetCheckList::Save()
{
    // Without a book there are no rows to write.
    if (FDetBkId.isEmpty())
        return;
    TDB &db = DB();
    db.StartTransaction();
    try {
        // All of the book's rows are replaced, positions numbered from 0 in tab order. On any
        // failure the transaction is rolled back and the error rethrown, so the stored rows stay
        // as they were.
        db.DelRows(QStringLiteral("DETBKDEP"), {QStringLiteral("DETBK_ID")}, {FDetBkId});
        int pos = 0;
        for (TDep *d : TabDeps())
            db.InsRow(QStringLiteral("DETBKDEP"),
                      {QStringLiteral("DETBK_ID"), QStringLiteral("DEP_ID"), QStringLiteral("DETBKDEP_POS")},
                      {FDetBkId, d->Id(), pos++});
        db.CommitTransaction();
    } catch (...) {
        db.RollbackTransaction();
        throw;
    }
}
