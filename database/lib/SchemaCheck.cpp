/*
 * Compares what a Firebird database holds with what its catalog tables describe, and returns
 * readable differences. Run reads the server's metadata (columns, sequences, triggers, primary and
 * foreign keys) and then the catalog (INFO, OBJ, FLD, DEP, TRI and the tree tables) through a
 * single statement in one read-only read-committed transaction. It then matches objects to tables,
 * fields to columns, links to foreign keys, summary rules to triggers, and nested-set bounds to
 * valid trees. CheckUpgradeState judges dbver and UpdateStatus through a lookup callback and gives
 * Run the version, which decides whether code tables are checked against knownSids. CheckHistory
 * uses its own transaction to compare each object's history switch with its HIST_ trigger.
 */
#include "database/lib/SchemaCheck.h"

#include "client/core/CodeEnums.h"
#include "client/core/DB.h"
#include "client/core/HistTrigger.h"
#include "foundation/ExceptionPos.h"
#include "foundation/firebird/FbDatabase.h"
#include "foundation/firebird/FbStatement.h"
#include "foundation/firebird/FbTransaction.h"

#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <functional>

namespace {

// The version this program works with: a newer database is reported, and the code-table SIDs are
// checked only when the database is at exactly this version.
constexpr int CurrentVersion = TDB::DbVersion;
// Firebird's column type codes and the ids of UTF8 / UNICODE_CI.
constexpr int TypeDate = 12, TypeTimestamp = 35, TypeVarchar = 37, CharsetUtf8 = 4, CollationUnicodeCi = 3;

// One table column as the server describes it, joining RDB$RELATION_FIELDS with its domain in
// RDB$FIELDS.
struct Column
{
    QString source;      // domain name, or RDB$n for a column with its own type
    bool notNull = false;
    QString defaultSource;
    int type = 0;
    int length = 0;
    // -1 when the server holds no character set id for the domain.
    int charset = -1;
    // The column's own collation when set, else the domain's, else -1.
    int collation = -1;
};

// One FLD row of the catalog. type is the FLDTYPE_SID found through FLDTYPE_ID, and is empty when
// that id is not in FLDTYPE, which Run reports as an unknown type.
struct Fld
{
    qint64 id = 0;
    qint64 objId = 0;
    QString field;
    QString type;        // FLDTYPE_SID
    int len = 0;
    bool notNull = false;
    // FLD_DEF0: the column must have "default 0", and a field without it must have no default at
    // all.
    bool def0 = false;
    // Virtual fields have no column: they are skipped in the column, key and history checks and
    // are never registered.
    bool virt = false;
    // Decides how a field appears in newer summary trigger names: by column for system fields, by
    // key otherwise.
    bool sys = false;
    bool triDst = false; // a summary destination
    // The field's SID; the values "Lft" and "Rgt" mark a hierarchy's bounds.
    QString sid;
};

// A foreign key as a single column pair. deleteRule is the server's text, compared with FKRULE_SQL
// of the link's rule.
struct ForeignKey
{
    QString table, column, refTable, refColumn, deleteRule;
};

// The SIDs the program binds to its enumerations, per code table.
const QHash<QString, QStringList> &knownSids()
{
    // Built once. The order of the FLDTYPE list matters beyond the code-table check:
    // CheckHistory's column list turns a type's index plus one into a TFldType.
    static const QHash<QString, QStringList> sids{
        {QStringLiteral("FLDTYPE"), {"PK", "Str", "FK", "Bool", "Integ", "Num182", "Num183", "Num184", "Date", "DateTime"}},
        {QStringLiteral("FKRULE"), {"NoAction", "Cascade", "SetNull"}},
        {QStringLiteral("FRMLFUNC"),
         {"Add", "Ded", "Mul", "Div", "Rate", "CurD", "CurDT", "CurU", "ParId", "If", "And", "Or", "Equal", "Greater",
          "GreaterEqual", "Less", "LessEqual", "Empty", "Containing", "Not", "SimpleRoundTo", "Percent",
          "NumberPercent", "DayOf", "WeekOf", "MonthOf", "YearOf", "Inc"}},
        {QStringLiteral("FLTRITTP"),
         {"And", "Or", "Equal", "Greater", "GreaterEqual", "Less", "LessEqual", "Empty", "Containing", "Between", "In",
          "Exist"}},
        {QStringLiteral("FLTRITTOV"), {"Const", "Func", "Field"}},
        {QStringLiteral("FLTRITFN"), {"CurDT", "CurD", "BegD", "BegW", "BegTd", "BegM", "BegQ", "BegHy", "BegY", "CurU"}},
        {QStringLiteral("CTRLTYPE"),
         {"Root", "PageCon", "Tab", "StrEdit", "StrMemo", "StrSkype", "StrFile", "StrSite", "StrEmail", "StrPhone",
          "Integ", "Num182", "Num183", "Num184", "ObjEditBtn", "ObjComboBox", "Date", "DateTime", "CheckBox", "Label",
          "Button"}},
        {QStringLiteral("ACC"), {"NoAccess", "AsGroup", "ReadTbl", "ReadCrd", "Edit", "Full", "Detail"}},
        {QStringLiteral("ACCF"), {"NoAccess", "AsGroup", "Temp", "TempDef", "Perm", "PermDef", "PermDefHide", "Detail"}},
        {QStringLiteral("DATEGRP"), {"Day", "Week", "Decade", "Month", "Quarter", "Halfyear", "Year"}},
        {QStringLiteral("TRITYPE"), {"AddSum", "DedSum", "AddCnt", "DedCnt", "Add", "Ded", "Mul", "Div"}},
    };
    return sids;
}

// Only key, link, boolean and integer or fixed-point types map to a domain, e.g. "Num182" gives
// NUM182. Str, Date and DateTime get an empty result and are checked by raw column type.
QString domainOf(const QString &type)
{
    static const QHash<QString, QString> d{{"PK", "PK"},         {"FK", "FK"},         {"Bool", "BOOL"},
                                           {"Integ", "INTEG"},   {"Num182", "NUM182"}, {"Num183", "NUM183"},
                                           {"Num184", "NUM184"}};
    return d.value(type);
}

// A quoted identifier-free text for messages: T.C
QString col(const QString &table, const QString &column)
{
    return table + u'.' + column;
}

} // namespace

SchemaCheck::SchemaCheck(FbDatabase &db) : m_db(db) {}

// Takes the list by value and sorts that copy, so each parent comes before its children. Example:
// (2,3),(1,4) sorts to (1,4),(2,3); n is 2 and the root spans 1..4. Both widths (3 and 1) are odd,
// 3 is not past the open bound 4, and the bounds 1 to 4 are each used once, so the result is true.
// An empty list counts as valid.
bool SchemaCheck::ValidNestedSet(QList<std::pair<qint64, qint64>> nodes)
{
    if (nodes.isEmpty())
        return true;
    std::sort(nodes.begin(), nodes.end());
    const qint64 n = nodes.size();
    // There must be exactly one root, and it must span 1..2n, n being the node count.
    if (nodes.first().first != 1 || nodes.first().second != 2 * n)
        return false;
    QSet<qint64> used;
    QList<qint64> stack;  // right bounds of the open ancestors
    for (const auto &[lft, rgt] : nodes) {
        // A node with k descendants spans 2k+1, so every span is odd and positive, and all bounds
        // stay within 1..2n.
        if (lft >= rgt || (rgt - lft) % 2 == 0 || lft < 1 || rgt > 2 * n)
            return false;
        // No bound may be shared. Together with the final size test this means every number from 1
        // to 2n appears exactly once.
        if (used.contains(lft) || used.contains(rgt))
            return false;
        used << lft << rgt;
        // Pops the ancestors that closed before this node starts. A node whose right bound passes
        // the innermost open ancestor's overlaps it instead of nesting.
        while (!stack.isEmpty() && stack.last() < lft)
            stack.removeLast();
        if (!stack.isEmpty() && rgt > stack.last())
            return false;
        if (stack.isEmpty() && lft != 1)
            return false;
        stack << rgt;
    }
    return used.size() == 2 * n;
}

// info returns false when the INFO row is missing. version is set only for a numeric dbver between
// 1 and CurrentVersion, and stays 0 in every other case, including early returns.
QStringList SchemaCheck::CheckUpgradeState(const std::function<bool(const QString &, QString &)> &info,
                                           int &version)
{
    QStringList problems;
    const QString location = m_db.databaseName();
    const QString upgrade = QStringLiteral("dbadmin upgrade ") + location;
    QString verText, status;
    bool ok = false;
    // Callers rely on 0 meaning "not a usable version", which makes Run skip the code-table check.
    version = 0;
    if (!info(QStringLiteral("dbver"), verText)) {
        problems << QStringLiteral("INFO: нет строки dbver с версией базы; клиент базу не откроет. Верните базу из "
                                   "резервной копии.");
        return problems;
    }
    // A non-number, a value below 1 and a value above CurrentVersion each get their own message;
    // only a value in range is passed out.
    const int v = verText.toInt(&ok);
    if (!ok)
        problems << QStringLiteral("INFO: версия базы dbver \"%1\" не является числом; клиент базу не откроет. "
                                   "Верните базу из резервной копии.")
                        .arg(verText);
    else if (v < 1)
        problems << QStringLiteral("INFO: версия базы dbver %1 меньше 1; клиент базу не откроет. Верните базу из "
                                   "резервной копии.")
                        .arg(v);
    else if (v > CurrentVersion)
        problems << QStringLiteral("INFO: версия базы %1 новее версии %2, с которой работает эта программа; клиент "
                                   "базу не откроет. Работайте с ней программой её версии.")
                        .arg(v)
                        .arg(CurrentVersion);
    else
        version = v;
    // Version 1 has no status yet; its upgrade step creates it.
    if (ok && v <= 1)
        return problems;
    // From version 2 on, the UpdateStatus row must exist; without it nothing further is checked.
    if (!info(QStringLiteral("UpdateStatus"), status)) {
        problems << QStringLiteral("INFO: нет строки UpdateStatus; клиент базу не откроет. Верните базу из "
                                   "резервной копии.");
        return problems;
    }
    // "0" means a finished upgrade and adds nothing. "1" and "2" suggest running the upgrade
    // command, and any other text is reported as unknown.
    if (status == QLatin1String("1"))
        problems << QStringLiteral("INFO: UpdateStatus = 1: обновление базы начато и не завершено; клиент базу не "
                                   "откроет. Если базу сейчас никто не обновляет, завершите обновление: %1")
                        .arg(upgrade);
    else if (status == QLatin1String("2"))
        problems << QStringLiteral("INFO: UpdateStatus = 2: шаг обновления завершился ошибкой; клиент базу не "
                                   "откроет. Команда %1 повторит шаг и покажет причину.")
                        .arg(upgrade);
    else if (status != QLatin1String("0"))
        problems << QStringLiteral("INFO: UpdateStatus = \"%1\": неизвестное состояние; клиент базу не откроет. "
                                   "Верните базу из резервной копии.")
                        .arg(status);
    return problems;
}

// Everything is read through the single statement q, so text, num and flagOf read the row of the
// query currently open in each, and are meaningful only inside its row callback.
QStringList SchemaCheck::Run()
{
    QStringList diffs;
    FbTransaction tr(m_db, {QStringLiteral("read"), QStringLiteral("read_committed"), QStringLiteral("rec_version")});
    FbTransactionGuard guard(tr);
    FbStatement q(m_db, &tr);
    auto each = [&](const QString &sql, const std::function<void()> &row) {
        q.setSQL(sql);
        for (q.execQuery(); !q.eof(); q.next())
            row();
        q.close();
    };
    auto text = [&](const char *name) { return q.field(QString::fromLatin1(name)).toString().trimmed(); };
    auto num = [&](const char *name) {
        const Variant v = q.field(QString::fromLatin1(name));
        // A null reads as 0, so a null flag counts as off and a null key as no key.
        return v.isEmpty() ? qint64(0) : v.toInt();
    };
    auto flagOf = [&](const char *name) { return num(name) != 0; };

    // ---- what the database has
    QMap<QString, QMap<QString, Column>> tables;
    // Non-system tables only, views excluded; views therefore never appear as undescribed tables.
    each(QStringLiteral("select rf.RDB$RELATION_NAME, rf.RDB$FIELD_NAME, rf.RDB$FIELD_SOURCE, rf.RDB$NULL_FLAG, "
                        "rf.RDB$DEFAULT_SOURCE, rf.RDB$COLLATION_ID, f.RDB$NULL_FLAG as DOMAIN_NULL, "
                        "f.RDB$FIELD_TYPE, f.RDB$CHARACTER_LENGTH, f.RDB$CHARACTER_SET_ID, "
                        "f.RDB$COLLATION_ID as DOMAIN_COLLATION "
                        "from RDB$RELATION_FIELDS rf "
                        "join RDB$RELATIONS r on r.RDB$RELATION_NAME = rf.RDB$RELATION_NAME "
                        "join RDB$FIELDS f on f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
                        "where coalesce(r.RDB$SYSTEM_FLAG, 0) = 0 and r.RDB$VIEW_BLR is null"),
         [&] {
             Column c;
             c.source = text("RDB$FIELD_SOURCE");
             // NOT NULL may come from the column itself or from its domain; either one makes the
             // column required.
             c.notNull = flagOf("RDB$NULL_FLAG") || flagOf("DOMAIN_NULL");
             c.defaultSource = text("RDB$DEFAULT_SOURCE");
             c.type = int(num("RDB$FIELD_TYPE"));
             c.length = int(num("RDB$CHARACTER_LENGTH"));
             const Variant cs = q.field(QStringLiteral("RDB$CHARACTER_SET_ID"));
             c.charset = cs.isEmpty() ? -1 : int(cs.toInt());
             const Variant own = q.field(QStringLiteral("RDB$COLLATION_ID"));
             const Variant dom = q.field(QStringLiteral("DOMAIN_COLLATION"));
             c.collation = !own.isEmpty() ? int(own.toInt()) : dom.isEmpty() ? -1 : int(dom.toInt());
             // System-table names arrive space-padded, so every name is trimmed before it becomes
             // a key.
             tables[text("RDB$RELATION_NAME")][text("RDB$FIELD_NAME")] = c;
         });
    QSet<QString> sequences, triggers;
    each(QStringLiteral("select RDB$GENERATOR_NAME from RDB$GENERATORS where coalesce(RDB$SYSTEM_FLAG, 0) = 0"),
         [&] { sequences << text("RDB$GENERATOR_NAME"); });
    each(QStringLiteral("select RDB$TRIGGER_NAME from RDB$TRIGGERS where coalesce(RDB$SYSTEM_FLAG, 0) = 0"),
         [&] { triggers << text("RDB$TRIGGER_NAME"); });
    // Keyed by constraint name so that the name rule (PK_ plus the key column) can be checked both
    // ways later.
    QHash<QString, QString> primaryKeys;  // constraint name -> "TABLE.COLUMN"
    each(QStringLiteral("select c.RDB$CONSTRAINT_NAME, c.RDB$RELATION_NAME, s.RDB$FIELD_NAME "
                        "from RDB$RELATION_CONSTRAINTS c "
                        "join RDB$INDEX_SEGMENTS s on s.RDB$INDEX_NAME = c.RDB$INDEX_NAME "
                        "where c.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'"),
         [&] { primaryKeys[text("RDB$CONSTRAINT_NAME")] = col(text("RDB$RELATION_NAME"), text("RDB$FIELD_NAME")); });
    QHash<QString, ForeignKey> foreignKeys;
    each(QStringLiteral("select c.RDB$CONSTRAINT_NAME, c.RDB$RELATION_NAME, s.RDB$FIELD_NAME, "
                        "pc.RDB$RELATION_NAME as REF_TABLE, ps.RDB$FIELD_NAME as REF_COLUMN, rc.RDB$DELETE_RULE "
                        "from RDB$RELATION_CONSTRAINTS c "
                        "join RDB$REF_CONSTRAINTS rc on rc.RDB$CONSTRAINT_NAME = c.RDB$CONSTRAINT_NAME "
                        "join RDB$INDEX_SEGMENTS s on s.RDB$INDEX_NAME = c.RDB$INDEX_NAME "
                        "join RDB$RELATION_CONSTRAINTS pc on pc.RDB$CONSTRAINT_NAME = rc.RDB$CONST_NAME_UQ "
                        "join RDB$INDEX_SEGMENTS ps on ps.RDB$INDEX_NAME = pc.RDB$INDEX_NAME "
                        "where c.RDB$CONSTRAINT_TYPE = 'FOREIGN KEY'"),
         [&] {
             // Keyed by constraint name; the link check looks a key up by the name
             // FK_<child>_<field>.
             foreignKeys[text("RDB$CONSTRAINT_NAME")] = {text("RDB$RELATION_NAME"), text("RDB$FIELD_NAME"),
                                                         text("REF_TABLE"), text("REF_COLUMN"),
                                                         text("RDB$DELETE_RULE")};
         });

    // ---- what the catalog says
    int version = 0;
    // The lookup reads INFO through each, and a missing row leaves found false. The resulting
    // version gates the code-table check at the end.
    diffs << CheckUpgradeState([&](const QString &sid, QString &value) {
        bool found = false;
        each(QStringLiteral("select INFO_VALUE from INFO where INFO_SID = '%1'").arg(sid), [&] {
            value = text("INFO_VALUE");
            found = true;
        });
        return found;
    }, version);
    QHash<qint64, QString> fldTypes, ruleSql;
    each(QStringLiteral("select FLDTYPE_ID, FLDTYPE_SID from FLDTYPE"),
         [&] { fldTypes[num("FLDTYPE_ID")] = text("FLDTYPE_SID"); });
    each(QStringLiteral("select FKRULE_ID, FKRULE_SQL from FKRULE"),
         [&] { ruleSql[num("FKRULE_ID")] = text("FKRULE_SQL"); });
    QMap<qint64, QString> objTables;
    QList<qint64> treeObjs;
    // Ordered by OBJ_ID, so the per-object messages come out in key order; tree objects are noted
    // for the hierarchy check.
    each(QStringLiteral("select OBJ_ID, OBJ_TABLE, OBJ_TREE from OBJ order by OBJ_ID"), [&] {
        objTables[num("OBJ_ID")] = text("OBJ_TABLE");
        if (flagOf("OBJ_TREE"))
            treeObjs << num("OBJ_ID");
    });
    QHash<qint64, Fld> flds;
    QMap<qint64, QList<qint64>> fldsOfObj;
    // Older catalogs lack FLD_TRIDST. Since the select takes every column, the field is read only
    // when the column exists; otherwise triDst stays false.
    const bool hasTriDst = tables.value(QStringLiteral("FLD")).contains(QStringLiteral("FLD_TRIDST"));
    each(QStringLiteral("select * from FLD order by FLD_ID"), [&] {
        Fld f;
        f.id = num("FLD_ID");
        f.objId = num("OBJ_ID");
        f.field = text("FLD_FIELD");
        f.type = fldTypes.value(num("FLDTYPE_ID"));
        f.len = int(num("FLD_LEN"));
        f.notNull = flagOf("FLD_NOTNULL");
        f.def0 = flagOf("FLD_DEF0");
        f.virt = flagOf("FLD_VIRT");
        f.sys = flagOf("FLD_SYS");
        f.sid = text("FLD_SID");
        // A field is a summary destination when its stored count of destination rules is above
        // zero.
        f.triDst = hasTriDst && num("FLD_TRIDST") > 0;
        flds[f.id] = f;
        fldsOfObj[f.objId] << f.id;
    });

    // The key column of an object: its key field's column (the configurator names it "FLD" + key), else the
    // catalog's own form TABLE_ID.
    auto keyOf = [&](qint64 AObjId, const QString &ATable) {
        for (qint64 id : fldsOfObj.value(AObjId))
            if (flds[id].type == QLatin1String("PK") && !flds[id].virt)
                return flds[id].field;
        return ATable + QStringLiteral("_ID");
    };
    QHash<QString, QString> keyOfTable;
    // Keyed by table name, because the later checks start from table names.
    for (auto it = objTables.cbegin(); it != objTables.cend(); ++it)
        keyOfTable[it.value()] = keyOf(it.key(), it.value());

    // ---- objects and fields against tables and columns
    for (auto it = objTables.cbegin(); it != objTables.cend(); ++it) {
        const QString &table = it.value();
        const QString key = keyOfTable.value(table);
        // Without the table none of its fields can be compared, so the object gets this one
        // message and is skipped.
        if (!tables.contains(table)) {
            diffs << QStringLiteral("Объект %1: нет таблицы %2.").arg(it.key()).arg(table);
            continue;
        }
        const QMap<QString, Column> &columns = tables[table];
        int pkFields = 0;
        QSet<QString> registered;
        for (qint64 id : fldsOfObj.value(it.key())) {
            const Fld &f = flds[id];
            // A virtual field is not registered, so a real column of the same name is still
            // reported as undescribed.
            if (f.virt)
                continue;
            registered << f.field;
            const QString where = QStringLiteral("Поле %1 (%2)").arg(f.id).arg(col(table, f.field));
            if (f.type.isEmpty()) {
                diffs << where + QStringLiteral(": неизвестный тип поля.");
                continue;
            }
            // Key fields are counted here and must total exactly one per object; the name must be
            // the object's key column.
            if (f.type == QLatin1String("PK")) {
                ++pkFields;
                if (f.field != key)
                    diffs << where + QStringLiteral(": ключевое поле должно называться %1.").arg(key);
            }
            if (!columns.contains(f.field)) {
                diffs << where + QStringLiteral(": нет столбца в таблице.");
                continue;
            }
            const Column &c = columns[f.field];
            const QString domain = domainOf(f.type);
            QString expected, actual;
            // Domain-typed fields are compared by the column's domain name, e.g. a Bool field
            // expects BOOL. A column with its own type has a generated RDB$n source and so
            // differs.
            if (!domain.isEmpty()) {
                expected = domain;
                actual = c.source;
            } else if (f.type == QLatin1String("Str")) {
                expected = QStringLiteral("varchar(%1) UTF8 UNICODE_CI").arg(f.len);
                // Length, character set and collation are compared as one text. Example: FLD_LEN
                // 50 against a UTF8 UNICODE_CI varchar(40) gives "varchar(50)…" expected and
                // "varchar(40)…" found.
                actual = c.type == TypeVarchar && c.charset == CharsetUtf8 && c.collation == CollationUnicodeCi
                             ? QStringLiteral("varchar(%1) UTF8 UNICODE_CI").arg(c.length)
                             : QStringLiteral("тип %1, длина %2, набор символов %3, порядок сортировки %4")
                                   .arg(c.type).arg(c.length).arg(c.charset).arg(c.collation);
            } else if (f.type == QLatin1String("Date")) {
                expected = QStringLiteral("DATE");
                actual = c.type == TypeDate ? expected : QStringLiteral("тип %1").arg(c.type);
            } else if (f.type == QLatin1String("DateTime")) {
                expected = QStringLiteral("TIMESTAMP");
                actual = c.type == TypeTimestamp ? expected : QStringLiteral("тип %1").arg(c.type);
            }
            // Types that map to no domain and aren't Str, Date or DateTime leave both texts empty,
            // so they never differ here.
            if (expected != actual)
                diffs << where + QStringLiteral(": ожидается %1, в базе %2.").arg(expected, actual);
            // A key field is required whatever FLD_NOTNULL says.
            const bool notNull = f.notNull || f.type == QLatin1String("PK");
            if (notNull != c.notNull)
                diffs << where + (notNull ? QStringLiteral(": в каталоге обязательное, в базе допускает NULL.")
                                          : QStringLiteral(": в каталоге необязательное, в базе NOT NULL."));
            // The default source is "DEFAULT <value>", and the text after the first space is the
            // value, e.g. "DEFAULT 0" gives "0".
            const QString def = c.defaultSource.section(u' ', 1).trimmed();
            if (f.def0 && def != QLatin1String("0"))
                diffs << where + QStringLiteral(": в каталоге \"default 0\", в базе %1.")
                                     .arg(c.defaultSource.isEmpty() ? QStringLiteral("нет значения по умолчанию")
                                                                    : c.defaultSource);
            // Any server default on a field without FLD_DEF0 is reported, whatever its value.
            if (!f.def0 && !c.defaultSource.isEmpty())
                diffs << where + QStringLiteral(": в базе \"%1\", в каталоге значения по умолчанию нет.")
                                     .arg(c.defaultSource);
        }
        if (pkFields != 1)
            diffs << QStringLiteral("Объект %1 (%2): ключевых полей %3, должно быть одно.")
                         .arg(it.key()).arg(table).arg(pkFields);
        // Columns not matched by a non-virtual field of this object are reported.
        for (auto c = columns.cbegin(); c != columns.cend(); ++c)
            if (!registered.contains(c.key()))
                diffs << QStringLiteral("Столбец %1 не описан в каталоге.").arg(col(table, c.key()));
        // The primary key must be named PK_<key> and lie on that column, e.g. PK_CLIENT_ID on
        // CLIENT.CLIENT_ID.
        if (primaryKeys.value(QStringLiteral("PK_") + key) != col(table, key))
            diffs << QStringLiteral("Таблица %1: нет первичного ключа PK_%2 по столбцу %2.").arg(table, key);
        // Each object table needs a sequence named exactly like its key column.
        if (!sequences.contains(key))
            diffs << QStringLiteral("Таблица %1: нет последовательности %2.").arg(table, key);
    }
    const QSet<QString> objTableSet(objTables.cbegin(), objTables.cend());
    // HIST is the change history the objects' triggers write, not an object of its own.
    for (auto it = tables.cbegin(); it != tables.cend(); ++it)
        if (!objTableSet.contains(it.key()) && it.key() != QLatin1String("HIST"))
            diffs << QStringLiteral("Таблица %1 не описана в каталоге.").arg(it.key());
    // The reverse direction: a primary key on an object table under any other name than PK_<key>
    // is reported.
    for (auto it = primaryKeys.cbegin(); it != primaryKeys.cend(); ++it) {
        const QString table = it.value().section(u'.', 0, 0);
        if (objTableSet.contains(table) && it.key() != QStringLiteral("PK_") + keyOfTable.value(table))
            diffs << QStringLiteral("Таблица %1: первичный ключ назван %2, должен быть PK_%3.")
                         .arg(table, it.key(), keyOfTable.value(table));
    }

    // ---- links against foreign keys
    QHash<qint64, int> linksOfFld;
    QSet<QString> linkedKeys;
    // Each link's field must be a non-virtual FK field. Its foreign key must be named
    // FK_<child>_<field>, point at the parent's key column and carry the catalog's delete rule.
    each(QStringLiteral("select DEP_ID, OBJ_ID, FLD_ID, FKRULE_ID, DEP_DELTR from DEP order by DEP_ID"), [&] {
        const qint64 dep = num("DEP_ID");
        const QString where = QStringLiteral("Связь %1").arg(dep);
        if (!flds.contains(num("FLD_ID")) || !objTables.contains(num("OBJ_ID"))) {
            diffs << where + QStringLiteral(": поле или родительский объект не найдены.");
            return;
        }
        const Fld &f = flds[num("FLD_ID")];
        // Counted before the type check, so a link on a non-link field still adds to that field's
        // count.
        ++linksOfFld[f.id];
        const QString child = objTables.value(f.objId), parent = objTables.value(num("OBJ_ID"));
        if (f.type != QLatin1String("FK") || f.virt) {
            diffs << where + QStringLiteral(": поле %1 не является ссылкой.").arg(col(child, f.field));
            return;
        }
        const QString name = QStringLiteral("FK_") + child + u'_' + f.field;
        linkedKeys << name;
        if (!foreignKeys.contains(name)) {
            diffs << where + QStringLiteral(": нет внешнего ключа %1.").arg(name);
        } else {
            const ForeignKey &k = foreignKeys[name];
            // Table, column, referenced table and referenced column are all compared. The
            // referenced column must be the parent's key as keyOfTable gives it.
            if (k.table != child || k.column != f.field || k.refTable != parent ||
                k.refColumn != keyOfTable.value(parent))
                diffs << where + QStringLiteral(": внешний ключ %1 связывает %2 с %3, должен %4 с %5.")
                                     .arg(name, col(k.table, k.column), col(k.refTable, k.refColumn),
                                          col(child, f.field), col(parent, keyOfTable.value(parent)));
            const QString rule = ruleSql.value(num("FKRULE_ID"));
            if (k.deleteRule != rule)
                diffs << where + QStringLiteral(": у внешнего ключа %1 правило удаления %2, в каталоге %3.")
                                     .arg(name, k.deleteRule, rule);
        }
        // When DEP_DELTR is set, a trigger named FK_<parent>_<child> must exist.
        const QString trigger = QStringLiteral("FK_") + parent + u'_' + child;
        if (flagOf("DEP_DELTR") && !triggers.contains(trigger))
            diffs << where + QStringLiteral(": нет триггера удаления %1.").arg(trigger);
    });
    // Each non-virtual link field needs exactly one DEP row; zero and two or more are reported
    // with the count.
    for (const Fld &f : std::as_const(flds)) {
        if (f.type == QLatin1String("FK") && !f.virt && linksOfFld.value(f.id) != 1)
            diffs << QStringLiteral("Поле %1 (%2): связей %3, должна быть одна.")
                         .arg(f.id).arg(col(objTables.value(f.objId), f.field)).arg(linksOfFld.value(f.id));
    }
    // Foreign keys on object tables that no link named are reported; keys on other tables are left
    // out.
    for (auto it = foreignKeys.cbegin(); it != foreignKeys.cend(); ++it)
        if (objTableSet.contains(it->table) && !linkedKeys.contains(it.key()))
            diffs << QStringLiteral("Внешний ключ %1 не описан связью в каталоге.").arg(it.key());

    // ---- summary triggers
    const bool hasVer = tables.value(QStringLiteral("TRI")).contains(QStringLiteral("TRI_VER"));
    // Older TRI tables may lack TRI_VER or S2FLD_ID. The select below then supplies 0 and null, so
    // such rules take the old naming with no second source.
    const bool hasS2 = tables.value(QStringLiteral("TRI")).contains(QStringLiteral("S2FLD_ID"));
    QHash<qint64, QString> triTypes;
    QSet<QString> ruleTriggers;
    each(QStringLiteral("select TRITYPE_ID, TRITYPE_SID from TRITYPE"),
         [&] { triTypes[num("TRITYPE_ID")] = text("TRITYPE_SID"); });
    each(QStringLiteral("select T.*%1%2 from TRI T order by T.TRI_ID")
             .arg(hasVer ? QString() : QStringLiteral(", 0 as TRI_VER"),
                  hasS2 ? QString() : QStringLiteral(", cast(null as integer) as S2FLD_ID")),
         [&] {
             const QString type = triTypes.value(num("TRITYPE_ID"));
             // Count rules use CNT in place of the source column in the old naming; sum rules get
             // an extra update trigger there.
             const bool count = type == QLatin1String("AddCnt") || type == QLatin1String("DedCnt");
             const bool sum = type == QLatin1String("AddSum") || type == QLatin1String("DedSum");
             const qint64 dep = num("DEP_ID");
             // The column name of a referenced field, or empty when the id is 0 or unknown.
             auto part = [&](const char *column) {
                 const qint64 id = num(column);
                 return id && flds.contains(id) ? flds[id].field : QString();
             };
             // The rule editor names built-in fields by column and the others by key.
             auto namePart = [&](const char *column) {
                 const qint64 id = num(column);
                 if (!id || !flds.contains(id))
                     return QString();
                 return flds[id].sys ? flds[id].field : QString::number(id);
             };
             QStringList names;
             const QString d = part("DFLD_ID"), s = part("SFLD_ID"), l = QString::number(dep);
             // Old naming, e.g. a sum from AMOUNT into TOTAL over link 7 gives AMOUNT_TOTAL_7AI,
             // AMOUNT_TOTAL_7AD and AMOUNT_TOTAL_7AU. A count rule gives CNT_TOTAL_7AI and
             // CNT_TOTAL_7AD, and a rule without a link gives AMOUNT_TOTAL_BI and AMOUNT_TOTAL_BU.
             if (num("TRI_VER") == 0) {
                 const QString x = count ? QStringLiteral("CNT") : s;
                 if (dep) {
                     names << x + u'_' + d + u'_' + l + QStringLiteral("AI") << x + u'_' + d + u'_' + l + QStringLiteral("AD");
                     if (sum)
                         names << s + u'_' + d + u'_' + l + QStringLiteral("AU");
                 } else {
                     names << s + u'_' + d + QStringLiteral("_BI") << s + u'_' + d + QStringLiteral("_BU");
                 }
             } else {
                 // New naming, e.g. destination field 15, source 22, no second source and link 7:
                 // the base is "t15_22_", giving t15_22__7AI, t15_22__7AD and t15_22__7AU. Without
                 // a link the names are t15_22__BI and t15_22__BU.
                 const QString base = u't' + namePart("DFLD_ID") + u'_' + namePart("SFLD_ID") + u'_' + namePart("S2FLD_ID");
                 if (dep)
                     names << base + u'_' + l + QStringLiteral("AI") << base + u'_' + l + QStringLiteral("AD")
                           << base + u'_' + l + QStringLiteral("AU");
                 else
                     names << base + QStringLiteral("_BI") << base + QStringLiteral("_BU");
             }
             // Every expected name is remembered in upper case, so the orphan check below can find
             // triggers that no rule accounts for.
             for (const QString &n : std::as_const(names)) {
                 ruleTriggers << n.toUpper();
                 if (!triggers.contains(n.toUpper())) // unquoted names are kept in upper case
                     diffs << QStringLiteral("Триггер %1: нет триггера %2.").arg(num("TRI_ID")).arg(n);
             }
         });
    // A trigger named the way the rule editor names them whose rule is gone (dropped without its triggers).
    static const QRegularExpression ruleName(QStringLiteral("^T[A-Z0-9_]*_[A-Z0-9_]*_[A-Z0-9_]*_(\\d+A[IDU]|B[IU])$"));
    // Only triggers matching the new naming pattern are considered, e.g. T15_22__7AI; any other
    // trigger name is left alone.
    for (const QString &t : std::as_const(triggers))
        if (ruleName.match(t).hasMatch() && !ruleTriggers.contains(t))
            diffs << QStringLiteral("Триггер %1 не описан ни одним триггером каталога (TRI).").arg(t);
    // The counts of the field rows follow the TRI rows (system triggers on TRI keep them), and so does the mark of
    // a replacing trigger's destination.
    const bool hasDst1 = tables.value(QStringLiteral("FLD")).contains(QStringLiteral("FLD_TRIDST1"));
    // Runs only when both TRI and FLD_TRIDST exist. The second source's count is added only when
    // both of its columns exist.
    if (tables.contains(QStringLiteral("TRI")) && tables.value(QStringLiteral("FLD")).contains(QStringLiteral("FLD_TRIDST"))) {
        QStringList counts{QStringLiteral("FLD_TRIDST:DFLD_ID"), QStringLiteral("FLD_TRISRC:SFLD_ID")};
        if (hasS2 && tables.value(QStringLiteral("FLD")).contains(QStringLiteral("FLD_TRISRC2")))
            counts << QStringLiteral("FLD_TRISRC2:S2FLD_ID");
        for (const QString &c : std::as_const(counts)) {
            const QString column = c.section(u':', 0, 0), ref = c.section(u':', 1, 1);
            // Per count column, e.g. FLD_TRIDST against the TRI rows whose DFLD_ID is the field. A
            // null stored count reads as 0.
            each(QStringLiteral("select F.FLD_ID, coalesce(F.%1, 0) as STORED, (select count(*) from TRI T where T.%2 "
                                "= F.FLD_ID) as ACTUAL from FLD F")
                     .arg(column, ref),
                 [&] {
                     if (num("STORED") != num("ACTUAL"))
                         diffs << QStringLiteral("Поле %1: %2 = %3, а триггеров каталога %4.")
                                      .arg(num("FLD_ID")).arg(column).arg(num("STORED")).arg(num("ACTUAL"));
                 });
        }
        if (hasDst1)
            each(QStringLiteral("select F.FLD_ID, coalesce(F.FLD_TRIDST1, 0) as STORED, (select count(*) from TRI T "
                                "join TRITYPE Y on Y.TRITYPE_ID = T.TRITYPE_ID where T.DFLD_ID = F.FLD_ID and "
                                "Y.TRITYPE_SID in ('Add', 'Ded', 'Mul', 'Div')) as ACTUAL from FLD F"),
                 [&] {
                     // Only whether the field has any replacing rule is compared, not the exact
                     // number.
                     if ((num("STORED") != 0) != (num("ACTUAL") != 0))
                         diffs << QStringLiteral("Поле %1: FLD_TRIDST1 = %2, а заменяющих триггеров %3.")
                                      .arg(num("FLD_ID")).arg(num("STORED")).arg(num("ACTUAL"));
                 });
    }

    // ---- change history
    if (tables.value(QStringLiteral("OBJ")).contains(QStringLiteral("OBJ_HIST")))
        diffs << CheckHistory(objTables, keyOfTable, [&](qint64 AObjId) {
            // The history trigger's expected columns: non-virtual fields whose type is in the
            // known FLDTYPE list.
            QList<THistTrigger::Column> columns;
            for (qint64 id : fldsOfObj.value(AObjId)) {
                const Fld &f = flds[id];
                // The list position plus one becomes the TFldType, e.g. "Date" at index 8 gives
                // TFldType(9). Unknown types give -1 and are skipped.
                const qsizetype type = knownSids().value(QStringLiteral("FLDTYPE")).indexOf(f.type);
                if (f.virt || type < 0)
                    continue;
                columns << THistTrigger::Column{f.id, f.field, TFldType(type + 1), f.len, f.triDst};
            }
            return columns;
        });

    // ---- nested sets
    auto checkTrees = [&](const QString &sql, const QString &what) {
        // Rows are grouped by OWNER, and each group is checked as its own tree.
        QMap<qint64, QList<std::pair<qint64, qint64>>> trees;
        each(sql, [&] { trees[num("OWNER")] << std::pair{num("LFT"), num("RGT")}; });
        for (auto it = trees.cbegin(); it != trees.cend(); ++it)
            if (!ValidNestedSet(it.value()))
                diffs << QStringLiteral("%1 %2: нарушена структура дерева.").arg(what).arg(it.key());
    };
    // Controls of each card, items of each table view, items of each filter and items of each
    // field's formula are each a nested set.
    checkTrees(QStringLiteral("select CRD_ID as OWNER, CTRL_LFT as LFT, CTRL_RGT as RGT from CTRL"),
               QStringLiteral("Карточка"));
    checkTrees(QStringLiteral("select TBL_ID as OWNER, TBLIT_LFT as LFT, TBLIT_RGT as RGT from TBLIT"),
               QStringLiteral("Таблица"));
    checkTrees(QStringLiteral("select FLTR_ID as OWNER, FLTRIT_LFT as LFT, FLTRIT_RGT as RGT from FLTRIT"),
               QStringLiteral("Фильтр"));
    checkTrees(QStringLiteral("select FLD_ID as OWNER, FRMLIT_LFT as LFT, FRMLIT_RGT as RGT from FRMLIT"),
               QStringLiteral("Формула поля"));
    // A tree object's table is checked as one nested set. Its bounds are the fields with SID Lft
    // and Rgt, and the owner is fixed at 0. Three records, for example, must use bounds 1 to 6
    // once each under one root (1,6).
    for (qint64 obj : std::as_const(treeObjs)) {
        QString lft, rgt;
        for (qint64 id : fldsOfObj.value(obj)) {
            if (flds[id].sid == QLatin1String("Lft"))
                lft = flds[id].field;
            if (flds[id].sid == QLatin1String("Rgt"))
                rgt = flds[id].field;
        }
        const QString table = objTables.value(obj);
        // Also taken when the table itself is missing, which was already reported above.
        if (lft.isEmpty() || rgt.isEmpty() || !tables.contains(table)) {
            diffs << QStringLiteral("Иерархия %1: нет полей \"Lft\" и \"Rgt\".").arg(table);
            continue;
        }
        checkTrees(QStringLiteral("select 0 as OWNER, %1 as LFT, %2 as RGT from %3").arg(lft, rgt, table),
                   QStringLiteral("Иерархия ") + table + QStringLiteral(", корень"));
    }

    // ---- code tables (older catalogs still carry the SIDs of their version)
    if (version == CurrentVersion) {
        // Reached only at the current version, so SIDs added by newer versions aren't reported for
        // older catalogs.
        const auto &known = knownSids();
        for (auto it = known.cbegin(); it != known.cend(); ++it) {
            if (!tables.contains(it.key()))
                continue;
            // Each code table's SID column is named after the table, e.g. FLDTYPE_SID; tables
            // missing from the database are skipped above.
            each(QStringLiteral("select %1_SID as SID from %1").arg(it.key()), [&] {
                if (!it.value().contains(text("SID")))
                    diffs << QStringLiteral("Таблица %1: идентификатор \"%2\" неизвестен программе.")
                                 .arg(it.key(), text("SID"));
            });
        }
    }
    // Messages come out grouped by check in the order run, and in key order within most checks.
    return diffs;
}

// Reads the HIST_ triggers and the objects with history on in a transaction of its own, then
// checks every object in AObjTables. An object with history off must have no trigger; one with
// history on needs an active trigger whose text matches THistTrigger::Text. Triggers HIST_<n> left
// from unknown objects are reported, and the problems are returned sorted.
QStringList SchemaCheck::CheckHistory(const QMap<qint64, QString> &AObjTables,
                                      const QHash<QString, QString> &AKeyOfTable,
                                      const std::function<QList<THistTrigger::Column>(qint64)> &AColumns)
{
    struct Trigger
    {
        QString table, source;
        bool inactive = false;
    };
    QHash<QString, Trigger> triggers;
    QSet<qint64> on;
    {
        FbTransaction tr(m_db, {QStringLiteral("read"), QStringLiteral("read_committed"), QStringLiteral("rec_version")});
        FbTransactionGuard guard(tr);
        FbStatement q(m_db, &tr);
        q.setSQL(QStringLiteral("select RDB$TRIGGER_NAME, RDB$RELATION_NAME, RDB$TRIGGER_SOURCE, RDB$TRIGGER_INACTIVE "
                                "from RDB$TRIGGERS where RDB$TRIGGER_NAME starting with 'HIST_' and "
                                "coalesce(RDB$SYSTEM_FLAG, 0) = 0"));
        for (q.execQuery(); !q.eof(); q.next()) {
            // A null inactive flag counts as active.
            const Variant inactive = q.field(3);
            triggers.insert(q.field(0).toString().trimmed(),
                            {q.field(1).toString().trimmed(), q.field(2).toString(),
                             !inactive.isEmpty() && inactive.toInt() != 0});
        }
        q.close();
        q.setSQL(QStringLiteral("select OBJ_ID from OBJ where coalesce(OBJ_HIST, 0) <> 0"));
        for (q.execQuery(); !q.eof(); q.next())
            on << q.field(0).toInt();
        q.close();
    }
    // Whitespace is the only liberty the server takes with a trigger's text.
    const auto words = [](const QString &AText) { return AText.simplified(); };
    const QString location = m_db.databaseName();
    QStringList problems;
    for (auto it = AObjTables.cbegin(); it != AObjTables.cend(); ++it) {
        const QString name = THistTrigger::Name(it.key());
        const QString where = QStringLiteral("Объект %1 (%2)").arg(it.key()).arg(it.value());
        // The suggested command follows the switch: history-on when history is on, history-off
        // otherwise.
        const QString command = QStringLiteral("dbadmin %1 %2 %3")
                                    .arg(on.contains(it.key()) ? QStringLiteral("history-on")
                                                               : QStringLiteral("history-off"),
                                         location, it.value());
        // With history off, only a trigger still present is a problem, since it keeps writing
        // changes.
        if (!on.contains(it.key())) {
            if (triggers.contains(name))
                problems << where + QStringLiteral(": история выключена, но триггер истории %1 остался и продолжает "
                                                   "записывать изменения. Его удалит команда %2")
                                        .arg(name, command);
            continue;
        }
        if (!triggers.contains(name)) {
            problems << where + QStringLiteral(": включено \"Вести историю\", но нет триггера истории %1: изменения "
                                               "записей не попадают в историю. Его создаст команда %2")
                                    .arg(name, command);
            continue;
        }
        const Trigger &t = triggers[name];
        QString expected;
        try {
            // AColumns is called only for objects with history on and a trigger present; a failing
            // text build skips the object without a message here.
            expected = THistTrigger::Text(it.key(), it.value(), AKeyOfTable.value(it.value()), AColumns(it.key()));
        } catch (const ExceptionPos &) {
            // A name the check of names refuses is reported with the fields above.
            continue;
        }
        // The server keeps the text from "as" on; the heading is checked by the table and the switch.
        const qsizetype body = expected.indexOf(QStringLiteral("\r\nas\r\n"));
        // A trigger on the wrong table or with a different body is reported as outdated; only a
        // matching one is then checked for being inactive.
        if (t.table != it.value() || words(t.source) != words(expected.mid(body + 2)))
            problems << where + QStringLiteral(": триггер истории %1 не соответствует полям объекта (устарел): "
                                               "изменения записываются не по всем полям или с ошибкой. Его пересоздаст "
                                               "команда %2")
                                    .arg(name, command);
        else if (t.inactive)
            problems << where + QStringLiteral(": триггер истории %1 отключен: изменения записей не попадают в "
                                               "историю. Его пересоздаст команда %2")
                                    .arg(name, command);
    }
    // Only names made of HIST_ and digits are checked against the objects; other HIST_ triggers
    // pass here.
    static const QRegularExpression histName(QStringLiteral("^HIST_(\\d+)$"));
    for (auto it = triggers.cbegin(); it != triggers.cend(); ++it) {
        const QRegularExpressionMatch m = histName.match(it.key());
        if (m.hasMatch() && !AObjTables.contains(m.captured(1).toLongLong()))
            problems << QStringLiteral("Триггер истории %1 (таблица %2) остался от удаленного объекта %3; удалите его: "
                                       "drop trigger %1")
                            .arg(it.key(), it->table, m.captured(1));
    }
    // Sorted so that the output doesn't depend on hash order.
    std::sort(problems.begin(), problems.end());
    return problems;
}
