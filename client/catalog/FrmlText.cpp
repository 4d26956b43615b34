// The text form and the validation of formulas (TFrml and TFrmlIt, declared in client/catalog/Frml.h and FrmlIt.h).

#include "client/catalog/Fld.h"
#include "client/catalog/Frml.h"
#include "client/catalog/FrmlIt.h"
#include "client/core/CodeEnums.h"
#include "client/core/DB.h"
#include "foundation/ExceptionPos.h"
#include "foundation/Format.h"

#include <QStringList>

#include <functional>

namespace {

// Linear search over a short literal list, used to group functions that share a display rule or a
// parenthesis rule.
bool IsOneOf(TFrmlFunc AFunc, std::initializer_list<TFrmlFunc> AFuncs)
{
    for (TFrmlFunc f : AFuncs)
        if (f == AFunc)
            return true;
    return false;
}

// The arguments written between the parentheses of a function in its display form.
int ShownArgs(TFrmlFunc AFunc)
{
    // Text shows the smaller of this count and the child count. For example, ffIf with four
    // children shows only the first three. The -1 returned for every function not listed makes
    // that minimum negative, so no arguments are written and the result is the name followed by
    // "()".
    if (IsOneOf(AFunc, {ffRate, ffSimpleRoundTo, ffPercent, ffNumberPercent}))
        return 2;
    if (AFunc == ffIf)
        return 3;
    if (IsOneOf(AFunc, {ffEmpty, ffNot, ffDayOf, ffWeekOf, ffMonthOf, ffYearOf, ffInc}))
        return 1;
    return -1;
}

QString Parenthesised(const QString &AText)
{
    return Format(QStringLiteral("(%s)"), {AText});
}

// What a function needs of its arguments: the message when the count is wrong, or an empty text when it is right.
// A function the checks do not know gives its own message.
QString CountError(TFrmlFunc AFunc, int ACount)
{
    // The groups follow how Text writes each function. Infix chains take two or more arguments,
    // comparisons and the two-argument calls take exactly two, and the current-value functions
    // take none.
    switch (AFunc) {
    case ffAdd:
    case ffDed:
    case ffMul:
    case ffDiv:
    case ffAnd:
    case ffOr:
        return ACount >= 2 ? QString() : QStringLiteral("У функции должно быть 2 параметра или больше.");
    case ffCurD:
    case ffCurDT:
    case ffCurU:
    case ffParId:
        return ACount == 0 ? QString() : QStringLiteral("У функции не должно быть параметров.");
    case ffIf:
        return ACount == 3 ? QString() : QStringLiteral("У функции должно быть 3 параметра.");
    case ffEmpty:
    case ffNot:
    case ffDayOf:
    case ffWeekOf:
    case ffMonthOf:
    case ffYearOf:
    case ffInc:
        return ACount == 1 ? QString() : QStringLiteral("У функции должен быть 1 параметр.");
    case ffRate:
    case ffEqual:
    case ffGreater:
    case ffGreaterEqual:
    case ffLess:
    case ffLessEqual:
    case ffContaining:
    case ffSimpleRoundTo:
    case ffPercent:
    case ffNumberPercent:
        return ACount == 2 ? QString() : QStringLiteral("У функции должно быть 2 параметра.");
    case ffNone:
        break;
    }
    // ffNone and any enum value without a case end up here. So a TFrmlFunc missing from the switch
    // fails validation instead of passing.
    return QStringLiteral("Для этой функции забыли добавить проверки.");
}

// The counter's argument: a whole-number field of a linked row that no summary rule writes.
QString IncError(const TFrmlIt &AArg)
{
    // FldValue() is the field a node reads; a constant or a function node has none and fails the
    // first check. An empty Path means the field belongs to the formula's own object rather than
    // being reached through a link.
    const TFld *fld = AArg.FldValue();
    if (!fld)
        return QStringLiteral("У функции параметром должно быть поле.");
    if (AArg.Path.IsEmpty())
        return QStringLiteral("У функции параметром должно быть поле родительского объекта.");
    if (fld->FldType() != ftInteg)
        return Format(QStringLiteral("У функции параметром должно быть поле типа \"%s\"."),
                      {DB().FldTypeToName(ftInteg)});
    if (fld->TriDst() > 0)
        return QStringLiteral("У функции параметром не может быть поле-приемник.");
    return QString();
}

// Depth-first check that stops at the first bad node. AErrFrmlIt and AErrMsg are written only on
// failure, and false then propagates up unchanged. ARoot is true only for the call from isValid,
// so ffParId passes only as the whole formula. A node's own checks run before its children's, so a
// parent's error is reported ahead of any child's.
bool Validate(TFrmlIt *AIt, bool ARoot, TFrmlIt *&AErrFrmlIt, QString &AErrMsg)
{
    auto fail = [&](const QString &AMsg) {
        AErrFrmlIt = AIt;
        AErrMsg = AMsg;
        return false;
    };
    const TFrmlFunc func = AIt->Func();
    if (func == ffNone) {
        // A leaf must have no children; the message depends on whether it names a field or holds a
        // constant.
        if (!AIt->FrmlItList.IsEmpty())
            return fail(AIt->FldValue() ? QStringLiteral("У поля не должно быть параметров.")
                                        : QStringLiteral("У константы не должно быть параметров."));
        return true;
    }
    const QString count = CountError(func, AIt->FrmlItList.Count());
    if (!count.isEmpty())
        return fail(count);
    if (func == ffParId && !ARoot)
        return fail(QStringLiteral("Функция может быть только корневым элементом иерархии формулы."));
    if (func == ffInc) {
        // Indexing element 0 cannot fail here: CountError has already required exactly one
        // argument for ffInc.
        const QString inc = IncError(*AIt->FrmlItList[0]);
        if (!inc.isEmpty())
            return fail(inc);
    }
    for (TFrmlIt *child : AIt->FrmlItList)
        if (!Validate(child, false, AErrFrmlIt, AErrMsg))
            return false;
    return true;
}

// True when any leaf of the tree reads a field. A constant leaf counts as no field, and so does a
// function without arguments, since it is a leaf.
bool HasExt(const TFrmlIt *AIt)
{
    if (AIt->FrmlItList.IsEmpty())
        return AIt->FldValue() != nullptr;
    for (const TFrmlIt *child : AIt->FrmlItList)
        if (HasExt(child))
            return true;
    return false;
}

} // namespace

// A leaf prints as its link path plus the field name, as quoted text, or as a value formatted by
// its type; a function node prints in infix or call form. ffAdd never wraps its children, while
// ffDed wraps sums and differences. For example, an ffDed node over a and (b + c) gives "a - (b +
// c)".
QString TFrmlIt::Text(bool AFull) const
{
    const TFrmlFunc func = Func();
    if (func == ffNone) {
        if (m_fldValue)
            return Path.TextPath() + m_fldValue->Name();
        const TFldType type = FldType();
        // Single quotes inside the text are doubled, so the text it's becomes 'it''s'.
        if (type == ftStr)
            return QStringLiteral("'") + Value().toString().replace(QStringLiteral("'"), QStringLiteral("''")) +
                   QStringLiteral("'");
        return DB().VarToStrByFldType(Value(), type, false);
    }
    TDB &db = DB();
    // With AFull false, or for a function without children such as ffCurD, only the function's
    // name is written; this is the form for functions without arguments.
    if (!AFull || FrmlItList.IsEmpty())
        return db.FrmlFuncToName(func);
    auto joined = [&](const QString &ASep, const std::function<bool(const TFrmlIt &)> &AParens) {
        QStringList parts;
        for (const TFrmlIt *child : FrmlItList) {
            const QString text = child->Text(AFull);
            parts << (AParens(*child) ? Parenthesised(text) : text);
        }
        return parts.join(ASep);
    };
    auto funcOf = [](const TFrmlIt &AIt) { return AIt.Func(); };
    auto none = [](const TFrmlIt &) { return false; };
    // Comparisons print only their first two children. A node with fewer children shows just what
    // it has, and any extra children are left out.
    auto firstTwo = [&](const QString &ASep) {
        QStringList parts;
        for (int i = 0; i < qMin(2, FrmlItList.Count()); ++i)
            parts << FrmlItList[i]->Text(AFull);
        return parts.join(ASep);
    };
    switch (func) {
    case ffAdd: return joined(QStringLiteral(" + "), none);
    case ffDed:
        return joined(QStringLiteral(" - "), [&](const TFrmlIt &c) { return IsOneOf(funcOf(c), {ffAdd, ffDed}); });
    case ffMul:
    case ffDiv:
        return joined(func == ffMul ? QStringLiteral(" * ") : QStringLiteral(" / "),
                      [&](const TFrmlIt &c) { return IsOneOf(funcOf(c), {ffAdd, ffDed, ffMul, ffDiv}); });
    case ffAnd:
    case ffOr:
        return joined(func == ffAnd ? QStringLiteral(" и ") : QStringLiteral(" или "),
                      [](const TFrmlIt &c) { return c.FrmlItList.Count() >= 2; });
    case ffEqual: return firstTwo(QStringLiteral(" = "));
    case ffGreater: return firstTwo(QStringLiteral(" > "));
    case ffGreaterEqual: return firstTwo(QStringLiteral(" >= "));
    case ffLess: return firstTwo(QStringLiteral(" < "));
    case ffLessEqual: return firstTwo(QStringLiteral(" <= "));
    case ffContaining: return firstTwo(QStringLiteral(" содержится в "));
    case ffCurD:
    case ffCurDT:
    case ffCurU:
    case ffParId:
        // These functions get here only when they have children; without children the bare name
        // was already returned above. So a no-argument function that was given arguments raises
        // instead of printing.
        RaiseErrFmt(QStringLiteral("TFrmlIt.Text: Неизвестная функция \"%s\"."), {db.FrmlFuncToName(func)});
    default: break;
    }
    QStringList args;
    // Only the arguments ShownArgs allows are written, each through its own full Text.
    const int n = qMin(ShownArgs(func), FrmlItList.Count());
    for (int i = 0; i < n; ++i)
        args << FrmlItList[i]->Text(AFull);
    return db.FrmlFuncToName(func) + QStringLiteral("(") + args.join(QStringLiteral(";")) + QStringLiteral(")");
}

QString TFrml::Text() const
{
    // An empty formula gives an empty text, and the root is always printed in full.
    return m_root ? m_root->Text(true) : QString();
}

bool TFrml::isValid(TFrmlIt *&AErrFrmlIt, QString &AErrMsg) const
{
    AErrFrmlIt = nullptr;
    AErrMsg.clear();
    // The outputs are cleared first, so a caller never sees an earlier failure. An empty formula
    // is valid.
    return !m_root || Validate(m_root.get(), true, AErrFrmlIt, AErrMsg);
}

bool TFrml::HasExtFld() const
{
    // An empty formula reads no field.
    return m_root && HasExt(m_root.get());
}
