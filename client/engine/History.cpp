/*
 * Reads and reverts the change history of one catalog object from HIST, lists and restores its
 * deleted rows, keeps the object's history trigger in step with its setting, and purges old
 * history. read fetches the entries and keeps only those whose field is visible and whose row
 * mayRead allows. valueOf turns the stored text into values and textOf turns those into display
 * text. mayRead and whoOf cache their answers per row key and per login, so one instance answers a
 * window's many entries with few queries. NoAcc on the instance skips the rights checks. A deleted
 * row is rebuilt from the 'D' entries of its latest deletion moment.
 */
#include "client/engine/History.h"

#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjValue.h"
#include "client/core/ChangeTransaction.h"
#include "client/core/CodeEnums.h"
#include "client/core/DB.h"
#include "client/core/UsrTable.h"
#include "client/core/HistTrigger.h"
#include "client/engine/FldTmpl.h"
#include "client/engine/Rec.h"
#include "client/engine/RecItem.h"
#include "client/engine/SecretFld.h"
#include "foundation/DateSerial.h"
#include "foundation/ExceptionPos.h"
#include "foundation/Format.h"
#include "foundation/firebird/FbStatement.h"

#include <QDate>
#include <QTime>

#include <algorithm>

namespace {

const QString CRLF = QStringLiteral("\r\n");

// 'I', 'D' and 'T' have their own captions; any other letter, including the 'U' of a value change,
// gets the default caption.
QString kindText(QChar AKind)
{
    switch (AKind.unicode()) {
    case 'I': return QStringLiteral("Добавление");
    case 'D': return QStringLiteral("Удаление");
    case 'T': return QStringLiteral("Триггер");
    default: return QStringLiteral("Изменение");
    }
}

} // namespace

THistory::THistory(TObj *AObj) : m_obj(AObj) {}

// Creates or drops the object's trigger according to THistTrigger::On, inside one change
// transaction.
void THistory::SyncTrigger(qint64 AObjId)
{
    TDB &db = DB();
    InChangeTransaction(db, [&] {
        if (THistTrigger::On(db, AObjId))
            THistTrigger::Create(db, AObjId);
        else
            THistTrigger::Drop(db, AObjId);
    });
}

// Deletes in batches of ABatch rows, each batch in its own transaction, and stops when a batch
// removes fewer than ABatch. With 2500 old rows and a batch of 1000 it removes 1000, 1000, then
// 500 and returns 2500; with exactly 2000 a third batch removes 0 and ends the loop.
qint64 THistory::Purge(TDB &ADB, double ABefore, int ABatch)
{
    qint64 total = 0;
    for (;;) {
        const qint64 n = InChangeTransaction(ADB, [&] {
            auto q = ADB.CreateIBSQLC();
            q->setSQL(QStringLiteral("delete from HIST where HIST_MOMENT < :BEFORE rows %1").arg(ABatch));
            q->setParam(QStringLiteral("BEFORE"), Variant::fromDateTime(ABefore));
            q->execQuery();
            return q->rowsAffected();
        });
        total += n;
        if (n < ABatch)
            return total;
    }
}

bool THistory::visible(const TFld *AFld) const
{
    // An entry whose field is not in the object (null) is never shown. Otherwise NoAcc shows every
    // field, and without it fields marked NoCrd and secret fields are hidden.
    return AFld && (NoAcc || (!AFld->NoCrd() && !IsSecretFld(AFld)));
}

bool THistory::rowExists(const TObj *AObj, qint64 AId)
{
    auto q = DB().CreateIBSQLS();
    // Probes by the object's table and primary key column.
    q->setSQL(Format(QStringLiteral("select 1 from %s where %s = :ID"), {AObj->Table(), AObj->PKFld->Field()}));
    q->setParam(QStringLiteral("ID"), AId);
    q->execQuery();
    const bool found = !q->eof();
    q->close();
    return found;
}

// Answers from the cache first. A live row is checked by loading it into a record and asking
// CanAcc for card reading, and a load error counts as no access. A row that no longer exists is
// judged by the object's rights, using the owner field value it had when it was deleted.
bool THistory::mayRead(qint64 ARowId)
{
    if (NoAcc)
        return true;
    const auto it = m_readable.constFind(ARowId);
    if (it != m_readable.cend())
        return *it;
    bool ok = false;
    if (rowExists(m_obj, ARowId)) {
        TRec rec;
        rec.SetObj(m_obj);
        try {
            rec.SetRecId(ARowId);
            ok = rec.CanAcc(aReadCrd);
        } catch (const ExceptionPos &) {
            ok = false;
        }
    } else {
        // A deleted row: the rights its owner gave it when it was deleted.
        m_obj->ReadAcc();
        TFld *own = m_obj->GetAccFld();
        const QHash<qint64, Variant> last = deletedValues(ARowId);
        // With no owner field, or no value for it in the deletion entries, the owner passed is
        // Null.
        ok = m_obj->CanAcc(own ? last.value(own->Id(), Variant::null()) : Variant::null(), Variant::null(),
                           Variant::null(), aReadCrd);
    }
    m_readable.insert(ARowId, ok);
    return ok;
}

QString THistory::whoOf(const QString &ALogin)
{
    const auto it = m_names.constFind(ALogin);
    if (it != m_names.cend())
        return *it;
    auto q = DB().CreateIBSQLS();
    q->setSQL(QStringLiteral("select USR_NAME from USRPUB where USR_LOGIN = :LOGIN"));
    q->setParam(QStringLiteral("LOGIN"), ALogin);
    q->execQuery();
    // A login with no user row, or one whose name is blank, is shown as the login itself.
    const QString name = q->eof() || q->field(0).toString().trimmed().isEmpty() ? ALogin : q->field(0).toString();
    q->close();
    m_names.insert(ALogin, name);
    return name;
}

// Turns HIST text back into a value of the field's type. Strings pass through unchanged, and
// integer-like types are parsed after trimming. Dates are read from a "yyyy-MM-dd" prefix. Other
// types go to DBStrToVarByFldType, and parsing that fails falls through to the error below.
Variant THistory::valueOf(const TFld *AFld, const Variant &AText)
{
    if (AText.isEmpty())
        return Variant::null();
    const QString t = AText.toString();
    bool ok = false;
    switch (AFld->FldType()) {
    case ftStr: return t;
    case ftPK:
    case ftFK:
    case ftInteg:
    case ftBool: {
        const qint64 n = t.trimmed().toLongLong(&ok);
        if (!ok)
            break;
        return n;
    }
    case ftDate: {
        const QDate d = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
        if (!d.isValid())
            break;
        return Variant::fromDateTime(DateSerial::fromDate(d));
    }
    case ftDateTime: {
        const QDate d = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
        // The time starts at position 11, after the separator following the date. The 12-character
        // form with milliseconds is tried first, then the 8-character form without them.
        const QTime tm = QTime::fromString(t.mid(11, 12), QStringLiteral("HH:mm:ss.zzz"));
        const QTime tm2 = tm.isValid() ? tm : QTime::fromString(t.mid(11, 8), QStringLiteral("HH:mm:ss"));
        if (!d.isValid() || !tm2.isValid())
            break;
        return Variant::fromDateTime(DateSerial::fromDateTime(d, tm2));
    }
    default: return DB().DBStrToVarByFldType(t, AFld->FldType());
    }
    RaiseErrFmt(QStringLiteral("Значение \"%s\" в истории поля \"%s\" не распознано."), {t, AFld->Name()});
}

QString THistory::textOf(const TFld *AFld, const Variant &AValue)
{
    if (AValue.isEmpty())
        return QString();
    // A reference is shown through the linked object's value template only while the target row
    // exists; otherwise a note with the key is shown.
    if (AFld->FldType() == ftFK && AFld->FKObj()) {
        TFldTmpl t(AFld->FKObj());
        if (t.CreateSQL(TFldTmplType::fttValue, AValue) && rowExists(AFld->FKObj(), AValue.toInt()))
            return t.GetValue();
        return Format(QStringLiteral("(удалена, код %d)"), {AValue.toInt()});
    }
    return DB().VarToStrByFldType(AValue, AFld->FldType(), true);
}

QList<THistChange> THistory::read(const QString &AWhere, qint64 ARowId, double ASince)
{
    QList<THistChange> list;
    auto q = DB().CreateIBSQLS();
    // The person's name comes with the rows: one statement for the whole window.
    q->setSQL(QStringLiteral("select H.HIST_ID, H.HIST_ROW, H.HIST_MOMENT, H.HIST_USER, H.FLD_ID, H.HIST_KIND, "
                             "H.HIST_OLD, H.HIST_NEW, U.USR_NAME")
              + CRLF + QStringLiteral("from HIST H left join USRPUB U on U.USR_LOGIN = H.HIST_USER") + CRLF
              + QStringLiteral("where H.OBJ_ID = :OBJ_ID") + AWhere + CRLF
              + QStringLiteral("order by H.HIST_MOMENT desc, H.HIST_ID desc"));
    q->setParam(QStringLiteral("OBJ_ID"), m_obj->Id());
    // ROW and SINCE are bound only when the caller's condition names them: Changes adds ROW, plus
    // SINCE when ASince > 0, while AllChanges passes ARowId 0 and adds only SINCE.
    if (ARowId)
        q->setParam(QStringLiteral("ROW"), ARowId);
    if (ASince > 0)
        q->setParam(QStringLiteral("SINCE"), Variant::fromDateTime(ASince));
    struct Raw
    {
        qint64 id, row, fld;
        double moment;
        QString user;
        QChar kind;
        Variant was, became;
    };
    // The entries are collected and the statement closed before the per-entry work, since mayRead,
    // whoOf and textOf run statements of their own.
    QList<Raw> raws;
    for (q->execQuery(); !q->eof(); q->next()) {
        const QString login = q->field(3).toString().trimmed();
        const QString name = q->field(8).toString().trimmed();
        // The name from the join seeds the name cache, so whoOf seldom needs its own query.
        if (!m_names.contains(login))
            m_names.insert(login, name.isEmpty() ? login : q->field(8).toString());
        // A Null FLD_ID becomes 0, which matches no field and so fails visible; an empty kind is
        // read as 'U'.
        raws << Raw{q->field(0).toInt(), q->field(1).toInt(), q->field(4).isEmpty() ? 0 : q->field(4).toInt(),
                    q->field(2).toDateTime(), login,
                    q->field(5).toString().isEmpty() ? QChar(u'U') : q->field(5).toString().at(0), q->field(6),
                    q->field(7)};
    }
    q->close();
    for (const Raw &r : raws) {
        TFld *fld = nullptr;
        for (TFld *f : m_obj->FldList)
            if (f->Id() == r.fld) {
                fld = f;
                break;
            }
        // Skipped entries leave the remaining ones in statement order: newest moment first, then
        // highest key.
        if (!visible(fld) || !mayRead(r.row))
            continue;
        THistChange c;
        c.Id = r.id;
        c.RowId = r.row;
        c.Moment = r.moment;
        c.When = DB().VarToStrByFldType(Variant::fromDateTime(r.moment), ftDateTime, true);
        c.Who = whoOf(r.user);
        c.Kind = r.kind;
        c.KindText = kindText(r.kind);
        c.Fld = fld;
        c.Caption = fld->Name();
        c.OldValue = valueOf(fld, r.was);
        c.Was = textOf(fld, c.OldValue);
        c.Became = textOf(fld, valueOf(fld, r.became));
        list << c;
    }
    return list;
}

QList<THistChange> THistory::Changes(qint64 ARowId, double ASince)
{
    // When the rights do not depend on the row's owner, the object right is checked once.
    // Otherwise a live row is checked with CheckAcc, which raises on refusal, and a deleted row
    // falls to mayRead. Each passing path marks the row readable for read.
    if (!NoAcc && (m_obj->Meta() || !m_obj->GetAccFld())) {
        // Rights that do not depend on the row's owner: the rights the person holds on the object now decide, and
        // the row need not be read (a deleted row's history is seen by the same rule).
        m_obj->ReadAcc();
        if (!m_obj->CanAcc(Variant::null(), Variant::null(), Variant::null(), aReadCrd))
            RaiseErrFmt(QStringLiteral("У вас нет доступа видеть карточку этой записи объекта \"%s\"."),
                        {m_obj->Name()});
        m_readable.insert(ARowId, true);
    } else if (!NoAcc && rowExists(m_obj, ARowId)) {
        TRec rec;
        rec.SetObj(m_obj);
        rec.SetRecId(ARowId);
        rec.CheckAcc(aReadCrd, nullptr);
        m_readable.insert(ARowId, true);
    } else if (!mayRead(ARowId)) {
        RaiseErrFmt(QStringLiteral("У вас нет доступа видеть карточку этой записи объекта \"%s\"."), {m_obj->Name()});
    }
    // With ASince 0 the extra condition is only " and HIST_ROW = :ROW".
    return read(QStringLiteral(" and HIST_ROW = :ROW") + (ASince > 0 ? QStringLiteral(" and HIST_MOMENT >= :SINCE")
                                                                      : QString()),
                ARowId, ASince);
}

QList<THistChange> THistory::AllChanges(double ASince)
{
    return read(ASince > 0 ? QStringLiteral(" and HIST_MOMENT >= :SINCE") : QString(), 0, ASince);
}

void THistory::Revert(qint64 AHistId)
{
    // Only an entry of this object is taken, so a key from another object's history is reported as
    // not found.
    auto q = DB().CreateIBSQLS();
    q->setSQL(QStringLiteral("select HIST_ROW, FLD_ID, HIST_KIND, HIST_OLD from HIST where HIST_ID = :ID and OBJ_ID = :OBJ_ID"));
    q->setParam(QStringLiteral("ID"), AHistId);
    q->setParam(QStringLiteral("OBJ_ID"), m_obj->Id());
    q->execQuery();
    if (q->eof()) {
        q->close();
        RaiseErrFmt(QStringLiteral("Изменение с кодом %d не найдено в истории объекта \"%s\"."), {AHistId, m_obj->Name()});
    }
    const qint64 row = q->field(0).toInt();
    const qint64 fldId = q->field(1).isEmpty() ? 0 : q->field(1).toInt();
    const QString kind = q->field(2).toString();
    const Variant old = q->field(3);
    q->close();
    // Only a 'U' entry whose field is visible and whose row still exists can be reverted. The old
    // text is parsed, the edit right is checked unless NoAcc, and the value is posted in a change
    // transaction.
    if (kind == QLatin1String("T"))
        RaiseErr(QStringLiteral("Это изменение сделано триггером сводного поля: его вернуть нельзя, сводное поле "
                                "следует за данными, из которых считается."));
    if (kind != QLatin1String("U"))
        RaiseErr(QStringLiteral("Вернуть можно только изменение значения поля. Удаленную запись восстанавливает "
                                "команда \"Восстановить\" в окне \"Удаленные записи\"."));
    TFld *fld = nullptr;
    for (TFld *f : m_obj->FldList)
        if (f->Id() == fldId)
            fld = f;
    if (!visible(fld))
        RaiseErr(QStringLiteral("Поле этого изменения удалено или скрыто: вернуть его нельзя."));
    if (!rowExists(m_obj, row))
        RaiseErr(QStringLiteral("Запись удалена: сначала восстановите её в окне \"Удаленные записи\"."));
    TRec rec;
    rec.SetObj(m_obj);
    rec.NoAcc = NoAcc;
    rec.UpdForChange = true;
    rec.SetRecId(row);
    if (!NoAcc)
        rec.CheckAcc(aEdit, nullptr);
    rec.RecItemByFld(fld)->SetValue(valueOf(fld, old));
    TDB &db = DB();
    InChangeTransaction(db, [&] { rec.Post(); });
    rec.RefreshArgFlieds();
}

QHash<qint64, Variant> THistory::deletedValues(qint64 ARowId, QString *AWhen, QString *AWho)
{
    auto q = DB().CreateIBSQLS();
    // Only the entries at the row's latest deletion moment are read, so a row deleted, restored
    // and deleted again yields its last state. AWhen and AWho are overwritten per entry, and they
    // come from the same moment.
    q->setSQL(QStringLiteral("select FLD_ID, HIST_OLD, HIST_MOMENT, HIST_USER from HIST") + CRLF +
              QStringLiteral("where OBJ_ID = :OBJ_ID and HIST_ROW = :ROW and HIST_KIND = 'D' and HIST_MOMENT = (") +
              CRLF +
              QStringLiteral("  select max(HIST_MOMENT) from HIST where OBJ_ID = :OBJ_ID and HIST_ROW = :ROW and "
                             "HIST_KIND = 'D')"));
    q->setParam(QStringLiteral("OBJ_ID"), m_obj->Id());
    q->setParam(QStringLiteral("ROW"), ARowId);
    QHash<qint64, Variant> values;
    for (q->execQuery(); !q->eof(); q->next()) {
        if (!q->field(0).isEmpty())
            values.insert(q->field(0).toInt(), q->field(1));
        if (AWhen)
            *AWhen = DB().VarToStrByFldType(Variant::fromDateTime(q->field(2).toDateTime()), ftDateTime, true);
        if (AWho)
            *AWho = whoOf(q->field(3).toString().trimmed());
    }
    q->close();
    return values;
}

QList<THistDeleted> THistory::Deleted()
{
    QList<qint64> rows;
    auto q = DB().CreateIBSQLS();
    // One entry per deleted row, with the most recent deletion first.
    q->setSQL(QStringLiteral("select HIST_ROW, max(HIST_MOMENT) from HIST where OBJ_ID = :OBJ_ID and HIST_KIND = 'D'")
              + CRLF + QStringLiteral("group by HIST_ROW order by 2 desc"));
    q->setParam(QStringLiteral("OBJ_ID"), m_obj->Id());
    for (q->execQuery(); !q->eof(); q->next())
        rows << q->field(0).toInt();
    q->close();
    QList<THistDeleted> list;
    for (qint64 row : rows) {
        // A row that exists again, or that the user may not read, is left out of the list.
        if (rowExists(m_obj, row) || !mayRead(row))
            continue;
        THistDeleted d;
        d.RowId = row;
        const QHash<qint64, Variant> last = deletedValues(row, &d.When, &d.Who);
        QStringList texts;
        // The title follows the value template only when the template is non-empty and every item
        // is a direct field without a path. Otherwise it joins the texts of the visible, non-key
        // fields present in the deletion entries with "; ".
        bool byTemplate = !m_obj->TmplFldList.IsEmpty();
        for (TObjValue *v : m_obj->TmplFldList) {
            if (v->HasPath() || !v->Fld()) {
                byTemplate = false;
                break;
            }
            // As the value template reads a row, so that the row looks as links to it did.
            texts << DB().VarToStrByFldType(valueOf(v->Fld(), last.value(v->Fld()->Id(), Variant::null())),
                                            v->Fld()->FldType(), false);
        }
        if (byTemplate) {
            d.Title = TFldTmpl::Fill(m_obj->Tmpl(), texts);
        } else {
            texts.clear();
            for (TFld *f : m_obj->FldList)
                if (visible(f) && f->FldType() != ftPK && last.contains(f->Id()))
                    texts << textOf(f, valueOf(f, last.value(f->Id())));
            d.Title = texts.join(QStringLiteral("; "));
        }
        list << d;
    }
    return list;
}

void THistory::Restore(qint64 ARowId)
{
    // Restore requires the add right unless NoAcc, the row's absence, deletion entries for it, and
    // read access. Each field's last value goes into a record built from defaults; virtual and key
    // fields are skipped, and a reference to a row that no longer exists stops the restore.
    if (!NoAcc)
        m_obj->CheckAdd();
    if (rowExists(m_obj, ARowId))
        RaiseErrFmt(QStringLiteral("Запись с кодом %d уже есть в объекте \"%s\": восстанавливать нечего."),
                    {ARowId, m_obj->Name()});
    const QHash<qint64, Variant> last = deletedValues(ARowId);
    if (last.isEmpty())
        RaiseErrFmt(QStringLiteral("Удаленная запись с кодом %d не найдена в истории объекта \"%s\"."),
                    {ARowId, m_obj->Name()});
    if (!mayRead(ARowId))
        RaiseErrFmt(QStringLiteral("У вас нет доступа видеть карточку этой записи объекта \"%s\"."), {m_obj->Name()});
    TRec rec;
    rec.SetObj(m_obj);
    rec.SetDefaultValues();
    for (TFld *f : m_obj->FldList) {
        if (f->Virt() || f->FldType() == ftPK || !last.contains(f->Id()))
            continue;
        const Variant value = valueOf(f, last.value(f->Id()));
        if (f->FldType() == ftFK && f->FKObj() && !value.isEmpty() && !rowExists(f->FKObj(), value.toInt()))
            RaiseErrFmt(QStringLiteral("Запись не может быть восстановлена: поле \"%s\" ссылается на запись объекта "
                                       "\"%s\" с кодом %d, которой больше нет."),
                        {f->Name(), f->FKObj()->Name(), value.toInt()});
        if (f->TriDst() > 0)
            continue; // the summary triggers of the rows it sums keep it
        rec.RecItemByFld(f)->SetValue(value);
    }
    // The row takes back its old key, so its history entries and any references to that key match
    // it again.
    rec.RecItemByFld(m_obj->PKFld)->InitValue(ARowId, true);
    TDB &db = DB();
    InChangeTransaction(db, [&] { rec.Post(); });
}
