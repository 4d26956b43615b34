/*
 * Builds a throwaway environment for client tests. The user-scope settings store is moved into a
 * temporary folder, a version-20 database file is created there, and a ServiceProcess is started
 * over that file. AddUser writes users directly into the file over a connection of its own.
 * NewForm returns main windows pointed at the service's local port. All of this lives only as long
 * as the session object.
 */
#include "tests/app/AppSession.h"

#include "client/app/MainForm.h"
#include "client/core/DB.h"
#include "client/workspace/MDIData.h"
#include "foundation/firebird/FbDatabase.h"
#include "tests/support/database/TemplateDb.h"

#include <QCryptographicHash>
#include <QSettings>

#include <gtest/gtest.h>

AppSession::AppSession()
{
    // This runs before anything reads settings, so values the forms write, such as LastLogin, stay
    // in the temporary folder and are removed with it.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.filePath(QStringLiteral("settings")));
    CreateV20Database(dbPath());
    // A failed start only records a test failure, with the service log; construction still
    // finishes.
    m_service = std::make_unique<ServiceProcess>(dbPath());
    if (!m_service->start())
        ADD_FAILURE() << "coordservice did not start: " << m_service->log().toStdString();
}

AppSession::~AppSession() = default;

QString AppSession::Hash(const QString &password)
{
    // SHA-1 yields 20 bytes, so the base64 text is always 28 characters long. Characters outside
    // Latin-1 do not survive toLatin1.
    return QString::fromLatin1(QCryptographicHash::hash(password.toLatin1(), QCryptographicHash::Sha1).toBase64());
}

qint64 AppSession::AddUser(const QString &login, const QString &password, const QStringList &menuTables,
                           const QStringList &menuRights)
{
    // This private connection is closed before returning, so the session's service and later forms
    // meet no extra attachment.
    TDB db;
    db.Database().setParams(TestDbParams());
    db.SetDatabaseName(dbPath());
    db.Connect();
    db.StartTransaction();
    QStringList fields{QStringLiteral("USR_NAME"), QStringLiteral("USR_LOGIN"), QStringLiteral("USR_PAS")};
    QList<Variant> values{login, login, Hash(password)};
    // Each named right is a USR column set to 1. For example, {"USR_CONF"} adds the field USR_CONF
    // with the value 1.
    for (const QString &right : menuRights) {
        fields << right;
        values << 1;
    }
    const qint64 id = db.InsRow(QStringLiteral("USR"), fields, values, true);
    // The ACC row with SID "Full" is looked up once and reused as both the own-row and the
    // other-row level of every table.
    const Variant full = db.SelVals(QStringLiteral("ACC_ID"), QStringLiteral("ACC"), {QStringLiteral("ACC_SID")},
                                    {QStringLiteral("Full")});
    for (const QString &table : menuTables) {
        const Variant objId = db.SelVals(QStringLiteral("OBJ_ID"), QStringLiteral("OBJ"), {QStringLiteral("OBJ_TABLE")},
                                         {table});
        db.InsRow(QStringLiteral("UOA"),
                  {QStringLiteral("USR_ID"), QStringLiteral("OBJ_ID"), QStringLiteral("NOOWNACC_ID"),
                   QStringLiteral("OWNACC_ID"), QStringLiteral("UOA_MENU"), QStringLiteral("UOA_ADD")},
                  {id, objId, full, full, 1, 1}, true);
    }
    db.CommitTransaction();
    db.Disconnect();
    return id;
}

std::unique_ptr<TMainForm> AppSession::NewForm() const
{
    RegisterMDIData();
    auto form = std::make_unique<TMainForm>();
    form->db().Database().setParams(TestDbParams());
    form->db().ServerAddr = QStringLiteral("127.0.0.1");
    form->db().ServerPort = QString::number(m_service->port());
    return form;
}
