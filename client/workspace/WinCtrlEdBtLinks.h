#pragma once

#include "client/workspace/WinCtrlEdBt.h"

#include <QUrl>

#include <functional>

// Opening a link with the desktop's default application. Tests install a handler that records the URL instead.
namespace ShellOpen {

// Returns whether an application took the link.
using THandler = std::function<bool(const QUrl &)>;
// Whether an application took the link: false when the desktop has none for a local file's type or could not
// start it.
bool Open(const QUrl &AUrl);
// Installs the handler (an empty one restores the desktop's); returns the previous one.
THandler SetHandler(THandler AHandler);

} // namespace ShellOpen

// A Skype name: the button starts a chat ("skype:%s?chat").
class TWinCtrlEdBtSkype : public TWinCtrlEdBt
{
public:
    using TWinCtrlEdBt::TWinCtrlEdBt;
    void ButtonClick() override;
};

// A file: the button opens it; ".\dir\file" is taken beside the program. Without a value (and not read-only) the
// button picks a file whose full name becomes the value.
class TWinCtrlEdBtFile : public TWinCtrlEdBt
{
public:
    using TWinCtrlEdBt::TWinCtrlEdBt;
    void ButtonClick() override;
    // The local path a value names.
    static QString FilePath(const QString &AValue);
};

// A web site: the button opens the value.
class TWinCtrlEdBtSite : public TWinCtrlEdBt
{
public:
    using TWinCtrlEdBt::TWinCtrlEdBt;
    void ButtonClick() override;
};

// An e-mail address: the button writes a mail ("mailto:%s").
class TWinCtrlEdBtEmail : public TWinCtrlEdBt
{
public:
    using TWinCtrlEdBt::TWinCtrlEdBt;
    void ButtonClick() override;
};

// A phone number: the button calls it ("tel:%s").
class TWinCtrlEdBtPhone : public TWinCtrlEdBt
{
public:
    using TWinCtrlEdBt::TWinCtrlEdBt;
    void ButtonClick() override;
};
