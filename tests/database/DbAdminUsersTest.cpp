// dbadmin passwd and users: a new password from standard input (pipe and terminal) that the client's login accepts,
// refusals that change nothing, and the list of users with groups and menu rights.

#include "client/core/DB.h"
#include "database/lib/DbAdmin.h"
#include "foundation/firebird/FbDatabase.h"
#include "tests/support/Printers.h"
#include "tests/support/database/DbAdminRun.h"
#include "tests/support/database/TemplateDb.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// dbadmin is expected as an executable next to the test binary. runPiped and runOnTerminal start
// it by this full path, which execv needs because it does not search PATH.
QString dbadminPath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("dbadmin"));
}

// Exit code and the two output streams of a dbadmin process started by runPiped, decoded from
// UTF-8.
struct PipedResult
{
    int code;
    QString out, err;
};

// dbadmin as its own process, with `input` as its standard input (closed after it).
PipedResult runPiped(const QStringList &args, const QByteArray &input)
{
    QProcess p;
    // A fixed --password option is appended after the test's own arguments, so every call carries
    // it.
    p.start(dbadminPath(), args + QStringList{QStringLiteral("--password"), QStringLiteral("masterkey")});
    EXPECT_TRUE(p.waitForStarted());
    p.write(input);
    // Closing the write channel after the input gives dbadmin end of file. That is how the
    // empty-input cases reach the message about an empty standard input; without it the child
    // would see no end of input.
    p.closeWriteChannel();
    // EXPECT rather than ASSERT, because gtest's ASSERT can only be used in a function returning
    // void. A timeout is reported, and the result is still built from whatever the process left.
    EXPECT_TRUE(p.waitForFinished(60000));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

// Runs each statement with its own ExecSql call, in list order, so later statements see the
// changes of earlier ones.
void exec(const QString &path, const QStringList &script)
{
    for (const QString &sql : script)
        ExecSql(path, sql);
}

// Reads the stored USR_PAS text for the login. The tests compare it before and after refusals and
// search the output of listings for it.
QString storedHash(const QString &path, const QString &login)
{
    return QueryValue(path, QStringLiteral("select USR_PAS from USR where USR_LOGIN = '%1'").arg(login)).toString();
}

// What the client's login dialog does with a typed password: hash it on the gateway's context, ask TDB::Login.
bool loginAccepts(const QString &path, const QString &login, const QString &typed)
{
    TDB db;
    db.Database().setParams(TestDbParams());
    db.SetDatabaseName(path);
    db.Connect();
    // The params are set before the database name and Connect. The typed text is hashed with
    // SHAStr on db.Prov and only the hash goes to Login; the connection is closed before the
    // result is returned.
    const bool ok = db.Login(login, db.Crypt.SHAStr(db.Prov, typed));
    db.Disconnect();
    return ok;
}

// dbadmin on a pseudo terminal: answers each prompt in turn and returns everything the terminal showed.
struct TtyResult
{
    // Stays -1 when forkpty fails or the child did not exit normally, for example after the
    // SIGKILL of the timeout.
    int code = -1;
    QString screen;
};

TtyResult runOnTerminal(const QStringList &args, const QStringList &answers)
{
    // The argument bytes are built before forkpty, so the child only has to collect pointers into
    // them.
    QList<QByteArray> argv;
    argv << dbadminPath().toUtf8();
    for (const QString &a : args + QStringList{QStringLiteral("--password"), QStringLiteral("masterkey")})
        argv << a.toUtf8();
    int master = -1;
    // forkpty gives the child a new pseudo terminal as its standard streams, so dbadmin sees a
    // terminal and prompts; master is the parent's end of it.
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        std::vector<char *> cargv;
        for (QByteArray &a : argv)
            cargv.push_back(a.data());
        cargv.push_back(nullptr);
        execv(cargv[0], cargv.data());
        // If execv fails, the child ends with 127 through _exit, so it never returns into the test
        // code or runs the parent's exit handlers.
        _exit(127);
    }
    TtyResult r;
    // pid < 0 means no child was made; the result keeps code -1 and an empty screen.
    if (pid < 0)
        return r;
    QByteArray screen;
    qsizetype answered = 0, seen = 0;
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        pollfd fd{master, POLLIN, 0};
        // The 200 ms poll keeps the loop turning while no output arrives, so the prompt check and
        // the timeout still run.
        if (poll(&fd, 1, 200) > 0) {
            char buf[512];
            const ssize_t n = read(master, buf, sizeof buf);
            // read returns 0 or an error once the child's side of the terminal is gone, which ends
            // the loop.
            if (n <= 0)
                break; // the child closed the terminal
            screen.append(buf, n);
        }
        // Answer a prompt ("...: ") once it has appeared after the last answer.
        const QString text = QString::fromUtf8(screen.mid(seen));
        // Only the text after the last answer is examined, so a prompt is never answered twice.
        // With answers {a, b}, the first ": " gets a, and b waits until the text shown after a was
        // sent ends in a new prompt.
        if (answered < answers.size() && text.endsWith(QStringLiteral(": "))) {
            const QByteArray line = answers.at(answered++).toUtf8() + '\n';
            (void)!write(master, line.constData(), size_t(line.size()));
            // seen moves to the end of what has been read so far; the next prompt must appear
            // after this point.
            seen = screen.size();
        }
        // After 60 seconds the child is killed; waitpid below then sees a signal rather than an
        // exit, and code stays -1.
        if (timer.elapsed() > 60000) {
            kill(pid, SIGKILL);
            break;
        }
    }
    int status = 0;
    // Blocks until the child has ended and yields its status, on every way out of the loop.
    waitpid(pid, &status, 0);
    close(master);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.screen = QString::fromUtf8(screen);
    return r;
}

} // namespace

TEST(DbAdminPasswd, APipedPasswordIsStoredAsTheCardStoresItAndOpensTheLogin)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("passwd.fdb"));
    CreateV20Database(path);
    // The template's admin logs in with an empty password before the change, and the negative
    // check after it relies on that.
    ASSERT_TRUE(loginAccepts(path, QStringLiteral("admin"), QString()));

    // The piped input ends with a newline, which must not become part of the password.
    const PipedResult r = runPiped({QStringLiteral("passwd"), path, QStringLiteral("admin")}, "Пароль 2024\n");
    ASSERT_EQ(r.code, DbAdmin::Ok) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("Пароль пользователя \"Администратор\" (логин admin) изменён.\n"));
    // With standard input not a terminal nothing is prompted, so standard error stays empty.
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString(); // no prompt into a pipe

    EXPECT_TRUE(loginAccepts(path, QStringLiteral("admin"), QStringLiteral("Пароль 2024")));
    EXPECT_FALSE(loginAccepts(path, QStringLiteral("admin"), QString()));
    // The trailing newline was stripped from the stored password, so the same text with it is
    // refused.
    EXPECT_FALSE(loginAccepts(path, QStringLiteral("admin"), QStringLiteral("Пароль 2024\n")));

    // A line end from another system and a second line are not part of the password.
    const PipedResult crlf = runPiped({QStringLiteral("passwd"), path, QStringLiteral("admin")}, "tab\tin\r\nignored\n");
    ASSERT_EQ(crlf.code, DbAdmin::Ok) << crlf.err.toStdString();
    EXPECT_TRUE(loginAccepts(path, QStringLiteral("admin"), QStringLiteral("tab\tin")));
}

TEST(DbAdminPasswd, RefusalsChangeNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("refuse.fdb"));
    CreateV20Database(path);
    // Two users share the login twin, each with its own id from gen_id.
    exec(path, {QStringLiteral("insert into USR (USR_ID, USR_NAME, USR_LOGIN, USR_PAS, USRGRP_ID) values "
                               "(gen_id(USR_ID, 1), 'Первый', 'twin', 'x', 1)"),
                QStringLiteral("insert into USR (USR_ID, USR_NAME, USR_LOGIN, USR_PAS, USRGRP_ID) values "
                               "(gen_id(USR_ID, 1), 'Второй', 'twin', 'y', 1)")});
    const QString before = storedHash(path, QStringLiteral("admin"));

    struct Case
    {
        const char *login;
        QByteArray input;
        const char *message;
    };
    // Empty input, an empty line, an unknown login and an ambiguous login each exit with Failed
    // and a message that follows the error prefix.
    const Case cases[] = {
        {"admin", "", "Новый пароль не получен: стандартный ввод пуст."},
        {"admin", "\n", "Пустой пароль не допускается. Пароль не изменён."},
        {"nobody", "secret\n", "Пользователь с логином \"nobody\" не найден."},
        {"twin", "secret\n", "Логин \"twin\" есть у нескольких пользователей (2)."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        const PipedResult r = runPiped({QStringLiteral("passwd"), path, QString::fromUtf8(c.login)}, c.input);
        EXPECT_EQ(r.code, DbAdmin::Failed);
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("Ошибка: ") + QString::fromUtf8(c.message))) << r.err.toStdString();
    }
    // None of the four refusals changed the admin's stored hash.
    EXPECT_EQ(storedHash(path, QStringLiteral("admin")), before);

    // The password never comes from the command line.
    EXPECT_EQ(RunDbAdmin({QStringLiteral("passwd"), path, QStringLiteral("admin"), QStringLiteral("secret")}).code,
              DbAdmin::Usage);
    EXPECT_EQ(RunDbAdmin({QStringLiteral("passwd"), path}).code, DbAdmin::Usage);
}

TEST(DbAdminPasswd, OnATerminalItAsksTwiceWithoutEcho)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tty.fdb"));
    CreateV20Database(path);
    const QString before = storedHash(path, QStringLiteral("admin"));

    // Different answers to the two prompts: the command fails and the stored hash stays the same.
    const TtyResult differ = runOnTerminal({QStringLiteral("passwd"), path, QStringLiteral("admin")},
                                           {QStringLiteral("first-secret"), QStringLiteral("second-secret")});
    EXPECT_EQ(differ.code, DbAdmin::Failed) << differ.screen.toStdString();
    EXPECT_TRUE(differ.screen.contains(QStringLiteral("Пароли не совпадают. Пароль не изменён.")))
        << differ.screen.toStdString();
    EXPECT_EQ(storedHash(path, QStringLiteral("admin")), before);

    const TtyResult same = runOnTerminal({QStringLiteral("passwd"), path, QStringLiteral("admin")},
                                         {QStringLiteral("tty-secret"), QStringLiteral("tty-secret")});
    ASSERT_EQ(same.code, DbAdmin::Ok) << same.screen.toStdString();
    EXPECT_TRUE(same.screen.contains(QStringLiteral("Новый пароль пользователя \"admin\": ")))
        << same.screen.toStdString();
    EXPECT_TRUE(same.screen.contains(QStringLiteral("Повторите пароль: ")));
    // Both answers contain "secret", and a terminal with echo on would show what was typed, so its
    // absence shows the input was read without echo.
    EXPECT_FALSE(same.screen.contains(QStringLiteral("secret"))) << same.screen.toStdString();
    EXPECT_TRUE(loginAccepts(path, QStringLiteral("admin"), QStringLiteral("tty-secret")));
}

TEST(DbAdminUsers, ListsLoginsGroupsAndMenuRights)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("users.fdb"));
    CreateV20Database(path);
    // Root (1) > Склад (subgroup), a user in it with two menu rights and the orders in the data menu, a hidden
    // user, a user without group.
    exec(path,
         {QStringLiteral("update USRGRP set USRGRP_RGT = 4 where USRGRP_ID = 1"),
          QStringLiteral("insert into USRGRP (USRGRP_ID, USRGRP_LFT, USRGRP_RGT, USRGRP_NAME) values (2, 2, 3, 'Склад')"),
          QStringLiteral("insert into USR (USR_ID, USR_NAME, USR_LOGIN, USR_PAS, USRGRP_ID, USR_ST, USR_FLTR) values "
                         "(10, 'Кладовщик', 'clerk', 'hash', 2, 1, 1)"),
          QStringLiteral("insert into USR (USR_ID, USR_NAME, USR_LOGIN, USR_PAS, USRGRP_ID, USR_HIDE) values "
                         "(11, 'Бывший', 'gone', 'hash', 1, 1)"),
          QStringLiteral("insert into USR (USR_ID, USR_NAME, USR_LOGIN, USRGRP_ID) values (12, 'Гость', 'guest', null)"),
          QStringLiteral("insert into UOA (UOA_ID, USR_ID, OBJ_ID, UOA_MENU) select gen_id(UOA_ID, 1), 10, OBJ_ID, 1 "
                         "from OBJ where OBJ_TABLE = 'ORD'")});

    // The setup widened the root group to 1..4, so the new group Склад fits as its child at 2..3.
    // clerk is in that group with USR_ST and USR_FLTR set and a menu right on the orders object;
    // gone is hidden, and guest has no group and no password.
    const DbAdminResult r = RunDbAdmin({QStringLiteral("users"), path});
    ASSERT_EQ(r.code, DbAdmin::Ok) << r.err.toStdString();
    // SkipEmptyParts drops the empty piece after the final newline, so lines holds the header,
    // four users and the total.
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 6) << r.out.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("Имя\tЛогин\tГруппа\tМеню\tДанные\tОтметки"));
    // The shipped administrator has every menu.
    EXPECT_EQ(lines[1], QStringLiteral("Администратор\tadmin\tКорень\tСводные таблицы, Конфигуратор, Права доступа, "
                                       "Фильтры, Шаблоны документов, Параметры\tВалюты, Заказы, Клиенты, Курсы валют, "
                                       "Платежи, Товары\tпустой пароль"));
    // The expected order follows the names, not USR_ID: clerk has id 10 but comes last.
    EXPECT_EQ(lines[2], QStringLiteral("Бывший\tgone\tКорень\t\t\tскрыт"));
    EXPECT_EQ(lines[3], QStringLiteral("Гость\tguest\t(без группы)\t\t\tбез пароля, вход невозможен"));
    // The group is shown as its path from the root, joined by /, and two menu flags give two menu
    // entries.
    EXPECT_EQ(lines[4], QStringLiteral("Кладовщик\tclerk\tКорень/Склад\tСводные таблицы, Фильтры\tЗаказы\t"));
    EXPECT_EQ(lines[5], QStringLiteral("Пользователей: 4."));
    // The placeholder hash inserted for the users must not appear anywhere in the output.
    EXPECT_FALSE(r.out.contains(QStringLiteral("hash")));
}

TEST(DbAdminUsers, TheRowsOfTheUsersShowWhetherAPasswordIsSetButNeverItsHash)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("secret.fdb"));
    CreateV20Database(path);
    const QString hash = storedHash(path, QStringLiteral("admin"));
    // The template's admin has a non-empty stored value, so the absence check below is meaningful.
    ASSERT_FALSE(hash.isEmpty());
    const DbAdminResult r = RunDbAdmin({QStringLiteral("rows"), path, QStringLiteral("USR"), QStringLiteral("--as"),
                                        QStringLiteral("admin")});
    ASSERT_EQ(r.code, DbAdmin::Ok) << r.err.toStdString();
    EXPECT_FALSE(r.out.contains(hash)) << r.out.toStdString();
    // The password column shows a fixed run of bullets between the login and the next column
    // instead of the value.
    EXPECT_TRUE(r.out.contains(QStringLiteral("\tadmin\t••••••\t"))) << r.out.toStdString();
}

TEST(DbAdminAddUser, AddsAUserWhoseLoginOpensWithThePipedPassword)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("adduser.fdb"));
    CreateV20Database(path);
    // The same nested-set change as in the users list test: root at 1..4 with the group Склад at
    // 2..3.
    exec(path,
         {QStringLiteral("update USRGRP set USRGRP_RGT = 4 where USRGRP_ID = 1"),
          QStringLiteral("insert into USRGRP (USRGRP_ID, USRGRP_LFT, USRGRP_RGT, USRGRP_NAME) values (2, 2, 3, 'Склад')")});

    // Here the group is named by its bare name; the porter case below uses the full path from the
    // root.
    const PipedResult r = runPiped({QStringLiteral("add-user"), path, QStringLiteral("clerk"), QStringLiteral("--name"),
                                    QStringLiteral("Кладовщик"), QStringLiteral("--group"), QStringLiteral("Склад")},
                                   "sklad-2024\n");
    ASSERT_EQ(r.code, DbAdmin::Ok) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("Пользователь \"Кладовщик\" (логин clerk) добавлен."))) << r.out.toStdString();
    EXPECT_TRUE(loginAccepts(path, QStringLiteral("clerk"), QStringLiteral("sklad-2024")));
    EXPECT_FALSE(loginAccepts(path, QStringLiteral("clerk"), QString()));
    EXPECT_EQ(QueryValue(path, QStringLiteral("select USRGRP_ID from USR where USR_LOGIN = 'clerk'")).toInt(), 2);
    // A new user has no rights until the administrator gives them.
    EXPECT_EQ(QueryValue(path, QStringLiteral("select count(*) from UOA U join USR S on S.USR_ID = U.USR_ID "
                                              "where S.USR_LOGIN = 'clerk'"))
                  .toInt(),
              0);
    // The sum is 0 when all three flags are 0; a null in any of them makes the sum null, which
    // toInt also reads as 0.
    EXPECT_EQ(QueryValue(path, QStringLiteral("select USR_ACC + USR_CONF + USR_ST from USR where USR_LOGIN = 'clerk'"))
                  .toInt(),
              0);

    // Without --group the user goes into the root group; a path names a group exactly.
    ASSERT_EQ(runPiped({QStringLiteral("add-user"), path, QStringLiteral("boss"), QStringLiteral("--name"),
                        QStringLiteral("Начальник")},
                       "x\n")
                  .code,
              DbAdmin::Ok);
    // Without --group the user lands in group 1.
    EXPECT_EQ(QueryValue(path, QStringLiteral("select USRGRP_ID from USR where USR_LOGIN = 'boss'")).toInt(), 1);
    ASSERT_EQ(runPiped({QStringLiteral("add-user"), path, QStringLiteral("porter"), QStringLiteral("--name"),
                        QStringLiteral("Грузчик"), QStringLiteral("--group"), QStringLiteral("Корень/Склад")},
                       "y\n")
                  .code,
              DbAdmin::Ok);
    EXPECT_EQ(QueryValue(path, QStringLiteral("select USRGRP_ID from USR where USR_LOGIN = 'porter'")).toInt(), 2);
}

TEST(DbAdminAddUser, RefusalsAddNobody)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("adduser-refuse.fdb"));
    CreateV20Database(path);
    struct Case
    {
        const char *login;
        const char *group;
        QByteArray input;
        const char *message;
    };
    // ADMIN is refused because admin exists, so logins are compared without regard to case.
    const Case cases[] = {
        {"ADMIN", "", "secret\n", "Логин \"ADMIN\" уже есть у пользователя \"Администратор\"."},
        {"clerk", "Нет такой", "secret\n", "Группа пользователей \"Нет такой\" не найдена."},
        {"clerk", "", "", "Новый пароль не получен: стандартный ввод пуст."},
        {"clerk", "", "\n", "Пустой пароль не допускается. Пользователь не добавлен."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        QStringList args{QStringLiteral("add-user"), path, QString::fromUtf8(c.login), QStringLiteral("--name"),
                         QStringLiteral("Кто-то")};
        // An empty group string means the case passes no --group option.
        if (*c.group)
            args << QStringLiteral("--group") << QString::fromUtf8(c.group);
        const PipedResult r = runPiped(args, c.input);
        EXPECT_EQ(r.code, DbAdmin::Failed);
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("Ошибка: ") + QString::fromUtf8(c.message))) << r.err.toStdString();
    }
    // Only the template's admin remains, so none of the refusals inserted a row.
    EXPECT_EQ(QueryValue(path, QStringLiteral("select count(*) from USR")).toInt(), 1);
    // The password never comes from the command line, and the name is required.
    EXPECT_EQ(RunDbAdmin({QStringLiteral("add-user"), path, QStringLiteral("clerk"), QStringLiteral("secret"),
                          QStringLiteral("--name"), QStringLiteral("Кто-то")})
                  .code,
              DbAdmin::Usage);
    // Without --name, add-user is a usage error.
    EXPECT_EQ(RunDbAdmin({QStringLiteral("add-user"), path, QStringLiteral("clerk")}).code, DbAdmin::Usage);
}
