/*
 * Lists the card, table-view and detail-book rows of one object or link in three check lists and
 * records which of them a user has as rows of CRDUSR, TBLUSR and DETBKUSR. Both setters first call
 * Save for the pair shown so far. SetObjOrDep then rebuilds the rows with Fill, and both setters
 * re-mark them with ShowChoices. Each item carries its row key, its default flag and the key of
 * the user's row for it. Save compares that key with the check mark to decide what to insert or
 * delete.
 */
#include "client/admin/PnAccInt.h"

#include "client/catalog/Dep.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/core/DB.h"
#include "client/engine/Rec.h"
#include "client/engine/RecItem.h"
#include "client/workspace/VT.h"
#include "client/workspace/VTTreeModel.h"
#include "client/workspace/WinTitle.h"
#include "foundation/firebird/FbStatement.h"

#include <QStandardItem>

namespace {

// Item roles: the CRD, TBL or DETBK row key, whether that row is the default, and the key of the
// user's ...USR row (unset when the user has none).
constexpr int KeyRole = Qt::UserRole + 1;
constexpr int DefRole = Qt::UserRole + 2;
constexpr int ChoiceRole = Qt::UserRole + 3;

// Indexed by TList, so the order must stay lCrd, lTbl, lDet; every query and USR table name is
// built from these strings.
const char *const Tables[] = {"CRD", "TBL", "DETBK"};

QString table(int AList)
{
    // AList must be 0 to 2; there is no range check.
    return QString::fromLatin1(Tables[AList]);
}

Variant choiceOf(const QStandardItem *AItem)
{
    const QVariant v = AItem->data(ChoiceRole);
    return v.isValid() ? Variant(v.toLongLong()) : Variant::null();
}

void setChoice(QStandardItem *AItem, const Variant &AKey)
{
    // An empty key removes the role, so choiceOf reads it back as null, which Save takes as no
    // user row.
    AItem->setData(AKey.isEmpty() ? QVariant() : QVariant(AKey.toInt()), ChoiceRole);
}

} // namespace

TPnAccInt::TPnAccInt(QWidget *AOwner) : TSPanel(AOwner)
{
    for (int l = lCrd; l <= lDet; ++l) {
        const bool last = l == lDet;
        // The first two lists stack from the top, each with a splitter below; the last fills the rest.
        auto *box = new TSPanel(this, last ? TAlign::alClient : TAlign::alTop, 0, 10000);
        if (!last)
            box->resize(box->width(), 150);
        m_title[l] = TWinTitle::CreateAll(box, ObjList().GetObjByTable(table(l))->Name2());
        m_vt[l] = VTCreate(box, TVT::vkTree, TAlign::alClient, 0);
        m_vt[l]->setRootIsDecorated(false);
        m_model[l] = new TVTTreeModel(this);
        m_vt[l]->setModel(m_model[l]);
        m_model[l]->TextOf = [](const QModelIndex &AIndex) {
            const QString name = AIndex.data(Qt::EditRole).toString();
            return AIndex.data(DefRole).toBool() ? name + QStringLiteral(" (по умолчанию)") : name;
        };
        // l is captured by value, so each model's handler reaches its own list.
        m_model[l]->OnUserCheck = [this, l](const QModelIndex &AIndex, bool AChecked) {
            SetItemChecked(TList(l), m_model[l]->itemFromIndex(AIndex), AChecked);
        };
        if (!last)
            SplitterCreate(this, TAlign::alTop, 10000);
    }
}

TPnAccInt::~TPnAccInt() = default;

bool TPnAccInt::IsDep() const
{
    // A link is a TDep; anything else set as owner is taken as an object.
    return dynamic_cast<TDep *>(FObjOrDep) != nullptr;
}

QStandardItem *TPnAccInt::Item(TList AList, qint64 AKey) const
{
    for (int i = 0; i < m_model[AList]->rowCount(); ++i)
        if (m_model[AList]->item(i)->data(KeyRole).toLongLong() == AKey)
            return m_model[AList]->item(i);
    return nullptr;
}

void TPnAccInt::SetItemChecked(TList AList, QStandardItem *AItem, bool AChecked)
{
    TVTTreeModel *m = m_model[AList];
    for (int i = 0; i < m->rowCount(); ++i) {
        QStandardItem *it = m->item(i);
        // Checking an item unchecks all the others, so at most one is on per list; unchecking
        // leaves the rest as they are. With A checked, checking C gives A off, B off, C on.
        const bool on = it == AItem ? AChecked : (AChecked ? false : TVTTreeModel::Checked(it->index()));
        m->SetChecked(it->index(), on);
        m->Repaint(it->index());
    }
}

void TPnAccInt::SetUsrId(const Variant &AUsrId)
{
    // Pending changes belong to the old user, so they are written first; if Save throws, FUsrId
    // stays unchanged.
    Save();
    FUsrId = AUsrId;
    ShowChoices();
}

void TPnAccInt::SetObjOrDep(TSObj *AObjOrDep)
{
    Save();
    FObjOrDep = AObjOrDep;
    Fill();
    ShowChoices();
}

void TPnAccInt::Fill()
{
    // Cleared first, so a null owner leaves three empty lists.
    for (int l = lCrd; l <= lDet; ++l)
        m_model[l]->clear();
    if (!FObjOrDep)
        return;
    const bool dep = IsDep();
    const QString owner = dep ? QStringLiteral("DEP") : QStringLiteral("OBJ");
    const Variant ownerId = dep ? Variant(static_cast<TDep *>(FObjOrDep)->Id())
                                : Variant(static_cast<TObj *>(FObjOrDep)->Id());
    auto q = DB().CreateIBSQLS();
    for (int l = lCrd; l <= lDet; ++l) {
        // A link has table views only; views of document templates are not offered.
        if (dep && l != lTbl)
            continue;
        const QString t = table(l);
        // Views have no name column: a view is named by its identifier, else by its kind and key.
        const QString name = l == lTbl ? QStringLiteral("TBL_SID") : t + QStringLiteral("_NAME");
        // For cards of an object this reads: select CRD_ID, CRD_NAME, CRD_DEF from CRD where
        // CRD_DEV = 0 and OBJ_ID = :OBJ_ID; for a link the owner column is DEP_ID.
        QStringList lines{QStringLiteral("select %1_ID, %2, %1_DEF").arg(t, name), QStringLiteral("from %1").arg(t),
                          QStringLiteral("where %1_DEV = 0 and %2_ID = :%2_ID").arg(t, owner)};
        if (dep)
            lines << QStringLiteral("and TMDC_ID is null");
        q->setSQL(lines.join(QStringLiteral("\r\n")));
        q->setParam(owner + QStringLiteral("_ID"), ownerId);
        for (q->execQuery(); !q->eof(); q->next()) {
            QString text = q->field(1).toString();
            // A nameless row is shown as the object's name and its key, e.g. key 12 gives that
            // name followed by " 12".
            if (text.isEmpty())
                text = QStringLiteral("%1 %2").arg(ObjList().GetObjByTable(t)->Name()).arg(q->field(0).toInt());
            auto *item = new QStandardItem(text);
            item->setEditable(false);
            item->setData(QVariant(q->field(0).toInt()), KeyRole);
            const Variant def = q->field(2);
            item->setData(!def.isEmpty() && def.toBool(), DefRole);
            item->setData(true, TVTTreeModel::CheckableRole);
            m_model[l]->appendRow(item);
        }
        q->close();
    }
}

void TPnAccInt::ShowChoices()
{
    for (int l = lCrd; l <= lDet; ++l) {
        // Checks are hidden and cleared first, so with no user or no owner the lists show no check
        // boxes.
        m_model[l]->SetShowChecks(false);
        for (int i = 0; i < m_model[l]->rowCount(); ++i) {
            m_model[l]->SetChecked(m_model[l]->item(i)->index(), false);
            setChoice(m_model[l]->item(i), Variant::null());
        }
    }
    if (FUsrId.isEmpty() || !FObjOrDep)
        return;
    const bool dep = IsDep();
    const QString owner = dep ? QStringLiteral("DEP") : QStringLiteral("OBJ");
    const Variant ownerId = dep ? Variant(static_cast<TDep *>(FObjOrDep)->Id())
                                : Variant(static_cast<TObj *>(FObjOrDep)->Id());
    auto q = DB().CreateIBSQLS();
    for (int l = lCrd; l <= lDet; ++l) {
        if (dep && l != lTbl)
            continue;
        const QString t = table(l);
        // For tables of an object: select C.TBL_ID, U.TBLUSR_ID from TBL C join TBLUSR U on
        // U.TBL_ID = C.TBL_ID and U.USR_ID = :USR_ID where C.OBJ_ID = :OBJ_ID.
        q->setSQL(QStringList{QStringLiteral("select C.%1_ID, U.%1USR_ID").arg(t), QStringLiteral("from %1 C").arg(t),
                              QStringLiteral("join %1USR U on U.%1_ID = C.%1_ID and U.USR_ID = :USR_ID").arg(t),
                              QStringLiteral("where C.%1_ID = :%1_ID").arg(owner)}
                      .join(QStringLiteral("\r\n")));
        q->setParam(QStringLiteral("USR_ID"), FUsrId);
        q->setParam(owner + QStringLiteral("_ID"), ownerId);
        for (q->execQuery(); !q->eof(); q->next())
            if (QStandardItem *item = Item(TList(l), q->field(0).toInt())) {
                m_model[l]->SetChecked(item->index(), true);
                setChoice(item, q->field(1));
            }
        q->close();
        m_model[l]->SetShowChecks(true);
    }
    for (int l = lCrd; l <= lDet; ++l)
        emit m_model[l]->layoutChanged();
}

void TPnAccInt::Save()
{
    if (FUsrId.isEmpty() || !FObjOrDep)
        return;
    TDB &db = DB();
    // Items whose row was written or deleted by this save: their keys go back if it fails.
    std::vector<std::pair<QStandardItem *, Variant>> touched;
    // Only a transaction started here is committed or rolled back here; one already active is left
    // to its owner.
    bool started = false;
    try {
        for (int l = lCrd; l <= lDet; ++l) {
            const QString usrTable = table(l) + QStringLiteral("USR");
            for (int i = 0; i < m_model[l]->rowCount(); ++i) {
                QStandardItem *item = m_model[l]->item(i);
                const bool checked = TVTTreeModel::Checked(item->index());
                const Variant choice = choiceOf(item);
                // Checked with a user row, or unchecked without one, means the item already
                // matches the database.
                if (checked == !choice.isEmpty())
                    continue;
                // Opened only when a first difference is found, so a save with nothing to write
                // opens no transaction.
                if (!started && !db.ActiveTransaction()) {
                    db.StartTransaction();
                    started = true;
                }
                touched.emplace_back(item, choice);
                if (checked) {
                    TRec rec;
                    rec.SetObj(ObjList().GetObjByTable(usrTable));
                    rec.SetDefaultValues();
                    rec.RecItemByField(QStringLiteral("USR_ID"))->SetValue(FUsrId);
                    rec.RecItemByField(table(l) + QStringLiteral("_ID"))->SetValue(item->data(KeyRole).toLongLong());
                    rec.Post();
                    // The new row's key is kept so that a later uncheck deletes that exact row.
                    setChoice(item, rec.RecId());
                } else {
                    auto del = db.CreateIBSQLC();
                    del->setSQL(QStringLiteral("delete from %1\r\nwhere %1_ID = :%1_ID").arg(usrTable));
                    del->setParam(usrTable + QStringLiteral("_ID"), choice);
                    del->execQuery();
                    setChoice(item, Variant::null());
                }
            }
        }
        if (started)
            db.CommitTransaction();
    } catch (...) {
        // Like the other two tabs: nothing of a failed save stays, and the error is shown by the caller.
        if (started)
            db.RollbackTransaction();
        // Puts back each touched item's key from before this save, so the next Save finds the same
        // differences again.
        for (auto &[item, choice] : touched)
            setChoice(item, choice);
        throw;
    }
}
