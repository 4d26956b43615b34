/*
 * Implements the dbadmin command line. Run finds the command word and looks it up in the table
 * built by Commands(). It parses the remaining arguments against that row's options and positional
 * counts, works out the connection parameters and calls the row's run function. Connection
 * parameters come from the person's own account when --user is given on a server location.
 * Otherwise they come from the owner's credentials, with the administrator role added on a server.
 * Each command function only unpacks DbAdminArgs into the matching command module's call. Every
 * exception from the command is printed as an error chain and returns Failed.
 */
#include "database/lib/DbAdmin.h"

#include "client/catalog/UpdateDB.h"
#include "client/core/DB.h"
#include "client/core/LocalFormat.h"
#include "client/core/UpgradeBackup.h"
#include "database/lib/AccountCommands.h"
#include "database/lib/CatalogCommand.h"
#include "database/lib/DbAdminArgs.h"
#include "database/lib/ExportCommand.h"
#include "database/lib/FieldCommands.h"
#include "database/lib/FillCommand.h"
#include "database/lib/HistoryCommands.h"
#include "database/lib/ImportCommand.h"
#include "database/lib/NoticesCommand.h"
#include "database/lib/ObjectCommands.h"
#include "database/lib/AddUserCommand.h"
#include "database/lib/PasswdCommand.h"
#include "database/lib/PivotCommand.h"
#include "database/lib/ReaderCommand.h"
#include "database/lib/RowsCommand.h"
#include "database/lib/SecretInput.h"
#include "database/lib/SchemaCheck.h"
#include "database/lib/TemplateDatabase.h"
#include "database/lib/UsersCommand.h"
#include "database/lib/TriggerCommands.h"
#include "client/engine/SignIn.h"
#include "foundation/AppConfig.h"
#include "foundation/DBFactory.h"
#include "foundation/ExceptionPos.h"
#include "foundation/firebird/FbDatabase.h"
#include "foundation/firebird/FbError.h"
#include "foundation/firebird/FbLogin.h"
#include "foundation/firebird/FbTransaction.h"

#include <QTextStream>

#include <unistd.h>

namespace {

// The database owner's credentials. The password, in the order it is looked for: --password (visible to every
// user of the machine in the process list, so kept only for scripts that already use it), --password-stdin,
// NORVALEX_DB_PASSWORD, client.ini, the built-in default (which opens only a file location).
DbCredentials ownerCredentials(const QString &AUser, const QString &APassword)
{
    // Starts from client.ini through ReadDbCredentials; a non-empty --db-user replaces only the
    // user name.
    DbCredentials c = ReadDbCredentials();
    if (!AUser.isEmpty())
        c.user = AUser;
    // Used only when no password came from the command line or standard input.
    const QString fromEnvironment = qEnvironmentVariable("NORVALEX_DB_PASSWORD");
    // A password given with --password or read by --password-stdin arrives here as APassword and
    // wins over the environment variable; when neither is set, passwordGiven stays as
    // ReadDbCredentials left it.
    if (!APassword.isEmpty()) {
        c.password = APassword;
        c.passwordGiven = true;
    } else if (!fromEnvironment.isEmpty()) {
        c.password = fromEnvironment;
        c.passwordGiven = true;
    }
    return c;
}

// The connection parameters of the person with this login: looked up with the credentials before the login card
// (the catalog reader of client.ini), then the person's own account with the password typed. The server checks the
// password when the command attaches.
QStringList personParams(const QString &ALocation, const QString &ALogin, const QString &APassword)
{
    // A throwaway gateway, opened with the reader's parameters only to find the person; it is
    // closed before the person's own parameters are returned.
    TDB db;
    db.Database().setParams(TSignIn::BeforeLoginParams());
    db.SetDatabaseName(ALocation);
    db.Database().open();
    // Closes the database on every way out, including the not-found error below, and swallows
    // errors from closing.
    struct Close
    {
        TDB &db;
        ~Close()
        {
            try {
                db.Database().close();
            } catch (...) {
                // Nothing was written on it.
            }
        }
    } close{db};
    // The read transaction is started before FindPerson queries the database.
    db.ReadTr().start();
    TSignIn::TPerson person;
    // A false result covers both an unknown login and a login found on several users; the password
    // itself is checked only when the command attaches with the returned parameters.
    if (!TSignIn::FindPerson(db, ALogin, person))
        RaiseErrFmt(QStringLiteral("Пользователь с логином \"%s\" не найден (или логин есть у нескольких "
                                   "пользователей)."),
                    {ALogin});
    // PersonParams builds the person's own connection parameters from the found row and the typed
    // password.
    return TSignIn::PersonParams(db, person, APassword);
}

int create(const DbAdminArgs &o, QTextStream &out, QTextStream &)
{
    // Creates the file from the template at version 1; the client upgrades it on first connect, as
    // the printed lines say.
    TemplateDatabase::Create(o.location(), o.connectionParams);
    out << QStringLiteral("Создана база версии 1: %1").arg(o.location()) << Qt::endl;
    out << QStringLiteral("Клиент обновит её до текущей версии при первом подключении.") << Qt::endl;
    return DbAdmin::Ok;
}

// Unlike ConnectWithoutUpgrade, this connect is allowed to upgrade: the callback below does the
// work.
int upgrade(const DbAdminArgs &o, QTextStream &out, QTextStream &err)
{
    TDB db;
    db.Database().setParams(o.connectionParams);
    db.SetDatabaseName(o.location());
    // An upgrade that a killed or failed run left unfinished is continued from its last commit.
    db.ResumeUpgrade = true;
    int steps = 0;
    QString stepError;
    // Connect calls this back when the version needs raising; it runs the upgrade from fromVersion
    // through TUpdateDB and reports on out.
    db.SetCatalogUpgrade([&](TDB &gateway, int fromVersion, const TNotifyPosition &) {
        TUpdateDB upd(gateway);
        // kept is true when a backup from an interrupted run is reused, which the message reports
        // as a continuation.
        upd.OnBackup = [&](const QString &file, bool kept) {
            out << (kept ? QStringLiteral("Продолжение прерванного обновления. Резервная копия базы до обновления: %1")
                         : QStringLiteral("Резервная копия базы до обновления: %1"))
                       .arg(file)
                << Qt::endl;
        };
        // Example: fromVersion 3, max 6 and pos 4 print version 4 -> 5, step 2 of 3; each call
        // also counts one step.
        upd.NotifyPosition = [&](int, int max, int pos) {
            out << QStringLiteral("Обновление: версия %1 -> %2 (шаг %3 из %4)")
                       .arg(pos).arg(pos + 1).arg(pos - fromVersion + 1).arg(max - fromVersion)
                << Qt::endl;
            ++steps;
        };
        try {
            upd.Update(fromVersion);
        } catch (...) {
            stepError = upd.LastStepError;
            throw;
        }
    });
    try {
        // Connect runs the callback, so an upgrade failure surfaces here.
        db.Connect();
    } catch (...) {
        if (!stepError.isEmpty())
            err << stepError << Qt::endl;
        throw;
    }
    db.Disconnect();
    // No step reported means the database was already current.
    if (steps == 0)
        out << QStringLiteral("База уже имеет версию %1, обновление не требуется.").arg(TDB::DbVersion) << Qt::endl;
    else
        out << QStringLiteral("База обновлена до версии %1.").arg(TDB::DbVersion) << Qt::endl;
    return DbAdmin::Ok;
}

int check(const DbAdminArgs &o, QTextStream &out, QTextStream &)
{
    // A plain FbDatabase, not a TDB, so no catalog upgrade callback is set.
    FbDatabase db;
    db.setDatabaseName(o.location());
    db.setParams(o.connectionParams);
    db.open();
    const QStringList diffs = SchemaCheck(db).Run();
    // Closed before printing; a non-empty list of differences returns Differences instead of Ok.
    db.close();
    // Each difference is one line, followed by a count.
    for (const QString &d : diffs)
        out << d << Qt::endl;
    if (diffs.isEmpty()) {
        out << QStringLiteral("Каталог соответствует схеме базы.") << Qt::endl;
        return DbAdmin::Ok;
    }
    out << QStringLiteral("Найдено расхождений: %1.").arg(diffs.size()) << Qt::endl;
    return DbAdmin::Differences;
}

int catalog(const DbAdminArgs &o, QTextStream &out, QTextStream &)
{
    return CatalogCommand(o.location(), o.connectionParams, out);
}

int rows(const DbAdminArgs &o, QTextStream &out, QTextStream &)
{
    // positional holds the location first, so at(1) is the table; --as, --view and --filter are
    // passed on as value() returns them.
    return RowsCommand(o.location(), o.connectionParams, o.positional.at(1), o.value(QStringLiteral("as")),
                       o.value(QStringLiteral("view")), o.value(QStringLiteral("filter")), out);
}

int importFile(const DbAdminArgs &o, QTextStream &out, QTextStream &err)
{
    // Whether stdout is a terminal is passed on to ImportCommand.
    return ImportCommand(o.location(), o.connectionParams, o.positional.at(1), o.positional.at(2),
                         o.value(QStringLiteral("as")), isatty(STDOUT_FILENO) != 0, out, err);
}

int exportRows(const DbAdminArgs &o, QTextStream &out, QTextStream &)
{
    // Options are copied into TExportCommandArgs; --as and --output are required by the command's
    // row, so they are present by the time this runs.
    TExportCommandArgs a;
    a.Login = o.value(QStringLiteral("as"));
    a.View = o.value(QStringLiteral("view"));
    a.Filter = o.value(QStringLiteral("filter"));
    a.Encoding = o.value(QStringLiteral("encoding"));
    a.Output = o.value(QStringLiteral("output"));
    return ExportCommand(o.location(), o.connectionParams, o.positional.at(1), a, out);
}

int pivot(const DbAdminArgs &o, QTextStream &out, QTextStream &)
{
    // The report code or title is the second positional; --output is optional here.
    return PivotCommand(o.location(), o.connectionParams, o.positional.at(1), o.value(QStringLiteral("as")),
                        o.value(QStringLiteral("output")), out);
}

int addObject(const DbAdminArgs &o, QTextStream &out, QTextStream &)
{
    // add-object takes only the location; the object is described entirely by options, and --name
    // is required.
    return AddObjectCommand(o.location(), o.connectionParams, o.value(QStringLiteral("name")),
                            o.value(QStringLiteral("name2")), o.has(QStringLiteral("tree")), out,
                            o.has(QStringLiteral("history")));
}

int history(const DbAdminArgs &o, QTextStream &out, QTextStream &)
{
    // The record id is optional: with only the table given, an empty string is passed.
    return HistoryCommand(o.location(), o.connectionParams, o.positional.at(1),
                          o.positional.size() > 2 ? o.positional.at(2) : QString(), o.value(QStringLiteral("since")),
                          o.value(QStringLiteral("as")), out);
}

int historyPurge(const DbAdminArgs &o, QTextStream &out, QTextStream &)
{
    // Only the location and the cut-off date from --before, which its row requires.
    return HistoryPurgeCommand(o.location(), o.connectionParams, o.value(QStringLiteral("before")), out);
}

int historyOn(const DbAdminArgs &o, QTextStream &out, QTextStream &)
{
    // history-on and history-off share one command function and differ only in the flag passed.
    return HistorySwitchCommand(o.location(), o.connectionParams, o.positional.at(1), true, out);
}

int historyOff(const DbAdminArgs &o, QTextStream &out, QTextStream &)
{
    return HistorySwitchCommand(o.location(), o.connectionParams, o.positional.at(1), false, out);
}

int dropObject(const DbAdminArgs &o, QTextStream &out, QTextStream &)
{
    return DropObjectCommand(o.location(), o.connectionParams, o.positional.at(1), out);
}

int addField(const DbAdminArgs &o, QTextStream &out, QTextStream &)
{
    // --name and --type are required by the row; the rest are copied as value() returns them and
    // are optional for the command.
    TAddFieldArgs a;
    a.Name = o.value(QStringLiteral("name"));
    a.Type = o.value(QStringLiteral("type"));
    a.Size = o.value(QStringLiteral("size"));
    a.NotNull = o.has(QStringLiteral("not-null"));
    a.Link = o.value(QStringLiteral("link"));
    a.Rule = o.value(QStringLiteral("rule"));
    a.Formula = o.value(QStringLiteral("formula"));
    return AddFieldCommand(o.location(), o.connectionParams, o.positional.at(1), a, out);
}

int changeField(const DbAdminArgs &o, QTextStream &out, QTextStream &)
{
    // Returns a pointer into o.values, or null when the option was not given, so an option given
    // with an empty value (such as --formula "") stays distinct from one left out; the pointers
    // live as long as o.
    auto given = [&](const char *name) -> const QString * {
        const auto it = o.values.constFind(QString::fromLatin1(name));
        return it == o.values.cend() ? nullptr : &it.value();
    };
    return ChangeFieldCommand(o.location(), o.connectionParams, o.positional.at(1), o.positional.at(2),
                              given("name"), given("size"), given("formula"), out);
}

int dropField(const DbAdminArgs &o, QTextStream &out, QTextStream &)
{
    // Table and column are the two positionals after the location.
    return DropFieldCommand(o.location(), o.connectionParams, o.positional.at(1), o.positional.at(2), out);
}

int passwd(const DbAdminArgs &o, QTextStream &out, QTextStream &)
{
    // The login is the positional; the password itself is read by PasswdCommand and never taken
    // from the command line.
    return PasswdCommand(o.location(), o.connectionParams, o.positional.at(1), out);
}

int grants(const DbAdminArgs &o, QTextStream &out, QTextStream &)
{
    return GrantsCommand(o.location(), o.connectionParams, out);
}

int dropUser(const DbAdminArgs &o, QTextStream &out, QTextStream &)
{
    return DropUserCommand(o.location(), o.connectionParams, o.positional.at(1), out);
}

int addUser(const DbAdminArgs &o, QTextStream &out, QTextStream &)
{
    // The login comes positionally, the display name from the required --name, the group from
    // --group.
    return AddUserCommand(o.location(), o.connectionParams, o.positional.at(1), o.value(QStringLiteral("name")),
                          o.value(QStringLiteral("group")), out);
}

int reader(const DbAdminArgs &o, QTextStream &out, QTextStream &)
{
    return ReaderCommand(o.location(), o.connectionParams, o.positional.at(1), out);
}

int users(const DbAdminArgs &o, QTextStream &out, QTextStream &)
{
    return UsersCommand(o.location(), o.connectionParams, out);
}

int addTrigger(const DbAdminArgs &o, QTextStream &out, QTextStream &)
{
    // --type and --dest are required; --no-recalc is a switch, true when given.
    TAddTriggerArgs a;
    a.Type = o.value(QStringLiteral("type"));
    a.Dest = o.value(QStringLiteral("dest"));
    a.Source = o.value(QStringLiteral("source"));
    a.Source2 = o.value(QStringLiteral("source2"));
    a.Link = o.value(QStringLiteral("link"));
    a.Order = o.value(QStringLiteral("order"));
    a.NoRecalc = o.has(QStringLiteral("no-recalc"));
    return AddTriggerCommand(o.location(), o.connectionParams, a, out);
}

int dropTrigger(const DbAdminArgs &o, QTextStream &out, QTextStream &)
{
    // The switch is passed negated: without --keep-values the flag is true.
    return DropTriggerCommand(o.location(), o.connectionParams, o.positional.at(1),
                              !o.has(QStringLiteral("keep-values")), out);
}

// One command of the tool. To add a command, add a row to Commands(): its word, how many positional arguments it
// takes (the location included), its options with a value and its switches, the options it cannot do without, its
// lines of the usage text and the function that runs it.
struct Command
{
    QString name;
    // Bounds on the positional count, the location included and the command word not.
    int minPositional;
    int maxPositional;
    // Options that consume the next argument as their value; the connection options are accepted
    // for every command on top of these.
    QStringList valueOptions;
    // Flags without a value; an option in neither list is rejected.
    QStringList switchOptions;
    // Checked after --user has filled in --as, so --user meets a required --as.
    QStringList requiredOptions;
    QString usage; // its lines of the help text, each ending with a line feed
    // Called with the parsed arguments, out and err; its return value becomes Run's result.
    int (*run)(const DbAdminArgs &, QTextStream &, QTextStream &);
};

const QList<Command> &Commands()
{
    // Built once on first use and shared by FindCommand and HelpText; the upgrade line's version
    // is formatted in at that point.
    static const QList<Command> commands{
        {QStringLiteral("create"), 1, 1, {}, {}, {},
         QStringLiteral("  create ФАЙЛ       создать новую базу версии 1 из шаблона (существующий файл не перезаписывается)\n"),
         create},
        {QStringLiteral("upgrade"), 1, 1, {}, {}, {},
         QStringLiteral("  upgrade МЕСТО     обновить базу до текущей версии %1, как это делает клиент при подключении\n")
             .arg(TDB::DbVersion),
         upgrade},
        {QStringLiteral("check"), 1, 1, {}, {}, {},
         QStringLiteral("  check МЕСТО       сверить каталог со схемой базы и вывести все расхождения\n"), check},
        {QStringLiteral("catalog"), 1, 1, {}, {}, {},
         QStringLiteral("  catalog МЕСТО     загрузить каталог, как это делает клиент, и вывести объекты, поля и связи\n"),
         catalog},
        {QStringLiteral("rows"), 2, 2, {QStringLiteral("as"), QStringLiteral("view"), QStringLiteral("filter")}, {},
         {QStringLiteral("as")},
         QStringLiteral("  rows МЕСТО ТАБЛИЦА --as ЛОГИН [--view ИДЕНТИФИКАТОР] [--filter ИМЯ|ИД]\n"
                        "                    показать строки объекта так, как их видит пользователь: запрос таблицы, "
                        "строки и права; с --filter - с сохраненным фильтром пользователя\n"),
         rows},
        {QStringLiteral("import"), 3, 3, {QStringLiteral("as")}, {}, {},
         QStringLiteral("  import МЕСТО ТАБЛИЦА ФАЙЛ [--as ЛОГИН]\n"
                        "                    загрузить файл с табуляциями в объект, связав столбцы с полями по "
                        "названию;\n"
                        "                    с правами пользователя или администратора; при ошибке не загружается "
                        "ничего\n"),
         importFile},
        {QStringLiteral("export"), 2, 2,
         {QStringLiteral("as"), QStringLiteral("view"), QStringLiteral("filter"), QStringLiteral("encoding"),
          QStringLiteral("output")},
         {},
         {QStringLiteral("as"), QStringLiteral("output")},
         QStringLiteral("  export МЕСТО ТАБЛИЦА --as ЛОГИН [--view ИД] [--filter ИМЯ|ИД] [--encoding utf-8|cp1251] "
                        "--output ФАЙЛ\n"
                        "                    записать строки объекта, которые пользователь видит в таблице, в файл "
                        "с табуляциями\n"
                        "                    (по умолчанию в кодовой странице системы); с --filter - с сохраненным "
                        "фильтром пользователя\n"),
         exportRows},
        {QStringLiteral("pivot"), 2, 2, {QStringLiteral("as"), QStringLiteral("output")}, {}, {QStringLiteral("as")},
         QStringLiteral("  pivot МЕСТО ОТЧЕТ --as ЛОГИН [--output ФАЙЛ]\n"
                        "                    построить сохраненный сводный отчет (ОТЧЕТ - код или название) и вывести "
                        "его таблицу\n"
                        "                    с итогами в текст UTF-8 с табуляциями, с его сохраненными фильтрами, как "
                        "их включает окно\n"),
         pivot},
        {QStringLiteral("fill"), 3, 3, {QStringLiteral("output"), QStringLiteral("as")}, {}, {QStringLiteral("output")},
         QStringLiteral("  fill МЕСТО ШАБЛОН ЗАПИСЬ --output ФАЙЛ [--as ЛОГИН]\n"
                        "                    заполнить шаблон документа (его код) данными записи и записать новый "
                        "документ;\n"
                        "                    с --as — с правами пользователя, как его клиент (иначе все строки)\n"),
         FillCommand},
        {QStringLiteral("notices"), 1, 1, {QStringLiteral("as")}, {}, {QStringLiteral("as")},
         QStringLiteral("  notices МЕСТО --as ЛОГИН\n"
                        "                    показать наступившие напоминания пользователя\n"),
         NoticesCommand},
        {QStringLiteral("add-object"), 1, 1, {QStringLiteral("name"), QStringLiteral("name2")},
         {QStringLiteral("tree"), QStringLiteral("history")}, {QStringLiteral("name")},
         QStringLiteral("  add-object МЕСТО --name ИМЯ [--name2 ИМЯ2] [--tree] [--history]\n"
                        "                    создать объект (таблица TBL<код>, ключ FLD<код>); ИМЯ2 - название во "
                        "множественном числе;\n"
                        "                    --tree - справочник с иерархией; --history - вести историю изменений\n"),
         addObject},
        {QStringLiteral("history"), 2, 3, {QStringLiteral("since"), QStringLiteral("as")}, {}, {},
         QStringLiteral("  history МЕСТО ТАБЛИЦА [ИД] [--since ДАТА] [--as ЛОГИН]\n"
                        "                    история изменений записи (или всех записей) в тексте UTF-8 с табуляциями, "
                        "новые сначала;\n"
                        "                    с --as - только то, что пользователь может видеть\n"),
         history},
        {QStringLiteral("history-purge"), 1, 1, {QStringLiteral("before")}, {}, {QStringLiteral("before")},
         QStringLiteral("  history-purge МЕСТО --before ДАТА\n"
                        "                    удалить историю изменений старше даты (частями)\n"),
         historyPurge},
        {QStringLiteral("history-on"), 2, 2, {}, {}, {},
         QStringLiteral("  history-on МЕСТО ТАБЛИЦА\n"
                        "                    вести историю изменений записей объекта\n"),
         historyOn},
        {QStringLiteral("history-off"), 2, 2, {}, {}, {},
         QStringLiteral("  history-off МЕСТО ТАБЛИЦА\n"
                        "                    больше не вести историю объекта (записанная история сохраняется)\n"),
         historyOff},
        {QStringLiteral("drop-object"), 2, 2, {}, {}, {},
         QStringLiteral("  drop-object МЕСТО ТАБЛИЦА\n"
                        "                    удалить объект с его таблицей (отказ со списком мест, где он используется)\n"),
         dropObject},
        {QStringLiteral("add-field"), 2, 2,
         {QStringLiteral("name"), QStringLiteral("type"), QStringLiteral("size"), QStringLiteral("link"),
          QStringLiteral("rule"), QStringLiteral("formula")},
         {QStringLiteral("not-null")}, {QStringLiteral("name"), QStringLiteral("type")},
         QStringLiteral("  add-field МЕСТО ТАБЛИЦА --name ИМЯ --type ТИП [--size N] [--not-null]\n"
                        "                    [--link ТАБЛИЦА [--rule ПРАВИЛО]] [--formula ТЕКСТ]\n"
                        "                    добавить поле (столбец FLD<код>); ТИП: Str, Integ, Bool, Num182, Num183, "
                        "Num184, Date, DateTime, FK;\n"
                        "                    ПРАВИЛО: NoAction, Cascade, SetNull; ТЕКСТ - формула в том виде, в каком "
                        "её показывает редактор\n"),
         addField},
        {QStringLiteral("change-field"), 3, 3, {QStringLiteral("name"), QStringLiteral("size"), QStringLiteral("formula")},
         {}, {},
         QStringLiteral("  change-field МЕСТО ТАБЛИЦА СТОЛБЕЦ [--name ИМЯ] [--size N] [--formula ТЕКСТ]\n"
                        "                    переименовать поле, увеличить длину текстового поля, заменить формулу "
                        "(пустой ТЕКСТ удаляет её)\n"),
         changeField},
        {QStringLiteral("drop-field"), 3, 3, {}, {}, {},
         QStringLiteral("  drop-field МЕСТО ТАБЛИЦА СТОЛБЕЦ\n"
                        "                    удалить поле со столбцом (отказ со списком мест, где оно используется)\n"),
         dropField},
        {QStringLiteral("passwd"), 2, 2, {}, {}, {},
         QStringLiteral("  passwd МЕСТО ЛОГИН\n"
                        "                    задать пользователю новый пароль: он читается со стандартного ввода\n"
                        "                    (на терминале - дважды и без отображения), в командной строке не "
                        "указывается\n"),
         passwd},
        {QStringLiteral("add-user"), 2, 2, {QStringLiteral("name"), QStringLiteral("group")}, {},
         {QStringLiteral("name")},
         QStringLiteral("  add-user МЕСТО ЛОГИН --name ИМЯ [--group ГРУППА]\n"
                        "                    добавить пользователя без прав (права - в окне \"Права доступа\"); "
                        "пароль читается со стандартного ввода,\n"
                        "                    как в passwd; ГРУППА - название или путь от корня (\"Корень/Склад\"), "
                        "по умолчанию корень\n"),
         addUser},
        {QStringLiteral("users"), 1, 1, {}, {}, {},
         QStringLiteral("  users МЕСТО       пользователи с логинами, группами, правами на меню и меню \"Данные\"\n"),
         users},
        {QStringLiteral("drop-user"), 2, 2, {}, {}, {},
         QStringLiteral("  drop-user МЕСТО ЛОГИН\n"
                        "                    удалить пользователя вместе с его учетной записью на сервере\n"),
         dropUser},
        {QStringLiteral("grants"), 1, 1, {}, {}, {},
         QStringLiteral("  grants МЕСТО      привести права учетных записей пользователей и триггеров в базе в "
                        "соответствие с правами доступа\n"),
         grants},
        {QStringLiteral("reader"), 2, 2, {}, {}, {},
         QStringLiteral("  reader МЕСТО ИМЯ  создать учетную запись читателя каталога (или задать ей пароль: он читается со "
                        "стандартного ввода,\n"
                        "                    как в passwd) с правом только читать каталог и логины пользователей; "
                        "её имя и пароль\n"
                        "                    записываются в client.ini рабочих мест (ReaderUser, ReaderPassword)\n"),
         reader},
        {QStringLiteral("add-trigger"), 1, 1,
         {QStringLiteral("type"), QStringLiteral("dest"), QStringLiteral("source"), QStringLiteral("source2"),
          QStringLiteral("link"), QStringLiteral("order")},
         {QStringLiteral("no-recalc")}, {QStringLiteral("type"), QStringLiteral("dest")},
         QStringLiteral("  add-trigger МЕСТО --type ТИП --dest ТАБЛИЦА.СТОЛБЕЦ [--source ТАБЛИЦА.СТОЛБЕЦ]\n"
                        "                    [--source2 ТАБЛИЦА.СТОЛБЕЦ] [--link ТАБЛИЦА.СТОЛБЕЦ] [--order N] "
                        "[--no-recalc]\n"
                        "                    создать триггер, который ведёт поле-приемник; ТИП: AddSum, DedSum, "
                        "AddCnt, DedCnt, Add, Ded, Mul, Div;\n"
                        "                    --link - поле связи в дочерней таблице; существующие данные "
                        "пересчитываются, если не указан --no-recalc;\n"
                        "                    только когда к базе никто больше не подключен\n"),
         addTrigger},
        {QStringLiteral("drop-trigger"), 2, 2, {}, {QStringLiteral("keep-values")}, {},
         QStringLiteral("  drop-trigger МЕСТО ИД [--keep-values]\n"
                        "                    удалить триггер (код TRI_ID) и вычесть его вклад из поля-приемника "
                        "(заменяющий\n"
                        "                    триггер очищает приемник); с --keep-values значения приемника "
                        "остаются как есть;\n"
                        "                    только когда к базе никто больше не подключен\n"),
         dropTrigger},
    };
    return commands;
}

// Linear search by exact, case-sensitive word; null for an unknown one.
const Command *FindCommand(const QString &AName)
{
    for (const Command &c : Commands())
        if (c.name == AName)
            return &c;
    return nullptr;
}

} // namespace

QString DbAdmin::HelpText()
{
    QString commands;
    // Usage lines come in table order, so the help lists commands as Commands() holds them.
    for (const Command &c : Commands())
        commands += c.usage;
    // The general lines on locations, credentials and exit codes follow the command list.
    return QStringLiteral("Использование: dbadmin КОМАНДА МЕСТО [--user ЛОГИН]\n"
                          "       dbadmin КОМАНДА МЕСТО [--db-user ИМЯ] [--password-stdin | --password ПАРОЛЬ]\n"
                          "\n"
                          "Команды:\n")
        + commands
        + QStringLiteral(
            "\n"
            "МЕСТО — путь к файлу (база открывается в этом процессе) или \"сервер:путь\" (база на сервере Firebird).\n"
            "--user ЛОГИН: войти как пользователь с его паролем (на терминале — без эха, иначе первая строка\n"
            "стандартного ввода); команда может только то, что разрешено пользователю, и выполняется с его правами\n"
            "(как с --as ЛОГИН). Без --user команда работает от имени владельца базы: имя --db-user (по умолчанию из\n"
            "client.ini, иначе SYSDBA), пароль --password-stdin (первая строка стандартного ввода), переменная\n"
            "окружения NORVALEX_DB_PASSWORD или client.ini рядом с программой (на сервере он доступен только root).\n"
            "--password ПАРОЛЬ виден всем пользователям машины в списке процессов: не используйте его там, где\n"
            "работают другие. --as ЛОГИН без --user работает только там, где пароль владельца известен.\n"
            "--config-dir ПАПКА: читать client.ini из этой папки, а не рядом с программой.\n"
            "\n"
            "Коды завершения: 0 — успешно; 1 — check нашёл расхождения; 2 — ошибка; 64 — неверные параметры.\n");
}

int DbAdmin::Run(const QStringList &args, QTextStream &out, QTextStream &err)
{
    // Dates and numbers are printed as the client shows them.
    LocalFormat::UseRussianWithoutRegionalSettings();
    // Options of every command that take a value (the command word never follows them directly).
    auto connectionOption = [](const QString &AName) {
        // These four take a value for every command, so their value must be skipped when looking
        // for the command word.
        return AName == QLatin1String("user") || AName == QLatin1String("db-user") || AName == QLatin1String("password")
            || AName == QLatin1String("config-dir");
    };
    // The command is the first word that is neither an option nor the value of a connection option.
    QString commandWord;
    // Example: dbadmin --user ivan catalog srv:/db skips ivan as the value of --user and takes
    // catalog. --help or -h counts only when it comes before the command word.
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            // Help goes to out and ends the run with Ok, before any other argument is checked.
            out << HelpText();
            return Ok;
        }
        if (a.startsWith(QLatin1String("--")) && connectionOption(a.mid(2))) {
            ++i;
            continue;
        }
        if (!a.startsWith(QLatin1String("--"))) {
            commandWord = a;
            break;
        }
    }
    // Only options were given, or nothing at all.
    if (commandWord.isEmpty()) {
        err << QStringLiteral("Не указана команда.") << Qt::endl << HelpText();
        return Usage;
    }
    const Command *cmd = FindCommand(commandWord);
    if (!cmd) {
        err << QStringLiteral("Неверные параметры: неизвестная команда \"%1\".").arg(commandWord) << Qt::endl
            << HelpText();
        return Usage;
    }

    // parsed.command keeps the word as typed, which equals cmd->name.
    DbAdminArgs parsed;
    parsed.command = commandWord;
    QStringList positional;
    QString person, dbUser, password, configDir;
    bool passwordFromInput = false;
    // Second pass over all arguments: anything not starting with "--", and "--" alone, is
    // positional, the command word included.
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (!(a.startsWith(QLatin1String("--")) && a.size() > 2)) {
            positional << a;
            continue;
        }
        const QString name = a.mid(2);
        // A switch of its own, accepted for every command.
        if (name == QLatin1String("password-stdin")) {
            passwordFromInput = true;
            continue;
        }
        // An option that is neither a connection option, nor one of this command's value options
        // or switches, ends with Usage.
        const bool takesValue = connectionOption(name) || cmd->valueOptions.contains(name);
        if (takesValue) {
            // An option that takes a value but comes last is a usage error.
            if (i + 1 >= args.size()) {
                err << QStringLiteral("Параметру \"%1\" нужно значение.").arg(a) << Qt::endl << HelpText();
                return Usage;
            }
            // Consumes the next argument even if it starts with "--"; a repeated option keeps its
            // last value.
            const QString v = args[++i];
            if (name == QLatin1String("user"))
                person = v;
            else if (name == QLatin1String("db-user"))
                dbUser = v;
            else if (name == QLatin1String("password"))
                password = v;
            else if (name == QLatin1String("config-dir"))
                configDir = v;
            else
                parsed.values.insert(name, v);
        } else if (cmd->switchOptions.contains(name)) {
            parsed.switches.insert(name);
        } else {
            err << QStringLiteral("Неизвестный параметр \"%1\".").arg(a) << Qt::endl << HelpText();
            return Usage;
        }
    }
    // The first positional collected is dropped as the command word; what remains starts with the
    // location.
    positional.removeFirst(); // the command word
    // Every command takes the location as its first positional.
    if (positional.isEmpty()) {
        err << QStringLiteral("Не указано место базы.") << Qt::endl << HelpText();
        return Usage;
    }
    // Whether this command accepts --as at all decides below whether --user is copied into it.
    const bool asOption = cmd->valueOptions.contains(QStringLiteral("as"));
    if (!person.isEmpty()) {
        // --user signs in with the person's own password, so owner credentials given alongside are
        // refused.
        if (!dbUser.isEmpty() || !password.isEmpty()) {
            err << QStringLiteral("С --user команда входит как пользователь с его паролем: --db-user и --password "
                                  "к ней не относятся.")
                << Qt::endl;
            return Usage;
        }
        // An --as equal to the --user login is allowed.
        if (parsed.values.contains(QStringLiteral("as")) && parsed.value(QStringLiteral("as")) != person) {
            err << QStringLiteral("С --user %1 команда выполняется с правами этого пользователя; --as другого "
                                  "пользователя не допускается.")
                       .arg(person)
                << Qt::endl;
            return Usage;
        }
        // The engine's rights checks are those of the person signed in.
        if (asOption)
            parsed.values.insert(QStringLiteral("as"), person);
    }
    // Example: rows srv:/db T --user ivan passes, because --as was set to ivan above; with neither
    // --user nor --as it fails here.
    bool missingRequired = false;
    for (const QString &r : cmd->requiredOptions)
        missingRequired = missingRequired || !parsed.values.contains(r);
    // Example: history takes 2 to 3 positionals, so history srv:/db T 42 passes and history
    // srv:/db fails. This command's usage line is printed before the full help.
    if (positional.size() < cmd->minPositional || positional.size() > cmd->maxPositional || missingRequired) {
        err << QStringLiteral("Неверные параметры команды %1. Использование:").arg(cmd->name) << Qt::endl
            << cmd->usage << Qt::endl << HelpText();
        return Usage;
    }
    // Stored only after the counts are checked, so run functions may read positional.at(i) for any
    // i below the command's minPositional.
    parsed.positional = positional;
    // Giving both password sources at once is refused rather than letting one of them win.
    if (passwordFromInput && !password.isEmpty()) {
        err << QStringLiteral("Укажите пароль базы одним способом: --password или --password-stdin.") << Qt::endl;
        return Usage;
    }
    // The settings are read from the folder given for this run only (a tool run in-process leaves the program's own).
    const QString previousConfigDir = AppConfig::configDir();
    // Puts the previous folder back on every return from here on, and only when this run changed
    // it.
    struct RestoreConfigDir
    {
        QString dir;
        bool set;
        ~RestoreConfigDir()
        {
            if (set)
                AppConfig::setConfigDir(dir);
        }
    } restoreConfigDir{previousConfigDir, !configDir.isEmpty()};
    // Set before any credentials are read, so the owner credentials and the reader parameters come
    // from this folder's client.ini.
    if (!configDir.isEmpty())
        AppConfig::setConfigDir(configDir);
    // The location's form decides what follows: a server location allows --user and gets the
    // administrator role, while a file location has no user accounts.
    const bool server = UpgradeBackup::IsServerLocation(parsed.location());
    if (!person.isEmpty()) {
        if (!server) {
            err << QStringLiteral("--user: у базы, открытой без сервера, нет учетных записей пользователей. Укажите "
                                  "место базы на сервере (\"сервер:путь\") или работайте от имени владельца (--as "
                                  "ЛОГИН).")
                << Qt::endl;
            return Usage;
        }
        QString personPassword;
        // The prompt asks for the person's password; an empty line counts as none.
        if (!SecretInput::ReadLine(QStringLiteral("Пароль пользователя \"%1\": ").arg(person), personPassword)
            || personPassword.isEmpty()) {
            err << QStringLiteral("--user: пароль пользователя \"%1\" не получен (введите его на терминале или "
                                  "передайте первой строкой стандартного ввода).")
                       .arg(person)
                << Qt::endl;
            return Usage;
        }
        // Looking the person up connects before run, so its errors are caught and reported here
        // with the same error chain.
        try {
            parsed.connectionParams = personParams(parsed.location(), person, personPassword);
        } catch (...) {
            err << QStringLiteral("Ошибка: ") << ErrorChain(std::current_exception()).join(QStringLiteral("\n"))
                << Qt::endl;
            return Failed;
        }
    } else {
        if (passwordFromInput) {
            // The owner's password comes from standard input only with --password-stdin; an empty
            // line is a usage error.
            if (!SecretInput::ReadLine(QStringLiteral("Пароль базы: "), password) || password.isEmpty()) {
                err << QStringLiteral("--password-stdin: на стандартном вводе нет пароля базы.") << Qt::endl;
                return Usage;
            }
        }
        const DbCredentials owner = ownerCredentials(dbUser, password);
        // On a desktop the owner's password is not there (client.ini holds only the catalog reader's): acting as
        // another person without their password is what the server's root alone may do.
        if (server && !owner.passwordGiven) {
            // The message names the --as login when one was given, since then acting as someone
            // else was asked for.
            err << (parsed.values.contains(QStringLiteral("as"))
                        ? QStringLiteral("--as %1: действовать от имени пользователя без его пароля можно только там, "
                                         "где известен пароль владельца базы (на сервере — в client.ini, доступном "
                                         "только root). Здесь войдите как пользователь: --user ЛОГИН.")
                              .arg(parsed.value(QStringLiteral("as")))
                        : QStringLiteral("Пароль владельца базы здесь неизвестен (нет Password в разделе [Database] "
                                         "client.ini, --password-stdin или NORVALEX_DB_PASSWORD). Войдите как "
                                         "пользователь: --user ЛОГИН, или выполните команду на сервере."))
                << Qt::endl;
            return Failed;
        }
        // A file location gets the owner parameters as they are, with no role.
        parsed.connectionParams = DbParams(owner.user, owner.password);
        // On a server the tool acts with the database's administrator role where its user has it: user accounts and
        // grants need it.
        if (server)
            parsed.connectionParams << QStringLiteral("sql_role_name=RDB$ADMIN");
    }
    try {
        // Every command runs here; each of its exceptions ends as Failed with the error printed on
        // err.
        return cmd->run(parsed, out, err);
    } catch (const EFbError &e) {
        // The server checks the person's password when the command attaches.
        if (!person.isEmpty() && IsLoginRefused(e)) {
            // A refused login with --user gets one generic message, without the server's error
            // chain.
            err << QStringLiteral("Ошибка: Неправильный логин или пароль.") << Qt::endl;
            return Failed;
        }
        err << QStringLiteral("Ошибка: ") << ErrorChain(std::current_exception()).join(QStringLiteral("\n"))
            << Qt::endl;
        return Failed;
    } catch (...) {
        // Any other exception type is printed the same way.
        err << QStringLiteral("Ошибка: ") << ErrorChain(std::current_exception()).join(QStringLiteral("\n"))
            << Qt::endl;
        return Failed;
    }
}
