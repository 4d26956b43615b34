#pragma once

#include "tests/service/ServiceProcess.h"

#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class TMainForm;

// A fresh version-20 database made from the shipped template, served by the coordservice executable running as a
// process of its own, and the per-user settings store moved into a temporary folder. Main windows made by NewForm
// reach the database through that service, as an installed client does. The shipped administrator is "admin"
// with an empty password; AddUser adds more before the first window signs in.
class AppSession
{
public:
    AppSession();
    ~AppSession();

    // A user with that password (hashed as the client hashes it), rights on the listed tables (all levels, in the
    // data menu, adding allowed) and the menu rights named (USR_ACC, USR_CONF, ...).
    qint64 AddUser(const QString &login, const QString &password, const QStringList &menuTables,
                   const QStringList &menuRights = {});
    // A main window set up to reach the service; not shown, not signed in.
    std::unique_ptr<TMainForm> NewForm() const;

    QString dbPath() const { return m_dir.filePath(QStringLiteral("demo.fdb")); }
    ServiceProcess &service() { return *m_service; }
    // The password hash of a text as the client computes it (ASCII texts only).
    static QString Hash(const QString &password);

private:
    QTemporaryDir m_dir;
    std::unique_ptr<ServiceProcess> m_service;
};
