#pragma once

#include "foundation/Json.h"

#include <QByteArray>
#include <QString>

// One protocol message between the client and the coordination service: a JSON object with the keys "Com",
// "Res", "ErrMsg", "InRetId" and "OutRetId" and any typed pairs a command needs. Used by one thread at a time.
//
//   TPack p;
//   p.AddCom("GetDateTime");
//   p.AddInt("InRetId", 7);
//   QByteArray line = p.ToBytes();   // {"Com":"GetDateTime","InRetId":7}
//
// Getters raise ExceptionPos when the name is absent or holds another JSON type.
class TPack
{
public:
    using Obj = std::shared_ptr<JsonObject>;
    using Arr = std::shared_ptr<JsonArray>;

    TPack();

    void AddCom(const QString &value) { AddStr(QStringLiteral("Com"), value); }
    void AddRes(bool value) { AddBool(QStringLiteral("Res"), value); }
    void AddResTrue() { AddRes(true); }
    void AddResFalse(const QString &errMsg);
    void AddErr(const QString &value) { AddStr(QStringLiteral("ErrMsg"), value); }

    // Each takes an optional target object (default: the packet's own); adding a name twice adds a second pair.
    void AddInt(const QString &name, qint64 value, const Obj &target = nullptr);
    void AddBool(const QString &name, bool value, const Obj &target = nullptr);
    void AddDate(const QString &name, double value, const Obj &target = nullptr);
    void AddStr(const QString &name, const QString &value, const Obj &target = nullptr);
    Arr AddArray(const QString &name, const Obj &target = nullptr);

    QString GetCom() const { return GetStr(QStringLiteral("Com")); }
    bool GetRes() const { return GetBool(QStringLiteral("Res")); }
    QString GetErr() const { return GetStr(QStringLiteral("ErrMsg")); }
    qint64 GetInt(const QString &name, const Obj &source = nullptr) const;
    // True only for JSON true; a missing name or another type raises.
    bool GetBool(const QString &name, const Obj &source = nullptr) const;
    double GetDate(const QString &name, const Obj &source = nullptr) const;
    // The value's text: a string as it is, a number or Boolean as its JSON text.
    QString GetStr(const QString &name, const Obj &source = nullptr) const;
    Arr GetArray(const QString &name, const Obj &source = nullptr) const;

    bool HasPair(const QString &name) const;

    // The compact, pure-ASCII byte form sent on the wire.
    QByteArray ToBytes() const;
    QString AsString() const { return QString::fromLatin1(ToBytes()); }
    // Parses the text and replaces the object. Raises when the text is not a JSON object; the packet then holds
    // no object until set again.
    void SetAsString(const QString &text);
    // Readable JSON text (not escaped to ASCII).
    QString ToString() const;

    const Obj &JObject() const { return m_obj; }

private:
    const JsonValue &get(const QString &name, const Obj &source, JsonValue::Type type) const;
    const Obj &target(const Obj &t) const;

    Obj m_obj;
};
