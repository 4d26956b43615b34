/*
 * Builds a Firebird test database holding a catalog that describes itself. The table list in
 * Schema() becomes domains, tables and sequences, and the code tables get fixed rows. Every
 * catalog table and column is then entered into OBJ, FLD and DEP as a system object. The Build
 * constructor does this once into a program-wide prototype, and each default-constructed fixture
 * copies that file into its own folder, reopens it and starts a write transaction. Ids are handed
 * out in memory per table by NextId and remembered in State maps that CodeId, ObjId and FldId
 * read. Commit moves the sequences up to those ids.
 */
#include "tests/support/CatalogFixture.h"

#include "client/core/DB.h"
#include "foundation/ExceptionPos.h"
#include "foundation/firebird/FbDatabase.h"
#include "foundation/firebird/FbStatement.h"
#include "foundation/firebird/FbTransaction.h"

#include <QFile>

#include <vector>

namespace {

// One column: its field name, the FLDTYPE sid that both selects its SQL type and finds its FLDTYPE
// row, a length used in SQL only for Str, the parent table for foreign keys, and whether it exists
// only in the catalog.
struct Col
{
    const char *field;
    const char *type; // FLDTYPE SId
    int len;
    const char *parent; // table a foreign key refers to
    // Virtual columns get a FLD row but no column in CREATE TABLE and no DEP row.
    bool virt;
};

struct Table
{
    const char *table;
    std::vector<Col> cols;
};

Col pk(const char *f) { return {f, "PK", 1, nullptr, false}; }
Col fk(const char *f, const char *parent) { return {f, "FK", 1, parent, false}; }
Col str(const char *f, int len) { return {f, "Str", len, nullptr, false}; }
Col boolean(const char *f) { return {f, "Bool", 1, nullptr, false}; }
Col integ(const char *f) { return {f, "Integ", 1, nullptr, false}; }
// Takes the column by value and returns a marked copy, so it can wrap any of the makers above.
Col virt(Col c) { c.virt = true; return c; }

// Code tables share <T>_ID, <T>_SID (50) and <T>_NAME (100), followed by any extra columns. For
// example, codeTable("ACC") gives ACC_ID, ACC_SID and ACC_NAME.
Table codeTable(const char *t, std::vector<Col> extra = {})
{
    const QByteArray n(t);
    static std::vector<QByteArray> names; // keeps the generated column names alive
    names.push_back(n + "_ID");
    const char *id = names.back().constData();
    names.push_back(n + "_SID");
    const char *sid = names.back().constData();
    names.push_back(n + "_NAME");
    const char *name = names.back().constData();
    // The key column is always <T>_ID, which CreateSchema relies on when naming the primary key
    // constraint.
    Table r{t, {pk(id), str(sid, 50), str(name, 100)}};
    r.cols.insert(r.cols.end(), extra.begin(), extra.end());
    return r;
}

const std::vector<Table> &Schema()
{
    // Built once on first call. The order here is the order of OBJ ids in DescribeCatalog: INFO
    // becomes object 1, FLDTYPE 2, and so on.
    static const std::vector<Table> tables = {
        {"INFO", {pk("INFO_ID"), str("INFO_SID", 50), str("INFO_NAME", 100), str("INFO_VALUE", 250)}},
        codeTable("FLDTYPE", {integ("FLDTYPE_COLWIDTH"), integ("FLDTYPE_LEN"), boolean("FLDTYPE_FRML")}),
        codeTable("FKRULE", {str("FKRULE_SQL", 50)}),
        codeTable("FRMLFUNC"),
        codeTable("FLTRITTP"),
        codeTable("FLTRITTOV"),
        codeTable("FLTRITFN"),
        codeTable("CTRLTYPE"),
        codeTable("ACC"),
        codeTable("ACCF"),
        codeTable("DATEGRP", {str("DATEGRP_SHORT", 20)}),
        codeTable("TRITYPE"),
        {"OBJ",
         {pk("OBJ_ID"), str("OBJ_TABLE", 31), str("OBJ_NAME", 100), str("OBJ_NAME2", 100), boolean("OBJ_META"),
          boolean("OBJ_REF"), boolean("OBJ_SYS"), str("OBJ_TMPL", 250), boolean("OBJ_HASTREE"), boolean("OBJ_TREE"),
          boolean("OBJ_NOMENU"), str("OBJ_COPYGRP", 50), boolean("OBJ_FETCHALL")}},
        {"FLD",
         {pk("FLD_ID"), fk("OBJ_ID", "OBJ"), str("FLD_FIELD", 31), fk("FLDTYPE_ID", "FLDTYPE"), integ("FLD_LEN"),
          boolean("FLD_NOTNULL"), str("FLD_NAME", 100), boolean("FLD_VIRT"), boolean("FLD_SYS"),
          boolean("FLD_HASFRML"), boolean("FLD_DEF0"), str("FLD_SID", 50), boolean("FLD_ACC"), boolean("FLD_NOTBL"),
          boolean("FLD_NOCRD"), boolean("FLD_BOOL3"), integ("FLD_TRIDST"), integ("FLD_TRISRC"),
          integ("FLD_TRISRC2"), boolean("FLD_TRIDST1"), boolean("FLD_NOTICE"), boolean("FLD_UPDFRML"),
          boolean("FLD_COPYCHLD"), boolean("FLD_UPDFRMLDBL"), virt(fk("FKRULE_ID_V", "FKRULE")),
          virt(fk("OBJ_ID_V", "OBJ")), virt(str("FLD_FRML_V", 250))}},
        {"DEP",
         {pk("DEP_ID"), fk("OBJ_ID", "OBJ"), fk("FLD_ID", "FLD"), fk("FKRULE_ID", "FKRULE"), str("DEP_NAME", 100),
          boolean("DEP_SYS"), str("DEP_SID", 50), boolean("DEP_DELTR"), virt(fk("OBJ_ID_V", "OBJ")),
          virt(str("FLD_FIELD_V", 31)), virt(str("FLD_NAME_V", 100)), virt(boolean("FLD_NOTNULL_V"))}},
        {"OBJVALUE", {pk("OBJVALUE_ID"), fk("OBJ_ID", "OBJ"), fk("FLD_ID", "FLD"), boolean("OBJVALUE_HASPATH")}},
        {"OBJVALPT", {pk("OBJVALPT_ID"), fk("OBJVALUE_ID", "OBJVALUE"), fk("FLD_ID", "FLD")}},
        {"FRMLIT",
         {pk("FRMLIT_ID"), fk("FLD_ID", "FLD"), integ("FRMLIT_LFT"), integ("FRMLIT_RGT"),
          fk("FRMLFUNC_ID", "FRMLFUNC"), fk("FLD_ID_VALUE", "FLD"), fk("FLDTYPE_ID", "FLDTYPE"),
          str("FRMLIT_VALUE", 250), boolean("FRMLIT_HASPATH")}},
        {"FRMLITPT", {pk("FRMLITPT_ID"), fk("FRMLIT_ID", "FRMLIT"), fk("FLD_ID", "FLD")}},
        {"USR", {pk("USR_ID"), str("USR_NAME", 100), str("USR_LOGIN", 50)}},
        {"UOA",
         {pk("UOA_ID"), fk("USR_ID", "USR"), fk("OBJ_ID", "OBJ"), fk("NOOWNACC_ID", "ACC"), fk("OWNACC_ID", "ACC"),
          boolean("UOA_ADD"), boolean("UOA_TREE"), boolean("UOA_MENU"), boolean("UOA_IMPORT"),
          boolean("UOA_EXPORT"), boolean("UOA_TMDC"), boolean("UOA_DOUBLE"), boolean("UOA_ADVFLTR")}},
        {"CURR", {pk("CURR_ID"), str("CURR_NAME", 50), boolean("CURR_BASE")}},
        {"CURRATE",
         {pk("CURRATE_ID"), fk("CURR_ID", "CURR"), {"CURRATE_DATE", "Date", 1, nullptr, false},
          {"CURRATE_VALUE", "Num184", 1, nullptr, false}}},
    };
    return tables;
}

// Maps a column's type sid onto a domain created in CreateSchema. Only Str uses len:
// str("CURR_NAME", 50) gives varchar(50) character set UTF8 collate UNICODE_CI.
QString columnType(const Col &c)
{
    const QString t = QString::fromLatin1(c.type);
    // The primary key constraint that CreateSchema adds needs its column not null.
    if (t == QLatin1String("PK"))
        return QStringLiteral("PK not null");
    // Foreign keys are plain integers in SQL; the parent table shows up only as a DEP row, never
    // as a constraint.
    if (t == QLatin1String("FK"))
        return QStringLiteral("FK");
    if (t == QLatin1String("Str"))
        return QStringLiteral("varchar(%1) character set UTF8 collate UNICODE_CI").arg(c.len);
    if (t == QLatin1String("Bool"))
        return QStringLiteral("BOOL");
    if (t == QLatin1String("Integ"))
        return QStringLiteral("INTEG");
    if (t == QLatin1String("Num184"))
        return QStringLiteral("NUM184");
    if (t == QLatin1String("Date"))
        return QStringLiteral("DATE");
    // Any other sid raises instead of producing SQL, including DateTime, which FLDTYPE lists but
    // no schema column uses.
    RaiseErrFmt(QStringLiteral("CatalogFixture: unknown column type %s"), {t});
}

struct CodeRow
{
    const char *sid;
    const char *name;
};

// FillCodeTables numbers these rows 1, 2, 3… in the order given. FKRULE's order must match ruleSql
// there: NoAction with NO ACTION, Cascade with CASCADE, SetNull with SET NULL.
const std::vector<std::pair<const char *, std::vector<CodeRow>>> &CodeRows()
{
    static const std::vector<std::pair<const char *, std::vector<CodeRow>>> rows = {
        {"FKRULE", {{"NoAction", "Запретить удаление"}, {"Cascade", "Удалять дочерние записи"},
                    {"SetNull", "Очищать ссылку"}}},
        {"FRMLFUNC",
         {{"Add", "Сложить"}, {"Ded", "Вычесть"}, {"Mul", "Умножить"}, {"Div", "Разделить"}, {"Rate", "Курс валюты"},
          {"CurD", "Текущая дата"}, {"CurDT", "Текущие дата и время"}, {"CurU", "Текущий пользователь"},
          {"ParId", "Значение родителя"}, {"If", "Если"}, {"And", "И"}, {"Or", "Или"}, {"Equal", "Равно"},
          {"Greater", "Больше"}, {"GreaterEqual", "Больше или равно"}, {"Less", "Меньше"},
          {"LessEqual", "Меньше или равно"}, {"Empty", "Пустое"}, {"Containing", "Содержит"}, {"Not", "Не"},
          {"SimpleRoundTo", "Округлить"}, {"Percent", "Процент"}, {"NumberPercent", "Число процента"},
          {"DayOf", "День"}, {"WeekOf", "Неделя"}, {"MonthOf", "Месяц"}, {"YearOf", "Год"}, {"Inc", "Счетчик"}}},
        {"FLTRITTP",
         {{"And", "И"}, {"Or", "Или"}, {"Equal", "Равно"}, {"Greater", "Больше"}, {"GreaterEqual", "Больше или равно"},
          {"Less", "Меньше"}, {"LessEqual", "Меньше или равно"}, {"Empty", "Пустое"}, {"Containing", "Содержит"},
          {"Between", "Между"}, {"In", "В списке"}, {"Exist", "Существует"}}},
        {"FLTRITTOV", {{"Const", "Константа"}, {"Func", "Функция"}, {"Field", "Поле"}}},
        {"FLTRITFN",
         {{"CurDT", "Текущая дата и время"}, {"CurD", "Текущая дата"}, {"BegD", "Начало текущей даты"},
          {"BegW", "Начало текущей недели"}, {"BegTd", "Начало текущей декады"}, {"BegM", "Начало текущего месяца"},
          {"BegQ", "Начало текущего квартала"}, {"BegHy", "Начало текущего полугодия"},
          {"BegY", "Начало текущего года"}, {"CurU", "Текущий пользователь"}}},
        {"CTRLTYPE",
         {{"Root", "Корень"}, {"PageCon", "Набор вкладок"}, {"Tab", "Вкладка"}, {"StrEdit", "Однострочное"},
          {"Label", "Надпись"}, {"Button", "Кнопка"}, {"CheckBox", "Флажок"}, {"Integ", "Целое число"},
          {"ObjEditBtn", "Поле с кнопкой"}, {"Num182", "Число (2 знака)"}, {"Num183", "Число (3 знака)"},
          {"Num184", "Число (4 знака)"}, {"Date", "Дата"}, {"DateTime", "Дата и время"},
          {"StrMemo", "Многострочное"}, {"StrSkype", "Skype"}, {"StrFile", "Ссылка на файл"}, {"StrSite", "Сайт"},
          {"StrEmail", "Email"}, {"StrPhone", "Телефон"}, {"ObjComboBox", "Выпадающий список"}}},
        {"ACC",
         {{"NoAccess", "Нет доступа"}, {"AsGroup", "Как у группы"}, {"ReadTbl", "Чтение таблицы"},
          {"ReadCrd", "Чтение карточки"}, {"Edit", "Изменение"}, {"Full", "Полный"}, {"Detail", "Детальный"}}},
        {"ACCF",
         {{"NoAccess", "Нет доступа"}, {"AsGroup", "Как у группы"}, {"Temp", "Временный"},
          {"TempDef", "Временный, по умолчанию"}, {"Perm", "Постоянный"}, {"PermDef", "Постоянный, по умолчанию"},
          {"PermDefHide", "Постоянный, по умолчанию, скрыт"}, {"Detail", "Детальный"}}},
        {"TRITYPE",
         {{"AddSum", "Прибавить сумму"}, {"DedSum", "Вычесть сумму"}, {"AddCnt", "Прибавить количество"},
          {"DedCnt", "Вычесть количество"}, {"Add", "Сложить"}, {"Ded", "Вычесть"}, {"Mul", "Умножить"},
          {"Div", "Разделить"}}},
    };
    return rows;
}

// Turns an empty optional sid or name into SQL null rather than an empty string.
Variant orNull(const QString &s)
{
    return s.isEmpty() ? Variant::null() : Variant(s);
}

} // namespace

// The database every fixture starts from, built once per program.
struct Prototype
{
    // The prototype is static, so its folder and file remain for the whole program run.
    QTemporaryDir dir;
    QString path;
    // Counters and lookup maps as they were after building, copied into every fixture so that
    // NextId carries on from the prototype's last ids.
    CatalogFixture::State state;
};

// Creates and fills the database at path. Each step reads what the one before wrote.
CatalogFixture::CatalogFixture(Build, const QString &path) : m_path(path)
{
    m_db = std::make_unique<FbDatabase>();
    m_db->setDatabaseName(m_path);
    m_db->setParams({QStringLiteral("user_name=SYSDBA"), QStringLiteral("password=masterkey"),
                     QStringLiteral("lc_ctype=UTF8")});
    m_db->createDatabase();
    // CreateSchema commits in its own transaction before Open starts the one that Insert uses.
    CreateSchema();
    Open();
    Insert(QStringLiteral("INFO"), {QStringLiteral("INFO_ID"), QStringLiteral("INFO_SID"), QStringLiteral("INFO_VALUE")},
           {1, "dbver", QString::number(TDB::DbVersion)});
    Insert(QStringLiteral("INFO"), {QStringLiteral("INFO_ID"), QStringLiteral("INFO_SID"), QStringLiteral("INFO_VALUE")},
           {2, "UpdateStatus", "0"});
    Insert(QStringLiteral("INFO"), {QStringLiteral("INFO_ID"), QStringLiteral("INFO_SID"), QStringLiteral("INFO_VALUE")},
           {3, "guid", "{0F8FAD5B-D9CB-469F-A165-70867728950E}"});
    // INFO rows use fixed ids 1–3, so the counter is set by hand, and NextId("INFO") would give 4.
    m_state.lastId[QStringLiteral("INFO")] = 3;
    // Must come before DescribeCatalog, which looks up FLDTYPE ids by column type and the FKRULE
    // row for every DEP.
    FillCodeTables();
    DescribeCatalog();
    // Leaves the sequences at the ids used and starts a fresh transaction, which the destructor of
    // the temporary builder releases.
    Commit();
}

// The prototype is built by the first fixture, in a static initializer. Every fixture after that
// only copies the file instead of creating a database and its schema.
CatalogFixture::CatalogFixture()
{
    static const std::unique_ptr<Prototype> proto = [] {
        auto p = std::make_unique<Prototype>();
        p->path = p->dir.filePath(QStringLiteral("catalog.fdb"));
        // built is destroyed when the lambda returns, closing its transaction and connection
        // before any fixture copies the file.
        CatalogFixture built(Build{}, p->path);
        p->state = built.m_state;
        return p;
    }();
    m_path = m_dir.filePath(QStringLiteral("test.fdb"));
    // A failed copy raises here rather than letting open fail on a missing file.
    if (!QFile::copy(proto->path, m_path))
        RaiseErrFmt(QStringLiteral("CatalogFixture: cannot copy %s"), {proto->path});
    // Taking the prototype's counters keeps NextId in step with the rows already in the copied
    // file.
    m_state = proto->state;
    m_db = std::make_unique<FbDatabase>();
    m_db->setDatabaseName(m_path);
    m_db->setParams({QStringLiteral("user_name=SYSDBA"), QStringLiteral("password=masterkey"),
                     QStringLiteral("lc_ctype=UTF8")});
    m_db->open();
    Open();
}

// Releases in order of dependence: the cached statements use the transaction, and the transaction
// uses the database.
CatalogFixture::~CatalogFixture()
{
    m_inserts.clear();
    m_tr.reset();
    m_db.reset();
}

// Starts the single transaction that Insert, Exec and Commit all use. Concurrency with wait means
// a snapshot that waits on lock conflicts instead of failing at once.
void CatalogFixture::Open()
{
    m_tr = std::make_unique<FbTransaction>(*m_db, QStringList{QStringLiteral("write"), QStringLiteral("concurrency"),
                                                              QStringLiteral("wait")});
    m_tr->start();
}

// The script is built first: seven domains, then for each Schema table one CREATE TABLE and one
// sequence named <T>_ID.
void CatalogFixture::CreateSchema()
{
    QStringList script{
        QStringLiteral("create domain PK as integer"),
        QStringLiteral("create domain FK as integer"),
        QStringLiteral("create domain BOOL as smallint default 0 check (value is null or value in (0, 1))"),
        QStringLiteral("create domain INTEG as integer"),
        QStringLiteral("create domain NUM182 as numeric(18, 2)"),
        QStringLiteral("create domain NUM183 as numeric(18, 3)"),
        QStringLiteral("create domain NUM184 as numeric(18, 4)"),
    };
    for (const Table &t : Schema()) {
        QStringList cols;
        // Virtual columns are left out, so FLD_FRML_V, for example, exists only in the catalog.
        for (const Col &c : t.cols)
            if (!c.virt)
                cols << QString::fromLatin1(c.field) + QLatin1Char(' ') + columnType(c);
        const QString name = QString::fromLatin1(t.table);
        // For CURR this gives constraint PK_CURR_ID primary key (CURR_ID).
        cols << QStringLiteral("constraint PK_%1_ID primary key (%1_ID)").arg(name);
        script << QStringLiteral("create table %1 (%2)").arg(name, cols.join(QStringLiteral(", ")));
        script << QStringLiteral("create sequence %1_ID").arg(name);
    }
    // One transaction for the whole schema: every commit of a new database waits for the disk.
    FbTransaction tr(*m_db, {QStringLiteral("write"), QStringLiteral("concurrency"), QStringLiteral("wait")});
    FbTransactionGuard g(tr);
    FbStatement q(*m_db, &tr);
    q.setParamCheck(false);
    for (const QString &sql : script) {
        q.setSQL(sql);
        q.execQuery();
    }
    // The commit comes before Open starts its transaction, so that transaction's snapshot sees the
    // new tables.
    g.commit();
}

void CatalogFixture::FillCodeTables()
{
    // Each entry gives sid, display name, column width, FLDTYPE_LEN and the FLDTYPE_FRML flag.
    // Col.type values are looked up among these sids, so every type Schema uses must appear here.
    struct FldType { const char *sid, *name; int width, len, frml; };
    const FldType types[] = {
        {"PK", "Ключ", 50, 1, 0},          {"Str", "Строка", 150, 50, 1},
        {"FK", "Ссылка", 150, 1, 0},       {"Integ", "Целое", 70, 1, 1},
        {"Bool", "Логическое", 50, 1, 1},  {"Num182", "Число (2 знака)", 90, 1, 1},
        {"Num183", "Число (3 знака)", 90, 1, 1}, {"Num184", "Число (4 знака)", 90, 1, 1},
        {"Date", "Дата", 80, 1, 1},        {"DateTime", "Дата и время", 120, 1, 1},
    };
    for (const FldType &t : types) {
        const qint64 id = NextId(QStringLiteral("FLDTYPE"));
        Insert(QStringLiteral("FLDTYPE"),
               {QStringLiteral("FLDTYPE_ID"), QStringLiteral("FLDTYPE_SID"), QStringLiteral("FLDTYPE_NAME"),
                QStringLiteral("FLDTYPE_COLWIDTH"), QStringLiteral("FLDTYPE_LEN"), QStringLiteral("FLDTYPE_FRML")},
               {id, t.sid, t.name, t.width, t.len, t.frml});
        // Registered as "FLDTYPE/<sid>". The counter starts at 0, so PK becomes 1 and Str 2.
        m_state.codes[QStringLiteral("FLDTYPE/") + QString::fromLatin1(t.sid)] = id;
    }
    struct Grp { const char *sid, *name, *shortName; };
    const Grp groups[] = {{"Day", "День", "дн."},       {"Week", "Неделя", "нед."},   {"Decade", "Декада", "дек."},
                          {"Month", "Месяц", "мес."},   {"Quarter", "Квартал", "кв."}, {"Halfyear", "Полугодие", "полуг."},
                          {"Year", "Год", "г."}};
    for (const Grp &g : groups) {
        const qint64 id = NextId(QStringLiteral("DATEGRP"));
        Insert(QStringLiteral("DATEGRP"),
               {QStringLiteral("DATEGRP_ID"), QStringLiteral("DATEGRP_SID"), QStringLiteral("DATEGRP_NAME"),
                QStringLiteral("DATEGRP_SHORT")},
               {id, g.sid, g.name, g.shortName});
        m_state.codes[QStringLiteral("DATEGRP/") + QString::fromLatin1(g.sid)] = id;
    }
    // Indexed by row position i, so it pairs with the FKRULE rows in CodeRows order.
    const char *ruleSql[] = {"NO ACTION", "CASCADE", "SET NULL"};
    for (const auto &[table, rows] : CodeRows()) {
        const QString t = QString::fromLatin1(table);
        for (size_t i = 0; i < rows.size(); ++i) {
            const qint64 id = NextId(t);
            QStringList fields{t + QStringLiteral("_ID"), t + QStringLiteral("_SID"), t + QStringLiteral("_NAME")};
            QList<Variant> values{id, rows[i].sid, rows[i].name};
            // Only FKRULE has an extra column; every other table in CodeRows gets just the three
            // shared columns.
            if (t == QLatin1String("FKRULE")) {
                fields << QStringLiteral("FKRULE_SQL");
                values << ruleSql[i];
            }
            Insert(t, fields, values);
            // For example, "ACC/Full" maps to 6, the sixth ACC row.
            m_state.codes[t + QLatin1Char('/') + QString::fromUtf8(rows[i].sid)] = id;
        }
    }
}

// Makes three passes over Schema(): every table becomes an OBJ row, then every column a FLD row,
// then every non-virtual column with a parent a DEP row. All objects exist before the later passes
// look them up.
void CatalogFixture::DescribeCatalog()
{
    // The catalog's own tables are built-in catalog objects.
    m_describing = true;
    for (const Table &t : Schema())
        AddObj(QString::fromLatin1(t.table), QString::fromLatin1(t.table));
    m_describing = false;
    for (const Table &t : Schema()) {
        const QString table = QString::fromLatin1(t.table);
        for (const Col &c : t.cols) {
            const QString field = QString::fromLatin1(c.field);
            const qint64 id = NextId(QStringLiteral("FLD"));
            // FLD_NAME repeats the field name, FLD_SYS is 1, and FLD_VIRT follows the column. The
            // type id comes from Col.type, so a type missing from FillCodeTables raises.
            Insert(QStringLiteral("FLD"),
                   {QStringLiteral("FLD_ID"), QStringLiteral("OBJ_ID"), QStringLiteral("FLD_FIELD"),
                    QStringLiteral("FLDTYPE_ID"), QStringLiteral("FLD_LEN"), QStringLiteral("FLD_NAME"),
                    QStringLiteral("FLD_VIRT"), QStringLiteral("FLD_SYS")},
                   {id, ObjId(table), field, CodeId(QStringLiteral("FLDTYPE"), QString::fromLatin1(c.type)), c.len,
                    field, c.virt ? 1 : 0, 1});
            // Stored as "TABLE/FIELD", the key FldId builds when the DEP pass looks the column up.
            m_state.flds[table + QLatin1Char('/') + field] = id;
        }
    }
    for (const Table &t : Schema()) {
        const QString table = QString::fromLatin1(t.table);
        // Virtual foreign keys such as OBJ_ID_V get no DEP row. The rest call AddDep with its
        // default rule and name.
        for (const Col &c : t.cols)
            if (c.parent && !c.virt)
                AddDep(ObjId(QString::fromLatin1(c.parent)), FldId(table, QString::fromLatin1(c.field)));
    }
}

// An unseen table's counter starts from 0, so its first id is 1.
qint64 CatalogFixture::NextId(const QString &table)
{
    return ++m_state.lastId[table];
}

// Raises on an unknown "table/sid" instead of returning a default, so a misspelt sid fails at the
// call.
qint64 CatalogFixture::CodeId(const QString &table, const QString &sid) const
{
    const auto it = m_state.codes.constFind(table + QLatin1Char('/') + sid);
    if (it == m_state.codes.cend())
        RaiseErrFmt(QStringLiteral("CatalogFixture: no %s row %s"), {table, sid});
    return *it;
}

// AddObj replaces the entry when a table is added again, so the latest object wins.
qint64 CatalogFixture::ObjId(const QString &table) const
{
    const auto it = m_state.objs.constFind(table);
    if (it == m_state.objs.cend())
        RaiseErrFmt(QStringLiteral("CatalogFixture: no object %s"), {table});
    return *it;
}

qint64 CatalogFixture::FldId(const QString &table, const QString &field) const
{
    const auto it = m_state.flds.constFind(table + QLatin1Char('/') + field);
    if (it == m_state.flds.cend())
        RaiseErrFmt(QStringLiteral("CatalogFixture: no field %s.%s"), {table, field});
    return *it;
}

// Prepares one statement per table and field list, reuses it for later rows with the same list,
// and binds values by name in field order. For example, ("USR", {USR_ID, USR_NAME}) gives insert
// into USR (USR_ID,USR_NAME) values (:USR_ID,:USR_NAME).
void CatalogFixture::Insert(const QString &table, const QStringList &fields, const QList<Variant> &values)
{
    // An empty field list inserts nothing.
    if (fields.isEmpty())
        return;
    const QString key = table + QLatin1Char('|') + fields.join(QLatin1Char(','));
    // A reference into m_inserts, so assigning q below stores the new statement in the cache.
    std::shared_ptr<FbStatement> &q = m_inserts[key];
    if (!q) {
        // Bound to the current transaction. Commit clears the cache, so statements are prepared
        // again after each commit.
        q = std::make_shared<FbStatement>(*m_db, m_tr.get());
        QStringList params;
        for (const QString &f : fields)
            params << QLatin1Char(':') + f;
        q->setSQL(QStringLiteral("insert into %1 (%2) values (%3)")
                      .arg(table, fields.join(QLatin1Char(',')), params.join(QLatin1Char(','))));
    }
    for (qsizetype i = 0; i < fields.size(); ++i)
        q->setParam(fields[i], values[i]);
    q->execQuery();
}

// Runs one statement in the fixture's open transaction; the change lasts only once Commit runs.
void CatalogFixture::Exec(const QString &sql)
{
    FbStatement q(*m_db, m_tr.get());
    q.setParamCheck(false);
    q.setSQL(sql);
    q.execQuery();
}

// OBJ_NAME2 repeats name and OBJ_TMPL is "%s", while OBJ_META and OBJ_SYS follow m_describing.
// Both maps are filled, so ObjId and the lookup by id in AddFld agree.
qint64 CatalogFixture::AddObj(const QString &table, const QString &name, bool tree)
{
    const qint64 id = NextId(QStringLiteral("OBJ"));
    Insert(QStringLiteral("OBJ"),
           {QStringLiteral("OBJ_ID"), QStringLiteral("OBJ_TABLE"), QStringLiteral("OBJ_NAME"),
            QStringLiteral("OBJ_NAME2"), QStringLiteral("OBJ_TREE"), QStringLiteral("OBJ_TMPL"),
            QStringLiteral("OBJ_META"), QStringLiteral("OBJ_SYS")},
           {id, table, name, name, tree ? 1 : 0, "%s", m_describing ? 1 : 0, m_describing ? 1 : 0});
    m_state.objs.insert(table, id);
    m_state.objTables.insert(id, table);
    return id;
}

// An empty typeSid leaves FLDTYPE_ID null. FLD_LEN is 50 for Str and 1 otherwise, and an empty
// name falls back to the field name.
qint64 CatalogFixture::AddFld(qint64 objId, const QString &field, const QString &typeSid, const QString &name,
                              const QString &sid, bool hasFrml, bool virt)
{
    const qint64 id = NextId(QStringLiteral("FLD"));
    Insert(QStringLiteral("FLD"),
           {QStringLiteral("FLD_ID"), QStringLiteral("OBJ_ID"), QStringLiteral("FLD_FIELD"),
            QStringLiteral("FLDTYPE_ID"), QStringLiteral("FLD_LEN"), QStringLiteral("FLD_NAME"),
            QStringLiteral("FLD_SID"), QStringLiteral("FLD_HASFRML"), QStringLiteral("FLD_VIRT")},
           {id, objId, field,
            typeSid.isEmpty() ? Variant::null() : Variant(CodeId(QStringLiteral("FLDTYPE"), typeSid)),
            typeSid == QLatin1String("Str") ? 50 : 1, name.isEmpty() ? field : name, orNull(sid), hasFrml ? 1 : 0,
            virt ? 1 : 0});
    // The key uses the table AddObj recorded for objId. An objId unknown there gives an empty
    // table part, such as "/FIELD".
    m_state.flds[m_state.objTables.value(objId) + QLatin1Char('/') + field] = id;
    return id;
}

// ruleSid is resolved through the FKRULE codes, so it must be NoAction, Cascade or SetNull; an
// empty name is stored as null.
qint64 CatalogFixture::AddDep(qint64 parentObjId, qint64 childFldId, const QString &ruleSid, const QString &name)
{
    const qint64 id = NextId(QStringLiteral("DEP"));
    Insert(QStringLiteral("DEP"),
           {QStringLiteral("DEP_ID"), QStringLiteral("OBJ_ID"), QStringLiteral("FLD_ID"), QStringLiteral("FKRULE_ID"),
            QStringLiteral("DEP_NAME")},
           {id, parentObjId, childFldId, CodeId(QStringLiteral("FKRULE"), ruleSid), orNull(name)});
    return id;
}

// lft and rgt are stored as given. Every empty optional argument is written as null, and funcSid
// and typeSid go through CodeId, so unknown ones raise.
qint64 CatalogFixture::AddFrmlIt(qint64 fldId, int lft, int rgt, const QString &funcSid, const Variant &fldValueId,
                                 const QString &typeSid, const Variant &value, bool hasPath)
{
    const qint64 id = NextId(QStringLiteral("FRMLIT"));
    Insert(QStringLiteral("FRMLIT"),
           {QStringLiteral("FRMLIT_ID"), QStringLiteral("FLD_ID"), QStringLiteral("FRMLIT_LFT"),
            QStringLiteral("FRMLIT_RGT"), QStringLiteral("FRMLFUNC_ID"), QStringLiteral("FLD_ID_VALUE"),
            QStringLiteral("FLDTYPE_ID"), QStringLiteral("FRMLIT_VALUE"), QStringLiteral("FRMLIT_HASPATH")},
           {id, fldId, lft, rgt,
            funcSid.isEmpty() ? Variant::null() : Variant(CodeId(QStringLiteral("FRMLFUNC"), funcSid)),
            fldValueId.isEmpty() ? Variant::null() : fldValueId,
            typeSid.isEmpty() ? Variant::null() : Variant(CodeId(QStringLiteral("FLDTYPE"), typeSid)),
            value.isEmpty() ? Variant::null() : value, hasPath ? 1 : 0});
    return id;
}

// Links a FRMLIT row to a field with the next FRMLITPT id.
qint64 CatalogFixture::AddFrmlItPt(qint64 frmlItId, qint64 fldId)
{
    const qint64 id = NextId(QStringLiteral("FRMLITPT"));
    Insert(QStringLiteral("FRMLITPT"),
           {QStringLiteral("FRMLITPT_ID"), QStringLiteral("FRMLIT_ID"), QStringLiteral("FLD_ID")},
           {id, frmlItId, fldId});
    return id;
}

qint64 CatalogFixture::AddObjValue(qint64 objId, qint64 fldId, bool hasPath)
{
    const qint64 id = NextId(QStringLiteral("OBJVALUE"));
    Insert(QStringLiteral("OBJVALUE"),
           {QStringLiteral("OBJVALUE_ID"), QStringLiteral("OBJ_ID"), QStringLiteral("FLD_ID"),
            QStringLiteral("OBJVALUE_HASPATH")},
           {id, objId, fldId, hasPath ? 1 : 0});
    return id;
}

qint64 CatalogFixture::AddObjValPt(qint64 objValueId, qint64 fldId)
{
    const qint64 id = NextId(QStringLiteral("OBJVALPT"));
    Insert(QStringLiteral("OBJVALPT"),
           {QStringLiteral("OBJVALPT_ID"), QStringLiteral("OBJVALUE_ID"), QStringLiteral("FLD_ID")},
           {id, objValueId, fldId});
    return id;
}

// The same string is stored as both user name and login.
qint64 CatalogFixture::AddUsr(const QString &name)
{
    const qint64 id = NextId(QStringLiteral("USR"));
    Insert(QStringLiteral("USR"), {QStringLiteral("USR_ID"), QStringLiteral("USR_NAME"), QStringLiteral("USR_LOGIN")},
           {id, name, name});
    return id;
}

// Drops the cached inserts, writes the counters into the sequences, commits, and starts the next
// transaction.
void CatalogFixture::Commit()
{
    m_inserts.clear();
    FbStatement q(*m_db, m_tr.get());
    q.setParamCheck(false);
    for (auto it = m_state.lastId.cbegin(); it != m_state.lastId.cend(); ++it) {
        // Only tables that have a counter are touched. For example, FLDTYPE_ID restarts with 10
        // after the ten FLDTYPE rows, while other sequences stay where CreateSchema left them.
        q.setSQL(QStringLiteral("alter sequence %1_ID restart with %2").arg(it.key()).arg(*it));
        q.execQuery();
    }
    m_tr->commit();
    // Restarting at once lets Insert and Exec keep working after a commit.
    m_tr->start();
}
