#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <exception>

// The one error type of the system: a message in the users' language, the control over which the error box is to
// be centred (or none), and the error that was being handled when this one was raised (its inner error).
class ExceptionPos : public std::exception
{
public:
    explicit ExceptionPos(QString message, QObject *parent = nullptr, std::exception_ptr inner = nullptr);

    const QString &message() const { return m_message; }
    QObject *parent() const { return m_parent.data(); }
    std::exception_ptr inner() const { return m_inner; }

    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
    QPointer<QObject> m_parent;
    std::exception_ptr m_inner;
};

// Raise an ExceptionPos. Called while another error is being handled (inside a catch block), that error becomes
// the inner error of the new one.
[[noreturn]] void RaiseErr(const QString &message, QObject *parent = nullptr);
[[noreturn]] void RaiseErrFmt(const QString &format, const QVariantList &args, QObject *parent = nullptr);

// The message of any error (ExceptionPos or a foreign std::exception).
QString ErrorMessage(std::exception_ptr e);
// The message followed by the messages of the chain of inner errors, newest first.
QStringList ErrorChain(std::exception_ptr e);
// What the error box shows: the chain joined with CR LF.
QString ErrorText(std::exception_ptr e);
// The control named by the error, when it is an ExceptionPos with one.
QObject *ErrorParent(std::exception_ptr e);
