/*
 * Reads and writes JSON text for JsonValue. Json::parse runs a recursive-descent Parser that walks
 * the text once with a single index and builds the value tree, keeping the first error with its
 * position. JsonValue::write turns a tree back into compact text, and writeString escapes every
 * string, names included.
 */
#include "foundation/Json.h"

#include <cmath>

// Linear scan in pair order, so when a name occurs twice the first pair wins; an empty object
// gives null.
const JsonValue *JsonObject::find(const QString &name) const
{
    for (const auto &p : pairs)
        if (p.first == name)
            return &p.second;
    return nullptr;
}

namespace Json {

void writeString(QString &out, const QString &s, bool ascii)
{
    static const char hex[] = "0123456789ABCDEF";
    out += QLatin1Char('"');
    for (QChar qc : s) {
        const char16_t c = qc.unicode();
        switch (c) {
        case '\b': out += QLatin1String("\\b"); continue;
        case '\t': out += QLatin1String("\\t"); continue;
        case '\n': out += QLatin1String("\\n"); continue;
        case '\f': out += QLatin1String("\\f"); continue;
        case '\r': out += QLatin1String("\\r"); continue;
        case '"': out += QLatin1String("\\\""); continue;
        case '\\': out += QLatin1String("\\\\"); continue;
        // JSON allows "/" either escaped or literal; only the ascii form escapes it.
        case '/':
            if (ascii) {
                out += QLatin1String("\\/");
                continue;
            }
            break;
        default: break;
        }
        if (c < 32 || (ascii && c > 127)) {
            out += QLatin1String("\\u");
            out += QLatin1Char(hex[(c >> 12) & 15]);
            out += QLatin1Char(hex[(c >> 8) & 15]);
            out += QLatin1Char(hex[(c >> 4) & 15]);
            out += QLatin1Char(hex[c & 15]);
        } else {
            out += qc;
        }
    }
    out += QLatin1Char('"');
}

namespace {

// Holds a reference to the text, not a copy, so it must not outlive it; i is the only read
// position and advances past whatever each method consumes.
class Parser
{
public:
    explicit Parser(const QString &t) : s(t) {}

    bool run(JsonValue &v, QString &error)
    {
        skipWs();
        if (!value(v, 0)) {
            // Falls back to a generic message if no step recorded one.
            error = err.isEmpty() ? QStringLiteral("invalid JSON") : err;
            return false;
        }
        skipWs();
        // Anything but whitespace after the top-level value is rejected, so "1 2" or "{} x" fails.
        if (i != s.size()) {
            error = QStringLiteral("unexpected text at position %1").arg(i);
            return false;
        }
        return true;
    }

private:
    static constexpr int MaxDepth = 256;
    const QString &s;
    qsizetype i = 0;
    QString err;

    // Only the first failure is recorded, so outer levels returning false afterwards cannot
    // overwrite it with a vaguer message or position.
    bool fail(const QString &m)
    {
        if (err.isEmpty())
            err = QStringLiteral("%1 at position %2").arg(m).arg(i);
        return false;
    }
    void skipWs()
    {
        while (i < s.size()) {
            char16_t c = s.at(i).unicode();
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
                break;
            ++i;
        }
    }
    bool literal(const char *word)
    {
        // On a mismatch, i points at the first differing character, and that is the position the
        // error reports.
        for (const char *p = word; *p; ++p, ++i)
            if (i >= s.size() || s.at(i) != QLatin1Char(*p))
                return fail(QStringLiteral("invalid literal"));
        return true;
    }
    bool value(JsonValue &v, int depth)
    {
        // Depth rises with each nested array or object; the bound stops input such as thousands of
        // '[' from exhausting the stack through recursion.
        if (depth > MaxDepth)
            return fail(QStringLiteral("nesting too deep"));
        if (i >= s.size())
            return fail(QStringLiteral("unexpected end"));
        switch (s.at(i).unicode()) {
        case '{': return object(v, depth);
        case '[': return array(v, depth);
        case '"': {
            QString str;
            if (!string(str))
                return false;
            v = JsonValue::string(std::move(str));
            return true;
        }
        case 't': if (!literal("true")) return false; v = JsonValue::boolean(true); return true;
        case 'f': if (!literal("false")) return false; v = JsonValue::boolean(false); return true;
        case 'n': if (!literal("null")) return false; v = JsonValue(); return true;
        // Anything else is tried as a number, so a stray character such as '+' or 'x' fails there
        // as "invalid value".
        default: return number(v);
        }
    }
    bool number(JsonValue &v)
    {
        qsizetype start = i;
        bool isInt = true;
        if (i < s.size() && s.at(i) == QLatin1Char('-'))
            ++i;
        qsizetype digits = i;
        // At least one ASCII digit is required; isDigit alone would also accept digits of other
        // scripts, hence the check below 128.
        while (i < s.size() && s.at(i).isDigit() && s.at(i).unicode() < 128)
            ++i;
        if (i == digits)
            return fail(QStringLiteral("invalid value"));
        if (i < s.size() && s.at(i) == QLatin1Char('.')) {
            isInt = false;
            ++i;
            qsizetype f = i;
            while (i < s.size() && s.at(i).unicode() >= '0' && s.at(i).unicode() <= '9')
                ++i;
            if (i == f)
                return fail(QStringLiteral("invalid number"));
        }
        if (i < s.size() && (s.at(i) == QLatin1Char('e') || s.at(i) == QLatin1Char('E'))) {
            isInt = false;
            ++i;
            if (i < s.size() && (s.at(i) == QLatin1Char('+') || s.at(i) == QLatin1Char('-')))
                ++i;
            qsizetype e = i;
            while (i < s.size() && s.at(i).unicode() >= '0' && s.at(i).unicode() <= '9')
                ++i;
            if (i == e)
                return fail(QStringLiteral("invalid number"));
        }
        const QString text = s.mid(start, i - start);
        bool ok = false;
        // A number with no fraction and no exponent is kept as a 64-bit integer. One beyond
        // qint64, such as 9223372036854775808, fails toLongLong and falls through to a double.
        if (isInt) {
            qint64 n = text.toLongLong(&ok);
            if (ok) {
                v = JsonValue::integer(n);
                return true;
            }
        }
        double d = text.toDouble(&ok);
        // An exponent such as 1e999 overflows to infinity; it is rejected here instead of stored.
        if (!ok || !std::isfinite(d))
            return fail(QStringLiteral("invalid number"));
        v = JsonValue::number(d);
        return true;
    }
    // Reads exactly four hex digits into one UTF-16 unit, e.g. "00e9" gives 14*16+9 = 233. A
    // surrogate pair arrives as two escapes, each appended on its own, so together they rebuild
    // the character.
    bool hex4(char16_t &out)
    {
        if (i + 4 > s.size())
            return fail(QStringLiteral("invalid escape"));
        out = 0;
        for (int k = 0; k < 4; ++k) {
            int d = QChar(s.at(i++)).digitValue();
            char16_t c = s.at(i - 1).unicode();
            if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
            else if (!(c >= '0' && c <= '9')) return fail(QStringLiteral("invalid escape"));
            out = char16_t(out * 16 + d);
        }
        return true;
    }
    bool string(QString &out)
    {
        // Called with i on the opening quote; on success i ends just past the closing quote.
        ++i; // opening quote
        while (true) {
            if (i >= s.size())
                return fail(QStringLiteral("unterminated string"));
            QChar c = s.at(i++);
            if (c == QLatin1Char('"'))
                return true;
            // Raw control characters must be escaped inside JSON strings, so one below 32 ends the
            // parse.
            if (c.unicode() < 32)
                return fail(QStringLiteral("control character in string"));
            if (c != QLatin1Char('\\')) {
                out += c;
                continue;
            }
            if (i >= s.size())
                return fail(QStringLiteral("unterminated string"));
            switch (s.at(i++).unicode()) {
            case '"': out += QLatin1Char('"'); break;
            case '\\': out += QLatin1Char('\\'); break;
            case '/': out += QLatin1Char('/'); break;
            case 'b': out += QLatin1Char('\b'); break;
            case 'f': out += QLatin1Char('\f'); break;
            case 'n': out += QLatin1Char('\n'); break;
            case 'r': out += QLatin1Char('\r'); break;
            case 't': out += QLatin1Char('\t'); break;
            case 'u': {
                char16_t u;
                if (!hex4(u))
                    return false;
                out += QChar(u);
                break;
            }
            default: return fail(QStringLiteral("invalid escape"));
            }
        }
    }
    bool array(JsonValue &v, int depth)
    {
        ++i;
        // Items go into a shared JsonArray, and v receives it only after the closing bracket, so v
        // is untouched on failure.
        auto a = std::make_shared<JsonArray>();
        skipWs();
        // The empty array is handled here because the loop demands a value after '[' and after
        // every comma. That same rule makes "[1,]" fail.
        if (i < s.size() && s.at(i) == QLatin1Char(']')) {
            ++i;
            v = JsonValue::array(a);
            return true;
        }
        while (true) {
            skipWs();
            JsonValue item;
            if (!value(item, depth + 1))
                return false;
            a->items.push_back(std::move(item));
            skipWs();
            if (i >= s.size())
                return fail(QStringLiteral("unterminated array"));
            QChar c = s.at(i++);
            if (c == QLatin1Char(']'))
                break;
            if (c != QLatin1Char(','))
                return fail(QStringLiteral("expected ',' or ']'"));
        }
        v = JsonValue::array(a);
        return true;
    }
    bool object(JsonValue &v, int depth)
    {
        ++i;
        auto o = std::make_shared<JsonObject>();
        skipWs();
        if (i < s.size() && s.at(i) == QLatin1Char('}')) {
            ++i;
            v = JsonValue::object(o);
            return true;
        }
        while (true) {
            skipWs();
            // Names must be quoted strings, so a bare word or a trailing comma as in {"a":1,}
            // fails here.
            if (i >= s.size() || s.at(i) != QLatin1Char('"'))
                return fail(QStringLiteral("expected a name"));
            QString name;
            if (!string(name))
                return false;
            skipWs();
            if (i >= s.size() || s.at(i) != QLatin1Char(':'))
                return fail(QStringLiteral("expected ':'"));
            ++i;
            skipWs();
            JsonValue item;
            if (!value(item, depth + 1))
                return false;
            // add appends, so duplicate names are all kept in text order.
            o->add(name, std::move(item));
            skipWs();
            if (i >= s.size())
                return fail(QStringLiteral("unterminated object"));
            QChar c = s.at(i++);
            if (c == QLatin1Char('}'))
                break;
            if (c != QLatin1Char(','))
                return fail(QStringLiteral("expected ',' or '}'"));
        }
        v = JsonValue::object(o);
        return true;
    }
};

} // namespace

// A fresh Parser per call means no state survives between parses. When only trailing text is
// wrong, result has already been set even though false is returned.
bool parse(const QString &text, JsonValue &result, QString &error)
{
    return Parser(text).run(result, error);
}

} // namespace Json

void JsonValue::write(QString &out, bool ascii) const
{
    switch (m_type) {
    case Type::Null: out += QLatin1String("null"); break;
    case Type::Bool: out += m_bool ? QLatin1String("true") : QLatin1String("false"); break;
    case Type::Number:
        // Integers print exactly; other numbers use 15 significant digits, so 1.0 read from text
        // is written back as 1 and 1e20 as 1e+20.
        out += m_isInt ? QString::number(m_int) : QString::number(m_num, 'g', 15);
        break;
    case Type::String: Json::writeString(out, m_str, ascii); break;
    case Type::Array: {
        out += QLatin1Char('[');
        bool first = true;
        for (const auto &item : m_arr->items) {
            if (!first)
                out += QLatin1Char(',');
            first = false;
            item.write(out, ascii);
        }
        out += QLatin1Char(']');
        break;
    }
    case Type::Object: {
        out += QLatin1Char('{');
        bool first = true;
        for (const auto &p : m_obj->pairs) {
            if (!first)
                out += QLatin1Char(',');
            first = false;
            // Names go through the same escaping as string values.
            Json::writeString(out, p.first, ascii);
            out += QLatin1Char(':');
            p.second.write(out, ascii);
        }
        out += QLatin1Char('}');
        break;
    }
    }
}
