/*
 * Formats text from specifiers of the form [index:][-][width][.precision]type, each taking the
 * next argument, or the numbered one, from a QVariantList and rendering it as s, d, u, x, g, f or
 * e. A malformed specifier, a missing argument or an argument of the wrong kind raises
 * ExceptionPos.
 */
#include "foundation/Format.h"

#include "foundation/ExceptionPos.h"

namespace {

[[noreturn]] void badFormat(const QString &format)
{
    // Not through RaiseErrFmt: that would format again.
    throw ExceptionPos(QStringLiteral("Ошибка формата \"%1\".").arg(format));
}

QString pad(QString s, int width, bool left)
{
    // Only widens, never cuts; left adds the spaces after the text, otherwise before it.
    if (width > s.size())
        s = left ? s.leftJustified(width) : s.rightJustified(width);
    return s;
}

// Only integer types pass, so d, u and x refuse doubles and strings instead of converting them.
bool isIntegral(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

} // namespace

QString Format(const QString &format, const QVariantList &args)
{
    QString out;
    out.reserve(format.size() + 16);
    int next = 0;
    const int n = format.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = format.at(i);
        if (c != QLatin1Char('%')) {
            out += c;
            continue;
        }
        // A lone "%" at the end of the format is an error.
        if (++i >= n)
            badFormat(format);
        if (format.at(i) == QLatin1Char('%')) {
            out += QLatin1Char('%');
            continue;
        }
        // [index:][-][width][.precision]type
        int index = -1, width = -1, precision = -1;
        bool left = false;
        // Looks ahead without moving i: digits followed by ":" are the index, as in "%1:s";
        // otherwise the same digits are read again below as the width, as in "%5d".
        int j = i, num = 0;
        bool haveNum = false;
        while (j < n && format.at(j).isDigit()) {
            num = num * 10 + format.at(j).digitValue();
            haveNum = true;
            ++j;
        }
        if (j < n && format.at(j) == QLatin1Char(':') && haveNum) {
            index = num;
            i = j + 1;
        }
        if (i < n && format.at(i) == QLatin1Char('-')) {
            left = true;
            ++i;
        }
        num = 0;
        haveNum = false;
        while (i < n && format.at(i).isDigit()) {
            num = num * 10 + format.at(i).digitValue();
            haveNum = true;
            ++i;
        }
        if (haveNum)
            width = num;
        if (i < n && format.at(i) == QLatin1Char('.')) {
            ++i;
            precision = 0;
            while (i < n && format.at(i).isDigit())
                precision = precision * 10 + format.at(i++).digitValue();
        }
        if (i >= n)
            badFormat(format);
        // The type letter is not case-sensitive.
        const QChar type = format.at(i).toLower();
        if (index >= 0)
            next = index;
        if (next >= args.size())
            badFormat(format);
        const QVariant &arg = args.at(next++);
        QString text;
        switch (type.unicode()) {
        case 's':
            text = arg.toString();
            if (precision >= 0)
                text = text.left(precision);
            break;
        case 'd':
        case 'u':
        case 'x': {
            if (!isIntegral(arg))
                badFormat(format);
            qlonglong v = arg.toLongLong();
            // x shows a negative value as 64-bit two's complement, so -1 gives FFFFFFFFFFFFFFFF; d
            // and u both keep the sign.
            bool neg = v < 0 && type != QLatin1Char('x');
            text = type == QLatin1Char('x') ? QString::number(qulonglong(v), 16).toUpper()
                                            : QString::number(neg ? -v : v);
            // Precision is a minimum digit count, padded with zeros before the sign goes on:
            // "%.3d" of -7 gives "-007".
            if (precision > text.size())
                text = text.rightJustified(precision, QLatin1Char('0'));
            if (neg)
                text.prepend(QLatin1Char('-'));
            break;
        }
        case 'g':
        case 'f':
        case 'e': {
            bool ok = false;
            double v = arg.toDouble(&ok);
            if (!ok)
                badFormat(format);
            // g defaults to 15 significant digits, f and e to 2 decimals, so "%f" of 3.14159 gives
            // "3.14".
            if (type == QLatin1Char('g'))
                text = QString::number(v, 'g', precision >= 0 ? precision : 15);
            else
                text = QString::number(v, type.toLatin1(), precision >= 0 ? precision : 2);
            break;
        }
        default:
            badFormat(format);
        }
        out += pad(text, width, left);
    }
    return out;
}
