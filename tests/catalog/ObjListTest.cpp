/*
 * Tests loading of the object catalog (TObjList) from a database that CatalogFixture builds. Build
 * adds a small trading catalog of cities, clients and orders to the fixture's own catalog tables,
 * with links, computed fields and value templates. Catalog commits that data, optionally after a
 * test's own changes, then connects a TDB, installs a TObjList as its catalog and makes that TDB
 * the global one until it is destroyed. Each test then calls Load or one of the per-object loaders
 * and checks lookups, error texts, how the indexes follow edits, user rights, stored pairs, field
 * paths and the printed catalog.
 */
#include "client/catalog/CatalogGeneration.h"
#include "client/catalog/CatalogPrinter.h"
#include "client/catalog/Dep.h"
#include "client/catalog/Fld.h"
#include "client/catalog/FrmlIt.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/catalog/ObjValue.h"
#include "client/catalog/UOA.h"
#include "client/core/CodeEnums.h"
#include "client/core/DB.h"
#include "foundation/firebird/FbStatement.h"
#include "tests/support/CatalogFixture.h"
#include "tests/support/Printers.h"

#include <QTextStream>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Keys of a small trading catalog added to the fixture's own catalog tables.
struct Sample
{
    // Keys of the three objects, returned by the fixture as it inserts their rows.
    qint64 city, client, ord;
    // Keys of fields; the ORD_SUM, ORD_TOTAL, ORD_CITY and ORD_LEVEL fields are the computed ones
    // that get formula nodes.
    qint64 cityName, clientName, clientCity, ordClient, ordQty, ordPrice, ordSum, ordTotal, ordCity, ordLevel;
    // Keys of the two links, each stored with its parent object and its child foreign-key field.
    qint64 depCity, depClient;
    // Keys of the ORD_SUM root node, of the ORD_CITY operand that reaches through a path, and of
    // the two CLIENT template entries.
    qint64 sumRoot, cityOperand, tmplName, tmplCity;
};

// Rows are added parents first: each object before its fields, and each link after both its parent
// object and its child field exist.
Sample Build(CatalogFixture &f)
{
    // Zero-initialised, so any key not set below stays 0.
    Sample s{};
    // Objects carry a table name and a display name; lookups by table are case-sensitive, as
    // LookupsAndTheirMessages shows.
    s.city = f.AddObj(QStringLiteral("CITY"), QStringLiteral("Город"));
    f.AddFld(s.city, QStringLiteral("CITY_ID"), QStringLiteral("PK"));
    // The fifth argument gives CITY_NAME the sid "Name", which GetFldBySId looks up later and the
    // printer shows.
    s.cityName = f.AddFld(s.city, QStringLiteral("CITY_NAME"), QStringLiteral("Str"), QStringLiteral("Название"),
                          QStringLiteral("Name"));

    // Fields without a caption are printed under their column name, as the expected printer text
    // for CLIENT_ID shows.
    s.client = f.AddObj(QStringLiteral("CLIENT"), QStringLiteral("Клиент"));
    f.AddFld(s.client, QStringLiteral("CLIENT_ID"), QStringLiteral("PK"));
    s.clientName = f.AddFld(s.client, QStringLiteral("CLIENT_NAME"), QStringLiteral("Str"), QStringLiteral("Имя"));
    // The FK field takes the caption "Город", which paths print as "Город>".
    s.clientCity = f.AddFld(s.client, QStringLiteral("CITY_ID"), QStringLiteral("FK"), QStringLiteral("Город"));
    // The link has no rule or name, so it reads back as NO ACTION and its SmartName falls back to
    // the child's name.
    s.depCity = f.AddDep(s.city, s.clientCity);

    s.ord = f.AddObj(QStringLiteral("ORD"), QStringLiteral("Заказ"));
    f.AddFld(s.ord, QStringLiteral("ORD_ID"), QStringLiteral("PK"));
    // The caption "Клиент" on this FK field becomes the first step of the printed ORD_CITY path.
    s.ordClient = f.AddFld(s.ord, QStringLiteral("CLIENT_ID"), QStringLiteral("FK"), QStringLiteral("Клиент"));
    // This link carries the Cascade rule and its own name, so ORD.CLIENT_ID reads back with
    // fkCascade.
    s.depClient = f.AddDep(s.client, s.ordClient, QStringLiteral("Cascade"), QStringLiteral("Заказы клиента"));
    s.ordQty = f.AddFld(s.ord, QStringLiteral("ORD_QTY"), QStringLiteral("Integ"), QStringLiteral("Количество"));
    s.ordPrice = f.AddFld(s.ord, QStringLiteral("ORD_PRICE"), QStringLiteral("Num182"), QStringLiteral("Цена"));
    // The trailing true is passed for each field that gets formula nodes below; clearing
    // FLD_HASFRML for such a field stops its formula from being searched.
    s.ordSum = f.AddFld(s.ord, QStringLiteral("ORD_SUM"), QStringLiteral("Num182"), QStringLiteral("Сумма"), {}, true);
    s.ordTotal = f.AddFld(s.ord, QStringLiteral("ORD_TOTAL"), QStringLiteral("Num182"), QStringLiteral("Итого"), {}, true);
    s.ordCity = f.AddFld(s.ord, QStringLiteral("ORD_CITY"), QStringLiteral("Str"), QStringLiteral("Город"), {}, true);
    s.ordLevel = f.AddFld(s.ord, QStringLiteral("ORD_LEVEL"), QStringLiteral("Str"), QStringLiteral("Уровень"), {}, true);

    // ORD_SUM = ORD_QTY * ORD_PRICE
    s.sumRoot = f.AddFrmlIt(s.ordSum, 1, 6, QStringLiteral("Mul"), Variant::null(), {}, {});
    // Formula nodes form a nested set: the root spans bounds 1..6, and its operands span 2..3 and
    // 4..5, so left bounds give operand order.
    f.AddFrmlIt(s.ordSum, 2, 3, {}, s.ordQty, {}, {});
    f.AddFrmlIt(s.ordSum, 4, 5, {}, s.ordPrice, {}, {});
    // ORD_TOTAL = ORD_SUM + 1.5
    f.AddFrmlIt(s.ordTotal, 1, 6, QStringLiteral("Add"), Variant::null(), {}, {});
    f.AddFrmlIt(s.ordTotal, 2, 3, {}, s.ordSum, {}, {});
    // A constant node has no field, only a type code and text; "1.5" as Num182 loads as a Currency
    // value scaled 150 with scale 2.
    f.AddFrmlIt(s.ordTotal, 4, 5, {}, Variant::null(), QStringLiteral("Num182"), "1.5");
    // ORD_CITY = Клиент>Город>Название
    s.cityOperand = f.AddFrmlIt(s.ordCity, 1, 2, {}, s.cityName, {}, {}, true);
    // Path rows are read in the order added: ORD.CLIENT_ID leads to CLIENT, then CLIENT.CITY_ID
    // leads to CITY.
    f.AddFrmlItPt(s.cityOperand, s.ordClient);
    f.AddFrmlItPt(s.cityOperand, s.clientCity);
    // ORD_LEVEL = If(ORD_QTY > 10; 'много'; 'мало')
    f.AddFrmlIt(s.ordLevel, 1, 12, QStringLiteral("If"), Variant::null(), {}, {});
    // Greater nests inside If's bounds, so it becomes the first of If's three operands.
    f.AddFrmlIt(s.ordLevel, 2, 7, QStringLiteral("Greater"), Variant::null(), {}, {});
    f.AddFrmlIt(s.ordLevel, 3, 4, {}, s.ordQty, {}, {});
    f.AddFrmlIt(s.ordLevel, 5, 6, {}, Variant::null(), QStringLiteral("Integ"), "10");
    f.AddFrmlIt(s.ordLevel, 8, 9, {}, Variant::null(), QStringLiteral("Str"), "много");
    f.AddFrmlIt(s.ordLevel, 10, 11, {}, Variant::null(), QStringLiteral("Str"), "мало");

    // A client shows as "name, city".
    s.tmplName = f.AddObjValue(s.client, s.clientName);
    // The true flag marks an entry reached through a path, here the city name of the client's
    // city.
    s.tmplCity = f.AddObjValue(s.client, s.cityName, true);
    // One path step, CLIENT.CITY_ID, leads from the client to its city.
    f.AddObjValPt(s.tmplCity, s.clientCity);
    return s;
}

// The sample catalog, changed by `plant` before it is committed, opened by a gateway with a catalog installed.
struct Catalog
{
    // Order matters: plant runs before Commit, so its rows are in the database that Connect opens.
    explicit Catalog(const std::function<void(CatalogFixture &, const Sample &)> &plant = {})
    {
        // Build runs on the fixture first, so plant receives the keys it returned.
        s = Build(f);
        if (plant)
            plant(f, s);
        // Everything written by Build and plant becomes visible to the connection opened next.
        f.Commit();
        db.SetDatabaseName(f.path());
        db.Connect();
        // The global DB points here from now until the destructor clears it.
        SetDB(&db);
        // The catalog is installed before ObjList(db) is asked for it, so list points at this new
        // TObjList.
        db.SetCatalog(std::make_unique<TObjList>(db));
        // The list is not loaded yet; each test calls Load or a per-object loader itself.
        list = &ObjList(db);
    }
    // Clears the global pointer before the members, including db, are destroyed in reverse order.
    ~Catalog() { SetDB(nullptr); }

    // Declared first, so it is destroyed last, after db has closed its connection.
    CatalogFixture f;
    Sample s{};
    TDB db;
    TObjList *list = nullptr;
};

// Column names in list order, so whole field lists and paths compare as plain string lists.
QStringList Names(const TFldListBase &flds)
{
    QStringList r;
    for (const TFld *f : flds)
        r << f->Field();
    return r;
}

} // namespace

// Loads the sample and checks each kind of row it read, then that Clear empties the list.
TEST(ObjList, LoadsObjectsFieldsLinksFormulasAndTemplates)
{
    Catalog c;
    std::vector<int> progress;
    // Load reports progress over 0..7 and calls back once per step, after steps 1 through 7.
    c.list->NotifyPosition = [&](int min, int max, int pos) {
        EXPECT_EQ(min, 0);
        EXPECT_EQ(max, 7);
        progress.push_back(pos);
    };
    c.db.Load();
    // Loaded turns true only after a load that raised nothing; BrokenCatalogsFailWithTheirMessages
    // checks the false case.
    EXPECT_TRUE(c.db.Loaded());
    EXPECT_EQ(progress, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));

    // Objects in the order of their names, as the server sorts them.
    FbStatement q(c.db.Database(), &c.db.ReadTr());
    q.setSQL(QStringLiteral("select OBJ_ID from OBJ order by OBJ_NAME"));
    QList<qint64> expectedOrder, order;
    for (q.execQuery(); !q.eof(); q.next())
        expectedOrder << q.field(0).toInt();
    // Iterating the list yields its objects in their stored order.
    for (const TObj *o : *c.list)
        order << o->Id();
    EXPECT_EQ(order, expectedOrder);

    TObj *ord = c.list->GetObjByTable(QStringLiteral("ORD"));
    TObj *client = c.list->GetObjById(c.s.client);
    TObj *city = c.list->GetObjById(c.s.city);
    EXPECT_EQ(ord->Name(), QStringLiteral("Заказ"));
    EXPECT_EQ(ord->PKFld->Field(), QStringLiteral("ORD_ID"));
    EXPECT_EQ(Names(client->FldList), (QStringList{"CLIENT_ID", "CLIENT_NAME", "CITY_ID"}));
    // Before LoadUOA each object still has a rights record whose entry is the UOA object and whose
    // AddNew is false.
    ASSERT_TRUE(ord->UOA);
    EXPECT_EQ(ord->UOA->Entry(), c.list->GetObjByTable(QStringLiteral("UOA")));
    EXPECT_EQ(ord->UOA->AddNew(), false);

    // Links: owned by the parent, listed by the child, and copied into the child field.
    TDep *dep = c.list->GetDepById(c.s.depClient);
    EXPECT_EQ(dep->ParentObj(), client);
    EXPECT_EQ(dep->ChildFld(), ord->GetFldById(c.s.ordClient));
    EXPECT_EQ(client->ChildList.GetById(c.s.depClient), dep);
    EXPECT_EQ(ord->ParentList.GetByFld(dep->ChildFld()), dep);
    EXPECT_EQ(dep->SmartName(), QStringLiteral("Заказы клиента"));
    // depCity was added without a name.
    EXPECT_EQ(c.list->GetDepById(c.s.depCity)->SmartName(), QStringLiteral("Клиент")); // the child's plural name
    // Loading copies each link into its child FK field: target object, its key and the delete
    // rule.
    TFld *ordClient = ord->GetFldByField(QStringLiteral("CLIENT_ID"));
    EXPECT_EQ(ordClient->FKObj(), client);
    EXPECT_EQ(ordClient->FKObjId(), Variant(c.s.client));
    EXPECT_EQ(ordClient->FKRule(), fkCascade);
    EXPECT_EQ(client->GetFldByField(QStringLiteral("CITY_ID"))->FKRule(), fkNoAction);
    // A field that no link points from has no target object.
    EXPECT_EQ(ord->GetFldByField(QStringLiteral("ORD_QTY"))->FKObj(), nullptr);

    // Formulas: trees by nested sets, operands resolved, constants typed.
    TFrmlIt *sum = ord->GetFldById(c.s.ordSum)->Frml.RootFrmlIt();
    ASSERT_TRUE(sum);
    EXPECT_EQ(sum->Func(), ffMul);
    ASSERT_EQ(sum->FrmlItList.Count(), 2);
    EXPECT_EQ(sum->FrmlItList[0]->FldValue(), ord->GetFldById(c.s.ordQty));
    EXPECT_EQ(sum->FrmlItList[1]->FldValue(), ord->GetFldById(c.s.ordPrice));
    TFrmlIt *one = ord->GetFldById(c.s.ordTotal)->Frml.RootFrmlIt()->FrmlItList[1];
    // "1.5" with type Num182 reads back as 150 at scale 2, of kind Currency.
    EXPECT_EQ(one->Value(), Variant::fromScaled(150, 2));
    EXPECT_EQ(one->Value().kind(), Variant::Kind::Currency);
    TFrmlIt *level = ord->GetFldById(c.s.ordLevel)->Frml.RootFrmlIt();
    ASSERT_EQ(level->FrmlItList.Count(), 3);
    EXPECT_EQ(level->FrmlItList[0]->Func(), ffGreater);
    ASSERT_EQ(level->FrmlItList[0]->FrmlItList.Count(), 2);
    // The constant "10" of type Integ reads back as the integer 10.
    EXPECT_EQ(level->FrmlItList[0]->FrmlItList[1]->Value(), Variant(10));
    EXPECT_EQ(level->FrmlItList[2]->Value(), Variant("мало"));
    // GetFrmlItById searches nodes across the fields of all objects.
    TFrmlIt *cityOperand = c.list->GetFrmlItById(c.s.cityOperand);
    // The operand resolves to CITY's field, found here by its sid.
    EXPECT_EQ(cityOperand->FldValue(), city->GetFldBySId(QStringLiteral("Name")));
    EXPECT_EQ(Names(cityOperand->Path), (QStringList{"CLIENT_ID", "CITY_ID"}));
    // TextPath joins the field captions, each followed by ">": "Клиент>" then "Город>".
    EXPECT_EQ(cityOperand->Path.TextPath(), QStringLiteral("Клиент>Город>"));
    // A field with no formula rows has an empty formula.
    EXPECT_TRUE(ord->GetFldById(c.s.ordQty)->Frml.IsEmpty());

    // Value templates with their paths.
    ASSERT_EQ(client->TmplFldList.Count(), 2);
    EXPECT_EQ(client->TmplFldList[0]->Fld(), client->GetFldById(c.s.clientName));
    TObjValue *tmplCity = c.list->GetObjValueById(c.s.tmplCity);
    EXPECT_EQ(tmplCity, client->TmplFldList[1]);
    EXPECT_EQ(tmplCity->Obj(), client);
    EXPECT_EQ(tmplCity->Fld(), city->GetFldById(c.s.cityName));
    // The path holds only the steps, not the final field.
    EXPECT_EQ(Names(tmplCity->Path), QStringList{"CITY_ID"});

    // Clear drops all objects and resets Loaded.
    c.db.Clear();
    EXPECT_FALSE(c.db.Loaded());
    EXPECT_TRUE(c.list->IsEmpty());
}

// Checks the exact error text each lookup raises when nothing matches, and that link-list lookups
// return null instead.
TEST(ObjList, LookupsAndTheirMessages)
{
    // Adds a table whose name differs from CITY only in case, with two primary-key fields.
    Catalog c([](CatalogFixture &f, const Sample &) {
        // Tables differing only in case are different objects; a second key field is the one that counts.
        const qint64 lower = f.AddObj(QStringLiteral("city"), QStringLiteral("город"));
        f.AddFld(lower, QStringLiteral("ID1"), QStringLiteral("PK"));
        f.AddFld(lower, QStringLiteral("ID2"), QStringLiteral("PK"));
    });
    c.db.Load();
    TObjList &l = *c.list;
    // Table lookup is case-sensitive, so "city" and "CITY" are two objects.
    EXPECT_NE(l.GetObjByTable(QStringLiteral("city")), l.GetObjByTable(QStringLiteral("CITY")));
    // Of the two PK fields, the one read last becomes PKFld.
    EXPECT_EQ(l.GetObjByTable(QStringLiteral("city"))->PKFld->Field(), QStringLiteral("ID2"));
    TObj *ord = l.GetObjByTable(QStringLiteral("ORD"));

    // Each case pairs a failing call with the message it must raise.
    struct Case { std::function<void()> call; const char *error; };
    // Texts differ in form per lookup (quoted or not, prefixed with the method name or not); "%1"
    // stands for the key of CITY_NAME, which is known only after Build.
    const Case cases[] = {
        {[&] { l.GetObjById(9999); }, "Объект с кодом \"9999\" не найден."},
        {[&] { l.GetObjByTable(QStringLiteral("Ord")); }, "Объект с таблицей \"Ord\" не найден."},
        {[&] { l.GetFldById(9999); }, "Поле с кодом \"9999\" среди объектов не найдено."},
        {[&] { l.GetDepById(9999); }, "Связь с кодом 9999 среди объектов не найдена."},
        {[&] { l.GetFrmlItById(9999); }, "Элемент формулы с кодом \"9999\" среди полей объектов не найден."},
        {[&] { l.GetObjValueById(9999); }, "TObjList.GetObjValueById: Не найдено поле шаблона значения с кодом 9999"},
        {[&] { ord->GetFldById(c.s.cityName); }, "TObj.GetFldById: В объекте \"Заказ\" поле с кодом \"%1\" не найдено."},
        {[&] { ord->GetFldByField(QStringLiteral("ord_qty")); },
         "TObj.GetFldByField: В объекте \"Заказ\" поле с именем \"ord_qty\" не найдено."},
        {[&] { ord->GetFldBySId(QStringLiteral("Name")); },
         "TObj.GetFldBySId: В объекте \"Заказ\" поле с идентификатором \"Name\" не найдено."},
        {[&] { ord->FldList.GetFldById(1); }, "TFldList.GetFldById: В списке полей поле с кодом \"1\" не найдено."},
        {[&] { ord->FldList.GetFldByField(QStringLiteral("X")); },
         "TFldList.GetFldByField: В списке полей поле с именем \"X\" не найдено."},
        {[&] { ord->FldList.GetFldBySId(QStringLiteral("X")); },
         "TFldList.GetFldBySId: В списке полей поле с идентификатором \"X\" не найдено."},
        {[&] { ord->GetObjTreeLink(); }, "TObj.GetObjTreeLink: У объекта \"Заказ\" связь с иерархией не найдена."},
        {[&] { ord->FldByField(QStringLiteral("NOPE")); }, "TSObj.FldByField: Поле \"NOPE\" у объекта не найдено."},
    };
    // Each call must raise; ERROR_TEXT_OF gives the text that is compared.
    for (const Case &k : cases) {
        QString expected = QString::fromUtf8(k.error);
        // Fills in the CITY_NAME key for the ORD case, which fails because that field belongs to
        // CITY.
        expected.replace(QLatin1String("%1"), QString::number(c.s.cityName));
        EXPECT_EQ(ERROR_TEXT_OF(k.call()), expected);
    }

    // Lookups that find nothing in a link list answer null.
    EXPECT_EQ(ord->ParentList.GetById(c.s.depCity), nullptr);
    EXPECT_EQ(ord->ParentList.GetBySId(QStringLiteral("x")), nullptr);
    // Finds the link from CLIENT to the child object whose table is ORD.
    EXPECT_EQ(l.GetObjByTable(QStringLiteral("CLIENT"))->ChildList.GetByChiObjTable(QStringLiteral("ORD")),
              l.GetDepById(c.s.depClient));
    // CITY_ID of CLIENT is the child field of depCity, which is in CITY's child list, not
    // CLIENT's.
    EXPECT_EQ(l.GetObjByTable(QStringLiteral("CLIENT"))->ChildList.GetByFldId(c.s.clientCity), nullptr);
}

// Each case plants one bad row or value, and Load must raise the given text and leave the catalog
// unloaded.
TEST(ObjList, BrokenCatalogsFailWithTheirMessages)
{
    using Plant = std::function<void(CatalogFixture &, const Sample &)>;
    // what names the case in the failure trace; error may hold "%1" for the key of the ORD_CITY
    // operand.
    struct Case { const char *what; Plant plant; QString error; };
    const Case cases[] = {
        {"gap in a formula's nested set",
         [](CatalogFixture &f, const Sample &s) {
             const qint64 fld = f.AddFld(s.ord, QStringLiteral("ORD_GAP"), QStringLiteral("Num182"),
                                         QStringLiteral("С дырой"), {}, true);
             // The root spans 1..8 while its children span 2..3 and 5..6, leaving bounds 4 and 7
             // uncovered.
             f.AddFrmlIt(fld, 1, 8, QStringLiteral("Add"), Variant::null(), {}, {});
             f.AddFrmlIt(fld, 2, 3, {}, s.ordQty, {}, {});
             f.AddFrmlIt(fld, 5, 6, {}, s.ordPrice, {}, {});
         },
         QStringLiteral("TObjList.LoadFrml: Нарушение структуры иерархии формулы для поля \"С дырой\".")},
        {"path row of a formula node of a field without a formula",
         [](CatalogFixture &f, const Sample &s) {
             // With its flag cleared, ORD_CITY's formula is not searched, so the path rows of its
             // operand find no node.
             f.Exec(QStringLiteral("update FLD set FLD_HASFRML = 0 where FLD_ID = %1").arg(s.ordCity));
         },
         QStringLiteral("Элемент формулы с кодом \"%1\" среди полей объектов не найден.")},
        {"path row without its node",
         [](CatalogFixture &f, const Sample &s) { f.AddFrmlItPt(777, s.ordClient); },
         QStringLiteral("Элемент формулы с кодом \"777\" среди полей объектов не найден.")},
        {"template path row without its entry",
         [](CatalogFixture &f, const Sample &s) { f.AddObjValPt(888, s.clientCity); },
         QStringLiteral("TObjList.GetObjValueById: Не найдено поле шаблона значения с кодом 888")},
        {"unknown field type code",
         [](CatalogFixture &f, const Sample &s) {
             // 999 is not a known field type code.
             f.Exec(QStringLiteral("update FLD set FLDTYPE_ID = 999 where FLD_ID = %1").arg(s.ordQty));
         },
         QStringLiteral("TDB.CodeToFldType: Тип поля с кодом \"999\" не найден.")},
        {"unknown link rule code",
         [](CatalogFixture &f, const Sample &s) {
             // 42 is not a known link rule code.
             f.Exec(QStringLiteral("update DEP set FKRULE_ID = 42 where DEP_ID = %1").arg(s.depClient));
         },
         QStringLiteral("TDB.CodeToFKRule: Правило связи с кодом \"42\" не найдено.")},
        {"field of an unknown object",
         [](CatalogFixture &f, const Sample &) { f.AddFld(555, QStringLiteral("LOST"), QStringLiteral("Str")); },
         QStringLiteral("Объект с кодом \"555\" не найден.")},
        {"link to an unknown field",
         [](CatalogFixture &f, const Sample &s) { f.AddDep(s.city, 666); },
         QStringLiteral("Поле с кодом \"666\" среди объектов не найдено.")},
        {"foreign-key field without its link",
         [](CatalogFixture &f, const Sample &s) { f.AddFld(s.ord, QStringLiteral("CITY_ID"), QStringLiteral("FK")); },
         QStringLiteral("TObj.SetFldFKData: Для поля-ссылки \"CITY_ID\" объекта \"ORD\" связь не найдена.")},
        {"formula node of an unknown field",
         [](CatalogFixture &f, const Sample &) { f.AddFrmlIt(4444, 1, 2, {}, Variant::null(), {}, {}); },
         QStringLiteral("Поле с кодом \"4444\" среди объектов не найдено.")},
        {"constant that is not of its type",
         [](CatalogFixture &f, const Sample &s) {
             // A computed Integ field whose one constant node holds text that is not an integer.
             const qint64 fld = f.AddFld(s.ord, QStringLiteral("ORD_BAD"), QStringLiteral("Integ"), {}, {}, true);
             // The message names the type by its display name "Целое", not by the code Integ.
             f.AddFrmlIt(fld, 1, 2, {}, Variant::null(), QStringLiteral("Integ"), "двенадцать");
         },
         QStringLiteral("Ошибка преобразования строки \"двенадцать\" в тип поля \"Целое\".")},
    };
    // A fresh Catalog per case, so changes planted by one case never reach the next.
    for (const Case &k : cases) {
        // Adds the case name to any failure reported inside this loop.
        SCOPED_TRACE(k.what);
        Catalog c(k.plant);
        // Only one message holds "%1"; replace leaves the others unchanged.
        const QString expected = QString(k.error).replace(QLatin1String("%1"), QString::number(c.s.cityOperand));
        EXPECT_EQ(ERROR_TEXT_OF(c.db.Load()), expected);
        EXPECT_FALSE(c.db.Loaded());
    }
}

// Edits made to loaded entries, and entries added or deleted afterwards, must show in the lookups
// at once.
TEST(ObjList, IndexesFollowChangesMadeInPlace)
{
    Catalog c;
    c.db.Load();
    TObjList &l = *c.list;
    TObj *client = l.GetObjByTable(QStringLiteral("CLIENT"));

    // A renamed table is found by its new name only.
    client->SetTable(QStringLiteral("CUSTOMER"));
    // The rename through SetTable moves the entry in the table index.
    EXPECT_EQ(l.GetObjByTable(QStringLiteral("CUSTOMER")), client);
    // The old name no longer finds the object.
    EXPECT_FALSE(ERROR_TEXT_OF(l.GetObjByTable(QStringLiteral("CLIENT"))).isEmpty());

    // A key written through its pair counts as well.
    client->FldByField(QStringLiteral("OBJ_TABLE")).Value = QStringLiteral("CUST2");
    // Writing the OBJ_TABLE pair directly moves the index entry as SetTable did.
    EXPECT_EQ(l.GetObjByTable(QStringLiteral("CUST2")), client);
    EXPECT_FALSE(ERROR_TEXT_OF(l.GetObjByTable(QStringLiteral("CUSTOMER"))).isEmpty());
    // ORD_CITY is still computed here, so its operand node is found.
    EXPECT_EQ(l.GetFrmlItById(c.s.cityOperand)->Id(), c.s.cityOperand);
    l.GetFldById(c.s.ordCity)->SetHasFrml(false); // formulas of fields that are not computed are not searched
    EXPECT_FALSE(ERROR_TEXT_OF(l.GetFrmlItById(c.s.cityOperand)).isEmpty());

    // A new object appended to the list, and a new field appended to an object, are found at once.
    auto created = std::make_unique<TObj>(l);
    // Key and table are set before Add so the new object is indexed under both.
    created->SetId(9001);
    created->SetTable(QStringLiteral("NEWOBJ"));
    // Add takes ownership of the object and returns the pointer it now holds.
    TObj *added = l.Add(std::move(created));
    EXPECT_EQ(l.GetObjById(9001), added);
    auto fld = std::make_unique<TFld>(l);
    fld->SetId(9002);
    fld->SetField(QStringLiteral("NEW_ID"));
    // The field names its object before being added to that object's list.
    fld->SetObj(added);
    TFld *newFld = added->FldList.Add(std::move(fld));
    // The field is found both by the list-wide key lookup and by the object's name lookup.
    EXPECT_EQ(l.GetFldById(9002), newFld);
    EXPECT_EQ(added->GetFldByField(QStringLiteral("NEW_ID")), newFld);

    // Freed entries are never returned.
    TFld *qty = l.GetFldById(c.s.ordQty);
    // Deleting frees the field; the key lookup then raises instead of returning it.
    l.GetObjByTable(QStringLiteral("ORD"))->FldList.Delete(qty);
    EXPECT_EQ(ERROR_TEXT_OF(l.GetFldById(c.s.ordQty)),
              QStringLiteral("Поле с кодом \"%1\" среди объектов не найдено.").arg(c.s.ordQty));
    // Deleting the object also removes its field from the list-wide lookup.
    l.Delete(added);
    EXPECT_FALSE(ERROR_TEXT_OF(l.GetObjById(9001)).isEmpty());
    EXPECT_FALSE(ERROR_TEXT_OF(l.GetFldById(9002)).isEmpty());

    // A long field list keeps its own index; the first match in list order wins.
    TObj *fldObj = l.GetObjByTable(QStringLiteral("FLD"));
    // The catalog entry for FLD has at least 20 fields, enough for the long-list index to be used.
    ASSERT_GE(fldObj->FldList.Count(), 20);
    EXPECT_EQ(fldObj->GetFldByField(QStringLiteral("FLD_FRML_V"))->Field(), QStringLiteral("FLD_FRML_V"));
    TFld *first = fldObj->FldList[3];
    TFld *later = fldObj->FldList[15];
    // With one field holding the sid, that field is found.
    later->SetSId(QStringLiteral("Twin"));
    EXPECT_EQ(fldObj->GetFldBySId(QStringLiteral("Twin")), later);
    // Once an earlier field also holds the sid, the earlier one wins, although it was set later.
    first->SetSId(QStringLiteral("Twin"));
    EXPECT_EQ(fldObj->GetFldBySId(QStringLiteral("Twin")), first);
}

// Checks that LoadFields, LoadDep and LoadObjVals read the rows of one object only, leaving the
// rest of the loaded list as it was.
TEST(ObjList, PerObjectLoadersReadOnlyThatObject)
{
    Catalog c;
    c.db.Load();
    TObjList &l = *c.list;
    // The configurator has just written a new object's rows.
    const qint64 obj = c.f.AddObj(QStringLiteral("SHOP"), QStringLiteral("Магазин"));
    // Rows for SHOP are written after Load, so only the per-object loaders can bring them in.
    const qint64 pk = c.f.AddFld(obj, QStringLiteral("SHOP_ID"), QStringLiteral("PK"));
    const qint64 cityFld = c.f.AddFld(obj, QStringLiteral("CITY_ID"), QStringLiteral("FK"));
    const qint64 dep = c.f.AddDep(obj, c.s.ordClient); // SHOP as a parent, for the test's sake
    // Links CITY to SHOP.CITY_ID; it is not expected to appear after the loaders run on SHOP.
    c.f.AddDep(c.s.city, cityFld);
    c.f.AddObjValue(obj, pk);
    // Committed so the loaders' reads can see the new rows.
    c.f.Commit();

    // The object is added by hand with only its key and table; the loaders fill in the rest.
    auto fresh = std::make_unique<TObj>(l);
    fresh->SetId(obj);
    fresh->SetTable(QStringLiteral("SHOP"));
    TObj *shop = l.Add(std::move(fresh));
    // Fields come first; the template row refers to SHOP_ID by its key.
    l.LoadFields(shop);
    l.LoadDep(shop);
    l.LoadObjVals(shop);
    EXPECT_EQ(Names(shop->FldList), (QStringList{"SHOP_ID", "CITY_ID"}));
    // SHOP_ID, the only PK field, becomes PKFld.
    EXPECT_EQ(shop->PKFld, l.GetFldById(pk));
    // Only the link where SHOP is the parent is read.
    ASSERT_EQ(shop->ChildList.Count(), 1);
    EXPECT_EQ(shop->ChildList[0], l.GetDepById(dep));
    EXPECT_EQ(shop->ChildList[0]->ChildFld(), l.GetFldById(c.s.ordClient));
    ASSERT_EQ(shop->TmplFldList.Count(), 1);
    EXPECT_EQ(shop->TmplFldList[0]->Fld(), shop->PKFld);
    EXPECT_EQ(l.GetObjByTable(QStringLiteral("CITY"))->ChildList.Count(), 1); // untouched
}

// Rights rows for one user are read either for every object or for a single one, into the objects'
// own records or into a separate one.
TEST(ObjList, RightsOfAUserAreReadPerObjectOrForAll)
{
    Catalog c([](CatalogFixture &f, const Sample &s) {
        // Rows for ORD and CLIENT only; CITY has none.
        const qint64 usr = f.AddUsr(QStringLiteral("anna"));
        const QStringList cols{"UOA_ID", "USR_ID", "OBJ_ID", "NOOWNACC_ID", "OWNACC_ID", "UOA_ADD", "UOA_MENU"};
        // ORD: Edit for rows the user does not own, no level for own rows, may add new and shows
        // in the menu.
        f.Insert(QStringLiteral("UOA"), cols,
                 {1, usr, s.ord, f.CodeId("ACC", "Edit"), Variant::null(), 1, 1});
        // CLIENT: no level for rows the user does not own, Full for own rows, may not add new.
        f.Insert(QStringLiteral("UOA"), cols,
                 {2, usr, s.client, Variant::null(), f.CodeId("ACC", "Full"), 0, 1});
    });
    c.db.Load();
    TObjList &l = *c.list;
    TObj *ord = l.GetObjByTable(QStringLiteral("ORD"));
    TObj *client = l.GetObjByTable(QStringLiteral("CLIENT"));
    TObj *city = l.GetObjByTable(QStringLiteral("CITY"));

    // A null object reads rights for every object.
    l.LoadUOA(1, Variant::null());
    EXPECT_EQ(ord->UOA->Id(), Variant(1));
    EXPECT_EQ(ord->UOA->NoOwn(), aEdit);
    EXPECT_EQ(ord->UOA->Own(), aNoAcc); // no level reads as no access
    EXPECT_TRUE(ord->UOA->AddNew());
    EXPECT_EQ(client->UOA->NoOwn(), aNoAcc);
    EXPECT_EQ(client->UOA->Own(), aFull);
    EXPECT_FALSE(client->UOA->AddNew());
    EXPECT_TRUE(city->UOA->Id().isNull()); // no row: an unsaved row for that user and object
    EXPECT_EQ(city->UOA->ObjId(), Variant(city->Id()));
    EXPECT_EQ(city->UOA->NoOwn(), aNoAcc);
    // With no row, the menu flag reads false.
    EXPECT_FALSE(city->UOA->Menu());

    // Another user's rights on one object into a separate record; the loaded one stays.
    TUOA other(l);
    // User 2 has no row for ORD, so the record stays unsaved with that user's key, and ORD's own
    // record is untouched.
    l.LoadUOA(2, ord->Id(), &other);
    EXPECT_TRUE(other.Id().isNull());
    EXPECT_EQ(other.UsrId(), Variant(2));
    EXPECT_EQ(ord->UOA->NoOwn(), aEdit);
    // Reloading one object for user 1 keeps the rights just read.
    l.LoadUOA(1, client->Id());
    EXPECT_EQ(client->UOA->Own(), aFull);
}

// Objects and fields also hold their catalog columns as named pairs; checks how these are built,
// read and copied.
TEST(StoredObject, PairsAndTheirConversions)
{
    Catalog c([](CatalogFixture &f, const Sample &s) {
        // Clears the columns behind Ref and Tmpl for CITY.
        f.Exec(QStringLiteral("update OBJ set OBJ_REF = null, OBJ_TMPL = null where OBJ_ID = %1").arg(s.city));
    });
    c.db.Load();
    TObjList &l = *c.list;
    TObj *city = l.GetObjByTable(QStringLiteral("CITY"));
    // Ref raises on a null value, while Tmpl returns an empty string.
    EXPECT_EQ(ERROR_TEXT_OF(city->Ref()), QStringLiteral("Variant is null"));
    EXPECT_EQ(city->Tmpl(), QString());
    // AddAllFld raises on an object that already holds pairs.
    EXPECT_EQ(ERROR_TEXT_OF(city->AddAllFld(*city)),
              QStringLiteral("TSObj.AddAllFld: Ошибка программиста - в объекте не должно быть полей."));

    // A new object takes its pairs from the catalog entry of OBJ: flags false, others Null.
    TObj fresh(l);
    // One pair per field of the OBJ catalog entry.
    EXPECT_EQ(fresh.Count(), l.GetObjByTable(QStringLiteral("OBJ"))->FldList.Count());
    EXPECT_EQ(fresh.FldByField(QStringLiteral("OBJ_META")).Value, Variant(false));
    EXPECT_TRUE(fresh.FldByField(QStringLiteral("OBJ_NAME")).Value.isNull());
    // Assign copies CITY's pairs into the new object.
    fresh.Assign(*city);
    EXPECT_EQ(fresh.Name(), QStringLiteral("Город"));

    // A new field has the virtual pairs of FLD; a field read from the database has them after its columns.
    TFld newFld(l);
    // Virtual pairs such as FLD_FRML_V exist before any row is read.
    EXPECT_GE(newFld.IndexOf(QStringLiteral("FLD_FRML_V")), 0);
    const TFld *read = city->FldList[0];
    // In a field read from the database, FKRULE_ID_V comes third from the end and FLD_FRML_V last.
    EXPECT_EQ(read->FieldAt(read->Count() - 3), QStringLiteral("FKRULE_ID_V"));
    EXPECT_EQ(read->FieldAt(read->Count() - 1), QStringLiteral("FLD_FRML_V"));

    // Copying a row needs a pair for every column.
    FbStatement q(c.db.Database(), &c.db.ReadTr());
    // EXTRA has no matching pair, so copying the row raises.
    q.setSQL(QStringLiteral("select OBJ_NAME, 1 as EXTRA from OBJ"));
    q.execQuery();
    EXPECT_EQ(ERROR_TEXT_OF(fresh.CopyDataFrom(q)), QStringLiteral("TSObj.FldByField: Поле \"EXTRA\" у объекта не найдено."));
    // Closed before the statement is given new text.
    q.close();
    // RDB$DATABASE is Firebird's one-row system table; both columns carry the prefix P_.
    q.setSQL(QStringLiteral("select 'X' as P_OBJ_TABLE, 'Y' as P_OBJ_NAME from RDB$DATABASE"));
    q.execQuery();
    TSObj two;
    two.AddFld(QStringLiteral("OBJ_TABLE"));
    two.AddFld(QStringLiteral("OBJ_NAME"));
    // The prefix is stripped from each column name before its pair is looked up, so P_OBJ_NAME
    // fills OBJ_NAME.
    two.CopyDataFrom(q, QStringLiteral("P_"));
    EXPECT_EQ(two.Get(QStringLiteral("OBJ_NAME")), Variant("Y"));
}

// Path lists compare by the field entries they hold, not by printed names.
TEST(FldList, PathsCompareByInstanceAndPrintTheirNames)
{
    Catalog c([](CatalogFixture &f, const Sample &s) {
        // A second FK on ORD with the same caption as CLIENT_ID.
        f.AddFld(s.ord, QStringLiteral("CLIENT2_ID"), QStringLiteral("FK"), QStringLiteral("Клиент"));
        // Gives CLIENT2_ID a link, since an FK field without one fails the load.
        f.AddDep(s.client, f.FldId(QStringLiteral("ORD"), QStringLiteral("CLIENT2_ID")));
    });
    c.db.Load();
    TObj *ord = c.list->GetObjByTable(QStringLiteral("ORD"));
    TFldList a, b, empty;
    // An empty path prints as an empty string.
    EXPECT_EQ(empty.TextPath(), QString());
    a.Add(ord->GetFldByField(QStringLiteral("CLIENT_ID")));
    EXPECT_EQ(a.TextPath(), QStringLiteral("Клиент>"));
    b.Add(ord->GetFldByField(QStringLiteral("CLIENT2_ID")));
    EXPECT_EQ(a.TextPath(), b.TextPath());
    // Same printed path, different field entries.
    EXPECT_FALSE(a.Equal(b)); // equally named, different fields
    // Assign copies a's entries into b, after which the two compare equal.
    b.Assign(a);
    EXPECT_TRUE(a.Equal(b));
    EXPECT_FALSE(a.Equal(empty));
}

// Prints the loaded catalog and checks the blocks of the sample's three objects, with keys filled
// in.
TEST(CatalogPrinter, ObjectsFieldsLinksFormulasAndTemplates)
{
    Catalog c;
    c.db.Load();
    QString text;
    QTextStream out(&text);
    PrintCatalog(*c.list, out);

    // The blocks of the sample's objects (an object line and its indented lines), in the order of their names.
    QString sample;
    // A line that does not start with a space opens a block; only CITY, CLIENT and ORD blocks are
    // kept.
    bool inSample = false;
    // The text ends with a newline, so the last piece is empty and closes any open block.
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (!line.startsWith(QLatin1Char(' ')))
            inSample = line.startsWith(QLatin1String("CITY ")) || line.startsWith(QLatin1String("CLIENT "))
                       || line.startsWith(QLatin1String("ORD "));
        if (inSample)
            sample += line + QLatin1Char('\n');
    }
    const TObjList &l = *c.list;
    // PK field keys were not kept in Sample, so they are read back from the loaded list.
    auto id = [&](const char *table, const char *field) {
        return QString::number(l.GetObjByTable(QString::fromLatin1(table))->GetFldByField(QString::fromLatin1(field))->Id());
    };
    // Blocks follow display-name order: "Город", "Заказ", "Клиент", hence CITY, ORD, CLIENT.
    QString expected = QStringLiteral(
        "CITY $city \"Город\" / \"Город\"; шаблон \"%s\"\n"
        "  CITY_ID $cityId \"CITY_ID\": PK\n"
        "  CITY_NAME $cityName \"Название\": Str(50), sid \"Name\"\n"
        "  связь $depCity: CLIENT.CITY_ID, при удалении NO ACTION\n"
        "ORD $ord \"Заказ\" / \"Заказ\"; шаблон \"%s\"\n"
        "  ORD_ID $ordId \"ORD_ID\": PK\n"
        "  CLIENT_ID $ordClient \"Клиент\": FK -> CLIENT (CASCADE)\n"
        "  ORD_QTY $ordQty \"Количество\": Integ\n"
        "  ORD_PRICE $ordPrice \"Цена\": Num182\n"
        "  ORD_SUM $ordSum \"Сумма\": Num182, формула Mul(ORD_QTY; ORD_PRICE)\n"
        "  ORD_TOTAL $ordTotal \"Итого\": Num182, формула Add(ORD_SUM; 1.5)\n"
        "  ORD_CITY $ordCity \"Город\": Str(50), формула CLIENT_ID>CITY_ID>CITY_NAME\n"
        "  ORD_LEVEL $ordLevel \"Уровень\": Str(50), формула If(Greater(ORD_QTY; 10); 'много'; 'мало')\n"
        "CLIENT $client \"Клиент\" / \"Клиент\"; шаблон \"%s\": CLIENT_NAME, CITY_ID>CITY_NAME\n"
        "  CLIENT_ID $clientId \"CLIENT_ID\": PK\n"
        "  CLIENT_NAME $clientName \"Имя\": Str(50)\n"
        "  CITY_ID $clientCity \"Город\": FK -> CITY (NO ACTION)\n"
        "  связь $depClient: ORD.CLIENT_ID, при удалении CASCADE, \"Заказы клиента\"\n");
    // Longer keys come before their prefixes: "$cityId" and "$cityName" before "$city",
    // "$ordClient" and the rest before "$ord"; otherwise "$city" would turn "$cityId" into a key
    // followed by "Id".
    const std::pair<const char *, QString> keys[] = {
        {"$cityId", id("CITY", "CITY_ID")},      {"$cityName", QString::number(c.s.cityName)},
        {"$city", QString::number(c.s.city)},    {"$depCity", QString::number(c.s.depCity)},
        {"$clientId", id("CLIENT", "CLIENT_ID")}, {"$clientName", QString::number(c.s.clientName)},
        {"$clientCity", QString::number(c.s.clientCity)}, {"$client", QString::number(c.s.client)},
        {"$depClient", QString::number(c.s.depClient)}, {"$ordId", id("ORD", "ORD_ID")},
        {"$ordClient", QString::number(c.s.ordClient)}, {"$ordQty", QString::number(c.s.ordQty)},
        {"$ordPrice", QString::number(c.s.ordPrice)}, {"$ordSum", QString::number(c.s.ordSum)},
        {"$ordTotal", QString::number(c.s.ordTotal)}, {"$ordCity", QString::number(c.s.ordCity)},
        {"$ordLevel", QString::number(c.s.ordLevel)}, {"$ord", QString::number(c.s.ord)},
    };
    for (const auto &[key, value] : keys)
        expected.replace(QLatin1String(key), value);
    // Compares the whole kept text, so order, indentation and each field line must match.
    EXPECT_EQ(sample, expected);
}
