/*
 * Drives the dbadmin command-line tool through RunDbAdmin against a fresh catalog. It adds,
 * changes and drops objects and fields, and runs the check command after each step. Successful
 * commands exit 0 and name the generated TBL<n> table or FLD<n> column, which nameIn pulls from
 * the output for later commands. Refused commands exit with 2, or DbAdmin::Failed, print the
 * card's message and leave the catalog counts unchanged. A usage error gives exit code 64. The
 * help text must list the forms of every editing command.
 */
#include "database/lib/DbAdmin.h"
#include "tests/support/database/DbAdminRun.h"
#include "tests/support/database/TemplateDb.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The first "TBL<n>" or "FLD<n>" the output names after AAfter.
QString nameIn(const QString &AOut, const QString &AAfter)
{
    // The pattern is the escaped AAfter, optional spaces, an optional qualifier ending in a dot,
    // and then TBL or FLD with digits. For example, "столбец TBL3.FLD12" gives FLD12 as group 2.
    const QRegularExpressionMatch m =
        QRegularExpression(QRegularExpression::escape(AAfter) + QStringLiteral("\\s*(\\w+\\.)?((TBL|FLD)\\d+)")).match(AOut);
    // No match gives an empty string. The callers assert on that or pass it on.
    return m.hasMatch() ? m.captured(2) : QString();
}

} // namespace

TEST(DbAdminCatalogEdit, ObjectsAndFieldsFromTheCommandLine)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("edit.fdb"));
    CreateV20Database(path);
    // after labels the failed step, and the tool's output is printed with it.
    auto check = [&](const char *after) {
        const DbAdminResult r = RunDbAdmin({QStringLiteral("check"), path});
        EXPECT_EQ(r.code, 0) << after << "\n" << r.out.toStdString();
    };

    const DbAdminResult obj = RunDbAdmin({QStringLiteral("add-object"), path, QStringLiteral("--name"), QStringLiteral("Склад"),
                            QStringLiteral("--name2"), QStringLiteral("Склады")});
    ASSERT_EQ(obj.code, 0) << obj.err.toStdString();
    // The generated table name follows the word "таблица" in the output.
    const QString table = nameIn(obj.out, QStringLiteral("таблица"));
    ASSERT_FALSE(table.isEmpty()) << obj.out.toStdString();
    EXPECT_TRUE(obj.out.contains(QStringLiteral("Создан объект"))) << obj.out.toStdString();
    check("add-object");
    // Whoever administers rights gets every flag on the new object, not only the row levels: import, export,
    // filters, templates and duplicating work on it at once.
    EXPECT_EQ(QueryValue(path, QStringLiteral("select U.UOA_ADD + U.UOA_TREE + U.UOA_MENU + U.UOA_IMPORT + U.UOA_EXPORT + "
                                              "U.UOA_TMDC + U.UOA_DOUBLE + U.UOA_ADVFLTR from UOA U join OBJ O on "
                                              "O.OBJ_ID = U.OBJ_ID where U.USR_ID = 1 and O.OBJ_TABLE = '%1'")
                                   .arg(table))
                  .toInt(),
              8);

    // A text field of length 80 marked not-null. The output must describe it back as "длина 80,
    // обязательное".
    const DbAdminResult name = RunDbAdmin({QStringLiteral("add-field"), path, table, QStringLiteral("--name"),
                             QStringLiteral("Название"), QStringLiteral("--type"), QStringLiteral("Str"),
                             QStringLiteral("--size"), QStringLiteral("80"), QStringLiteral("--not-null")});
    ASSERT_EQ(name.code, 0) << name.err.toStdString();
    const QString nameCol = nameIn(name.out, QStringLiteral("столбец"));
    EXPECT_TRUE(name.out.contains(QStringLiteral("длина 80, обязательное"))) << name.out.toStdString();
    check("add-field Str");

    // Each remaining type is added under its own type name and without a size.
    for (const QString &type : {QStringLiteral("Integ"), QStringLiteral("Bool"), QStringLiteral("Num182"),
                                QStringLiteral("Num183"), QStringLiteral("Num184"), QStringLiteral("Date"),
                                QStringLiteral("DateTime")}) {
        const DbAdminResult r = RunDbAdmin({QStringLiteral("add-field"), path, table, QStringLiteral("--name"), type,
                              QStringLiteral("--type"), type});
        EXPECT_EQ(r.code, 0) << type.toStdString() << r.err.toStdString();
    }
    check("add-field every type");

    const DbAdminResult link = RunDbAdmin({QStringLiteral("add-field"), path, table, QStringLiteral("--name"), QStringLiteral("Клиент"),
                             QStringLiteral("--type"), QStringLiteral("FK"), QStringLiteral("--link"),
                             QStringLiteral("CLIENT"), QStringLiteral("--rule"), QStringLiteral("Cascade")});
    ASSERT_EQ(link.code, 0) << link.err.toStdString();
    // The chosen rule is echoed in capitals.
    EXPECT_TRUE(link.out.contains(QStringLiteral("ссылка на CLIENT (CASCADE)"))) << link.out.toStdString();
    const QString linkCol = nameIn(link.out, QStringLiteral("столбец"));
    // No --rule is given, and the output reports SET NULL for the new link.
    const DbAdminResult proposed = RunDbAdmin({QStringLiteral("add-field"), path, table, QStringLiteral("--name"),
                                 QStringLiteral("Заказ"), QStringLiteral("--type"), QStringLiteral("FK"),
                                 QStringLiteral("--link"), QStringLiteral("ORD")});
    ASSERT_EQ(proposed.code, 0) << proposed.err.toStdString();
    EXPECT_TRUE(proposed.out.contains(QStringLiteral("ссылка на ORD (SET NULL)"))) << proposed.out.toStdString();
    check("add-field FK");

    // The formula uses the text field by its caption and a path through the link field,
    // Клиент>Телефон. That is why the link column cannot be dropped while this field exists.
    const DbAdminResult computed = RunDbAdmin({QStringLiteral("add-field"), path, table, QStringLiteral("--name"),
                                 QStringLiteral("Подпись"), QStringLiteral("--type"), QStringLiteral("Str"),
                                 QStringLiteral("--formula"), QStringLiteral("Название + ' (' + Клиент>Телефон + ')'")});
    ASSERT_EQ(computed.code, 0) << computed.err.toStdString();
    EXPECT_TRUE(computed.out.contains(QStringLiteral("формула: Название + ' (' + Клиент>Телефон + ')'")))
        << computed.out.toStdString();
    const QString computedCol = nameIn(computed.out, QStringLiteral("столбец"));
    check("add-field formula");

    // Errors: the card's messages, exit code 2, nothing changed.
    const QString fields = QueryValue(path, QStringLiteral("select count(*) from FLD")).toString();
    // The commands refused here are: shrinking the text field from 80 to 40, an unknown type, a
    // formula naming a field Цена that this object does not have (an error at position 1),
    // dropping the link column that the formula's path uses, and dropping the system object OBJ.
    const QList<QPair<QStringList, QString>> bad{
        {{QStringLiteral("change-field"), path, table, nameCol, QStringLiteral("--size"), QStringLiteral("40")},
         QStringLiteral("Длину поля можно только увеличить. Уменьшить нельзя.")},
        {{QStringLiteral("add-field"), path, table, QStringLiteral("--name"), QStringLiteral("X"), QStringLiteral("--type"),
          QStringLiteral("Money")},
         QStringLiteral("Тип поля: значение \"Money\" не найдено.")},
        {{QStringLiteral("add-field"), path, table, QStringLiteral("--name"), QStringLiteral("X"), QStringLiteral("--type"),
          QStringLiteral("Integ"), QStringLiteral("--formula"), QStringLiteral("Цена * 2")},
         QStringLiteral("Ошибка в формуле в позиции 1:")},
        {{QStringLiteral("drop-field"), path, table, linkCol},
         QStringLiteral("Поле не может быть удалено по следующим причинам:\r\n- используется в пути к полю в формулах "
                        "полей:")},
        {{QStringLiteral("drop-object"), path, QStringLiteral("OBJ")}, QStringLiteral("Системный объект удалить нельзя.")},
    };
    for (const auto &b : bad) {
        const DbAdminResult r = RunDbAdmin(b.first);
        EXPECT_EQ(r.code, 2) << b.first.join(u' ').toStdString();
        EXPECT_TRUE(r.err.contains(b.second)) << r.err.toStdString();
    }
    // The FLD count taken before the refusals is unchanged, so none of them wrote anything.
    EXPECT_EQ(QueryValue(path, QStringLiteral("select count(*) from FLD")).toString(), fields);
    check("refused commands");

    // Widening to 120 and renaming are done in one command, and the output must show both.
    const DbAdminResult widen = RunDbAdmin({QStringLiteral("change-field"), path, table, nameCol, QStringLiteral("--size"),
                              QStringLiteral("120"), QStringLiteral("--name"), QStringLiteral("Наименование")});
    ASSERT_EQ(widen.code, 0) << widen.err.toStdString();
    EXPECT_TRUE(widen.out.contains(QStringLiteral("\"Наименование\"")) && widen.out.contains(QStringLiteral("длина 120")))
        << widen.out.toStdString();
    // An empty --formula removes the formula, so the field's description no longer mentions one.
    const DbAdminResult noFormula = RunDbAdmin({QStringLiteral("change-field"), path, table, computedCol, QStringLiteral("--formula"),
                                  QString()});
    ASSERT_EQ(noFormula.code, 0) << noFormula.err.toStdString();
    EXPECT_FALSE(noFormula.out.contains(QStringLiteral("формула")));
    check("change-field");

    // The computed field is dropped before the link field, because while the formula's path uses
    // the link, dropping the link is refused.
    for (const QString &col : {computedCol, linkCol}) {
        const DbAdminResult r = RunDbAdmin({QStringLiteral("drop-field"), path, table, col});
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
    }
    check("drop-field");

    // With --tree the tool reports a hierarchy instead of a plain object.
    const DbAdminResult tree = RunDbAdmin({QStringLiteral("add-object"), path, QStringLiteral("--name"), QStringLiteral("Отдел"),
                             QStringLiteral("--tree")});
    ASSERT_EQ(tree.code, 0) << tree.err.toStdString();
    EXPECT_TRUE(tree.out.contains(QStringLiteral("Создана иерархия"))) << tree.out.toStdString();
    check("add-object --tree");
    for (const QString &t : {table, nameIn(tree.out, QStringLiteral("таблица"))}) {
        const DbAdminResult r = RunDbAdmin({QStringLiteral("drop-object"), path, t});
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
    }
    check("drop-object");
    // Once both objects are dropped, no object with a table named TBL plus digits is left in OBJ.
    EXPECT_EQ(QueryValue(path, QStringLiteral("select count(*) from OBJ where OBJ_TABLE similar to 'TBL[0-9]+'")).toString(),
              QStringLiteral("0"));
}

TEST(DbAdminCatalogEdit, UsageNamesTheCommands)
{
    // The help text must contain each command form exactly, including the optional parts in
    // brackets.
    const QString help = DbAdmin::HelpText();
    for (const char *form : {"add-object МЕСТО --name ИМЯ [--name2 ИМЯ2] [--tree]", "drop-object МЕСТО ТАБЛИЦА",
                             "add-field МЕСТО ТАБЛИЦА --name ИМЯ --type ТИП [--size N] [--not-null]",
                             "[--link ТАБЛИЦА [--rule ПРАВИЛО]] [--formula ТЕКСТ]",
                             "change-field МЕСТО ТАБЛИЦА СТОЛБЕЦ [--name ИМЯ] [--size N] [--formula ТЕКСТ]",
                             "drop-field МЕСТО ТАБЛИЦА СТОЛБЕЦ"})
        EXPECT_TRUE(help.contains(QString::fromUtf8(form))) << form;
    // A missing --type is a usage error and exits with 64.
    const DbAdminResult missing = RunDbAdmin({QStringLiteral("add-field"), QStringLiteral("x.fdb"), QStringLiteral("T"),
                                QStringLiteral("--name"), QStringLiteral("N")});
    EXPECT_EQ(missing.code, 64);
}

// What the catalog could not keep is refused in the system's words before anything is written.
TEST(DbAdminCatalogEdit, RefusalsInTheSystemsWords)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("refuse.fdb"));
    CreateV20Database(path);
    // The first non-system field of the client object by FLD_ID gives a name that already exists,
    // for the duplicate-name case.
    const QString clientName =
        QueryValue(path, QStringLiteral("select first 1 F.FLD_NAME from FLD F join OBJ O on O.OBJ_ID = F.OBJ_ID where "
                                        "O.OBJ_TABLE = 'CLIENT' and F.FLD_SYS = 0 order by F.FLD_ID"))
            .toString();
    ASSERT_FALSE(clientName.isEmpty());
    // One string joins the counts of OBJ, FLD and FRMLIT, so a single comparison shows whether any
    // refused command changed the catalog.
    const QString catalog = QStringLiteral("select (select count(*) from OBJ) || ':' || (select count(*) from FLD) || ':' "
                                           "|| (select count(*) from FRMLIT) from RDB$DATABASE");
    const QString before = QueryValue(path, catalog).toString();
    auto addField = [&](const QStringList &AArgs) {
        return QStringList{QStringLiteral("add-field"), path, QStringLiteral("CLIENT")} + AArgs;
    };
    // The refusals are: an empty name, a name of spaces only, a name of 101 characters against a
    // limit of 100, a duplicate field name, a formula on the key field, a formula on a
    // trigger-kept field, 5000 nested brackets against a limit of 200 levels, a text size of 8192
    // against a limit of 8191, and not-null on an object that already has rows.
    const QList<QPair<QStringList, QString>> bad{
        {{QStringLiteral("add-object"), path, QStringLiteral("--name"), QString()}, QStringLiteral("обязательно к заполнению")},
        {{QStringLiteral("add-object"), path, QStringLiteral("--name"), QStringLiteral("   ")},
         QStringLiteral("обязательно к заполнению")},
        {{QStringLiteral("add-object"), path, QStringLiteral("--name"), QString(101, u'Я')},
         QStringLiteral("длиннее 100 символов.")},
        {addField({QStringLiteral("--name"), clientName, QStringLiteral("--type"), QStringLiteral("Integ")}),
         QStringLiteral("В объекте \"Клиент\" уже есть поле с названием \"%1\".").arg(clientName)},
        {{QStringLiteral("change-field"), path, QStringLiteral("CLIENT"), QStringLiteral("CLIENT_ID"),
          QStringLiteral("--formula"), QStringLiteral("1+1")},
         QStringLiteral("У ключевого поля не может быть формулы.")},
        {{QStringLiteral("change-field"), path, QStringLiteral("ORD"), QStringLiteral("ORD_SUM"),
          QStringLiteral("--formula"), QStringLiteral("1")},
         QStringLiteral("Значение поля ведут триггеры: у него не может быть формулы.")},
        {addField({QStringLiteral("--name"), QStringLiteral("Вложенная"), QStringLiteral("--type"), QStringLiteral("Integ"),
                   QStringLiteral("--formula"), QString(5000, u'(') + u'1' + QString(5000, u')')}),
         QStringLiteral("скобки и функции вложены глубже 200 уровней")},
        {addField({QStringLiteral("--name"), QStringLiteral("Заметки"), QStringLiteral("--type"), QStringLiteral("Str"),
                   QStringLiteral("--size"), QStringLiteral("8192")}),
         QStringLiteral("Длина текстового поля не может быть больше 8191 символов.")},
        {addField({QStringLiteral("--name"), QStringLiteral("ИНН"), QStringLiteral("--type"), QStringLiteral("Str"),
                   QStringLiteral("--not-null")}),
         QStringLiteral("Поле \"ИНН\" не может быть обязательным: в объекте \"Клиент\" уже есть записи, у которых оно "
                        "будет пустым.")},
    };
    for (const auto &[args, message] : bad) {
        const DbAdminResult r = RunDbAdmin(args);
        // The arguments are cut to 80 characters because one of them holds a formula of more than
        // 10000 characters.
        EXPECT_EQ(r.code, DbAdmin::Failed) << args.join(u' ').left(80).toStdString();
        EXPECT_TRUE(r.err.contains(message)) << message.toStdString() << "\n" << r.err.toStdString();
    }
    EXPECT_EQ(QueryValue(path, catalog).toString(), before);
    EXPECT_EQ(RunDbAdmin({QStringLiteral("check"), path}).code, DbAdmin::Ok);
}
