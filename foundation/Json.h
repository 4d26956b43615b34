#pragma once

#include <QString>

#include <memory>
#include <utility>
#include <vector>

// A small JSON document model that keeps the order of pairs and allows a name twice, as packets need.
// Arrays and objects are held by shared pointers, so a handle returned to a caller stays valid while the
// packet grows.
struct JsonObject;
struct JsonArray;

class JsonValue
{
public:
    enum class Type { Null, Bool, Number, String, Array, Object };

    JsonValue() = default;
    static JsonValue boolean(bool b) { JsonValue v; v.m_type = Type::Bool; v.m_bool = b; return v; }
    static JsonValue integer(qint64 i) { JsonValue v; v.m_type = Type::Number; v.m_isInt = true; v.m_int = i; v.m_num = double(i); return v; }
    static JsonValue number(double d) { JsonValue v; v.m_type = Type::Number; v.m_num = d; return v; }
    static JsonValue string(QString s) { JsonValue v; v.m_type = Type::String; v.m_str = std::move(s); return v; }
    static JsonValue array(std::shared_ptr<JsonArray> a) { JsonValue v; v.m_type = Type::Array; v.m_arr = std::move(a); return v; }
    static JsonValue object(std::shared_ptr<JsonObject> o) { JsonValue v; v.m_type = Type::Object; v.m_obj = std::move(o); return v; }

    Type type() const { return m_type; }
    bool asBool() const { return m_bool; }
    bool isInteger() const { return m_isInt; }
    qint64 asInt() const { return m_int; }
    double asDouble() const { return m_num; }
    const QString &asString() const { return m_str; }
    const std::shared_ptr<JsonArray> &asArray() const { return m_arr; }
    const std::shared_ptr<JsonObject> &asObject() const { return m_obj; }

    // Compact JSON text. With `ascii` set, strings escape "/" and every character outside 32..127 as \u
    // with upper-case hexadecimal digits, so the text is pure 7-bit ASCII.
    void write(QString &out, bool ascii) const;

private:
    Type m_type = Type::Null;
    bool m_bool = false;
    bool m_isInt = false;
    qint64 m_int = 0;
    double m_num = 0;
    QString m_str;
    std::shared_ptr<JsonArray> m_arr;
    std::shared_ptr<JsonObject> m_obj;
};

struct JsonArray
{
    std::vector<JsonValue> items;
};

struct JsonObject
{
    std::vector<std::pair<QString, JsonValue>> pairs;

    // The first pair with this name, or null.
    const JsonValue *find(const QString &name) const;
    void add(const QString &name, JsonValue value) { pairs.emplace_back(name, std::move(value)); }
};

namespace Json {

// Parses a JSON text. Returns false and sets `error` when the text is not valid JSON.
bool parse(const QString &text, JsonValue &result, QString &error);
void writeString(QString &out, const QString &s, bool ascii);

} // namespace Json
