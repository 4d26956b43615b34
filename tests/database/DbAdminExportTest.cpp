#include "database/lib/DbAdmin.h"
#include "foundation/AnsiCodePage.h"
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

} // namespace

TEST(DbAdminExport, WritesTheRowsTheUserSeesInEitherEncoding)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("export.fdb"));
    CreateV20Database(path);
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
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Название\t"))) << lines[0].toStdString();
    EXPECT_FALSE(text.endsWith(QStringLiteral("\r\n")));
    EXPECT_GT(lines.size(), 1);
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
    const DbAdminResult clerk = exportAs(QStringLiteral("clerk"), {});
    EXPECT_EQ(clerk.code, 2);
    EXPECT_TRUE(clerk.err.contains(QStringLiteral("У пользователя \"clerk\" нет права экспорта из объекта \"Клиент\".")))
        << clerk.err.toStdString();
    const DbAdminResult koi = exportAs(QStringLiteral("admin"), {QStringLiteral("--encoding"), QStringLiteral("koi8-r")});
    EXPECT_EQ(koi.code, 2);
    EXPECT_TRUE(koi.err.contains(QStringLiteral("Неизвестная кодировка \"koi8-r\"")));
    EXPECT_EQ(RunDbAdmin({QStringLiteral("export"), path, QStringLiteral("client"), QStringLiteral("--as"),
                   QStringLiteral("admin")})
                  .code,
              64);
    // Nothing else was written over the last good file.
    EXPECT_EQ(bytes(file), AnsiCodePage::FromUnicode(text, 1251));
}
