#include "client/engine/Rec.h"

#include "client/catalog/Dep.h"
#include "client/catalog/Fld.h"
#include "client/catalog/FrmlIt.h"
#include "client/catalog/Obj.h"
#include "client/catalog/SObj.h"
#include "client/core/CodeEnums.h"
#include "client/core/DB.h"
#include "client/core/SqlIdent.h"
#include "client/engine/DbAccounts.h"
#include "client/engine/FldValue.h"
#include "client/engine/Fltr.h"
#include "client/engine/FltrIt.h"
#include "client/engine/Rate.h"
#include "client/engine/SQL.h"
#include "foundation/Format.h"
#include "foundation/firebird/FbError.h"
#include "foundation/firebird/FbStatement.h"

#include <algorithm>
#include <cmath>

namespace {

// The statement keeps its preparation while its text stays the same.
void SetText(FbStatement &AQ, const QString &AText)
{
    if (AQ.sql() != AText || !AQ.prepared())
        AQ.setSQL(AText);
}

// The text in double quotes right after APrefix of AMessage, or an empty text.
QString QuotedAfter(const QString &AMessage, const QString &APrefix)
{
    const qsizetype start = APrefix.size();
    if (AMessage.size() <= start || AMessage.at(start) != QLatin1Char('"'))
        return QString();
    const qsizetype end = AMessage.indexOf(QLatin1Char('"'), start + 1);
    return end < 0 ? QString() : AMessage.mid(start + 1, end - start - 1);
}

// A row of the rights written on the gateway's change transaction: its user's account follows at the commit.
void FollowGrants(const FbTransaction *AChangeTr, const QString &ATable, qint64 AKey)
{
    TDB &db = DB();
    if (!AChangeTr || AChangeTr == &db.ChangeTr())
        TDbAccounts::RowChanged(db, ATable, AKey);
}

} // namespace

TRec::TRec(bool ASelectInChangeTrans, FbTransaction *AChangeTr)
    : m_sql(std::make_unique<TSQL>()), m_pkFltr(std::make_unique<TFltr>()),
      m_currRateTable(std::make_unique<TCurrRateTable>(DB())), m_changeTr(AChangeTr)
{
    TDB &db = DB();
    m_ibsqls = db.CreateIBSQLS(ASelectInChangeTrans);
    m_ibsqlc = db.CreateIBSQLC(AChangeTr);
    m_pkFltr->AddChild(nullptr, Variant::null(), nullptr, nullptr, false, fitEqual, fitvConst, Variant::null(),
                       fifNone, nullptr, Variant::null());
}

TRec::~TRec() = default;

std::unique_ptr<TRecItem> TRec::NewRecItem()
{
    return std::make_unique<TRecItem>();
}

void TRec::SetObj(TObj *AObj)
{
    m_items.clear();
    m_genId.reset();
    m_nextId = 1;
    m_lastId = 0;
    m_idBlock = 1;
    m_insertColumns.clear();
    for (TFld *f : AObj->FldList) {
        std::unique_ptr<TRecItem> item = NewRecItem();
        item->Fld = f;
        item->Frml.Assign(f->Frml);
        item->OnChange = [this](TRecItem *AItem) { RecItemChanged(AItem); };
        m_items.push_back(std::move(item));
    }
    m_pkFltr->Root()->SetFld(AObj->PKFld);
    FObj = AObj;
}

TRecItem *TRec::RecItemByFld(const TFld *AFld) const
{
    // Fields of an object are found in their own order; the item has the same position.
    if (FObj) {
        const int i = FObj->FldList.IndexOf(AFld);
        if (i >= 0 && size_t(i) < m_items.size() && m_items[size_t(i)]->Fld == AFld)
            return m_items[size_t(i)].get();
    }
    for (const auto &item : m_items)
        if (item->Fld == AFld)
            return item.get();
    return nullptr;
}

TRecItem *TRec::RecItemByField(const QString &AField) const
{
    if (!FObj)
        RaiseErr(QStringLiteral("TRec: Объект не указан."));
    return RecItemByFld(FObj->GetFldByField(AField));
}

// ---- formulas ----

void TRec::MarkFrmlItems()
{
    for (const auto &item : m_items)
        item->ForFrml = false;
    // The item a formula node reads: the first path field's for a path, else the operand field's.
    for (const auto &item : m_items) {
        TFrml &frml = item->Fld->Frml;
        if (frml.IsEmpty())
            continue;
        TFrmlIt *errIt = nullptr;
        QString errMsg;
        if (!frml.isValid(errIt, errMsg))
            RaiseErr(Format(QStringLiteral("Формула поля \"%s\" имеет ошибку:\r\n"), {item->Fld->Name()}) + errMsg);
        item->ForFrml = true;
        frml.RootFrmlIt()->ForEach([&](TFrmlIt *ANode) {
            if (ANode->FldValue())
                if (TRecItem *ref = RecItemByFld(ANode->Path.IsEmpty() ? ANode->FldValue() : ANode->Path.First()))
                    ref->ForFrml = true;
        });
    }
}

void TRec::PrepareFrml(TDep *ADep)
{
    MarkFrmlItems();
    for (const auto &item : m_items) {
        item->Frml.Assign(item->Fld->Frml);
        item->FrmlRecItemList.clear();
        item->ClearFldValues();
        item->CalcState = csNorm;
    }
    auto referenced = [this](const TFrmlIt *ANode) {
        return RecItemByFld(ANode->Path.IsEmpty() ? ANode->FldValue() : ANode->Path.First());
    };
    // A parent-id formula takes, from the parent row of the link, the parent's own link to the object this field
    // refers to (an order line takes its customer from the order).
    for (const auto &item : m_items) {
        TFrmlIt *root = item->Frml.RootFrmlIt();
        if (!root || root->Func() != ffParId)
            continue;
        if (!ADep || item->Fld == ADep->ChildFld()) {
            item->Frml.Clear();
            continue;
        }
        TDep *link = nullptr;
        for (TDep *d : ADep->ParentObj()->ParentList) {
            if (d->ParentObj() == item->Fld->FKObj()) {
                link = d;
                break;
            }
        }
        if (!link) {
            item->Frml.Clear();
            continue;
        }
        root->SetFunc(ffNone);
        root->SetFldValue(link->ChildFld());
        root->Path.Clear();
        root->Path.Add(ADep->ChildFld());
        root->SetHasPath(true);
    }
    for (const auto &item : m_items) {
        if (item->Frml.IsEmpty())
            continue;
        TRecItem *owner = item.get();
        owner->Frml.RootFrmlIt()->ForEach([&](TFrmlIt *ANode) {
            if (!ANode->FldValue())
                return;
            TRecItem *ref = referenced(ANode);
            if (!ref)
                return;
            if (!ANode->Path.IsEmpty())
                ref->AddFrmlIt(ANode);
            auto &list = ref->FrmlRecItemList;
            if (std::find(list.begin(), list.end(), owner) == list.end())
                list.push_back(owner);
        });
    }
}

// ---- loading and defaults ----

void TRec::SetDefaultValues()
{
    SetDefaultValues(nullptr, Variant::null());
}

void TRec::SetDefaultValues(TDep *ADep, const Variant &AParentId)
{
    PrepareFrml(ADep);
    for (const auto &item : m_items)
        item->InitValue(item->Fld->Def0() ? Variant(0) : Variant::null(), false);
    if (DefaultValues) {
        for (const auto &pair : *DefaultValues) {
            TRecItem *item = RecItemByFld(pair->Fld);
            if (!item)
                RaiseErrFmt(QStringLiteral("TRec.SetDefaultValues: Поле \"%s\" не принадлежит объекту \"%s\"."),
                            {pair->Fld->Name(), FObj->Name()});
            item->InitValue(pair->Value, true);
        }
    }
    if (ADep)
        RecItemByFld(ADep->ChildFld())->InitValue(AParentId, true);
    m_own = m_grp = m_usr = Variant::null();
    CalcRecItems(false);
    SetModifiedFalse();
    New = true;
}

bool TRec::BuildSelect(bool ASummaryOnly, std::vector<int> &APositions)
{
    m_sql->NoAcc = NoAcc;
    NoAcc = false;
    m_sql->SkipReadAcc = false;
    m_sql->SetObj(FObj);
    m_sql->AddFltr(m_pkFltr.get());
    if (InclHideFltrs)
        m_sql->AddHideFltrs();
    APositions.assign(m_items.size(), -1);
    for (size_t i = 0; i < m_items.size(); ++i) {
        const TRecItem &item = *m_items[i];
        if (item.ForSelect() && (!ASummaryOnly || item.Fld->TriDst() > 0))
            APositions[i] = m_sql->AddFld(item.Fld);
    }
    if (m_sql->SQLFldList().empty())
        return false;
    SetText(*m_ibsqls, m_sql->GetSelectSQL(true, false));
    m_sql->SetFltrParams(*m_ibsqls);
    return true;
}

void TRec::SetRecId(qint64 AId)
{
    // Nothing of the record changes until the row has been read and its values accepted: a failed load leaves the
    // record on its previous row with its previous values, so that a later Post cannot write into the row that
    // failed to load.
    const Variant previousKey = m_pkFltr->Root()->Value();
    std::vector<int> positions;
    std::vector<Variant> values(m_items.size());
    try {
        MarkFrmlItems();
        m_pkFltr->Root()->SetValue(AId);
        if (!NoSelect && BuildSelect(false, positions)) {
            FbStatement &q = *m_ibsqls;
            q.execQuery();
            if (q.eof()) {
                q.close();
                RaiseErrFmt(QStringLiteral("Запись объекта \"%s\" не найдена или у вас нет к ней доступа."),
                            {FObj->Name()});
            }
            for (size_t i = 0; i < m_items.size(); ++i)
                if (positions[i] >= 0)
                    values[i] = q.field(positions[i]);
            auto at = [&q](int APos) { return APos >= 0 ? q.field(APos) : Variant::null(); };
            const Variant own = at(m_sql->OwnSQLFldIndex());
            const Variant grp = at(m_sql->GrpAccSQLFldIndex());
            const Variant usr = at(m_sql->UsrAccSQLFldIndex());
            q.close();
            // A value the item cannot take (a number too large for its field) refuses the row as a whole.
            for (size_t i = 0; i < m_items.size(); ++i)
                if (positions[i] >= 0)
                    values[i] = m_items[i]->Normalised(values[i]);
            m_own = own;
            m_grp = grp;
            m_usr = usr;
        }
    } catch (...) {
        m_pkFltr->Root()->SetValue(previousKey);
        throw;
    }
    try {
        PrepareFrml(nullptr);
        m_stored.clear();
        for (size_t i = 0; i < positions.size(); ++i)
            if (positions[i] >= 0) {
                m_items[i]->InitValue(values[i], false);
                m_stored.insert(m_items[i]->Fld, values[i]);
            }
    } catch (...) {
        // Some items already hold the new row's values (a value read through a link failed): the record writes
        // neither row any more.
        m_pkFltr->Root()->SetValue(previousKey);
        SetModifiedFalse();
        throw;
    }
    New = false;
    FRecId = AId;
}

void TRec::RefreshArgFlieds()
{
    std::vector<int> positions;
    if (!BuildSelect(true, positions))
        return;
    FbStatement &q = *m_ibsqls;
    q.execQuery();
    if (q.eof()) {
        q.close();
        return;
    }
    std::vector<std::pair<TRecItem *, Variant>> values;
    for (size_t i = 0; i < m_items.size(); ++i)
        if (positions[i] >= 0)
            values.emplace_back(m_items[i].get(), q.field(positions[i]));
    q.close();
    for (auto &[item, value] : values) {
        item->SetValue(value);
        item->Modified = false;
    }
}

// ---- lists of items ----

void TRec::AddToSelect(const QStringList &AFields)
{
    for (const QString &f : AFields)
        RecItemByField(f)->ForCrd = true;
}

void TRec::AddAllToSelect()
{
    for (const auto &item : m_items)
        item->ForCrd = true;
}

void TRec::SetAllForInsert()
{
    for (const auto &item : m_items)
        item->ForInsert = item->Fld->TriDst() == 0;
}

void TRec::SetModifiedFalse()
{
    for (const auto &item : m_items)
        item->Modified = false;
}

void TRec::CopyDataFrom(const TSObj &ASObj)
{
    for (int i = 0; i < ASObj.Count(); ++i)
        RecItemByField(ASObj.FieldAt(i))->SetValue(ASObj.ValueAt(i));
}

void TRec::CopyDataTo(TSObj &ASObj, bool AAllFields) const
{
    for (const auto &item : m_items)
        if ((AAllFields || item->Modified) && ASObj.IndexOf(item->Fld->Field()) >= 0)
            ASObj.Set(item->Fld->Field(), item->Value());
}

// ---- rights ----

bool TRec::CanAcc(TAcc AAcc) const
{
    return FObj->CanAcc(m_own, m_grp, m_usr, AAcc);
}

void TRec::CheckAcc(TAcc AAcc, QObject *AWinControl) const
{
    if (CanAcc(AAcc))
        return;
    switch (AAcc) {
    case aReadCrd:
        RaiseErrFmt(QStringLiteral("У вас нет доступа видеть карточку этой записи объекта \"%s\"."), {FObj->Name()},
                    AWinControl);
    case aEdit:
        RaiseErrFmt(QStringLiteral("У вас нет доступа редактировать эту запись объекта \"%s\"."), {FObj->Name()},
                    AWinControl);
    default: RaiseErr(QStringLiteral("Нет доступа"), AWinControl);
    }
}

// ---- writing ----

void TRec::AssignNewId()
{
    TRecItem *key = RecItemByFld(FObj->PKFld);
    if (!key->Value().isNull())
        return;
    // Keys come from the object's sequence (named like the key column). A record that inserts again and again takes
    // them in growing blocks, so that it does not ask the database for every row; a record that inserts once takes
    // one key, as the sequence would give it.
    if (m_nextId > m_lastId) {
        if (!m_genId) {
            m_genId = DB().CreateIBSQLS();
            m_genId->setSQL(Format(QStringLiteral("select gen_id(%s, cast(:N as bigint)) from RDB$DATABASE"),
                                   {SqlIdent::Check(FObj->PKFld->Field())}));
        }
        m_genId->setParam(QStringLiteral("N"), m_idBlock);
        m_genId->execQuery();
        m_lastId = m_genId->field(0).toInt();
        m_genId->close();
        m_nextId = m_lastId - m_idBlock + 1;
        m_idBlock = qMin<qint64>(m_idBlock * 2, 64);
    }
    key->InitValue(m_nextId++, true);
}

void TRec::CheckInsert()
{
    for (TFld *f : FObj->FldList)
        if (f->NotNull())
            RecItemByFld(f)->CheckEmpty();
}

void TRec::CheckUpdate()
{
    for (const auto &item : m_items)
        if (item->Modified && item->Fld->NotNull())
            item->CheckEmpty();
}

void TRec::SetParam(TRecItem *ARecItem)
{
    FbStatement &q = *m_ibsqlc;
    const QString name = ARecItem->Fld->Field();
    const Variant &v = ARecItem->Value();
    if (v.isEmpty()) {
        q.setParam(name, Variant::null());
        return;
    }
    switch (ARecItem->Fld->FldType()) {
    case ftStr: {
        const QString text = v.toString();
        const qint64 len = ARecItem->Fld->Len();
        q.setParam(name, len > 0 && text.size() > len ? text.left(len) : text);
        break;
    }
    case ftDate:
    case ftDateTime: q.setParam(name, Variant::fromDateTime(v.toDateTime())); break;
    default: q.setParam(name, v); break;
    }
}

void TRec::ExecChange()
{
    static const QString unique = QStringLiteral("violation of PRIMARY or UNIQUE KEY constraint ");
    static const QString foreign = QStringLiteral("violation of FOREIGN KEY constraint ");
    try {
        m_ibsqlc->execQuery();
    } catch (const EFbError &e) {
        const QString &msg = e.message();
        QString column, text;
        if (msg.startsWith(unique)) {
            // PK_ and the key column.
            column = QuotedAfter(msg, unique).mid(3);
            text = QStringLiteral("Попытка нарушения уникальности поля \"%s\" объекта \"%s\".");
        } else if (msg.startsWith(foreign)) {
            // FK_, the child table, "_" and the column. This record's own table is recognised whole (table names may
            // hold "_"); otherwise the column starts after the first "_" that follows the table's first letter.
            const QString name = QuotedAfter(msg, foreign);
            const QString own = QStringLiteral("FK_") + FObj->Table() + QLatin1Char('_');
            const qsizetype sep = name.indexOf(QLatin1Char('_'), 4);
            column = name.startsWith(own) ? name.mid(own.size()) : sep < 0 ? QString() : name.mid(sep + 1);
            text = QStringLiteral("Попытка нарушения целостности поля \"%s\" объекта \"%s\".");
        }
        // Constraints named otherwise (UK_...) are the database's own words.
        const TFld *fld = column.isEmpty() ? nullptr : FObj->FldList.FindByField(column);
        if (!fld)
            throw;
        throw ExceptionPos(Format(text, {fld->Name(), FObj->Name()}));
    }
}

void TRec::Post()
{
    if (New) {
        FObj->CheckAdd();
        AssignNewId();
        CheckInsert();
        // The same columns as the last insert: the prepared statement serves again (a record reused for many new
        // rows prepares once).
        std::vector<const TFld *> columns;
        for (const auto &item : m_items)
            if (item->ForInsert)
                columns.push_back(item->Fld);
        if (columns != m_insertColumns || !m_ibsqlc->prepared()) {
            // Inserts and updates write no access joins, so the rights need not be read again for their text.
            m_sql->NoAcc = true;
            m_sql->SkipReadAcc = true;
            m_sql->SetObj(FObj);
            for (const TFld *f : columns)
                m_sql->AddFld(const_cast<TFld *>(f));
            SetText(*m_ibsqlc, m_sql->GetInsertSQL());
            m_insertColumns = std::move(columns);
        }
        for (const auto &item : m_items)
            if (item->ForInsert)
                SetParam(item.get());
        ExecChange();
        NoteStored(true);
        if (CopyChilds)
            CopyChildRows();
        FRecId = RecItemByFld(FObj->PKFld)->AsInteger();
        m_pkFltr->Root()->SetValue(FRecId);
        FollowGrants(m_changeTr, FObj->Table(), FRecId);
        return;
    }
    if (!NoAcc)
        CheckAcc(aEdit, nullptr);
    CheckUpdate();
    m_sql->NoAcc = true;
    m_sql->SkipReadAcc = true;
    m_sql->SetObj(FObj);
    m_sql->AddFltr(m_pkFltr.get());
    for (const auto &item : m_items)
        if (item->ForUpdate())
            m_sql->AddFld(item->Fld);
    if (m_sql->SQLFldList().empty())
        return;
    SetText(*m_ibsqlc, m_sql->GetUpdateSQL());
    m_insertColumns.clear();
    for (const auto &item : m_items)
        if (item->ForUpdate())
            SetParam(item.get());
    m_sql->SetFltrParams(*m_ibsqlc);
    CheckStoredRow();
    ExecChange();
    NoteStored(false);
    FollowGrants(m_changeTr, FObj->Table(), FRecId);
}

namespace {

// Whether a stored value is the one a record knows, compared as the column holds it (texts cut to the field's
// length, an empty text as Null, numbers by value, date-times to the millisecond).
bool SameStored(const TFld *AFld, const Variant &AStored, const Variant &AKnown)
{
    auto empty = [AFld](const Variant &v) {
        return v.isEmpty() || (AFld->FldType() == ftStr && v.kind() == Variant::Kind::Str && v.toString().isEmpty());
    };
    if (empty(AStored) || empty(AKnown))
        return empty(AStored) && empty(AKnown);
    switch (AFld->FldType()) {
    case ftStr: {
        const qint64 len = AFld->Len();
        const QString known = AKnown.toString();
        return AStored.toString() == (len > 0 && known.size() > len ? known.left(len) : known);
    }
    case ftDate:
    case ftDateTime: return std::abs(AStored.toDateTime() - AKnown.toDateTime()) < 0.001 / 86400;
    case ftBool: return AStored.toBool() == AKnown.toBool();
    default:
        if (AStored.isNumeric() && AKnown.isNumeric())
            return AStored == AKnown || std::abs(AStored.toDouble() - AKnown.toDouble()) < 1e-9;
        return AStored == AKnown;
    }
}

} // namespace

void TRec::CheckStoredRow()
{
    // Reads the row's columns this update writes and locks the row until the change transaction ends: a change of
    // another client not yet committed stops this one here, and a value another client committed after this record
    // read the row is not overwritten unseen (the user opens the record again and sees it first).
    std::vector<TRecItem *> checked;
    QStringList columns{SqlIdent::Check(FObj->PKFld->Field())};
    for (const auto &item : m_items)
        if (item->ForUpdate() && m_stored.contains(item->Fld)) {
            checked.push_back(item.get());
            columns << SqlIdent::Check(item->Fld->Field());
        }
    std::unique_ptr<FbStatement> q = DB().CreateIBSQLC(m_changeTr);
    q->setSQL(Format(QStringLiteral("select %s from %s where %s = :KEY with lock"),
                     {columns.join(QStringLiteral(", ")), SqlIdent::Check(FObj->Table()),
                      SqlIdent::Check(FObj->PKFld->Field())}));
    q->setParam(QStringLiteral("KEY"), FRecId);
    try {
        q->execQuery();
    } catch (const EFbError &e) {
        if (!e.isLockConflict())
            throw;
        RaiseErrFmt(QStringLiteral("Запись объекта \"%s\" сейчас изменяет другой пользователь. Сохраните изменения "
                                   "позже."),
                    {FObj->Name()});
    }
    if (q->eof()) {
        q->close();
        if (!m_stored.isEmpty())
            RaiseErrFmt(QStringLiteral("Запись объекта \"%s\" удалена другим пользователем."), {FObj->Name()});
        return;
    }
    QStringList changed;
    for (size_t i = 0; i < checked.size(); ++i) {
        TRecItem *item = checked[i];
        const Variant stored = q->field(int(i) + 1);
        if (!SameStored(item->Fld, stored, m_stored.value(item->Fld)) && !SameStored(item->Fld, stored, item->OldValue())
            && !SameStored(item->Fld, stored, item->Value()))
            changed << item->Fld->Name();
    }
    q->close();
    if (!changed.isEmpty())
        RaiseErrFmt(QStringLiteral("Запись объекта \"%s\" изменена другим пользователем после того, как вы её открыли "
                                   "(поля: %s). Откройте запись снова и повторите изменения."),
                    {FObj->Name(), changed.join(QStringLiteral(", "))});
}

void TRec::NoteStored(bool AInserted)
{
    for (const auto &item : m_items)
        if (AInserted ? item->ForInsert : item->ForUpdate())
            m_stored.insert(item->Fld, item->Value());
}

void TRec::Delete()
{
    m_sql->NoAcc = true;
    m_sql->SkipReadAcc = true;
    m_sql->SetObj(FObj);
    m_sql->AddFltr(m_pkFltr.get());
    SetText(*m_ibsqlc, m_sql->GetDeleteSQL());
    m_insertColumns.clear();
    m_sql->SetFltrParams(*m_ibsqlc);
    // Whose rights the row holds is read while it is still there.
    FollowGrants(m_changeTr, FObj->Table(), FRecId);
    m_ibsqlc->execQuery();
}

// ---- copying child rows of a template row ----

void TRec::CopyChildRows()
{
    const Variant newId = RecItemByFld(FObj->PKFld)->Value();
    for (TFld *f : FObj->FldList) {
        if (f->FldType() != ftFK || !f->CopyChld() || !f->FKObj())
            continue;
        const Variant tmplId = RecItemByFld(f)->Value();
        if (tmplId.isEmpty())
            continue;
        for (TDep *from : f->FKObj()->ChildList) {
            TObj *src = from->ChildFld()->Obj();
            if (src->CopyGrd().isEmpty())
                continue;
            for (TDep *to : FObj->ChildList) {
                TObj *dst = to->ChildFld()->Obj();
                if (dst->CopyGrd() != src->CopyGrd())
                    continue;
                TFltr byParent;
                byParent.AddChild(nullptr, 0, from->ChildFld(), nullptr, false, fitEqual, fitvConst, tmplId, fifNone,
                                  nullptr, Variant::null());
                TSQL sql;
                sql.SetObj(src);
                sql.AddAllFld();
                sql.AddFltr(&byParent);
                std::unique_ptr<FbStatement> q = DB().CreateIBSQLS();
                q->setSQL(sql.GetSelectSQL(false, false));
                sql.SetFltrParams(*q);
                // Pairs of source and destination fields with the same display name; the destination's link to
                // this row keeps the new key.
                std::vector<std::pair<int, TFld *>> pairs;
                for (size_t i = 0; i < sql.SQLFldList().size(); ++i) {
                    const TSQLFld &col = *sql.SQLFldList()[i];
                    if (col.Join != sql.JoinList().front().get() || col.Fld == src->PKFld || col.Fld->TriDst() > 0)
                        continue;
                    for (TFld *d : dst->FldList) {
                        if (d != dst->PKFld && d != to->ChildFld() && d->TriDst() == 0 && !d->Virt() &&
                            d->Name() == col.Fld->Name()) {
                            pairs.emplace_back(int(i), d);
                            break;
                        }
                    }
                }
                std::vector<std::vector<Variant>> rows;
                for (q->execQuery(); !q->eof(); q->next()) {
                    std::vector<Variant> row;
                    for (const auto &[col, d] : pairs)
                        row.push_back(q->field(col));
                    rows.push_back(std::move(row));
                }
                q->close();
                for (const auto &row : rows) {
                    TRec child(false, m_changeTr);
                    child.SetObj(dst);
                    for (const auto &item : child)
                        if (item->Fld->FldType() == ftFK)
                            item->RefreshValuesInChangeTR = true;
                    child.CopyChilds = CopyChilds;
                    child.SetDefaultValues(to, newId);
                    for (size_t i = 0; i < pairs.size(); ++i)
                        if (!row[i].isEmpty())
                            child.RecItemByFld(pairs[i].second)->SetValue(row[i]);
                    child.RecItemByFld(dst->PKFld)->SetValue(Variant::null());
                    child.Post();
                }
            }
        }
    }
}
