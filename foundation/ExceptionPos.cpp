/*
 * Creates ExceptionPos errors that keep the exception being handled as their inner error, and
 * reads any captured exception back as a message, a chain of messages, display text or the control
 * it names. Each reader rethrows the exception_ptr through inspect to learn its type.
 */
#include "foundation/ExceptionPos.h"

#include "foundation/Format.h"

// m_utf8 is initialised after m_message because it is declared after it; what() returns a pointer
// into it that lives as long as the object.
ExceptionPos::ExceptionPos(QString message, QObject *parent, std::exception_ptr inner)
    : m_message(std::move(message)), m_utf8(m_message.toUtf8()), m_parent(parent), m_inner(std::move(inner))
{
}

void RaiseErr(const QString &message, QObject *parent)
{
    // Outside a catch block std::current_exception gives a null pointer, so the new error has no
    // inner error.
    throw ExceptionPos(message, parent, std::current_exception());
}

void RaiseErrFmt(const QString &format, const QVariantList &args, QObject *parent)
{
    std::exception_ptr inner = std::current_exception();
    throw ExceptionPos(Format(format, args), parent, inner);
}

namespace {

// Calls f with the message and the inner error of e.
template<typename F>
void inspect(std::exception_ptr e, F &&f)
{
    try {
        // Rethrowing is the way to learn the type; ExceptionPos is caught before std::exception
        // because it derives from it.
        std::rethrow_exception(e);
    } catch (const ExceptionPos &x) {
        f(x.message(), x.inner(), x.parent());
    } catch (const std::exception &x) {
        f(QString::fromUtf8(x.what()), std::exception_ptr(), nullptr);
    } catch (...) {
        f(QStringLiteral("Неизвестная ошибка."), std::exception_ptr(), nullptr);
    }
}

} // namespace

QString ErrorMessage(std::exception_ptr e)
{
    QString msg;
    if (e)
        inspect(e, [&](const QString &m, std::exception_ptr, QObject *) { msg = m; });
    return msg;
}

QStringList ErrorChain(std::exception_ptr e)
{
    QStringList chain;
    // A bounded walk: a cycle cannot be built with exception_ptr, but a deep chain should not hang the display.
    for (int depth = 0; e && depth < 64; ++depth) {
        std::exception_ptr next;
        inspect(e, [&](const QString &m, std::exception_ptr inner, QObject *) {
            chain << m;
            next = inner;
        });
        e = next;
    }
    return chain;
}

QString ErrorText(std::exception_ptr e)
{
    // Newest message first, one per line.
    return ErrorChain(e).join(QStringLiteral("\r\n"));
}

QObject *ErrorParent(std::exception_ptr e)
{
    QObject *parent = nullptr;
    if (e)
        inspect(e, [&](const QString &, std::exception_ptr, QObject *p) { parent = p; });
    return parent;
}
