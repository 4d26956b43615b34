/*
 * Tests FrmlFromText, which parses formula text against an object's fields into a TFrml tree that
 * Text() writes back. Each test opens ShippedDb and works on ORDLINE. Texts in the shown form come
 * back unchanged, other spellings come back normalised, a parsed tree carries the expected
 * functions, paths and constant types, and bad input raises EFrmlParse with a position and a
 * reason.
 */
#include "client/catalog/Fld.h"
#include "client/catalog/Frml.h"
#include "client/catalog/FrmlIt.h"
#include "client/catalog/FrmlParser.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/core/CodeEnums.h"
#include "client/core/DB.h"
#include "tests/support/Printers.h"
#include "tests/support/database/ShippedDb.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

// Parses and prints in one step; any parse error propagates to the caller.
QString roundTrip(const QString &AText, TObj *AObj)
{
    TFrml frml;
    FrmlFromText(frml, AText, AObj);
    return frml.Text();
}

} // namespace

TEST(FrmlParser, TextTreeTextRoundTrip)
{
    // s keeps the shipped database open while ObjList is consulted in this test.
    ShippedDb s;
    TObj *line = ObjList().GetObjByTable(QStringLiteral("ORDLINE"));
    // The decimal point and the date texts come from the current locale and the database, so the
    // expected strings match whatever formatting is in force.
    const QString dp = QLocale().decimalPoint();
    const QString day = s.db.VarToStrByFldType(Variant::fromDateTime(45371), ftDate, false);
    const QString moment = s.db.VarToStrByFldType(Variant::fromDateTime(45371.75), ftDateTime, false);
    // Texts in the form the editor shows them come back unchanged.
    const QStringList same{
        QStringLiteral("Количество * Цена"),
        QStringLiteral("Количество * Цена - Сумма"),
        QStringLiteral("Цена + Количество - Сумма"),
        QStringLiteral("Цена - Количество + Сумма"),
        QStringLiteral("Цена - (Количество - Сумма)"),
        QStringLiteral("(Цена + Количество) * 2"),
        QStringLiteral("(Цена * Количество) * 2"),
        QStringLiteral("Цена / (Количество * 2) / 3"),
        QStringLiteral("Товар>Цена * Количество"),
        QStringLiteral("Если(Заказ>Клиент>Название = 'Ромашка';Цена * 2;0)"),
        QStringLiteral("(Цена > 10) и (Количество <= 3)"),
        QStringLiteral("Пустое(Заказ>Примечание) или (Цена > 1)"),
        QStringLiteral("Цена / 2 / Количество"),
        QStringLiteral("Не(Цена >= -5)"),
        QStringLiteral("'Ромашка' содержится в Заказ>Клиент>Название"),
        QStringLiteral("'it''s' + Товар>Название"),
        QStringLiteral("Текущая дата"),
        QStringLiteral("Год(Заказ>Дата) + Месяц(Текущая дата)"),
        QStringLiteral("Округлить(Цена * 1%1255;-2)").arg(dp),
        QStringLiteral("Курс валюты(1;Заказ>Дата)"),
        QStringLiteral("Заказ>Дата > %1").arg(day),
        QStringLiteral("Если(Текущие дата и время < %1;1;2)").arg(moment),
        QStringLiteral("Да"),
    };
    // Every text in this list must print exactly as it was written.
    for (const QString &t : same)
        EXPECT_EQ(roundTrip(t, line), t);

    // Other spellings come back in the shown form.
    const QList<QPair<QString, QString>> normal{
        {QStringLiteral("количество*цена"), QStringLiteral("Количество * Цена")},
        {QStringLiteral("Сложить(Цена; 2; Сумма)"), QStringLiteral("Цена + 2 + Сумма")},
        {QStringLiteral("  ((Цена))  "), QStringLiteral("Цена")},
        {QStringLiteral("Цена * Количество / 2"), QStringLiteral("(Цена * Количество) / 2")},
        {QStringLiteral("Цена>0 и Сумма<1"), QStringLiteral("(Цена > 0) и (Сумма < 1)")},
        {QStringLiteral("Цена * 1%10").arg(dp), QStringLiteral("Цена * 1")},
        {QString(), QString()},
    };
    // Equal-rank operators after a product get brackets, three-argument Сложить prints as chained
    // additions, extra brackets and spaces vanish, a zero fraction is dropped and empty text stays
    // empty.
    for (const auto &n : normal)
        EXPECT_EQ(roundTrip(n.first, line), n.second) << n.first.toStdString();
}

TEST(FrmlParser, TreeOfATypedFormula)
{
    ShippedDb s;
    TObj *line = ObjList().GetObjByTable(QStringLiteral("ORDLINE"));
    TFrml frml;
    FrmlFromText(frml, QStringLiteral("Заказ>Клиент>Название + 'x' + 12"), line);
    const TFrmlIt *root = frml.RootFrmlIt();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->Func(), ffAdd);
    ASSERT_EQ(root->FrmlItList.Count(), 3);
    const TFrmlIt *name = root->FrmlItList[0];
    EXPECT_EQ(name->FldValue(), ObjList().GetObjByTable(QStringLiteral("CLIENT"))->GetFldByField(QStringLiteral("CLIENT_NAME")));
    // Заказ>Клиент needs two link fields, and the first is ORDLINE's ORD_ID.
    ASSERT_EQ(name->Path.Count(), 2);
    EXPECT_EQ(name->Path[0], line->GetFldByField(QStringLiteral("ORD_ID")));
    EXPECT_TRUE(name->HasPath());
    // Constant types follow the text: a quoted text is a string, and 12 is an integer.
    EXPECT_EQ(root->FrmlItList[1]->FldType(), ftStr);
    EXPECT_EQ(root->FrmlItList[2]->FldType(), ftInteg);
    EXPECT_EQ(root->FrmlItList[2]->Value().toInt(), 12);
    TFrmlIt *bad = nullptr;
    QString msg;
    EXPECT_TRUE(frml.isValid(bad, msg)) << msg.toStdString();
}

TEST(FrmlParser, ErrorsPointAtTheProblem)
{
    ShippedDb s;
    TObj *line = ObjList().GetObjByTable(QStringLiteral("ORDLINE"));
    struct Case
    {
        QString text;
        int position; // 1-based, as the message says
        QString reason;
    };
    // Positions count from 1: "Цена *" has 6 characters, so the missing value is at 7, and in
    // "Цена + Вес" the unknown name begins at 8.
    const QList<Case> cases{
        {QStringLiteral("Цена *"), 7, QStringLiteral("формула обрывается, ожидается значение")},
        {QStringLiteral("Цена + Вес"), 8, QStringLiteral("в объекте \"Строка заказа\" нет поля или функции \"Вес\"")},
        {QStringLiteral("Если(Цена; 1"), 13, QStringLiteral("ожидается \";\" или \")\"")},
        {QStringLiteral("'abc"), 1, QStringLiteral("не закрыта кавычка")},
        {QStringLiteral("Цена ) + 1"), 6, QStringLiteral("лишний текст \") + 1\"")},
        {QStringLiteral("(Цена + 1"), 10, QStringLiteral("ожидается \")\"")},
        {QStringLiteral("Округлить 2"), 11, QStringLiteral("после \"Округлить\" ожидается \"(\"")},
        {QStringLiteral("Цена * 99999999999"), 8, QStringLiteral("\"99999999999\" не является числом или датой")},
        {QStringLiteral("Цена ? 2"), 6, QStringLiteral("лишний текст \"? 2\"")},
        {QStringLiteral("Сумма + #"), 9, QStringLiteral("неожиданный символ \"#\"")},
        // Nesting that would run the parser out of stack.
        {QString(5000, u'(') + u'1' + QString(5000, u')'), 201,
         QStringLiteral("скобки и функции вложены глубже 200 уровней")},
        {QStringLiteral("Сложить(").repeated(5000) + u'1' + QString(5000, u')'), 201 * 8 + 1,
         QStringLiteral("скобки и функции вложены глубже 200 уровней")},
    };
    // The 201st '(' stands at position 201; "Сложить(" is 8 characters long, so 201 * 8 + 1 is the
    // first position after the 201st of them.
    for (const Case &k : cases) {
        try {
            TFrml frml;
            FrmlFromText(frml, k.text, line);
            ADD_FAILURE() << "parsed: " << k.text.left(40).toStdString();
        } catch (const EFrmlParse &e) {
            // Position is zero-based, hence the + 1 to match the message.
            EXPECT_EQ(e.Position + 1, k.position) << k.text.left(40).toStdString();
            EXPECT_EQ(e.Reason, k.reason) << k.text.left(40).toStdString();
            EXPECT_EQ(e.message(), QStringLiteral("Ошибка в формуле в позиции %1: %2").arg(k.position).arg(k.reason));
        }
    }
    // As deep as allowed still reads.
    EXPECT_EQ(roundTrip(QString(200, u'(') + QStringLiteral("Цена") + QString(200, u')'), line), QStringLiteral("Цена"));
}
