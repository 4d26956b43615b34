/*
 * Tests TDB's server session against the real service process: connecting with the transport key
 * from client.ini, reading the database location and the clock, logging out and back in, a service
 * that stops, and the text of connect errors. ClientConfig points AppConfig at a temporary folder
 * holding client.ini for as long as it lives. Gateway wires a TDB to the service port, counts
 * TerminateApplication calls instead of exiting, and its ScriptedDialogs records any message box
 * shown.
 */
#include "client/core/DB.h"
#include "foundation/AppConfig.h"
#include "foundation/DateSerial.h"
#include "tests/service/ServiceProcess.h"
#include "tests/support/EventLoop.h"
#include "tests/support/Printers.h"
#include "tests/support/ScriptedDialogs.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A "client.ini" in a folder of its own for the gateway to read.
class ClientConfig
{
public:
    // The file is written before the config folder is switched, so TDB finds it complete; the
    // destructor sets the folder back to an empty path.
    explicit ClientConfig(const QByteArray &content)
    {
        QFile ini(m_dir.filePath(QStringLiteral("client.ini")));
        if (ini.open(QIODevice::WriteOnly))
            ini.write(content);
        m_previous = AppConfig::configDir();
        AppConfig::setConfigDir(m_dir.path());
    }
    ~ClientConfig() { AppConfig::setConfigDir(QString()); }

private:
    QTemporaryDir m_dir;
    QString m_previous;
};

QByteArray hexKey(char seed)
{
    // 148 bytes give 296 hex digits, the length client.ini requires. Byte i is seed + 13·i wrapped
    // to a char: for seed 7 the bytes start 7, 20, 33, so different seeds give different keys.
    QByteArray k(148, Qt::Uninitialized);
    for (int i = 0; i < k.size(); ++i)
        k[i] = char(seed + i * 13);
    return k.toHex();
}

struct Gateway
{
    ScriptedDialogs dialogs;
    TDB db;
    int terminations = 0;

    explicit Gateway(quint16 port)
    {
        db.ServerAddr = QStringLiteral("127.0.0.1");
        db.ServerPort = QString::number(port);
        db.TerminateApplication = [this] { ++terminations; };
    }
};

} // namespace

TEST(GatewaySession, ConnectsWithTheKeyOfTheSettingsAndReadsLocationAndClock)
{
    const QByteArray key = hexKey(7);
    // The service gets the same key as client.ini, so the connection succeeds only if TDB takes
    // its key from the settings.
    ServiceProcess service(QStringLiteral("dbhost:/data/demo.fdb"), key);
    ASSERT_TRUE(service.start()) << service.log().toStdString();
    ClientConfig config("[Info]\nServerAddr=127.0.0.1\n[Transport]\nKey=" + key + "\n");
    Gateway g(service.port());

    g.db.ServerConnect();
    EXPECT_TRUE(g.db.ServerConnected());
    EXPECT_EQ(g.db.GetDatabaseName(), QStringLiteral("dbhost:/data/demo.fdb"));
    const double now = DateSerial::fromDateTime(QDateTime::currentDateTime());
    EXPECT_NEAR(g.db.CurrentDateTime(), now, 60.0 / 86400);
    const double today = g.db.CurrentDate();
    EXPECT_EQ(today, double(qint64(today)));
    // CurrentDate must be a whole day within one day of the current time.
    EXPECT_NEAR(today, now, 1.0);

    // Logging out is not a broken session.
    g.db.ServerDisconnect();
    EXPECT_FALSE(g.db.ServerConnected());
    RunUntil([] { return false; }, 300);
    EXPECT_TRUE(g.dialogs.shown.isEmpty());
    EXPECT_EQ(g.terminations, 0);
    // After logout, requests raise a no-connection error instead of reconnecting.
    EXPECT_EQ(ERROR_TEXT_OF(g.db.CurrentDate()), QStringLiteral("TDB.CurrentDate: Нет подключения к серверу."));

    // A new login opens a new session on the same gateway.
    g.db.ServerConnect();
    EXPECT_TRUE(g.db.ServerConnected());
}

TEST(GatewaySession, StoppingTheServiceEndsTheClientWithTheMessage)
{
    ServiceProcess service;
    ASSERT_TRUE(service.start()) << service.log().toStdString();
    ClientConfig config("[Info]\nServerAddr=127.0.0.1\n");
    Gateway g(service.port());
    g.db.ServerConnect();
    ASSERT_TRUE(g.db.ServerConnected());

    EXPECT_EQ(service.stop(), 0);
    // A stopped service must end the client exactly once, with one error box that has no parent.
    ASSERT_TRUE(RunUntil([&] { return g.terminations > 0; }));
    RunUntil([] { return false; }, 200);
    EXPECT_EQ(g.terminations, 1);
    ASSERT_EQ(g.dialogs.shown.size(), 1);
    EXPECT_EQ(g.dialogs.shown[0].message, QStringLiteral("Подключение к серверу прервано. "));
    EXPECT_EQ(g.dialogs.shown[0].type, TMsgDlgType::mtError);
    EXPECT_EQ(g.dialogs.shown[0].buttons, TMsgDlgButtons(mbOK));
    EXPECT_EQ(g.dialogs.shown[0].parent, nullptr);
}

TEST(GatewaySession, ConnectFailuresNameTheServerAndTheReason)
{
    struct Case
    {
        const char *name;
        QByteArray clientIni;
        QByteArray serviceKey;
        bool serviceRuns;
        const char *reason;   // the second line of the error; null: any text
    };
    // In "keys differ" client.ini sets no key while the service uses hexKey(1); the reason may be
    // any text except the one shown below.
    const Case cases[] = {
        {"service not running", "", "", false, "Ошибка #111."},
        {"malformed key in client.ini", "[Transport]\nKey=abc\n", "", true,
         "Файл \"client.ini\", раздел [Transport], параметр Key: нужно ровно 296 шестнадцатеричных цифр "
         "(ключ из 148 байт)."},
        {"keys differ", "", hexKey(1), true, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ServiceProcess service(QStringLiteral("dbhost:/x.fdb"), c.serviceKey);
        if (c.serviceRuns) {
            ASSERT_TRUE(service.start()) << service.log().toStdString();
        }
        ClientConfig config(c.clientIni);
        Gateway g(service.port());
        // The error has two lines joined by CR LF: the first names the server address, the second
        // gives the reason.
        const QStringList lines = ERROR_TEXT_OF(g.db.ServerConnect()).split(QStringLiteral("\r\n"));
        ASSERT_EQ(lines.size(), 2) << lines.join(u'|').toStdString();
        EXPECT_EQ(lines[0], QStringLiteral("Не удалось подключиться к серверу \"127.0.0.1\"."));
        if (c.reason)
            EXPECT_EQ(lines[1], QString::fromUtf8(c.reason));
        else
            EXPECT_NE(lines[1], QStringLiteral("Операция прервана."));
        // A failed connect must neither end the application nor show a dialog.
        RunUntil([] { return false; }, 200);
        EXPECT_EQ(g.terminations, 0);
        EXPECT_TRUE(g.dialogs.shown.isEmpty());
    }
}
