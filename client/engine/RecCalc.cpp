// Recalculation of a record's formulas (TRec, client/engine/Rec.h): which items must be recomputed after a change,
// and the value of every formula function.

#include "client/catalog/Fld.h"
#include "client/catalog/FrmlIt.h"
#include "client/catalog/Obj.h"
#include "client/core/CodeEnums.h"
#include "client/core/DB.h"
#include "client/core/LocalFormat.h"
#include "client/core/SqlIdent.h"
#include "client/engine/Fltr.h"
#include "client/engine/Join.h"
#include "client/engine/Rate.h"
#include "client/engine/Rec.h"
#include "client/engine/SQL.h"
#include "foundation/DateSerial.h"
#include "foundation/Format.h"
#include "foundation/MsgDlg.h"
#include "foundation/firebird/FbError.h"
#include "foundation/firebird/FbStatement.h"
#include "foundation/firebird/FbTransaction.h"

#include <QThread>

#include <cmath>

namespace {

// Integers, floating and fixed-point numbers and Booleans; not text, not Null, not date-time values.
bool IsNumeric(const Variant &AValue)
{
    return AValue.isNumeric() || AValue.kind() == Variant::Kind::Bool;
}

// Numbers that are exact: integers, fixed-point numbers and Booleans.
bool IsExact(const Variant &AValue)
{
    return AValue.kind() == Variant::Kind::Int || AValue.kind() == Variant::Kind::Currency ||
           AValue.kind() == Variant::Kind::Bool;
}

// Text read as a number: in the locale-free form ("2.5") or as typed in the regional settings ("2,5", "1 000,5").
// Text that is neither raises the conversion error.
double TextToNumber(const Variant &AValue)
{
    const QString text = AValue.toString().trimmed();
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    double x = c.toDouble(text, &ok);
    if (!ok) {
        const LocalFormat::Settings s = LocalFormat::Settings::current();
        QString t;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (!s.group.isEmpty() && s.group != s.decimal && text.mid(i, s.group.size()) == s.group) {
                i += s.group.size() - 1;
                continue;
            }
            if (text.mid(i, s.decimal.size()) == s.decimal) {
                t += QLatin1Char('.');
                i += s.decimal.size() - 1;
                continue;
            }
            if (!text[i].isSpace())
                t += text[i];
        }
        x = c.toDouble(t, &ok);
    }
    return ok ? x : AValue.toDouble();
}

// A value as a floating number: numbers and date-times as they are, text as TextToNumber reads it.
double ToNumber(const Variant &AValue)
{
    return AValue.kind() == Variant::Kind::Str ? TextToNumber(AValue) : AValue.toDouble();
}

// A value read as a number for arithmetic: numbers stay as they are, text and date-times become floating numbers
// (text that is no number raises the conversion error).
Variant AsNumber(const Variant &AValue)
{
    return IsNumeric(AValue) ? AValue : Variant(ToNumber(AValue));
}

// An exact number scaled to four decimals; false when it does not fit.
bool ScaledOf(const Variant &AValue, qint64 &AScaled)
{
    if (AValue.kind() == Variant::Kind::Currency) {
        AScaled = AValue.toCurrencyScaled();
        return true;
    }
    return !__builtin_mul_overflow(AValue.toInt(), Variant::CurrencyScale, &AScaled);
}

// Sum and difference keep exact numbers exact: integers stay integers, fixed-point values stay fixed-point. A result
// beyond the exact range becomes a floating number (never wrapped around); a field too small for it refuses it.
Variant Arith(const Variant &A, const Variant &B, bool ASubtract)
{
    const Variant a = AsNumber(A), b = AsNumber(B);
    if (IsExact(a) && IsExact(b)) {
        qint64 r = 0;
        if (a.kind() != Variant::Kind::Currency && b.kind() != Variant::Kind::Currency) {
            if (!(ASubtract ? __builtin_sub_overflow(a.toInt(), b.toInt(), &r)
                            : __builtin_add_overflow(a.toInt(), b.toInt(), &r)))
                return Variant(r);
        } else {
            qint64 x = 0, y = 0;
            if (ScaledOf(a, x) && ScaledOf(b, y) &&
                !(ASubtract ? __builtin_sub_overflow(x, y, &r) : __builtin_add_overflow(x, y, &r)))
                return Variant::fromCurrencyScaled(r);
        }
    }
    return Variant(ASubtract ? a.toDouble() - b.toDouble() : a.toDouble() + b.toDouble());
}

Variant Truth(bool AValue)
{
    return Variant(qint64(AValue ? 1 : 0));
}

// Null equals only Null and is lower than every other value; numbers (and date-times) compare as numbers,
// anything else as text.
int Compare(const Variant &A, const Variant &B)
{
    if (A.isEmpty() || B.isEmpty())
        return int(!A.isEmpty()) - int(!B.isEmpty());
    const bool aNum = IsNumeric(A) || A.kind() == Variant::Kind::DateTime;
    const bool bNum = IsNumeric(B) || B.kind() == Variant::Kind::DateTime;
    if (aNum && bNum) {
        if (IsExact(A) && IsExact(B)) {
            qint64 x = 0, y = 0;
            if (ScaledOf(A, x) && ScaledOf(B, y))
                return x < y ? -1 : x > y ? 1 : 0;
        }
        const double x = A.toDouble(), y = B.toDouble();
        return x < y ? -1 : x > y ? 1 : 0;
    }
    const int c = A.toString().compare(B.toString());
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// A value joined to a text (Add), as the user reads it: a date or date-time (of a date field, today, now) as the
// short date, with the time when it is not midnight; a number of a number field as the card shows it; other numbers with the regional decimal
// separator and no thousands separators. ANode is the formula node that gave the value.
QString JoinText(const Variant &AValue, const TFrmlIt *ANode)
{
    const TFldType type = ANode && ANode->FldValue() ? ANode->FldValue()->FldType() : ftNone;
    const LocalFormat::Settings s = LocalFormat::Settings::current();
    const bool today = ANode && ANode->Func() == ffCurD;
    if (type == ftDate || type == ftDateTime || today || AValue.kind() == Variant::Kind::DateTime) {
        const double serial = AValue.toDateTime();
        return serial == std::trunc(serial) ? LocalFormat::DateText(serial, s) : LocalFormat::DateTimeText(serial, s);
    }
    if (!AValue.isNumeric())
        return AValue.toString();
    if (type == ftNum182 || type == ftNum183 || type == ftNum184)
        return DB().VarToStrByFldType(AValue, type, true);
    switch (AValue.kind()) {
    case Variant::Kind::Int: return LocalFormat::FormatInt(AValue.toInt(), false, s);
    case Variant::Kind::Currency: return LocalFormat::FormatScaled(AValue.toCurrencyScaled(), 4, false, false, s);
    default: {
        QLocale loc = s.locale;
        loc.setNumberOptions(loc.numberOptions() | QLocale::OmitGroupSeparator);
        return loc.toString(AValue.toDouble(), 'g', 15);
    }
    }
}

} // namespace

// The value of a record's formula nodes. Reading another item computes it first when it waits for its value;
// reading an item being computed (a cycle) beeps and takes its current value.
class TRecCalc
{
public:
    explicit TRecCalc(TRec &ARec) : m_rec(ARec) {}

    Variant Eval(const TFrmlIt *ANode);

private:
    Variant Arg(const TFrmlIt *ANode, int AIndex) { return Eval(ANode->FrmlItList[AIndex]); }
    TRecItem *ItemOf(const TFld *AFld);
    const Variant &Read(TRecItem *AItem);
    Variant Operand(const TFrmlIt *ANode);
    Variant Add(const TFrmlIt *ANode);
    Variant Inc(const TFrmlIt *ANode);
    Variant LockedCounter(FbTransaction &ATr, const TFld *AFld, const Variant &AKey);

    TRec &m_rec;
};

TRecItem *TRecCalc::ItemOf(const TFld *AFld)
{
    TRecItem *item = m_rec.RecItemByFld(AFld);
    if (!item)
        RaiseErrFmt(QStringLiteral("TRec.CalcRecItem: Поле \"%s\" не принадлежит объекту \"%s\"."),
                    {AFld->Name(), m_rec.Obj()->Name()});
    return item;
}

const Variant &TRecCalc::Read(TRecItem *AItem)
{
    if (AItem->CalcState == csNeed)
        m_rec.CalcRecItem(AItem);
    else if (AItem->CalcState == csCalc)
        MessageBeep();
    return AItem->Value();
}

Variant TRecCalc::Operand(const TFrmlIt *ANode)
{
    if (ANode->Path.IsEmpty())
        return Read(ItemOf(ANode->FldValue()));
    TRecItem *first = ItemOf(ANode->Path.First());
    Read(first);
    return first->GetFldValue(ANode);
}

Variant TRecCalc::Add(const TFrmlIt *ANode)
{
    Variant run = Arg(ANode, 0);
    // The node that gave the running value while it is not a text yet.
    const TFrmlIt *runNode = ANode->FrmlItList[0];
    bool isNull = run.isEmpty();
    for (int i = 1; i < ANode->FrmlItList.Count(); ++i) {
        const TFrmlIt *node = ANode->FrmlItList[i];
        const Variant r = Eval(node);
        if (isNull || r.isEmpty()) {
            isNull = true;
            continue;
        }
        if (IsNumeric(run) && IsNumeric(r)) {
            run = Arith(run, r, false);
            runNode = nullptr;
            continue;
        }
        run = Variant(JoinText(run, runNode) + JoinText(r, node));
        runNode = nullptr;
    }
    return isNull ? Variant::null() : run;
}

Variant TRecCalc::LockedCounter(FbTransaction &ATr, const TFld *AFld, const Variant &AKey)
{
    // The latest committed value, locked by this transaction until it ends: two clients counting at once take
    // turns and never read the same value. A lock held by another client is waited for a while.
    const TObj *obj = AFld->Obj();
    FbStatement q(ATr.database() ? *ATr.database() : DB().Database(), &ATr);
    q.setSQL(Format(QStringLiteral("select %s from %s where %s = :KEY with lock"),
                    {SqlIdent::Check(AFld->Field()), SqlIdent::Check(obj->Table()),
                     SqlIdent::Check(obj->PKFld->Field())}));
    q.setParam(QStringLiteral("KEY"), AKey);
    constexpr int Attempts = 100;
    for (int attempt = 1;; ++attempt) {
        try {
            q.execQuery();
            break;
        } catch (const EFbError &e) {
            if (!e.isLockConflict())
                throw;
            if (attempt == Attempts)
                throw ExceptionPos(Format(QStringLiteral("Счетчик \"%s\" объекта \"%s\" сейчас изменяет другой "
                                                         "пользователь. Повторите попытку."),
                                          {AFld->Name(), obj->Name()}));
            QThread::msleep(20);
        }
    }
    const Variant value = q.eof() ? Variant::null() : q.field(0);
    q.close();
    return value;
}

Variant TRecCalc::Inc(const TFrmlIt *ANode)
{
    const TFrmlIt *arg = ANode->FrmlItList[0];
    TFld *fld = arg->FldValue();
    TRecItem *first = ItemOf(arg->Path.First());
    const Variant start = Read(first);
    if (start.isEmpty())
        return Variant::null();
    TDB &db = DB();
    const bool inChangeTr = first->RefreshValuesInChangeTR;

    // The key of the counter's row, reached along the path from the first item's value.
    TObj *from = arg->Path.First()->FKObj();
    TFltr keyFltr;
    keyFltr.AddChild(nullptr, Variant::null(), from->PKFld, nullptr, false, fitEqual, fitvConst, start, fifNone,
                     nullptr, Variant::null());
    TSQL sql;
    sql.NoAcc = true;
    sql.SkipReadAcc = true;
    sql.SetObj(from);
    sql.AddFltr(&keyFltr);
    const int column = sql.AddSelFld(fld->Obj()->PKFld, sql.AddJoin(fld, arg->Path, true));
    Variant key;
    {
        std::unique_ptr<FbStatement> q = db.CreateIBSQLS(inChangeTr);
        q->setSQL(sql.GetSelectSQL(true, false));
        sql.SetFltrParams(*q);
        q->execQuery();
        key = q->eof() ? Variant::null() : q->field(column);
        q->close();
    }
    if (key.isEmpty())
        return Variant::null();

    // Counted in a transaction of its own unless the path item works in the caller's.
    std::unique_ptr<FbTransaction> own;
    FbTransaction *tr = &db.ChangeTr();
    if (!inChangeTr) {
        own = db.CreateChTr();
        own->start();
        tr = own.get();
    }
    try {
        TRec counter(inChangeTr, tr);
        counter.SetObj(fld->Obj());
        counter.AddToSelect({fld->Field()});
        counter.SetRecId(key.toInt());
        TRecItem *item = counter.RecItemByFld(fld);
        item->InitValue(LockedCounter(*tr, fld, key), false);
        Variant result = Variant::null();
        if (!item->Value().isEmpty()) {
            item->SetValue(Arith(item->Value(), Variant(qint64(1)), false));
            counter.Post();
            result = item->Value();
        }
        if (own)
            own->commit();
        return result;
    } catch (...) {
        if (own && own->active())
            own->rollback();
        throw;
    }
}

Variant TRecCalc::Eval(const TFrmlIt *ANode)
{
    const TFrmlFunc func = ANode->Func();
    if (func == ffNone)
        return ANode->FldValue() ? Operand(ANode) : ANode->Value();
    const int n = ANode->FrmlItList.Count();
    switch (func) {
    case ffAdd: return Add(ANode);
    case ffDed: {
        Variant run = Arg(ANode, 0);
        for (int i = 1; i < n; ++i) {
            const Variant r = Arg(ANode, i);
            run = run.isEmpty() || r.isEmpty() ? Variant::null() : Arith(run, r, true);
        }
        return run;
    }
    case ffMul: {
        Variant run = Arg(ANode, 0);
        run = run.isEmpty() ? run : Variant(ToNumber(run));
        for (int i = 1; i < n; ++i) {
            const Variant r = Arg(ANode, i);
            run = run.isEmpty() || r.isEmpty() ? Variant::null() : Variant(run.toDouble() * ToNumber(r));
        }
        return run;
    }
    case ffDiv: {
        Variant run = Arg(ANode, 0);
        run = run.isEmpty() ? Variant::null() : Variant(ToNumber(run));
        for (int i = 1; i < n; ++i) {
            const Variant r = Arg(ANode, i);
            const double d = r.isEmpty() ? 0 : ToNumber(r);
            if (run.isEmpty() || d == 0)
                run = Variant::null();
            else
                run = Variant(run.toDouble() / d);
        }
        return run;
    }
    case ffRate: {
        const Variant curr = Arg(ANode, 0);
        return m_rec.m_currRateTable->GetRate(curr, Arg(ANode, 1));
    }
    case ffCurD: return Variant(qint64(std::trunc(DB().CurrentDate())));
    case ffCurDT: return Variant::fromDateTime(DB().CurrentDateTime());
    case ffCurU: return Variant(DB().CurrentUserId);
    case ffIf: {
        const Variant c = Arg(ANode, 0);
        if (!IsNumeric(c))
            return Variant::null();
        return Arg(ANode, c.toDouble() != 0 ? 1 : 2);
    }
    case ffAnd:
    case ffOr: {
        // Each argument gives 1, 0 or Null; And stops at the first 0, Or at the first result that is not 0.
        Variant last = Variant::null();
        for (int i = 0; i < n; ++i) {
            const Variant v = Arg(ANode, i);
            last = IsNumeric(v) ? Truth(v.toDouble() != 0) : Variant::null();
            const bool zero = last == Variant(qint64(0));
            if (func == ffAnd ? zero : !zero)
                break;
        }
        return last;
    }
    case ffEqual: {
        const Variant first = Arg(ANode, 0);
        for (int i = 1; i < n; ++i)
            if (Compare(first, Arg(ANode, i)) != 0)
                return Truth(false);
        return Truth(true);
    }
    case ffGreater:
    case ffGreaterEqual:
    case ffLess:
    case ffLessEqual: {
        Variant prev = Arg(ANode, 0);
        for (int i = 1; i < n; ++i) {
            const Variant next = Arg(ANode, i);
            const int c = Compare(prev, next);
            const bool holds = func == ffGreater ? c > 0 : func == ffGreaterEqual ? c >= 0 : func == ffLess ? c < 0 : c <= 0;
            if (!holds)
                return Truth(false);
            prev = next;
        }
        return Truth(true);
    }
    case ffEmpty: return Truth(Arg(ANode, 0).isEmpty());
    case ffContaining: {
        const QString part = Arg(ANode, 0).toString();
        const QString whole = Arg(ANode, 1).toString();
        return Truth(!part.isEmpty() && whole.contains(part, Qt::CaseSensitive));
    }
    case ffNot: {
        const Variant v = Arg(ANode, 0);
        return IsNumeric(v) ? Truth(v.toDouble() == 0) : Variant::null();
    }
    case ffSimpleRoundTo: {
        const Variant x = Arg(ANode, 0), d = Arg(ANode, 1);
        if (!IsNumeric(x) || !IsNumeric(d))
            return Variant::null();
        const double p = std::pow(10.0, double(d.toInt()));
        const double v = x.toDouble();
        return Variant(p * std::trunc(v >= 0 ? v / p + 0.5 : v / p - 0.5));
    }
    case ffPercent: {
        const Variant a = Arg(ANode, 0), b = Arg(ANode, 1);
        if (!IsNumeric(a) || a.toDouble() == 0 || !IsNumeric(b))
            return Variant::null();
        return Variant(b.toDouble() / a.toDouble() * 100);
    }
    case ffNumberPercent: {
        const Variant a = Arg(ANode, 0), b = Arg(ANode, 1);
        if (!IsNumeric(a) || !IsNumeric(b))
            return Variant::null();
        return Variant(a.toDouble() * b.toDouble() / 100);
    }
    case ffDayOf:
    case ffWeekOf:
    case ffMonthOf:
    case ffYearOf: {
        const Variant v = Arg(ANode, 0);
        if (!IsNumeric(v))
            return Variant::null();
        const QDate d = DateSerial::toDate(v.toDouble());
        const int part = func == ffDayOf ? d.day() : func == ffWeekOf ? d.weekNumber() : func == ffMonthOf ? d.month() : d.year();
        return Variant(qint64(part));
    }
    case ffInc: return Inc(ANode);
    default: break;
    }
    RaiseErrFmt(QStringLiteral("TRec.CalcRecItem: Функция \"%s\" неизвестна системе."), {DB().FrmlFuncToName(func)});
}

// ---- TRec: what to recompute ----

Variant TRec::Calc(const TFrmlIt *ANode)
{
    return TRecCalc(*this).Eval(ANode);
}

void TRec::CalcRecItem(TRecItem *ARecItem)
{
    if (ARecItem->CalcState != csNeed) {
        MessageBeep();
        return;
    }
    ARecItem->CalcState = csCalc;
    const Variant value = TRecCalc(*this).Eval(ARecItem->Frml.RootFrmlIt());
    ARecItem->SetValue(value);
}

void TRec::MarkDependents(TRecItem *ARecItem)
{
    // Only items that were up to date are marked and followed, so formulas that read each other are marked once
    // and the marking ends; the cycle shows at evaluation time (a beep and the current value).
    for (TRecItem *d : ARecItem->FrmlRecItemList) {
        if (d->CalcState == csNorm) {
            d->CalcState = csNeed;
            MarkDependents(d);
        }
    }
}

void TRec::RunCalc(const std::function<void()> &AWork)
{
    Calcing = true;
    try {
        AWork();
    } catch (...) {
        // The items computed so far keep their values; the one that failed and those not reached yet still wait for
        // theirs, so the next recalculation computes them.
        for (const auto &item : m_items)
            if (item->CalcState == csCalc)
                item->CalcState = csNeed;
        Calcing = false;
        throw;
    }
    Calcing = false;
}

void TRec::RecItemChanged(TRecItem *ARecItem)
{
    if (Calcing) {
        ARecItem->CalcState = csNorm;
        return;
    }
    MarkDependents(ARecItem);
    RunCalc([&] {
        const TFld *fld = ARecItem->Fld;
        if (UpdForChange && fld->TriDst() == 0 && !fld->UpdFrml())
            for (const auto &item : m_items)
                if (item->Fld->UpdFrml() && !item->Frml.IsEmpty())
                    item->CalcState = csNeed;
        for (const auto &item : m_items) {
            if (item->CalcState == csNeed)
                CalcRecItem(item.get());
            else if (item->CalcState == csCalc)
                MessageBeep();
        }
    });
}

void TRec::CalcRecItems(bool AUpdFrmlDblOnly)
{
    for (const auto &item : m_items) {
        if (item->Frml.IsEmpty())
            continue;
        if (!AUpdFrmlDblOnly) {
            item->CalcState = csNeed;
        } else if (item->Fld->UpdFrmlDbl()) {
            item->CalcState = csNeed;
            MarkDependents(item.get());
        }
    }
    RunCalc([&] {
        for (const auto &item : m_items)
            if (!item->Frml.IsEmpty() && item->CalcState == csNeed)
                CalcRecItem(item.get());
    });
}
