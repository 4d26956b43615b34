/*
 * Runs the dbadmin export command and checks the file it writes. The file has a header line of
 * captions, rows separated by \r\n with no line break at the end, and tab-separated values. Its
 * encoding is UTF-8 on request, and Windows-1251 both by default and for cp1251. A user without
 * the export right, an unknown encoding or a missing option fails with code 2 or 64, and the
 * previous file is kept. The second test saves filters through SaveOrderNumberFilter and checks
 * which order numbers --filter leaves in the file. It also checks how names that are unknown,
 * belong to another user or are ambiguous are refused.
 */
#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/core/CodeEnums.h"
#include "client/core/DB.h"
#include "client/engine/Fltr.h"
#include "database/lib/CatalogSession.h"
#include "database/lib/DbAdmin.h"
#include "foundation/AnsiCodePage.h"
#include "tests/database/OrderNumberFilter.h"
#include "tests/support/database/DbAdminRun.h"
#include "tests/support/database/TemplateDb.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

namespace {

QByteArray bytes(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// The order numbers an export file holds, sorted.
QStringList OrderNumbers(const QByteArray &AFile)
{
    // Every value starting with "2024-" in any row is collected. Sorting makes the comparison
    // independent of the row order in the file.
    QStringList r;
    for (const QString &line : QString::fromUtf8(AFile).split(QStringLiteral("\r\n")))
        for (const QString &value : line.split(QLatin1Char('\t')))
            if (value.startsWith(QStringLiteral("2024-")))
                r << value;
    r.sort();
    return r;
}

} // namespace

TEST(DbAdminExport, WritesTheRowsTheUserSeesInEitherEncoding)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("export.fdb"));
    CreateV20Database(path);
    // Grants the export right on every UOA row of user 1.
    ExecSql(path, QStringLiteral("update UOA set UOA_EXPORT = 1 where USR_ID = 1"));
    const QString file = dir.filePath(QStringLiteral("clients.txt"));
    auto exportAs = [&](const QString &login, const QStringList &more) {
        return RunDbAdmin(QStringList{QStringLiteral("export"), path, QStringLiteral("client"), QStringLiteral("--as"), login,
                               QStringLiteral("--output"), file} +
                   more);
    };

    const DbAdminResult utf8 = exportAs(QStringLiteral("admin"), {QStringLiteral("--encoding"), QStringLiteral("utf-8")});
    ASSERT_EQ(utf8.code, 0) << utf8.err.toStdString();
    const QString text = QString::fromUtf8(bytes(file));
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    // The first line is the header, and it starts with the caption of the first field followed by
    // a tab.
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Название\t"))) << lines[0].toStdString();
    EXPECT_FALSE(text.endsWith(QStringLiteral("\r\n")));
    EXPECT_GT(lines.size(), 1);
    // The reported count is the number of lines minus the header line.
    EXPECT_TRUE(utf8.out.contains(QStringLiteral("Экспортировано записей: %1.").arg(lines.size() - 1)))
        << utf8.out.toStdString();
    EXPECT_TRUE(utf8.out.contains(QStringLiteral("Экспорт завершен.")));

    // The default is the system's code page; the same text in Windows-1251.
    const DbAdminResult cp = exportAs(QStringLiteral("admin"), {});
    ASSERT_EQ(cp.code, 0) << cp.err.toStdString();
    EXPECT_EQ(bytes(file), AnsiCodePage::FromUnicode(text, 1251));
    ASSERT_EQ(exportAs(QStringLiteral("admin"), {QStringLiteral("--encoding"), QStringLiteral("cp1251")}).code, 0);
    EXPECT_EQ(bytes(file), AnsiCodePage::FromUnicode(text, 1251));

    // A user without the export right, an unknown encoding, a missing option.
    ExecSql(path, QStringLiteral("insert into USR (USR_ID, USR_NAME, USR_LOGIN, USR_PAS, USRGRP_ID) values "
                              "(gen_id(USR_ID, 1), 'Кладовщик', 'clerk', '', 1)"));
    // The user just added has no export right on the client object, so the export is refused.
    const DbAdminResult clerk = exportAs(QStringLiteral("clerk"), {});
    EXPECT_EQ(clerk.code, 2);
    EXPECT_TRUE(clerk.err.contains(QStringLiteral("У пользователя \"clerk\" нет права экспорта из объекта \"Клиент\".")))
        << clerk.err.toStdString();
    const DbAdminResult koi = exportAs(QStringLiteral("admin"), {QStringLiteral("--encoding"), QStringLiteral("koi8-r")});
    EXPECT_EQ(koi.code, 2);
    EXPECT_TRUE(koi.err.contains(QStringLiteral("Неизвестная кодировка \"koi8-r\"")));
    // Without --output the command is a usage error, code 64.
    EXPECT_EQ(RunDbAdmin({QStringLiteral("export"), path, QStringLiteral("client"), QStringLiteral("--as"),
                   QStringLiteral("admin")})
                  .code,
              64);
    // Nothing else was written over the last good file.
    EXPECT_EQ(bytes(file), AnsiCodePage::FromUnicode(text, 1251));
}

// --filter: the user's saved filter of the object by name or key, chosen as in the table's filter menu, besides
// the filters the table applies when it opens (his defaults, the hidden ones of others).
TEST(DbAdminExport, ASavedFilterNamedOrByKeyNarrowsTheRows)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("export.fdb"));
    CreateV20Database(path);
    ExecSql(path, QStringLiteral("update UOA set UOA_EXPORT = 1 where USR_ID = 1"));
    ExecSql(path, QStringLiteral("insert into USR (USR_ID, USR_NAME, USR_LOGIN, USR_PAS, USRGRP_ID) values "
                                 "(gen_id(USR_ID, 1), 'Другой', 'other', '', 1)"));
    const qint64 other = QueryValue(path, QStringLiteral("select USR_ID from USR where USR_LOGIN = 'other'")).toInt();
    qint64 fourth = 0;
    {
        // The filters are saved while the session is open. The session closes at the end of this
        // block, before dbadmin runs.
        TCatalogSession session(path, TestDbParams());
        SaveOrderNumberFilter("Без первого", 0, 1, "PermDef", "2024-001", true);
        SaveOrderNumberFilter("Без второго", 0, other, "PermDefHide", "2024-002", true);
        // The key of this filter is kept so it can also be chosen by number.
        fourth = SaveOrderNumberFilter("Только четвертый", 0, 1, "NoAccess", "2024-004", false);
        // Two filters of user 1 share the name "Двойник", so choosing that name is ambiguous.
        SaveOrderNumberFilter("Двойник", 0, 1, "NoAccess", "2024-003", false);
        SaveOrderNumberFilter("Двойник", 0, 1, "NoAccess", "2024-004", false);
        // This filter belongs to the other user, so for admin it must not be found.
        SaveOrderNumberFilter("Чужой", 0, other, "NoAccess", "2024-003", false);
    }
    const QString file = dir.filePath(QStringLiteral("orders.txt"));
    auto exportWith = [&](const QString &filter) {
        QStringList args{QStringLiteral("export"), path, QStringLiteral("ORD"), QStringLiteral("--as"),
                         QStringLiteral("admin"), QStringLiteral("--encoding"), QStringLiteral("utf-8"),
                         QStringLiteral("--output"), file};
        if (!filter.isEmpty())
            args << QStringLiteral("--filter") << filter;
        return RunDbAdmin(args);
    };
    const DbAdminResult plain = exportWith(QString());
    ASSERT_EQ(plain.code, 0) << plain.err.toStdString();
    // Without --filter, only the filters the table applies on opening narrow the rows, leaving
    // orders 003 and 004.
    EXPECT_EQ(OrderNumbers(bytes(file)), (QStringList{QStringLiteral("2024-003"), QStringLiteral("2024-004")}));
    for (const QString &named : {QStringLiteral("Только четвертый"), QString::number(fourth)}) {
        const DbAdminResult r = exportWith(named);
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_EQ(OrderNumbers(bytes(file)), QStringList{QStringLiteral("2024-004")});
        EXPECT_TRUE(r.out.contains(QStringLiteral("Экспортировано записей: 1."))) << r.out.toStdString();
        // The output lists the chosen filter with its key, followed by the filters applied by
        // default.
        EXPECT_TRUE(r.out.contains(QStringLiteral("Фильтры: Только четвертый (%1); Без первого (").arg(fourth)))
            << r.out.toStdString();
    }
    // Another user's filter, an unknown one and an ambiguous name are refused and leave the last file as it was.
    const QByteArray last = bytes(file);
    const struct
    {
        const char *filter, *message;
    } refused[] = {
        {"Чужой", "Фильтр \"Чужой\" не найден среди фильтров объекта \"Заказ\", доступных пользователю \"admin\"."},
        {"Нет такого", "Фильтр \"Нет такого\" не найден"},
        {"Двойник", "Фильтров с названием \"Двойник\" несколько"},
    };
    for (const auto &c : refused) {
        const DbAdminResult r = exportWith(QString::fromUtf8(c.filter));
        EXPECT_EQ(r.code, 2) << c.filter;
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
    }
    // None of the three refused exports changed the file.
    EXPECT_EQ(bytes(file), last);
}
