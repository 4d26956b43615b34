/*
 * Wraps one Firebird statement through the OO API. setSQL parses named parameters, and prepare
 * sends the ?-form text and caches the server's parameter and column layouts. execQuery binds the
 * values into a message buffer and either opens a cursor or executes, and field decodes the
 * current row from the output buffer. Impl owns every server interface and buffer, while the class
 * keeps text, flags and counters. The database and transaction are plain pointers that the
 * database clears through releaseHandles and databaseGone.
 */
#include "foundation/firebird/FbStatement.h"

#include "foundation/DateSerial.h"
#include "foundation/ExceptionPos.h"
#include "foundation/firebird/FbApi.h"
#include "foundation/firebird/FbDatabase.h"
#include "foundation/firebird/FbNamedParams.h"
#include "foundation/firebird/FbTransaction.h"

#include <cmath>
#include <cstring>

using namespace Firebird;

namespace {

// Character set ids checked against columns: octet columns are read as Latin-1, one character per
// byte, and every bound string is declared UTF-8.
constexpr unsigned CsOctets = 1;
constexpr unsigned CsUtf8 = 4;
// Day number of 30 December 1899 in Firebird's calendar (days since 17 November 1858).
constexpr qint64 IscDateEpochOffset = 15018;
// With Firebird's 10000 units per second, a day holds 864,000,000 time units.
constexpr qint64 IscTimeUnitsPerDay = qint64(ISC_TIME_SECONDS_PRECISION) * 86400;

// The layout of one message field as the server describes it. offset and nullOffset point into the
// message buffer, type has its nullable bit cleared, and charSet selects the text decoding.
struct Column
{
    QString name;
    unsigned type = 0;
    int subType = 0;
    int scale = 0;
    unsigned length = 0;
    unsigned offset = 0;
    unsigned nullOffset = 0;
    unsigned charSet = 0;
};

std::vector<Column> describe(IMessageMetadata *meta)
{
    std::vector<Column> cols;
    // A null description yields an empty list.
    if (!meta)
        return cols;
    FbApi::Status st;
    const unsigned n = meta->getCount(&st);
    st.check();
    cols.resize(n);
    for (unsigned i = 0; i < n; ++i) {
        Column &c = cols[i];
        c.name = QString::fromUtf8(meta->getAlias(&st, i));
        // The low bit of a type is Firebird's nullable flag; clearing it lets the type compare
        // equal to the even SQL_ constants.
        c.type = meta->getType(&st, i) & ~1u;
        c.subType = meta->getSubType(&st, i);
        c.scale = meta->getScale(&st, i);
        c.length = meta->getLength(&st, i);
        c.offset = meta->getOffset(&st, i);
        c.nullOffset = meta->getNullOffset(&st, i);
        c.charSet = meta->getCharSet(&st, i);
        // The getters share one status, checked once per field, so a failure raises before the
        // next field is read.
        st.check();
    }
    return cols;
}

// Splits a day serial into Firebird's date and time parts (time in 1/10000 s), carrying midnight round-ups.
void serialToIsc(double serial, ISC_DATE &date, ISC_TIME &time)
{
    // The whole part is the day and the fraction's absolute value the time of day. So 1.5 gives
    // day 1 and 432,000,000 units (noon), and -1.25 gives day -1 and 216,000,000 units.
    double whole = std::trunc(serial);
    qint64 day = qint64(whole);
    qint64 units = qint64(std::llround(std::fabs(serial - whole) * double(IscTimeUnitsPerDay)));
    // Rounding can reach a full day: for a positive serial, a fraction of 0.9999999999 rounds to
    // 864,000,000 units, which becomes midnight of the next day.
    if (units >= IscTimeUnitsPerDay) {
        units -= IscTimeUnitsPerDay;
        day += 1;
    }
    // Shifting by the epoch offset turns serial day 0 into Firebird day 15018, so serial 1 is
    // stored as 15019.
    date = ISC_DATE(day + IscDateEpochOffset);
    time = ISC_TIME(units);
}

// Inverts serialToIsc: before the epoch the time is subtracted, so date 15017 with 216,000,000
// units returns -1.25.
double iscToSerial(ISC_DATE date, ISC_TIME time)
{
    const double day = double(qint64(date) - IscDateEpochOffset);
    const double frac = double(time) / double(IscTimeUnitsPerDay);
    return day < 0 ? day - frac : day + frac;
}

// Ten to the power n, used as the scale divisor; zero or negative n gives 1.
qint64 pow10(int n)
{
    qint64 r = 1;
    while (n-- > 0)
        r *= 10;
    return r;
}

} // namespace

struct FbStatement::Impl
{
    IStatement *stmt = nullptr;
    IResultSet *rs = nullptr;
    IMessageMetadata *inMeta = nullptr;  // as the server described the parameters
    IMessageMetadata *outMeta = nullptr;
    IMessageMetadata *boundMeta = nullptr; // parameters as last bound
    // The wire type of each value when boundMeta was built, strings also carrying their byte
    // length. execQuery rebuilds boundMeta only when this key changes.
    std::vector<int> boundKinds;
    unsigned stmtType = 0;
    std::vector<Column> inCols;
    std::vector<Column> outCols;
    QStringList names;       // one per position
    // One value per position, parallel to names; Variant() is unassigned and binds NULL.
    std::vector<Variant> values;
    // Holds one output row; fetchNext and singleton execution write into it and field reads from
    // it.
    std::vector<unsigned char> outBuf;
    std::vector<unsigned char> inBuf;
    // Whether outBuf holds a row that field may read.
    bool hasRow = false;

    void closeCursor()
    {
        if (rs) {
            FbApi::Status st;
            rs->close(&st);
            // A cursor closed without error has already released its interface; only a failed
            // close needs the reference dropped here.
            if (st.failed())
                FbApi::releaseRef(rs);
            rs = nullptr;
        }
        hasRow = false;
    }

    // Closes the cursor before freeing the statement it belongs to, and drops the metadata. names,
    // values and outBuf survive, so parameter values set earlier outlive a re-prepare.
    void freeAll()
    {
        closeCursor();
        FbApi::releaseRef(boundMeta);
        boundKinds.clear();
        FbApi::releaseRef(inMeta);
        FbApi::releaseRef(outMeta);
        if (stmt) {
            FbApi::Status st;
            stmt->free(&st);
            // As with the cursor, a successful free releases the statement; a failed one is
            // released here.
            if (st.failed())
                FbApi::releaseRef(stmt);
            stmt = nullptr;
        }
        inCols.clear();
        outCols.clear();
    }
};

FbStatement::FbStatement(FbDatabase &db, FbTransaction *tr) : m_db(&db), m_tr(tr), d(std::make_unique<Impl>())
{
    // Registers with the database so it can call releaseHandles and databaseGone on this
    // statement.
    m_db->attach(this);
}

FbStatement::~FbStatement()
{
    d->freeAll();
    // After databaseGone there is no database left to detach from.
    if (m_db)
        m_db->detach(this);
}

void FbStatement::setTransaction(FbTransaction *tr)
{
    // An open cursor belongs to the old transaction, so it is closed; the prepared statement is
    // kept.
    close();
    m_tr = tr;
}

void FbStatement::setSQL(const QString &sql)
{
    d->freeAll();
    m_sql = sql;
    // With checking off there are no names, so prepare then expects a statement without
    // parameters.
    if (m_paramCheck)
        d->names = FbNamedParams::parse(sql).names;
    else
        d->names.clear();
    // Every position starts unassigned, which binds NULL, so values set before this call are lost.
    d->values.assign(size_t(d->names.size()), Variant());
    m_eof = true;
    m_rowsAffected = -1;
}

void FbStatement::setParamCheck(bool on)
{
    if (m_paramCheck == on)
        return;
    m_paramCheck = on;
    // Rerunning setSQL re-parses the names, which unprepares the statement and clears the values.
    setSQL(m_sql);
}

bool FbStatement::prepared() const
{
    return d->stmt != nullptr;
}

void FbStatement::prepare()
{
    // Preparing happens once; the statement is reused until setSQL or releaseHandles frees it.
    if (d->stmt)
        return;
    if (!m_db)
        RaiseErr(QStringLiteral("База данных запроса уничтожена."));
    if (!m_tr)
        RaiseErr(QStringLiteral("У запроса не задана транзакция."));
    // The server gets the ?-form text, parsed again here, while errors report the original text
    // with its names.
    const QByteArray text = (m_paramCheck ? FbNamedParams::parse(m_sql).sql : m_sql).toUtf8();
    FbApi::Status st;
    // Dialect 3, with parameter and column metadata fetched along with the prepare.
    IStatement *stmt = m_db->attachment()->prepare(&st, m_tr->handle(), unsigned(text.size()), text.constData(), 3,
                                                   IStatement::PREPARE_PREFETCH_METADATA);
    st.check(m_sql);
    d->stmt = stmt;
    // These getters share one status, checked once after all three.
    d->stmtType = stmt->getType(&st);
    d->inMeta = stmt->getInputMetadata(&st);
    d->outMeta = stmt->getOutputMetadata(&st);
    st.check(m_sql);
    d->inCols = describe(d->inMeta);
    d->outCols = describe(d->outMeta);
    // The server's parameter count must equal the parsed names; a '?' written directly in the text
    // adds a parameter without a name. On a mismatch the statement is freed and stays unprepared.
    if (d->inCols.size() != size_t(d->names.size())) {
        const qsizetype expected = d->names.size();
        d->freeAll();
        RaiseErrFmt(QStringLiteral("Число параметров запроса (%d) не совпадает с числом имен (%d):\r\n%s"),
                    {qlonglong(d->inCols.size()), qlonglong(expected), m_sql});
    }
    // outBuf is sized to one output message; a statement without columns gets an empty buffer.
    unsigned outLen = d->outMeta ? d->outMeta->getMessageLength(&st) : 0;
    st.check(m_sql);
    d->outBuf.assign(outLen, 0);
}

const QStringList &FbStatement::paramNames() const
{
    return d->names;
}

bool FbStatement::hasParam(const QString &name) const
{
    // Names are stored upper-cased, so the lookup is case-insensitive.
    return d->names.contains(name.toUpper());
}

void FbStatement::setParam(const QString &name, const Variant &value)
{
    const QString upper = name.toUpper();
    bool found = false;
    // Every position with this name gets the value, so 'where A = :X or B = :X' binds both
    // positions.
    for (qsizetype i = 0; i < d->names.size(); ++i)
        if (d->names.at(i) == upper) {
            d->values[size_t(i)] = value;
            found = true;
        }
    if (!found)
        RaiseErrFmt(QStringLiteral("Параметр \"%s\" не найден в запросе:\r\n%s"), {name, m_sql});
}

void FbStatement::setParamAt(int position, const Variant &value)
{
    // Positions count from 0 in the order the names appear in the text.
    if (position < 0 || size_t(position) >= d->values.size())
        RaiseErrFmt(QStringLiteral("Параметр с номером %d не найден в запросе."), {position});
    d->values[size_t(position)] = value;
}

void FbStatement::clearParams()
{
    // Resets every position to unassigned, which binds NULL, without changing the names.
    for (Variant &v : d->values)
        v = Variant();
}

bool FbStatement::open() const
{
    return d->rs != nullptr;
}

void FbStatement::close()
{
    d->closeCursor();
    m_eof = true;
}

namespace {

// The wire type a value is sent as; the server converts it to the parameter's own type.
unsigned wireType(const Variant &v, const Column &target)
{
    // Booleans go as 0 or 1 integers unless the parameter is boolean. Strings go as blobs only for
    // blob parameters, and date-times as date or time only for such parameters. An empty value
    // keeps the parameter's own type.
    switch (v.kind()) {
    case Variant::Kind::Int: return SQL_INT64;
    case Variant::Kind::Float: return SQL_DOUBLE;
    case Variant::Kind::Currency: return SQL_INT64;
    case Variant::Kind::Bool: return target.type == SQL_BOOLEAN ? SQL_BOOLEAN : SQL_LONG;
    case Variant::Kind::Str: return target.type == SQL_BLOB ? SQL_BLOB : SQL_VARYING;
    case Variant::Kind::DateTime:
        if (target.type == SQL_TYPE_DATE || target.type == SQL_TYPE_TIME)
            return target.type;
        return SQL_TIMESTAMP;
    case Variant::Kind::Null:
    case Variant::Kind::Unassigned: break;
    }
    return target.type;
}

} // namespace

void FbStatement::execQuery()
{
    // prepare does nothing when already prepared; close drops a cursor left from the previous run.
    // rowsAffected stays -1 for selects.
    prepare();
    close();
    m_rowsAffected = -1;
    FbApi::Status st;
    // handle raises when the transaction is not running, before any value is bound.
    ITransaction *tra = m_tr->handle();

    // Describe the parameters as the values are; rebuild the description only when a kind changes.
    IMessageMetadata *inMeta = nullptr;
    if (!d->inCols.empty()) {
        // One key per position, from the wire type; it decides whether boundMeta still fits these
        // values.
        std::vector<int> kinds(d->values.size());
        std::vector<QByteArray> texts(d->values.size());
        for (size_t i = 0; i < d->values.size(); ++i) {
            const Variant &v = d->values[i];
            kinds[i] = int(wireType(v, d->inCols[i]));
            // Multiplying keeps type and length in one int, so a string of another byte length
            // gives a new key and forces a rebuild.
            if (v.kind() == Variant::Kind::Str) {
                texts[i] = v.toString().toUtf8();
                // Strings carry their length in the description.
                kinds[i] = kinds[i] * 100000 + int(texts[i].size());
            }
        }
        if (!d->boundMeta || kinds != d->boundKinds) {
            // The builder starts from the server's description, so anything not set below keeps
            // the parameter's declared type, length and scale.
            IMetadataBuilder *b = d->inMeta->getBuilder(&st);
            st.check(m_sql);
            for (size_t i = 0; i < d->values.size(); ++i) {
                const Variant &v = d->values[i];
                const Column &c = d->inCols[i];
                const unsigned t = wireType(v, c);
                // Setting the low bit marks every parameter nullable, so the NULL indicator is
                // read.
                b->setType(&st, unsigned(i), t | 1u);
                switch (t) {
                case SQL_INT64:
                    b->setLength(&st, unsigned(i), 8);
                    // Currency goes with scale -4, so the integer from toCurrencyScaled is read
                    // with four decimal digits.
                    b->setScale(&st, unsigned(i), v.kind() == Variant::Kind::Currency ? -4 : 0);
                    break;
                case SQL_DOUBLE: b->setLength(&st, unsigned(i), 8); b->setScale(&st, unsigned(i), 0); break;
                case SQL_LONG: b->setLength(&st, unsigned(i), 4); b->setScale(&st, unsigned(i), 0); break;
                case SQL_BOOLEAN: b->setLength(&st, unsigned(i), 1); break;
                case SQL_TIMESTAMP: b->setLength(&st, unsigned(i), sizeof(ISC_TIMESTAMP)); break;
                case SQL_TYPE_DATE: b->setLength(&st, unsigned(i), sizeof(ISC_DATE)); break;
                case SQL_TYPE_TIME: b->setLength(&st, unsigned(i), sizeof(ISC_TIME)); break;
                case SQL_VARYING:
                    b->setCharSet(&st, unsigned(i), CsUtf8);
                    // The length is the UTF-8 byte count, at least 1, so an empty string still
                    // declares a field.
                    b->setLength(&st, unsigned(i), unsigned(qMax<qsizetype>(texts[i].size(), 1)));
                    break;
                default: break; // Null keeps the parameter's own description
                }
                st.check(m_sql);
            }
            IMessageMetadata *meta = b->getMetadata(&st);
            // The builder is released whether or not getMetadata succeeded; the status is checked
            // after.
            b->release();
            st.check(m_sql);
            // The previous description is released only once the new one exists.
            FbApi::releaseRef(d->boundMeta);
            d->boundMeta = meta;
            d->boundKinds = kinds;
        }
        inMeta = d->boundMeta;
        // Offsets come from the bound description, since wire types and string lengths change the
        // message layout.
        const std::vector<Column> cols = describe(inMeta);
        const unsigned len = inMeta->getMessageLength(&st);
        st.check(m_sql);
        // The buffer is zeroed for every execution.
        d->inBuf.assign(len, 0);
        unsigned char *buf = d->inBuf.data();
        for (size_t i = 0; i < d->values.size(); ++i) {
            const Variant &v = d->values[i];
            const Column &c = cols[i];
            short *nullInd = reinterpret_cast<short *>(buf + c.nullOffset);
            unsigned char *p = buf + c.offset;
            // An empty value binds NULL through an indicator of -1; its data bytes stay zero.
            if (v.isEmpty()) {
                *nullInd = -1;
                continue;
            }
            *nullInd = 0;
            // c.type is the wire type chosen above, with the nullable bit cleared by describe.
            switch (c.type) {
            case SQL_INT64: {
                qint64 x = v.kind() == Variant::Kind::Currency ? v.toCurrencyScaled() : v.toInt();
                std::memcpy(p, &x, 8);
                break;
            }
            case SQL_DOUBLE: { double x = v.toDouble(); std::memcpy(p, &x, 8); break; }
            // A boolean sent to a non-boolean parameter travels as a 4-byte 0 or 1.
            case SQL_LONG: { ISC_LONG x = v.toBool() ? 1 : 0; std::memcpy(p, &x, 4); break; }
            case SQL_BOOLEAN: *p = v.toBool() ? 1 : 0; break;
            case SQL_TIMESTAMP: {
                ISC_TIMESTAMP ts;
                serialToIsc(v.toDateTime(), ts.timestamp_date, ts.timestamp_time);
                std::memcpy(p, &ts, sizeof ts);
                break;
            }
            case SQL_TYPE_DATE: {
                ISC_DATE dt; ISC_TIME tm;
                // Date and time parameters each take only their half of the split serial.
                serialToIsc(v.toDateTime(), dt, tm);
                std::memcpy(p, &dt, sizeof dt);
                break;
            }
            case SQL_TYPE_TIME: {
                ISC_DATE dt; ISC_TIME tm;
                serialToIsc(v.toDateTime(), dt, tm);
                std::memcpy(p, &tm, sizeof tm);
                break;
            }
            case SQL_VARYING: {
                const QByteArray &t = texts[i];
                const unsigned short n = (unsigned short)t.size();
                // A varying value is a 2-byte length followed by the UTF-8 bytes.
                std::memcpy(p, &n, 2);
                std::memcpy(p + 2, t.constData(), size_t(t.size()));
                break;
            }
            case SQL_BLOB: {
                ISC_QUAD id;
                // A string bound to a blob parameter is written into a new blob in this
                // transaction, in segments of up to 32768 bytes. Its id becomes the parameter's
                // value.
                IBlob *blob = m_db->attachment()->createBlob(&st, tra, &id, 0, nullptr);
                st.check(m_sql);
                const QByteArray t = texts[i];
                for (qsizetype off = 0; off < t.size(); off += 32768) {
                    const qsizetype n = qMin<qsizetype>(32768, t.size() - off);
                    blob->putSegment(&st, unsigned(n), t.constData() + off);
                    // A failed segment cancels the blob before the error is raised.
                    if (st.failed()) {
                        blob->cancel(&st);
                        st.check(m_sql);
                    }
                }
                blob->close(&st);
                st.check(m_sql);
                std::memcpy(p, &id, sizeof id);
                break;
            }
            default:
                RaiseErrFmt(QStringLiteral("Значение параметра \"%s\" имеет неподдерживаемый тип."),
                            {d->names.at(qsizetype(i))});
            }
        }
    }

    // Without parameters both the description and the buffer go as null.
    void *inBuf = inMeta ? d->inBuf.data() : nullptr;
    // Only selects open a cursor, and the first row is fetched at once, so eof() is right straight
    // after execQuery.
    const bool isSelect = d->stmtType == isc_info_sql_stmt_select || d->stmtType == isc_info_sql_stmt_select_for_upd;
    if (isSelect) {
        IResultSet *rs = d->stmt->openCursor(&st, tra, inMeta, inBuf, d->outMeta, 0);
        st.check(m_sql);
        d->rs = rs;
        next();
        return;
    }
    // A non-select with output columns returns one row into outBuf, which field then reads as the
    // current row.
    const bool singleton = !d->outCols.empty();
    d->stmt->execute(&st, tra, inMeta, inBuf, singleton ? d->outMeta : nullptr,
                     singleton ? d->outBuf.data() : nullptr);
    st.check(m_sql);
    m_rowsAffected = qint64(d->stmt->getAffectedRecords(&st));
    st.check(m_sql);
    d->hasRow = singleton;
    // After a singleton row, next finds no cursor and ends it.
    m_eof = !singleton;
}

bool FbStatement::next()
{
    // With no cursor, as after a non-select or after the last row, there is nothing to fetch.
    if (!d->rs) {
        d->hasRow = false;
        m_eof = true;
        return false;
    }
    FbApi::Status st;
    // Each fetch overwrites outBuf, so fields of the previous row are gone.
    const int r = d->rs->fetchNext(&st, d->outBuf.data());
    st.check(m_sql);
    if (r == IStatus::RESULT_OK) {
        d->hasRow = true;
        m_eof = false;
        return true;
    }
    // After the last row the cursor is closed at once, so open() turns false.
    d->closeCursor();
    m_eof = true;
    return false;
}

int FbStatement::fieldCount() const
{
    return int(d->outCols.size());
}

QString FbStatement::fieldName(int index) const
{
    if (index < 0 || size_t(index) >= d->outCols.size())
        RaiseErrFmt(QStringLiteral("Поле с номером %d не найдено в запросе."), {index});
    return d->outCols[size_t(index)].name;
}

int FbStatement::fieldIndex(const QString &name) const
{
    // Matches the column alias case-insensitively; the first match wins for duplicate names.
    for (size_t i = 0; i < d->outCols.size(); ++i)
        if (d->outCols[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

void FbStatement::requireRow() const
{
    if (!d->hasRow)
        RaiseErr(QStringLiteral("Нет текущей записи запроса."));
}

Variant FbStatement::field(const QString &name) const
{
    const int i = fieldIndex(name);
    if (i < 0)
        RaiseErrFmt(QStringLiteral("Поле \"%s\" не найдено в запросе."), {name});
    return field(i);
}

Variant FbStatement::field(int index) const
{
    requireRow();
    if (index < 0 || size_t(index) >= d->outCols.size())
        RaiseErrFmt(QStringLiteral("Поле с номером %d не найдено в запросе."), {index});
    const Column &c = d->outCols[size_t(index)];
    const unsigned char *buf = d->outBuf.data();
    // A non-zero indicator means NULL for this column in this row.
    if (*reinterpret_cast<const short *>(buf + c.nullOffset) != 0)
        return Variant::null();
    const unsigned char *p = buf + c.offset;
    // Octet columns decode one character per byte; every other character set is taken as UTF-8.
    auto text = [&](const char *s, int n) {
        return c.charSet == CsOctets ? QString::fromLatin1(s, n) : QString::fromUtf8(s, n);
    };
    auto scaled = [&](qint64 x) -> Variant {
        // Scaled integers keep their digits: scale -2 and 12345 go to fromScaled as (12345, 2).
        return c.scale == 0 ? Variant(x) : Variant::fromScaled(x, -c.scale);
    };
    switch (c.type) {
    case SQL_VARYING: {
        unsigned short n;
        std::memcpy(&n, p, 2);
        return Variant(text(reinterpret_cast<const char *>(p + 2), n));
    }
    case SQL_TEXT: {
        // Fixed-length text is padded with spaces to its byte length. Trailing spaces are cut, so
        // 'ab' in CHAR(5) reads as "ab" and a value's own trailing spaces are lost too.
        int n = int(c.length);
        const char *s = reinterpret_cast<const char *>(p);
        while (n > 0 && s[n - 1] == ' ')
            --n;
        return Variant(text(s, n));
    }
    case SQL_SHORT: { short x; std::memcpy(&x, p, 2); return scaled(x); }
    case SQL_LONG: { ISC_LONG x; std::memcpy(&x, p, 4); return scaled(x); }
    case SQL_INT64: { qint64 x; std::memcpy(&x, p, 8); return scaled(x); }
    case SQL_FLOAT: { float x; std::memcpy(&x, p, 4); return Variant(double(x)); }
    case SQL_DOUBLE:
    case SQL_D_FLOAT: {
        double x;
        std::memcpy(&x, p, 8);
        // A scaled double is divided by ten to the scale's digits, so scale -2 turns 12345.0 into
        // 123.45.
        if (c.scale != 0)
            x /= double(pow10(-c.scale));
        return Variant(x);
    }
    case SQL_BOOLEAN: return Variant(*p != 0);
    case SQL_TIMESTAMP: {
        ISC_TIMESTAMP ts;
        std::memcpy(&ts, p, sizeof ts);
        return Variant::fromDateTime(iscToSerial(ts.timestamp_date, ts.timestamp_time));
    }
    case SQL_TYPE_DATE: {
        ISC_DATE dt;
        std::memcpy(&dt, p, sizeof dt);
        return Variant::fromDateTime(iscToSerial(dt, 0));
    }
    case SQL_TYPE_TIME: {
        ISC_TIME tm;
        std::memcpy(&tm, p, sizeof tm);
        // A time alone becomes a fraction of a day, so 432,000,000 units give 0.5.
        return Variant::fromDateTime(double(tm) / double(IscTimeUnitsPerDay));
    }
    case SQL_BLOB: {
        ISC_QUAD id;
        std::memcpy(&id, p, sizeof id);
        FbApi::Status st;
        // The blob is opened in the statement's transaction and read in 32768-byte chunks until no
        // data is left.
        IBlob *blob = m_db->attachment()->openBlob(&st, m_tr->handle(), &id, 0, nullptr);
        st.check(m_sql);
        QByteArray data;
        char chunk[32768];
        while (true) {
            unsigned got = 0;
            const int r = blob->getSegment(&st, sizeof chunk, chunk, &got);
            // On failure the blob reference is dropped before the error is raised.
            if (st.failed()) {
                blob->release();
                st.check(m_sql);
            }
            if (r == IStatus::RESULT_NO_DATA)
                break;
            data.append(chunk, int(got));
        }
        blob->close(&st);
        st.check(m_sql);
        // Sub-type 1, text, decodes by the column's character set; other blobs become one
        // character per byte.
        return Variant(c.subType == 1 ? text(data.constData(), int(data.size())) : QString::fromLatin1(data));
    }
    case SQL_NULL: return Variant::null();
    default: break;
    }
    // Any type not handled above raises, naming the column and its type code.
    RaiseErrFmt(QStringLiteral("Поле \"%s\" имеет неподдерживаемый тип %d."), {c.name, int(c.type)});
}

void FbStatement::releaseHandles()
{
    // Frees the server objects but keeps the text and parameter values.
    d->freeAll();
    m_eof = true;
}

void FbStatement::databaseGone()
{
    // From now on prepare raises and the destructor skips detaching.
    m_db = nullptr;
    m_tr = nullptr;
}
