/*
 * Checks value templates. Fill substitutes values into "%s" placeholders; GetValueById renders a
 * row of an object through its template, following a link for the currency's name; a TFldTmpl
 * built with fttCombo lists rows as combo items; CreateSQL reports templates that do not fit their
 * fields. Expected values are read from the same shipped database with the rows helper and
 * formatted as the database formats those field types.
 */
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/core/CodeEnums.h"
#include "client/engine/FldTmpl.h"
#include "foundation/firebird/FbStatement.h"
#include "tests/support/Printers.h"
#include "tests/support/database/ShippedDb.h"

#include <gtest/gtest.h>

namespace {

// Reads the whole result of sql as rows of values in column order.
QList<QList<Variant>> rows(TDB &db, const QString &sql)
{
    auto q = db.CreateIBSQLS();
    q->setSQL(sql);
    QList<QList<Variant>> out;
    for (q->execQuery(); !q->eof(); q->next()) {
        QList<Variant> r;
        for (int i = 0; i < q->fieldCount(); ++i)
            r << q->field(i);
        out << r;
    }
    return out;
}

} // namespace

TEST(FldTmpl, FillReplacesInOrderWithoutRescanning)
{
    // Each "%s" takes the next value, left to right.
    EXPECT_EQ(TFldTmpl::Fill(QStringLiteral("№ %s от %s"), {QStringLiteral("7"), QStringLiteral("01.02.2026")}),
              QStringLiteral("№ 7 от 01.02.2026"));
    // Inserted text is not scanned again, so "50%s" stays as it is.
    EXPECT_EQ(TFldTmpl::Fill(QStringLiteral("%s, %s"), {QStringLiteral("50%s"), QStringLiteral("x")}),
              QStringLiteral("50%s, x"));
    // With too few values the remaining "%s" stays in the text.
    EXPECT_EQ(TFldTmpl::Fill(QStringLiteral("%s"), {}), QStringLiteral("%s"));
}

TEST(FldTmpl, ValueOfARowAlongALinkPath)
{
    ShippedDb s;
    s.db.CurrentUserId = 1;
    TObj *ord = ObjList().GetObjByTable(QStringLiteral("ORD"));
    // The first order by key is the one rendered below.
    const auto orders = rows(s.db, QStringLiteral("select ORD_ID, ORD_NUM, ORD_DATE from ORD order by ORD_ID"));
    ASSERT_FALSE(orders.isEmpty());
    const auto &o = orders.first();
    EXPECT_EQ(GetValueById(ord, o[0]),
              QStringLiteral("№ %1 от %2").arg(s.db.VarToStrByFldType(o[1], ftStr, false),
                                               s.db.VarToStrByFldType(o[2], ftDate, false)));

    // The currency's name is read through the link of the rate.
    TObj *rate = ObjList().GetObjByTable(QStringLiteral("CURRATE"));
    const auto rates = rows(s.db, QStringLiteral("select R.CURRATE_ID, C.CURR_NAME, R.CURRATE_DATE from CURRATE R "
                                                 "join CURR C on C.CURR_ID = R.CURR_ID"));
    ASSERT_FALSE(rates.isEmpty());
    EXPECT_EQ(GetValueById(rate, rates.first()[0]),
              QStringLiteral("%1: %2").arg(rates.first()[1].toString(), s.db.VarToStrByFldType(rates.first()[2], ftDate, false)));
    // A missing row leaves the template as it is.
    EXPECT_EQ(GetValueById(ord, 987654), ord->Tmpl());
}

TEST(FldTmpl, ComboListsEveryVisibleRowAfterAnEmptyEntry)
{
    ShippedDb s;
    s.db.CurrentUserId = 1;
    TObj *clients = ObjList().GetObjByTable(QStringLiteral("CLIENT"));
    TFldTmpl t(clients);
    // A Null key with fttCombo asks for every visible row.
    ASSERT_TRUE(t.CreateSQL(TFldTmplType::fttCombo, Variant::null()));
    const QList<TFldTmplItem> items = t.ComboItems();
    const auto expected = rows(s.db, QStringLiteral("select CLIENT_ID, CLIENT_NAME from CLIENT order by CLIENT_NAME"));
    // One item more than rows: the leading empty entry with a Null key.
    ASSERT_EQ(items.size(), expected.size() + 1);
    EXPECT_TRUE(items[0].Text.isEmpty());
    EXPECT_TRUE(items[0].Key.isNull());
    for (int i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(items[i + 1].Key, expected[i][0]);
        // Each item is the object's template with "%s" replaced by the client's name, in name
        // order.
        EXPECT_EQ(items[i + 1].Text, Variant(clients->Tmpl()).toString().replace(QStringLiteral("%s"), expected[i][1].toString()));
    }
}

TEST(FldTmpl, TemplateChecks)
{
    ShippedDb s;
    s.db.CurrentUserId = 1;
    TObj *ord = ObjList().GetObjByTable(QStringLiteral("ORD"));
    // A single "%s" does not match the number of template fields ORD has, so CreateSQL raises the
    // error below.
    ord->SetTmpl(QStringLiteral("%s"));
    TFldTmpl t(ord);
    EXPECT_EQ(ERROR_TEXT_OF(t.CreateSQL(TFldTmplType::fttValue, 1)),
              QStringLiteral("У объекта \"%1\" количество значений \"%s\" в шаблоне не соответствует количеству полей "
                             "шаблона.").arg(ord->Name()));
    // For a combo the same mismatch makes CreateSQL return false.
    EXPECT_FALSE(t.CreateSQL(TFldTmplType::fttCombo, Variant::null()));
    ord->SetTmpl(QString());
    // An empty template gives its own message, not the count mismatch.
    EXPECT_EQ(ERROR_TEXT_OF(t.CreateSQL(TFldTmplType::fttValue, 1)),
              QStringLiteral("У объекта \"%1\" не указан шаблон значения.").arg(ord->Name()));
}
