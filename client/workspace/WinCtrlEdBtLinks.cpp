/*
 * Opens links with the desktop's default application, or with a handler installed in its place,
 * and implements the link edit boxes. Each box's button first runs the base click, then does
 * nothing for an empty value; otherwise it builds a skype:, mailto:, tel:, web or file URL from
 * the value and opens it. The file box also lets the user pick a file when there is no value.
 */
#include "client/workspace/WinCtrlEdBtLinks.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>

namespace ShellOpen {

namespace {
THandler &handler()
{
    // One handler per process, empty until SetHandler installs one; while it is set, Open uses it
    // instead of the desktop.
    static THandler h;
    return h;
}
} // namespace

namespace {

// Whether the desktop names an application for the file's type. The opener of freedesktop desktops starts even
// when it finds none, so its answer alone does not tell.
bool desktopHasApplicationFor(const QUrl &AUrl)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // A non-local URL, a missing xdg-mime, or a query that runs past five seconds or crashes all
    // count as having an application, which leaves the answer to openUrl.
    if (!AUrl.isLocalFile())
        return true;
    const QString query = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (query.isEmpty())
        return true;
    const QString mime = QMimeDatabase().mimeTypeForFile(AUrl.toLocalFile()).name();
    QProcess p;
    p.start(query, {QStringLiteral("query"), QStringLiteral("default"), mime});
    if (!p.waitForFinished(5000) || p.exitStatus() != QProcess::NormalExit)
        return true;
    // An empty answer from "xdg-mime query default" means no application is registered for the
    // MIME type.
    return !p.readAllStandardOutput().trimmed().isEmpty();
#else
    Q_UNUSED(AUrl);
    return true;
#endif
}

} // namespace

bool Open(const QUrl &AUrl)
{
    if (handler())
        return handler()(AUrl);
    return desktopHasApplicationFor(AUrl) && QDesktopServices::openUrl(AUrl);
}

THandler SetHandler(THandler AHandler)
{
    THandler old = std::move(handler());
    handler() = std::move(AHandler);
    return old;
}

} // namespace ShellOpen

namespace {

// The value of the control as text, empty for Null.
QString valueText(const TWinCtrl &w)
{
    const Variant v = w.Value();
    return v.isEmpty() ? QString() : v.toString();
}

} // namespace

void TWinCtrlEdBtSkype::ButtonClick()
{
    TWinCtrlEdBt::ButtonClick();
    const QString v = valueText(*this);
    if (!v.isEmpty())
        ShellOpen::Open(QUrl(QStringLiteral("skype:%1?chat").arg(v)));
}

void TWinCtrlEdBtEmail::ButtonClick()
{
    TWinCtrlEdBt::ButtonClick();
    const QString v = valueText(*this);
    if (!v.isEmpty())
        ShellOpen::Open(QUrl(QStringLiteral("mailto:%1").arg(v)));
}

void TWinCtrlEdBtPhone::ButtonClick()
{
    TWinCtrlEdBt::ButtonClick();
    const QString v = valueText(*this);
    if (!v.isEmpty())
        ShellOpen::Open(QUrl(QStringLiteral("tel:%1").arg(v)));
}

void TWinCtrlEdBtSite::ButtonClick()
{
    TWinCtrlEdBt::ButtonClick();
    const QString v = valueText(*this);
    if (!v.isEmpty())
        ShellOpen::Open(QUrl::fromUserInput(v));
}

QString TWinCtrlEdBtFile::FilePath(const QString &AValue)
{
    // ".\docs\a.pdf" becomes "<program dir>/docs/a.pdf"; any other value only has its separators
    // converted.
    if (AValue.startsWith(QLatin1String(".\\")) || AValue.startsWith(QLatin1String("./"))) {
        QString rest = AValue.mid(2);
        rest.replace(QLatin1Char('\\'), QLatin1Char('/'));
        return QDir(QCoreApplication::applicationDirPath()).filePath(rest);
    }
    return QDir::fromNativeSeparators(AValue);
}

void TWinCtrlEdBtFile::ButtonClick()
{
    TWinCtrlEdBt::ButtonClick();
    const QString v = valueText(*this);
    if (!v.isEmpty()) {
        ShellOpen::Open(QUrl::fromLocalFile(FilePath(v)));
        return;
    }
    if (ReadOnly())
        return;
    const QString file = QFileDialog::getOpenFileName(WinControl());
    if (!file.isEmpty())
        SetValue(QDir::toNativeSeparators(file));
}
