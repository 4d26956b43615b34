#include "foundation/ExceptionPos.h"
#include "foundation/Pack.h"
#include "tests/support/Printers.h"

#include <gtest/gtest.h>

TEST(Pack, ByteFormIsPureAsciiWithUpperCaseEscapes)
{
    TPack p;
    p.AddCom(QStringLiteral("GetDbLocation"));
    p.AddStr(QStringLiteral("Name"), QStringLiteral("Привет"));
    p.AddStr(QStringLiteral("Path"), QStringLiteral("a/b\\c\"d\r\n\t\b\f\x01"));
    p.AddInt(QStringLiteral("InRetId"), 42);
    p.AddBool(QStringLiteral("Res"), true);
    p.AddDate(QStringLiteral("Date"), 45000.5);
    const QByteArray bytes = p.ToBytes();
    EXPECT_EQ(bytes, QByteArray(R"({"Com":"GetDbLocation","Name":"\u041F\u0440\u0438\u0432\u0435\u0442",)"
                                R"("Path":"a\/b\\c\"d\r\n\t\b\f\u0001","InRetId":42,"Res":true,"Date":45000.5})"));
    // Every byte is below 128, so reading the bytes back with fromLatin1 loses nothing.
    for (char c : bytes)
        EXPECT_LT(static_cast<unsigned char>(c), 128);

    TPack back;
    back.SetAsString(QString::fromLatin1(bytes));
    EXPECT_EQ(back.GetStr(QStringLiteral("Name")), QStringLiteral("Привет"));
    EXPECT_EQ(back.GetStr(QStringLiteral("Path")), QStringLiteral("a/b\\c\"d\r\n\t\b\f\x01"));
    EXPECT_EQ(back.GetInt(QStringLiteral("InRetId")), 42);
    EXPECT_DOUBLE_EQ(back.GetDate(QStringLiteral("Date")), 45000.5);
    // Writing the parsed packet again gives the same bytes, so parsing and writing undo each other
    // on this form.
    EXPECT_EQ(back.ToBytes(), bytes);
}

TEST(Pack, DatesUseGeneralFormatWithFifteenDigits)
{
    TPack p;
    // The value has twenty significant digits; fifteen keep 45123.1234567890, the trailing zero is
    // dropped to give 45123.123456789, and 45000.0 is written with no fraction.
    p.AddDate(QStringLiteral("D"), 45123.123456789012345);
    p.AddDate(QStringLiteral("W"), 45000.0);
    EXPECT_EQ(p.ToBytes(), QByteArray(R"({"D":45123.123456789,"W":45000})"));
}

TEST(Pack, DuplicateNamesAddSecondPair)
{
    TPack p;
    p.AddStr(QStringLiteral("A"), QStringLiteral("1"));
    p.AddStr(QStringLiteral("A"), QStringLiteral("2"));
    EXPECT_EQ(p.ToBytes(), QByteArray(R"({"A":"1","A":"2"})"));
    // The getter returns the first pair of that name.
    EXPECT_EQ(p.GetStr(QStringLiteral("A")), QStringLiteral("1"));
}

TEST(Pack, NestedArraysAndObjects)
{
    TPack p;
    auto arr = p.AddArray(QStringLiteral("Rows"));
    auto obj = std::make_shared<JsonObject>();
    // The trailing argument adds the pair to obj instead of the root; obj reaches the output only
    // through the array that shares it.
    p.AddInt(QStringLiteral("Id"), 7, obj);
    arr->items.push_back(JsonValue::object(obj));
    EXPECT_EQ(p.ToBytes(), QByteArray(R"({"Rows":[{"Id":7}]})"));
    EXPECT_EQ(p.GetArray(QStringLiteral("Rows"))->items.size(), 1u);
    EXPECT_EQ(p.GetInt(QStringLiteral("Id"), obj), 7);
}

TEST(Pack, GettersCheckPresenceAndType)
{
    TPack p;
    p.SetAsString(QStringLiteral(R"({"Com":"Ping","N":1,"B":true,"S":"x","F":1.5})"));
    EXPECT_EQ(p.GetCom(), QStringLiteral("Ping"));
    // A number read as a bool is false rather than an error, while reading it as a string gives
    // its text.
    EXPECT_FALSE(p.GetBool(QStringLiteral("N"))); // only JSON true is true
    EXPECT_TRUE(p.GetBool(QStringLiteral("B")));
    EXPECT_EQ(p.GetStr(QStringLiteral("N")), QStringLiteral("1"));
    EXPECT_TRUE(p.HasPair(QStringLiteral("S")));
    EXPECT_FALSE(p.HasPair(QStringLiteral("Z")));
    EXPECT_THROW(p.GetInt(QStringLiteral("S")), ExceptionPos);
    // 1.5 is not integral, so GetInt refuses it just as it refuses a string.
    EXPECT_THROW(p.GetInt(QStringLiteral("F")), ExceptionPos);
    EXPECT_THROW(p.GetInt(QStringLiteral("Z")), ExceptionPos);
    EXPECT_THROW(p.GetBool(QStringLiteral("Z")), ExceptionPos);
    EXPECT_THROW(p.GetArray(QStringLiteral("S")), ExceptionPos);
}

TEST(Pack, ParseErrorsNameTheText)
{
    // Cases are plain text, a top-level array, a missing value, trailing text, a bare string and
    // an empty string; each must fail because the root must be one object.
    const QString cases[] = {QStringLiteral("not json"), QStringLiteral("[1,2]"), QStringLiteral("{\"a\":}"),
                             QStringLiteral("{\"a\":1} x"), QStringLiteral("\"str\""), QString()};
    for (const QString &text : cases) {
        TPack p;
        const QString err = ERROR_TEXT_OF(p.SetAsString(text));
        EXPECT_EQ(err, QStringLiteral("Ошибка создания JSON-объекта из строки: ") + text);
        EXPECT_THROW(p.ToBytes(), ExceptionPos) << text.toStdString(); // no object until set again
    }
}

TEST(Pack, SurvivesDeepNestingAndBadEscapes)
{
    TPack p;
    // 100000 nested brackets must end in ExceptionPos, not in a crash from deep recursion.
    EXPECT_THROW(p.SetAsString(QString(100000, QLatin1Char('['))), ExceptionPos);
    EXPECT_THROW(p.SetAsString(QStringLiteral(R"({"a":"\u12"})")), ExceptionPos);
    EXPECT_THROW(p.SetAsString(QStringLiteral(R"({"a":"\q"})")), ExceptionPos);
    EXPECT_THROW(p.SetAsString(QStringLiteral("{\"a\":\"x\ny\"}")), ExceptionPos);
}
