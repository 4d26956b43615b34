/*
 * Turns formula text into a TFrmlIt tree by recursive descent over the fields of one object.
 * Precedence runs from loosest to tightest: "или", "и", one comparison, "+" and "-", "*" and "/",
 * then primaries. Primaries are brackets, quoted strings, numbers and dates, function calls, field
 * paths and Да/Нет. Each level consumes text at m_pos and returns a subtree. Faults throw
 * EFrmlParse with the offset and a reason, and the Level guard caps nesting.
 */
#include "client/catalog/FrmlParser.h"

#include "client/catalog/Fld.h"
#include "client/catalog/Frml.h"
#include "client/catalog/FrmlIt.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/core/CodeEnums.h"
#include "client/core/DB.h"
#include "client/core/LocalFormat.h"
#include "foundation/Format.h"

#include <QList>

#include <vector>

// APosition is a 0-based offset into the text, and the message shows it 1-based, so offset 0 reads
// as position 1.
EFrmlParse::EFrmlParse(int APosition, const QString &AReason)
    : ExceptionPos(Format(QStringLiteral("Ошибка в формуле в позиции %d: %s"), {APosition + 1, AReason})),
      Position(APosition), Reason(AReason)
{
}

namespace {

using Node = std::unique_ptr<TFrmlIt>;

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

class Parser
{
public:
    // m_text is a reference, so the text must outlive the parser, and FrmlParse keeps both within
    // one call. The function names are read once here, one for each code from ffAdd to ffInc, as
    // the DB names them.
    Parser(const QString &AText, TObj *AObj) : m_text(AText), m_obj(AObj), m_db(DB()), m_settings(LocalFormat::Settings::current())
    {
        for (int f = ffAdd; f <= ffInc; ++f)
            m_funcs.append({m_db.FrmlFuncToName(TFrmlFunc(f)), TFrmlFunc(f)});
    }

    // Blank text yields null, meaning no formula. Anything left after a full expression fails and
    // shows up to 20 characters of it. For example, the second comparison in "a < b < c" is left
    // over.
    Node Parse()
    {
        skip();
        if (atEnd())
            return nullptr;
        Node root = parseOr();
        skip();
        if (!atEnd())
            fail(m_pos, QStringLiteral("лишний текст \"%1\"").arg(m_text.mid(m_pos, 20)));
        return root;
    }

private:
    [[noreturn]] void fail(int APos, const QString &AReason) const { throw EFrmlParse(APos, AReason); }

    // Every bracket and function call descends the parser (and later every walk over the tree) by one level: a
    // depth no formula needs is refused before the stack runs out.
    static constexpr int MaxDepth = 200;
    // Counts nesting for the lifetime of one bracket or argument list. The destructor undoes the
    // count even when a deeper level throws, and level 201 fails at the current position.
    struct Level
    {
        Level(Parser &AParser) : m_parser(AParser)
        {
            if (++m_parser.m_depth > MaxDepth)
                m_parser.fail(m_parser.m_pos, QStringLiteral("скобки и функции вложены глубже %1 уровней").arg(MaxDepth));
        }
        ~Level() { --m_parser.m_depth; }
        Parser &m_parser;
    };

    bool atEnd() const { return m_pos >= m_text.size(); }
    QChar peek(int AOffset = 0) const
    {
        const int i = m_pos + AOffset;
        return i < m_text.size() ? m_text.at(i) : QChar();
    }
    void skip()
    {
        while (!atEnd() && m_text.at(m_pos).isSpace())
            ++m_pos;
    }
    // A word operator ("и", "или", "содержится в") at the position, standing alone.
    bool word(const QString &AWord)
    {
        skip();
        // The match is case-insensitive, and the next character must not be a letter, digit or
        // underscore. So "и" does not match the start of "имя".
        if (m_text.mid(m_pos, AWord.size()).compare(AWord, Qt::CaseInsensitive) != 0)
            return false;
        const int end = m_pos + int(AWord.size());
        if (end < m_text.size() && isWordChar(m_text.at(end)))
            return false;
        m_pos = end;
        return true;
    }
    // Unlike word, this has no boundary check, so "<" matches the start of "<=". That is why
    // parseCmp tries the two-character operators first.
    bool symbol(const QString &ASymbol)
    {
        skip();
        if (!m_text.mid(m_pos).startsWith(ASymbol))
            return false;
        m_pos += int(ASymbol.size());
        return true;
    }

    Node func(TFrmlFunc AFunc, std::vector<Node> AArgs)
    {
        // Each node is a new FRMLIT row built from the catalog, and the arguments are moved in as
        // owned children in order.
        Node n = std::make_unique<TFrmlIt>(ObjList());
        n->SetFunc(AFunc);
        for (Node &a : AArgs)
            n->FrmlItList.Add(std::move(a));
        return n;
    }

    // A chain of one word operator: one node with every operand as an argument.
    Node chain(const QString &AWord, TFrmlFunc AFunc, Node (Parser::*ANext)())
    {
        std::vector<Node> args;
        args.push_back((this->*ANext)());
        while (word(AWord))
            args.push_back((this->*ANext)());
        // A single operand is returned as it is, so no one-argument node is made. "a или b или c"
        // gives one Or node with three arguments.
        if (args.size() == 1)
            return std::move(args.front());
        return func(AFunc, std::move(args));
    }

    Node parseOr() { return chain(QStringLiteral("или"), ffOr, &Parser::parseAnd); }
    Node parseAnd() { return chain(QStringLiteral("и"), ffAnd, &Parser::parseCmp); }

    // Allows at most one comparison, between two sums. ">=" and "<=" are listed before "=", ">"
    // and "<", so that symbol takes the longer operator.
    Node parseCmp()
    {
        Node left = parseAdd();
        static const QList<QPair<QString, TFrmlFunc>> ops{{QStringLiteral(">="), ffGreaterEqual},
                                                          {QStringLiteral("<="), ffLessEqual},
                                                          {QStringLiteral("="), ffEqual},
                                                          {QStringLiteral(">"), ffGreater},
                                                          {QStringLiteral("<"), ffLess}};
        TFrmlFunc op = ffNone;
        for (const auto &o : ops)
            if (symbol(o.first)) {
                op = o.second;
                break;
            }
        // Each of the two words gets its own boundary check, and any spacing between them is
        // accepted.
        if (op == ffNone && word(QStringLiteral("содержится")) && word(QStringLiteral("в")))
            op = ffContaining;
        if (op == ffNone)
            return left;
        std::vector<Node> args;
        args.push_back(std::move(left));
        args.push_back(parseAdd());
        return func(op, std::move(args));
    }

    // "+" binds looser than "-": "a - b + c" is the sum of (a - b) and c, "a + b - c" the sum of a and (b - c), as
    // the text form writes them; both are the same value as left to right.
    Node parseAdd()
    {
        std::vector<Node> sum;
        std::vector<Node> diff;
        diff.push_back(parseMul());
        // closeDiff turns the pending run of subtrahends into one summand. For "a - b + c", diff
        // is [a, b] until "+" closes it to Ded(a, b) and starts diff [c]. The end then gives
        // Add(Ded(a, b), c).
        auto closeDiff = [&] {
            if (diff.size() == 1)
                sum.push_back(std::move(diff.front()));
            else
                sum.push_back(func(ffDed, std::move(diff)));
            diff.clear();
        };
        for (;;) {
            if (symbol(QStringLiteral("+"))) {
                closeDiff();
                diff.push_back(parseMul());
            } else if (minusOperator()) {
                diff.push_back(parseMul());
            } else {
                break;
            }
        }
        closeDiff();
        if (sum.size() == 1)
            return std::move(sum.front());
        return func(ffAdd, std::move(sum));
    }

    // Any "-" after an operand is subtraction, even when a digit follows. Only where an operand is
    // expected does parsePrimary read "-5" as a negative number.
    bool minusOperator()
    {
        skip();
        if (peek() != QLatin1Char('-'))
            return false;
        ++m_pos;
        return true;
    }

    // A run of "*" or of "/" is one node; a change of operator starts a new node over the previous one.
    Node parseMul()
    {
        // Example: in "a*b*c/d" the run of "*" gives Mul(a, b, c), then "/" starts Div(Mul(a, b,
        // c), d).
        Node left = parsePrimary();
        for (;;) {
            TFrmlFunc op = ffNone;
            if (symbol(QStringLiteral("*")))
                op = ffMul;
            else if (symbol(QStringLiteral("/")))
                op = ffDiv;
            else
                return left;
            std::vector<Node> args;
            args.push_back(std::move(left));
            args.push_back(parsePrimary());
            const QString sym = op == ffMul ? QStringLiteral("*") : QStringLiteral("/");
            while (symbol(sym))
                args.push_back(parsePrimary());
            left = func(op, std::move(args));
        }
    }

    Node parsePrimary()
    {
        skip();
        const int start = m_pos;
        if (atEnd())
            fail(m_pos, QStringLiteral("формула обрывается, ожидается значение"));
        const QChar c = peek();
        if (c == QLatin1Char('(')) {
            // The Level is taken before "(" is consumed, so nesting that is too deep is reported
            // at the bracket. The brackets leave no node of their own.
            const Level level(*this);
            ++m_pos;
            Node inner = parseOr();
            if (!symbol(QStringLiteral(")")))
                fail(m_pos, QStringLiteral("ожидается \")\""));
            return inner;
        }
        if (c == QLatin1Char('\''))
            return parseString();
        // A minus counts as a sign only when a digit follows at once, so "- 5" with a space is not
        // read as a literal.
        if (c.isDigit() || (c == QLatin1Char('-') && peek(1).isDigit()))
            return parseLiteral();

        // The longest function or field name that stands here.
        int funcLen = 0;
        TFrmlFunc funcFound = ffNone;
        for (const auto &f : m_funcs) {
            const int len = matchName(f.first);
            if (len > funcLen) {
                funcLen = len;
                funcFound = f.second;
            }
        }
        TFld *fld = nullptr;
        const int fldLen = matchField(m_obj, fld);
        const bool callFollows = funcLen > 0 && nextNonSpace(m_pos + funcLen) == QLatin1Char('(');
        // The longer of the function match and the field match wins. On a tie the function is
        // taken when "(" follows or no field matched. So a field sharing a function's name is read
        // as the field unless it is called.
        if (funcLen > 0 && (funcLen > fldLen || (funcLen == fldLen && (callFollows || !fld))))
            return parseFunction(funcFound, funcLen);
        if (fld)
            return parseField();
        // Да and Нет are tried only after functions and fields, so a field or function with that
        // name takes precedence. They become ftBool constants 1 and 0.
        for (const auto &b : {qMakePair(QStringLiteral("Да"), 1), qMakePair(QStringLiteral("Нет"), 0)}) {
            const int len = matchName(b.first);
            if (len > 0) {
                m_pos += len;
                Node n = std::make_unique<TFrmlIt>(ObjList());
                n->SetFldType(ftBool);
                n->SetValue(b.second);
                return n;
            }
        }
        // For the message, the word at the start is taken up to the first non-word character. An
        // empty word means the character itself cannot start an operand.
        int end = start;
        while (end < m_text.size() && isWordChar(m_text.at(end)))
            ++end;
        if (end == start)
            fail(start, QStringLiteral("неожиданный символ \"%1\"").arg(c));
        fail(start, QStringLiteral("в объекте \"%1\" нет поля или функции \"%2\"")
                        .arg(m_obj->Name(), m_text.mid(start, end - start)));
    }

    QChar nextNonSpace(int AFrom) const
    {
        while (AFrom < m_text.size() && m_text.at(AFrom).isSpace())
            ++AFrom;
        return AFrom < m_text.size() ? m_text.at(AFrom) : QChar();
    }

    // The length of AName at the position (case-insensitive, not followed by a letter or digit), or 0.
    int matchName(const QString &AName) const
    {
        if (AName.isEmpty() || m_text.mid(m_pos, AName.size()).compare(AName, Qt::CaseInsensitive) != 0)
            return 0;
        const int end = m_pos + int(AName.size());
        // The boundary is checked only when the name ends in a word character, so a name ending in
        // punctuation may be followed directly by a letter.
        if (end < m_text.size() && isWordChar(m_text.at(end)) && isWordChar(AName.back()))
            return 0;
        return int(AName.size());
    }

    int matchField(TObj *AObj, TFld *&AFld) const
    {
        AFld = nullptr;
        int best = 0;
        // The longest field name wins. Equal lengths keep the earlier field in FldList order,
        // because the comparison is strict.
        for (TFld *f : AObj->FldList) {
            const int len = matchName(f->Name());
            if (len > best) {
                best = len;
                AFld = f;
            }
        }
        return best;
    }

    // Walks a link path. Each step matches a field of the current object. When a field of the
    // link's target follows ">", the step records the link and moves on to the target. If Клиент
    // is a link to an object with a field Город, "Клиент>Город" gives a node for Город with Path
    // [Клиент].
    Node parseField()
    {
        TObj *obj = m_obj;
        TFldList path;
        for (;;) {
            skip();
            const int start = m_pos;
            TFld *fld = nullptr;
            const int len = matchField(obj, fld);
            if (!fld)
                fail(start, QStringLiteral("в объекте \"%1\" нет такого поля").arg(obj->Name()));
            m_pos += len;
            skip();
            // ">=" after a field is a comparison, never a path step.
            if (peek() != QLatin1Char('>') || peek(1) == QLatin1Char('='))
                return fieldNode(fld, path);
            // "Поле>" goes on through the link only when a field of the target follows; otherwise ">" compares.
            TObj *target = fld->FldType() == ftFK ? fld->FKObj() : nullptr;
            if (!target || !fieldAfter(target))
                return fieldNode(fld, path);
            ++m_pos;
            path.Add(fld);
            obj = target;
        }
    }

    Node fieldNode(TFld *AFld, const TFldList &APath)
    {
        // Path is copied into the node as references, and HasPath records whether it is non-empty.
        Node n = std::make_unique<TFrmlIt>(ObjList());
        n->SetFldValue(AFld);
        n->Path.Assign(APath);
        n->SetHasPath(!APath.IsEmpty());
        return n;
    }

    // Whether a field of AObj follows the ">" at the position.
    bool fieldAfter(TObj *AObj)
    {
        if (!AObj)
            return false;
        // Looks ahead without consuming, since m_pos is restored whatever is found.
        const int saved = m_pos;
        ++m_pos;
        skip();
        TFld *f = nullptr;
        const bool found = matchField(AObj, f) > 0;
        m_pos = saved;
        return found;
    }

    Node parseFunction(TFrmlFunc AFunc, int ALen)
    {
        // ALen is the length of the name matched at m_pos, and start keeps the name's position for
        // the error text.
        const int start = m_pos;
        m_pos += ALen;
        skip();
        std::vector<Node> args;
        if (peek() != QLatin1Char('(')) {
            // Only these four functions may be written without brackets. Any other function name
            // not followed by "(" fails.
            if (AFunc == ffCurD || AFunc == ffCurDT || AFunc == ffCurU || AFunc == ffParId)
                return func(AFunc, {});
            fail(m_pos, QStringLiteral("после \"%1\" ожидается \"(\"").arg(m_text.mid(start, ALen)));
        }
        ++m_pos;
        skip();
        // "F()" gives a node with no arguments and takes no Level.
        if (peek() == QLatin1Char(')')) {
            ++m_pos;
            return func(AFunc, {});
        }
        const Level level(*this);
        for (;;) {
            // Arguments are full expressions separated by ";". An empty argument, as in "F(a;)",
            // fails in parsePrimary on the unexpected ")".
            args.push_back(parseOr());
            if (symbol(QStringLiteral(";")))
                continue;
            if (symbol(QStringLiteral(")")))
                break;
            fail(m_pos, QStringLiteral("ожидается \";\" или \")\""));
        }
        return func(AFunc, std::move(args));
    }

    Node parseString()
    {
        // A doubled quote inside the string stands for one quote, so 'it''s' yields it's. A
        // missing closing quote is reported at the opening one.
        const int start = m_pos;
        ++m_pos;
        QString value;
        for (;;) {
            if (atEnd())
                fail(start, QStringLiteral("не закрыта кавычка"));
            const QChar c = m_text.at(m_pos++);
            if (c == QLatin1Char('\'')) {
                if (peek() == QLatin1Char('\'')) {
                    value += c;
                    ++m_pos;
                    continue;
                }
                break;
            }
            value += c;
        }
        Node n = std::make_unique<TFrmlIt>(ObjList());
        n->SetFldType(ftStr);
        n->SetValue(value);
        return n;
    }

    // A number, a date or a date and time in the user's regional form. Dates may hold spaces and month names, so
    // the longest text from here that reads as a date and time, or as a date, wins over the bare number.
    Node parseLiteral()
    {
        const int start = m_pos;
        // Takes the longest run of digits and decimal separators, with an optional leading minus.
        // numberEnd marks where a plain number would stop.
        int end = start;
        if (end < m_text.size() && m_text.at(end) == QLatin1Char('-'))
            ++end;
        while (end < m_text.size()
               && (m_text.at(end).isDigit() || m_text.mid(end).startsWith(m_settings.decimal)))
            end += m_text.at(end).isDigit() ? 1 : int(m_settings.decimal.size());
        const int numberEnd = end;

        TFldType type = ftInteg;
        Variant value;
        // Candidates are tried from at most 40 characters down to one character longer than the
        // number, skipping any that end on a space or inside a word. A date and time is tried only
        // when the candidate has ":". The first candidate the DB reads as a date and time, or else
        // as a date, ends the search.
        const int longest = int(qMin<qsizetype>(m_text.size(), start + 40));
        for (int stop = longest; stop > numberEnd && type == ftInteg; --stop) {
            if (m_text.at(stop - 1).isSpace() || (stop < m_text.size() && isWordChar(m_text.at(stop))
                                                  && isWordChar(m_text.at(stop - 1))))
                continue;
            const QString candidate = m_text.mid(start, stop - start);
            for (TFldType t : {ftDateTime, ftDate}) {
                if (t == ftDateTime && !candidate.contains(QLatin1Char(':')))
                    continue;
                try {
                    value = m_db.StrToVarByFldType(candidate, t);
                } catch (const ExceptionPos &) {
                    continue;
                }
                type = t;
                end = stop;
                break;
            }
        }
        if (type == ftInteg) {
            end = numberEnd;
            const QString text = m_text.mid(start, end - start);
            if (text.contains(m_settings.decimal)) {
                // With the separator ",", "12,345" has 6 - 2 - 1 = 3 decimals and becomes
                // ftNum183. Up to 2 decimals gives ftNum182, 4 gives ftNum184 and more fails. Text
                // without a separator keeps ftInteg.
                const int decimals = int(text.size() - text.indexOf(m_settings.decimal) - m_settings.decimal.size());
                if (decimals > 4)
                    fail(start, QStringLiteral("у числа \"%1\" больше 4 знаков после запятой").arg(text));
                type = decimals <= 2 ? ftNum182 : decimals == 3 ? ftNum183 : ftNum184;
            }
            // A conversion failure in the DB becomes an EFrmlParse at the start of the literal.
            try {
                value = m_db.StrToVarByFldType(text, type);
            } catch (const ExceptionPos &) {
                fail(start, QStringLiteral("\"%1\" не является числом или датой").arg(text));
            }
        }
        // The position moves past the date text when a date won, and past the number otherwise.
        m_pos = end;
        Node n = std::make_unique<TFrmlIt>(ObjList());
        n->SetFldType(type);
        n->SetValue(value);
        return n;
    }

    const QString &m_text;
    TObj *m_obj;
    TDB &m_db;
    // Read once at construction, so one parse uses one decimal separator throughout.
    LocalFormat::Settings m_settings;
    QList<QPair<QString, TFrmlFunc>> m_funcs;
    // m_pos is the 0-based offset of the next unread character, and m_depth counts the open
    // Levels.
    int m_pos = 0;
    int m_depth = 0;
};

} // namespace

std::unique_ptr<TFrmlIt> FrmlParse(const QString &AText, TObj *AObj)
{
    return Parser(AText, AObj).Parse();
}

void FrmlFromText(TFrml &AFrml, const QString &AText, TObj *AObj)
{
    // FrmlParse runs before SetRootFrmlIt, so a parse error leaves AFrml unchanged, while blank
    // text clears it.
    AFrml.SetRootFrmlIt(FrmlParse(AText, AObj));
}
