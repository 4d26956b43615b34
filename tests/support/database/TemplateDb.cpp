#include "tests/support/database/TemplateDb.h"

#include "client/catalog/UpdateDB.h"
#include "client/core/DB.h"
#include "database/lib/TemplateDatabase.h"
#include "foundation/ExceptionPos.h"
#include "foundation/firebird/FbDatabase.h"
#include "foundation/firebird/FbStatement.h"
#include "foundation/firebird/FbTransaction.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace {

// Built databases are kept in a folder named after the template scripts and this test program, so that the test
// processes of one build share them and a changed template or upgrade gives a new folder.
QString cacheDir()
{
    static const QString dir = [] {
        QCryptographicHash h(QCryptographicHash::Sha1);
        for (const QString &name : TemplateDatabase::ScriptNames())
            h.addData(TemplateDatabase::ScriptText(name).toUtf8());
        const QFileInfo app(QCoreApplication::applicationFilePath());
        h.addData(app.absoluteFilePath().toUtf8());
        h.addData(QByteArray::number(app.lastModified().toMSecsSinceEpoch()));
        const QString path = QDir::temp().filePath(QStringLiteral("norvalex-test-db-") +
                                                   QString::fromLatin1(h.result().toHex().left(16)));
        QDir().mkpath(path);
        // Folders of earlier builds are left by finished runs; remove those not touched for a day.
        const QDir temp = QDir::temp();
        for (const QFileInfo &old : temp.entryInfoList({QStringLiteral("norvalex-test-db-*")}, QDir::Dirs)) {
            if (old.absoluteFilePath() != QFileInfo(path).absoluteFilePath() &&
                old.lastModified().secsTo(QDateTime::currentDateTime()) > 24 * 3600)
                QDir(old.absoluteFilePath()).removeRecursively();
        }
        return path;
    }();
    return dir;
}

// The path of a cached database of that version, built on first use. Each is built under a name of its own and
// renamed when complete, so that a test process never copies a half-built file of another.
QString cached(int version)
{
    static QHash<int, QString> files;
    if (files.contains(version))
        return files[version];
    const QString path = QDir(cacheDir()).filePath(QStringLiteral("v%1.fdb").arg(version));
    if (QFile::exists(path)) {
        files[version] = path;
        return path;
    }
    const QString building = path + QStringLiteral(".") + QString::number(QCoreApplication::applicationPid());
    QFile::remove(building);
    if (version == 1) {
        TemplateDatabase::Create(building, TestDbParams());
    } else {
        QFile::copy(cached(1), building);
        QFile::setPermissions(building, QFile::ReadOwner | QFile::WriteOwner);
        TDB db;
        db.Database().setParams(TestDbParams());
        db.SetDatabaseName(building);
        db.SetCatalogUpgrade([version](TDB &gateway, int from, const TNotifyPosition &) {
            TUpdateDB upd(gateway);
            upd.TargetVersion = version;
            upd.MakeBackup = false;
            upd.Update(from);
        });
        db.Connect();
        db.Disconnect();
    }
    if (!QFile::rename(building, path))
        QFile::remove(building);  // another process finished first; its file is the same
    files[version] = path;
    return path;
}

void copyTo(const QString &from, const QString &path)
{
    if (QFile::exists(path))
        RaiseErrFmt(QStringLiteral("Файл \"%s\" уже существует."), {path});
    if (!QFile::copy(from, path))
        RaiseErrFmt(QStringLiteral("Не удалось скопировать базу в \"%s\"."), {path});
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

} // namespace

QStringList TestDbParams()
{
    return {QStringLiteral("user_name=SYSDBA"), QStringLiteral("password=masterkey"), QStringLiteral("lc_ctype=UTF8")};
}

void CreateV1Database(const QString &path)
{
    copyTo(cached(1), path);
}

void CreateDatabaseAtVersion(const QString &path, int version)
{
    copyTo(cached(version), path);
}

void CreateV20Database(const QString &path)
{
    CreateDatabaseAtVersion(path, TDB::DbVersion);
}

QString InfoValue(const QString &path, const QString &sid)
{
    FbDatabase db;
    db.setDatabaseName(path);
    db.setParams(TestDbParams());
    db.open();
    QString value;
    {
        FbTransaction tr(db, {QStringLiteral("read"), QStringLiteral("read_committed"), QStringLiteral("rec_version")});
        FbTransactionGuard g(tr);
        FbStatement q(db, &tr);
        q.setSQL(QStringLiteral("select INFO_VALUE from INFO where INFO_SID = :SID"));
        q.setParam(QStringLiteral("SID"), sid);
        q.execQuery();
        if (!q.eof())
            value = q.field(0).toString();
        q.close();
    }
    db.close();
    return value;
}
