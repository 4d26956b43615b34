#include "client/workspace/WinCtrlEdBtLinks.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>

namespace ShellOpen {

namespace {
THandler &handler()
{
    static THandler h;
    return h;
}
} // namespace

void Open(const QUrl &AUrl)
{
    if (handler())
        handler()(AUrl);
    else
        QDesktopServices::openUrl(AUrl);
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
