/*
 * Makes and describes the backup taken before an upgrade, for a database given by its connection
 * location. splitLocation tells a server "host:path" from a local file, and FileFor derives the
 * backup name from that. Make, Exists and RestoreHint all go through FileFor, so they agree on one
 * name per location and version. A server backup is run by FbBackup on the server; a local one is
 * a file copy written beside the database.
 */
#include "client/core/UpgradeBackup.h"

#include "client/core/DB.h"
#include "foundation/ExceptionPos.h"
#include "foundation/firebird/FbStatement.h"
#include "foundation/firebird/FbBackup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// "host:path" -> {host, path}; a drive letter ("C:\...") is not a host.
std::pair<QString, QString> splitLocation(const QString &location)
{
    // colon <= 1 covers no colon (-1), a leading colon and a drive letter ("C:\db" has it at 1);
    // paths starting with '/' or '.' are local too. "srv/3050:/db/a.fdb" gives {"srv/3050",
    // "/db/a.fdb"}.
    const qsizetype colon = location.indexOf(QLatin1Char(':'));
    if (colon <= 1 || location.startsWith(QLatin1Char('/')) || location.startsWith(QLatin1Char('.')))
        return {QString(), location};
    return {location.left(colon), location.mid(colon + 1)};
}

QString withoutExtension(const QString &path)
{
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // The dot must come after the first character of the last path segment. So "/d/a.fdb" gives
    // "/d/a", while "/d/.x" or a dot only in a directory name leaves the path unchanged.
    return dot > slash + 1 ? path.left(dot) : path;
}

} // namespace

int UpgradeBackup::StartVersion(TDB &ADb, int ACurrent)
{
    auto q = ADb.CreateIBSQLS();
    q->setSQL(QStringLiteral("select INFO_VALUE from INFO where INFO_SID = 'UpgradeFrom'"));
    q->execQuery();
    const QString text = q->eof() ? QString() : q->field(0).toString().trimmed();
    q->close();
    bool ok = false;
    const int from = text.toInt(&ok);
    // Only a number from 1 to ACurrent - 1 counts. With ACurrent 9, "7" gives 7, while "9", "0",
    // text, an empty value or no row give 9.
    return ok && from >= 1 && from < ACurrent ? from : ACurrent;
}

bool UpgradeBackup::IsServerLocation(const QString &location)
{
    return !splitLocation(location).first.isEmpty();
}

QString UpgradeBackup::FileFor(const QString &location, int version)
{
    const auto [host, path] = splitLocation(location);
    const QString suffix = QStringLiteral(".before-upgrade-v%1").arg(version);
    // A server path stays as the server sees it; a local one is made absolute first. "/data/a.fdb"
    // with version 3 becomes "/data/a.before-upgrade-v3.fdb".
    if (!host.isEmpty())
        return withoutExtension(path) + suffix + QStringLiteral(".fbk");
    return withoutExtension(QFileInfo(path).absoluteFilePath()) + suffix + QStringLiteral(".fdb");
}

bool UpgradeBackup::Exists(const QString &location, int version)
{
    // A server location always reports true, since its file cannot be checked from here.
    return IsServerLocation(location) || QFileInfo(FileFor(location, version)).isFile();
}

void UpgradeBackup::Make(const QString &location, int version, const QStringList &params)
{
    const QString backup = FileFor(location, version);
    const auto [host, path] = splitLocation(location);
    try {
        if (!host.isEmpty()) {
            FbBackup::Run(host, params, path, backup);
            return;
        }
        // Written under a temporary name and renamed, so that the previous backup stays until the new one is
        // complete.
        const QString part = backup + QStringLiteral(".part");
        // A part file left by an earlier attempt is removed first, because QFile::copy does not
        // overwrite.
        QFile::remove(part);
        QFile source(path);
        if (!source.copy(part)) {
            const QString reason = source.errorString();
            QFile::remove(part);
            RaiseErrFmt(QStringLiteral("Не удалось скопировать файл базы в \"%s\": %s"), {part, reason});
        }
        // The copy is left readable and writable by its owner only.
        QFile::setPermissions(part, QFile::ReadOwner | QFile::WriteOwner);
        // QFile::rename does not overwrite, so the old backup goes just before the rename and
        // stays until the copy is complete.
        QFile::remove(backup);
        if (!QFile::rename(part, backup)) {
            QFile::remove(part);
            RaiseErrFmt(QStringLiteral("Не удалось переименовать \"%s\" в \"%s\"."), {part, backup});
        }
    } catch (...) {
        RaiseErrFmt(QStringLiteral("Не удалось сделать резервную копию базы \"%s\" перед обновлением; база не "
                                   "изменена."),
                    {location});
    }
}

QString UpgradeBackup::RestoreHint(const QString &location, int version)
{
    const QString backup = FileFor(location, version);
    const auto [host, path] = splitLocation(location);
    if (!host.isEmpty())
        return QStringLiteral("Чтобы вернуть базу к состоянию до обновления, отключите от неё все программы и "
                              "восстановите копию на сервере: gbak -rep -se %1:service_mgr \"%2\" \"%3\".")
            .arg(host, backup, path);
    return QStringLiteral("Чтобы вернуть базу к состоянию до обновления, закройте все программы, работающие с "
                          "ней, и скопируйте копию на место базы: cp \"%1\" \"%2\".")
        .arg(backup, QFileInfo(path).absoluteFilePath());
}
