#include "database/lib/FillCommand.h"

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
    if (QFileInfo::exists(output))
        RaiseErrFmt(QStringLiteral("Файл \"%s\" уже существует."), {output});

    TCatalogSession session(AArgs.location(), AArgs.connectionParams);
    TTmplDoc tmpl(true);
    tmpl.NoAcc = true;
    tmpl.SetId(tmplId);
    tmpl.OpenDoc(true);
    tmpl.Fill(recId);
    tmpl.Doc().SaveAs(output);
    AOut << QStringLiteral("Шаблон заполнен: %1").arg(QFileInfo(output).absoluteFilePath()) << Qt::endl;
    return 0;
}
