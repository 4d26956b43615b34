/*
 * Implements the fill command. It parses the template and record keys and refuses an output file
 * that already exists, both before connecting. It then opens a catalog session, signs in when --as
 * is given and checks that user's right to document templates. Finally it fills the template for
 * the record and saves the document to the output file.
 */
#include "database/lib/FillCommand.h"

#include "client/catalog/Obj.h"
#include "client/catalog/UOA.h"
#include "client/outputcore/TmplDoc.h"
#include "database/lib/CatalogSession.h"
#include "database/lib/DbAdminArgs.h"
#include "foundation/ExceptionPos.h"

#include <QFileInfo>
#include <QTextStream>

namespace {

qint64 KeyArg(const QString &AText, const QString &AWhat)
{
    bool ok = false;
    const qint64 v = AText.toLongLong(&ok);
    // Both keys must be positive integers, so "0", "-3" and "12x" raise with AWhat naming the
    // argument.
    if (!ok || v <= 0)
        RaiseErrFmt(QStringLiteral("%s \"%s\" должен быть целым положительным числом."), {AWhat, AText});
    return v;
}

} // namespace

int FillCommand(const DbAdminArgs &AArgs, QTextStream &AOut, QTextStream &)
{
    const qint64 tmplId = KeyArg(AArgs.positional.at(1), QStringLiteral("Код шаблона"));
    const qint64 recId = KeyArg(AArgs.positional.at(2), QStringLiteral("Код записи"));
    const QString output = AArgs.value(QStringLiteral("output"));
    // This check runs before the session is opened, so an existing file is refused without
    // connecting.
    if (QFileInfo::exists(output))
        RaiseErrFmt(QStringLiteral("Файл \"%s\" уже существует."), {output});

    TCatalogSession session(AArgs.location(), AArgs.connectionParams);
    // With --as the document is filled as that user's client fills it; without, with every row (the database
    // owner's tool).
    const QString login = AArgs.value(QStringLiteral("as"));
    if (!login.isEmpty())
        session.SignInAs(login);
    TTmplDoc tmpl(true);
    // Rows are read without access limits only when no login is given.
    tmpl.NoAcc = login.isEmpty();
    tmpl.SetId(tmplId);
    // The right is checked only with a login, and only when the template has an object that is not
    // a meta object. A template with no object skips the check.
    if (!login.isEmpty() && tmpl.Obj() && !tmpl.Obj()->Meta() && !tmpl.Obj()->UOA->TmplDoc())
        RaiseErrFmt(QStringLiteral("У пользователя \"%s\" нет права на шаблоны документов объекта \"%s\"."),
                    {login, tmpl.Obj()->Name()});
    tmpl.OpenDoc(true);
    tmpl.Fill(recId);
    tmpl.Doc().SaveAs(output);
    AOut << QStringLiteral("Шаблон заполнен: %1").arg(QFileInfo(output).absoluteFilePath()) << Qt::endl;
    return 0;
}
