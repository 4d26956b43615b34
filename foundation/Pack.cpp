/*
 * Builds and reads message packets as one JSON object. Every Add and Get method works on the
 * object passed as t or source, or on the packet's root when that is null, so nested parts are
 * filled through the handles AddArray returns. ToBytes gives the ASCII-escaped form, ToString the
 * plain one, and SetAsString replaces the root from text.
 */
#include "foundation/Pack.h"

#include "foundation/ExceptionPos.h"

TPack::TPack() : m_obj(std::make_shared<JsonObject>()) {}

const TPack::Obj &TPack::target(const Obj &t) const
{
    // A null root follows a failed SetAsString; every later call on the root then raises instead
    // of dereferencing null.
    if (t)
        return t;
    if (!m_obj)
        RaiseErr(QStringLiteral("TPack: Пакет не содержит JSON-объекта."));
    return m_obj;
}

void TPack::AddResFalse(const QString &errMsg)
{
    AddRes(false);
    AddErr(errMsg);
}

void TPack::AddInt(const QString &name, qint64 value, const Obj &t)
{
    target(t)->add(name, JsonValue::integer(value));
}

void TPack::AddBool(const QString &name, bool value, const Obj &t)
{
    target(t)->add(name, JsonValue::boolean(value));
}

void TPack::AddDate(const QString &name, double value, const Obj &t)
{
    // Dates are stored as plain doubles, so they are written with 15 significant digits and read
    // back by GetDate.
    target(t)->add(name, JsonValue::number(value));
}

void TPack::AddStr(const QString &name, const QString &value, const Obj &t)
{
    target(t)->add(name, JsonValue::string(value));
}

TPack::Arr TPack::AddArray(const QString &name, const Obj &t)
{
    auto a = std::make_shared<JsonArray>();
    target(t)->add(name, JsonValue::array(a));
    return a;
}

const JsonValue &TPack::get(const QString &name, const Obj &source, JsonValue::Type type) const
{
    const JsonValue *v = target(source)->find(name);
    if (!v)
        RaiseErrFmt(QStringLiteral("TPack: Пара \"%s\" не найдена."), {name});
    // The type must match exactly. GetInt also demands an integer, so 5.0 read from text is
    // rejected there, while GetDate accepts 5.
    if (type != v->type())
        RaiseErrFmt(QStringLiteral("TPack: Пара \"%s\" имеет другой тип."), {name});
    return *v;
}

qint64 TPack::GetInt(const QString &name, const Obj &source) const
{
    const JsonValue &v = get(name, source, JsonValue::Type::Number);
    if (!v.isInteger())
        RaiseErrFmt(QStringLiteral("TPack: Пара \"%s\" не содержит целого числа."), {name});
    return v.asInt();
}

bool TPack::GetBool(const QString &name, const Obj &source) const
{
    const JsonValue *v = target(source)->find(name);
    if (!v)
        RaiseErrFmt(QStringLiteral("TPack: Пара \"%s\" не найдена."), {name});
    // A missing pair raises, but a pair of any other type reads as false instead of raising.
    return v->type() == JsonValue::Type::Bool && v->asBool();
}

double TPack::GetDate(const QString &name, const Obj &source) const
{
    return get(name, source, JsonValue::Type::Number).asDouble();
}

QString TPack::GetStr(const QString &name, const Obj &source) const
{
    const JsonValue *v = target(source)->find(name);
    if (!v)
        RaiseErrFmt(QStringLiteral("TPack: Пара \"%s\" не найдена."), {name});
    if (v->type() == JsonValue::Type::String)
        return v->asString();
    // Numbers, booleans and null come back as their JSON text, e.g. 12 gives "12" and null gives
    // "null".
    if (v->type() == JsonValue::Type::Array || v->type() == JsonValue::Type::Object)
        RaiseErrFmt(QStringLiteral("TPack: Пара \"%s\" имеет другой тип."), {name});
    QString text;
    v->write(text, false);
    return text;
}

TPack::Arr TPack::GetArray(const QString &name, const Obj &source) const
{
    return get(name, source, JsonValue::Type::Array).asArray();
}

bool TPack::HasPair(const QString &name) const
{
    return m_obj && m_obj->find(name) != nullptr;
}

QByteArray TPack::ToBytes() const
{
    QString out;
    // In ascii mode every character outside 32..127 is escaped, so the Latin-1 conversion loses
    // nothing.
    JsonValue::object(target(nullptr)).write(out, true);
    return out.toLatin1();
}

void TPack::SetAsString(const QString &text)
{
    // The old root is dropped first, so a failed parse leaves the packet without an object and
    // later calls on the root raise.
    m_obj.reset();
    JsonValue v;
    QString error;
    if (!Json::parse(text, v, error) || v.type() != JsonValue::Type::Object)
        RaiseErr(QStringLiteral("Ошибка создания JSON-объекта из строки: ") + text);
    m_obj = v.asObject();
}

QString TPack::ToString() const
{
    QString out;
    JsonValue::object(target(nullptr)).write(out, false);
    return out;
}
