#include "database/lib/DbAdmin.h"
#include "foundation/firebird/FbDatabase.h"
#include "foundation/firebird/FbStatement.h"
#include "foundation/firebird/FbTransaction.h"
#include "tests/support/database/TemplateDb.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

namespace {

struct Result
{
    int code;
    QString out, err;
};

Result run(const QStringList &args)
{
    QString out, err;
    QTextStream o(&out), e(&err);
    const int code = DbAdmin::Run(args + QStringList{QStringLiteral("--password"), QStringLiteral("masterkey")}, o, e);
    return {code, out, err};
}

Variant value(const QString &path, const QString &sql)
{
    FbDatabase db;
    db.setParams(TestDbParams());
    db.setDatabaseName(path);
    db.open();
    FbTransaction tr(db, {QStringLiteral("read"), QStringLiteral("read_committed"), QStringLiteral("rec_version")});
    FbTransactionGuard g(tr);
    FbStatement q(db, &tr);
    q.setSQL(sql);
    q.execQuery();
    return q.eof() ? Variant::null() : q.field(0);
}

void exec(const QString &path, const QString &sql)
{
    FbDatabase db;
    db.setParams(TestDbParams());
    db.setDatabaseName(path);
    db.open();
    FbTransaction tr(db, {QStringLiteral("write"), QStringLiteral("read_committed"), QStringLiteral("rec_version")});
    FbTransactionGuard g(tr);
    FbStatement q(db, &tr);
    q.setSQL(sql);
    q.execQuery();
    g.commit();
}

QString file(const QTemporaryDir &dir, const char *name, const QString &text)
{
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text.toUtf8());
    return path;
}

} // namespace

TEST(DbAdminImport, ImportsAllOrNothingAsTheAdministratorOrAUser)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("import.fdb"));
    CreateV20Database(path);
    const QString clients = QStringLiteral("select count(*) from CLIENT");
    const qint64 before = value(path, clients).toInt();

    // "Название" and "Телефон" are linked by name, "Заметка" is not a field; the second line is short.
    const QString good = file(dir, "good.txt",
                              QStringLiteral("Название\tТелефон\tЗаметка\r\nООО «Луч»\t+7 000\tx\r\nАО «Штиль»\r\n"));
    const Result ok = run({QStringLiteral("import"), path, QStringLiteral("client"), good});
    ASSERT_EQ(ok.code, 0) << ok.err.toStdString();
    EXPECT_TRUE(ok.out.contains(QStringLiteral("Связаны поля: Название, Телефон."))) << ok.out.toStdString();
    EXPECT_TRUE(ok.out.contains(QStringLiteral("Импортировано записей: 2 (100%).\nИмпорт завершен.")))
        << ok.out.toStdString();
    EXPECT_EQ(value(path, clients).toInt(), before + 2);
    EXPECT_EQ(value(path, QStringLiteral("select CLIENT_PHONE from CLIENT where CLIENT_NAME = 'ООО «Луч»'")),
              Variant(QStringLiteral("+7 000")));

    // The third line names goods that do not exist: nothing of the file stays.
    const QString bad = file(dir, "bad.txt",
                             QStringLiteral("Заказ\tТовар\tКоличество\tЦена\r\n1\tМышь беспроводная\t1\t100\r\n"
                                            "1\tНичто\t1\t100\r\n"));
    const QString lines = QStringLiteral("select count(*) from ORDLINE");
    const qint64 orderLines = value(path, lines).toInt();
    const Result failed = run({QStringLiteral("import"), path, QStringLiteral("ORDLINE"), bad});
    EXPECT_EQ(failed.code, 2);
    EXPECT_TRUE(failed.err.contains(QStringLiteral("Импорт 2 записей отменен."))) << failed.err.toStdString();
    EXPECT_TRUE(failed.err.contains(QStringLiteral("Номер строки: 3.")));
    EXPECT_TRUE(failed.err.contains(QStringLiteral("Значение \"Ничто\" поля \"Товар\" не найдено в объекте \"Товар\".")));
    EXPECT_EQ(value(path, lines).toInt(), orderLines);

    // A user needs the import right on the object.
    exec(path, QStringLiteral("insert into USR (USR_ID, USR_NAME, USR_LOGIN, USR_PAS, USRGRP_ID) values "
                              "(gen_id(USR_ID, 1), 'Кладовщик', 'clerk', '', 1)"));
    const Result clerk = run({QStringLiteral("import"), path, QStringLiteral("CLIENT"), good, QStringLiteral("--as"),
                              QStringLiteral("clerk")});
    EXPECT_EQ(clerk.code, 2);
    EXPECT_TRUE(clerk.err.contains(QStringLiteral("У пользователя \"clerk\" нет права импорта в объект \"Клиент\".")))
        << clerk.err.toStdString();
    // The administrator with the right imports as himself.
    exec(path, QStringLiteral("update UOA set UOA_IMPORT = 1 where USR_ID = 1"));
    const Result admin = run({QStringLiteral("import"), path, QStringLiteral("CLIENT"), good, QStringLiteral("--as"),
                              QStringLiteral("admin")});
    EXPECT_EQ(admin.code, 0) << admin.err.toStdString();
    EXPECT_EQ(value(path, clients).toInt(), before + 4);

    EXPECT_EQ(run({QStringLiteral("import"), path, QStringLiteral("CLIENT")}).code, 64);
    const Result missing = run({QStringLiteral("import"), path, QStringLiteral("CLIENT"), dir.filePath("none.txt")});
    EXPECT_EQ(missing.code, 2);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("Не удалось открыть файл"))) << missing.err.toStdString();
}
