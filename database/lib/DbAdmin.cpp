#include "database/lib/DbAdmin.h"

#include "client/catalog/UpdateDB.h"
#include "client/core/DB.h"
#include "database/lib/CatalogCommand.h"
#include "database/lib/RowsCommand.h"
#include "database/lib/SchemaCheck.h"
#include "database/lib/TemplateDatabase.h"
#include "foundation/DBFactory.h"
#include "foundation/ExceptionPos.h"
#include "foundation/firebird/FbDatabase.h"

#include <QTextStream>

namespace {

struct Options
{
    QString command;
    QString location;
    QString user;
    QString password;
    QString login; // rows: the user whose view is shown
    QString view;  // rows: a view identifier instead of the user's own view
    QString table; // rows: the object's table
};

QStringList connectionParams(const Options &o)
{
    DbCredentials c = ReadDbCredentials();
    if (!o.user.isEmpty())
        c.user = o.user;
    if (!o.password.isEmpty())
        c.password = o.password;
    return {QStringLiteral("user_name=") + c.user, QStringLiteral("password=") + c.password,
            QStringLiteral("lc_ctype=UTF8")};
}

int create(const Options &o, QTextStream &out)
{
    TemplateDatabase::Create(o.location, connectionParams(o));
    out << QStringLiteral("Создана база версии 1: %1").arg(o.location) << Qt::endl;
    out << QStringLiteral("Обновите её до текущей версии: dbadmin upgrade %1").arg(o.location) << Qt::endl;
    return DbAdmin::Ok;
}

int upgrade(const Options &o, QTextStream &out, QTextStream &err)
{
    TDB db;
    db.Database().setParams(connectionParams(o));
    db.SetDatabaseName(o.location);
    int steps = 0;
    QString stepError;
    db.SetCatalogUpgrade([&](TDB &gateway, int fromVersion, const TNotifyPosition &) {
        TUpdateDB upd(gateway);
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
        db.Connect();
    } catch (...) {
        if (!stepError.isEmpty())
            err << stepError << Qt::endl;
        throw;
    }
    db.Disconnect();
    if (steps == 0)
        out << QStringLiteral("База уже имеет версию %1, обновление не требуется.").arg(TDB::DbVersion) << Qt::endl;
    else
        out << QStringLiteral("База обновлена до версии %1.").arg(TDB::DbVersion) << Qt::endl;
    return DbAdmin::Ok;
}

int check(const Options &o, QTextStream &out)
{
    FbDatabase db;
    db.setDatabaseName(o.location);
    db.setParams(connectionParams(o));
    db.open();
    const QStringList diffs = SchemaCheck(db).Run();
    db.close();
    for (const QString &d : diffs)
        out << d << Qt::endl;
    if (diffs.isEmpty()) {
        out << QStringLiteral("Каталог соответствует схеме базы.") << Qt::endl;
        return DbAdmin::Ok;
    }
    out << QStringLiteral("Найдено расхождений: %1.").arg(diffs.size()) << Qt::endl;
    return DbAdmin::Differences;
}

} // namespace

QString DbAdmin::HelpText()
{
    return QStringLiteral(
        "Использование: dbadmin КОМАНДА МЕСТО [--user ИМЯ] [--password ПАРОЛЬ]\n"
        "\n"
        "Команды:\n"
        "  create ФАЙЛ       создать новую базу версии 1 из шаблона (существующий файл не перезаписывается)\n"
        "  upgrade МЕСТО     обновить базу до текущей версии %1, как это делает клиент при подключении\n"
        "  check МЕСТО       сверить каталог со схемой базы и вывести все расхождения\n"
        "  catalog МЕСТО     загрузить каталог, как это делает клиент, и вывести объекты, поля и связи\n"
        "  rows МЕСТО ТАБЛИЦА --as ЛОГИН [--view ИДЕНТИФИКАТОР]\n"
        "                    показать строки объекта так, как их видит пользователь: запрос таблицы, строки и права\n"
        "\n"
        "МЕСТО — путь к файлу (база открывается в этом процессе) или \"сервер:путь\" (база на сервере Firebird).\n"
        "Имя и пароль по умолчанию берутся из client.ini рядом с программой, иначе SYSDBA.\n"
        "\n"
        "Коды завершения: 0 — успешно; 1 — check нашёл расхождения; 2 — ошибка; 64 — неверные параметры.\n")
        .arg(TDB::DbVersion);
}

int DbAdmin::Run(const QStringList &args, QTextStream &out, QTextStream &err)
{
    Options o;
    QStringList positional;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            out << HelpText();
            return Ok;
        }
        if ((a == QLatin1String("--user") || a == QLatin1String("--password")) && i + 1 < args.size()) {
            (a == QLatin1String("--user") ? o.user : o.password) = args[++i];
            continue;
        }
        if ((a == QLatin1String("--as") || a == QLatin1String("--view")) && i + 1 < args.size()) {
            (a == QLatin1String("--as") ? o.login : o.view) = args[++i];
            continue;
        }
        if (a.startsWith(QLatin1String("--"))) {
            err << QStringLiteral("Неизвестный параметр \"%1\".").arg(a) << Qt::endl << HelpText();
            return Usage;
        }
        positional << a;
    }
    const QStringList commands{QStringLiteral("create"), QStringLiteral("upgrade"), QStringLiteral("check"),
                               QStringLiteral("catalog"), QStringLiteral("rows")};
    // rows takes the object's table as well: dbadmin rows МЕСТО ТАБЛИЦА --as ЛОГИН
    if (positional.size() == 3 && positional[0] == QLatin1String("rows") && !o.login.isEmpty()) {
        o.table = positional.takeLast();
    } else if (!positional.isEmpty() && positional[0] == QLatin1String("rows")) {
        err << QStringLiteral("Команде rows нужны место базы, таблица объекта и --as ЛОГИН.") << Qt::endl << HelpText();
        return Usage;
    }
    if (positional.size() != 2 || !commands.contains(positional[0])) {
        err << (positional.isEmpty() ? QStringLiteral("Не указана команда.")
                                     : positional.size() == 1 && commands.contains(positional[0])
                                           ? QStringLiteral("Не указано место базы.")
                                           : QStringLiteral("Неверные параметры: %1").arg(positional.join(u' ')))
            << Qt::endl
            << HelpText();
        return Usage;
    }
    o.command = positional[0];
    o.location = positional[1];
    try {
        if (o.command == QLatin1String("create"))
            return create(o, out);
        if (o.command == QLatin1String("upgrade"))
            return upgrade(o, out, err);
        if (o.command == QLatin1String("catalog"))
            return CatalogCommand(o.location, connectionParams(o), out);
        if (o.command == QLatin1String("rows"))
            return RowsCommand(o.location, connectionParams(o), o.table, o.login, o.view, out);
        return check(o, out);
    } catch (...) {
        err << QStringLiteral("Ошибка: ") << ErrorChain(std::current_exception()).join(QStringLiteral("\n"))
            << Qt::endl;
        return Failed;
    }
}
