/*
 * Loads a detail book row and then its DETBKDEP rows, resolving each one to a link already held in
 * the book object's ChildList. loadRow clears the previous links and records in Loaded whether a
 * row came back. It then attaches Obj from OBJ_ID and fills DepList in DETBKDEP_POS order.
 * LoadById and LoadBySId raise on a miss; LoadByUser does not.
 */
#include "client/catalog/DetBk.h"

#include "client/catalog/FirstRow.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/core/DB.h"
#include "foundation/ExceptionPos.h"
#include "foundation/firebird/FbStatement.h"

TDetBk::TDetBk()
{
    AddAllFld(*ObjList().GetObjByTable(QStringLiteral("DETBK")));
}

bool TDetBk::loadRow(const QStringList &lines, const QString &sid)
{
    // Cleared before the query, so a miss leaves an empty DepList along with Loaded false.
    DepList.Clear();
    Loaded = LoadFirstRow(*this, lines, sid.isNull() ? QString() : QStringLiteral("DETBK_SID"), sid);
    if (!Loaded)
        return false;
    // Obj must be set before loadDeps, which looks the links up in its ChildList.
    Obj = ObjList().GetObjById(ObjId().toInt());
    loadDeps();
    return true;
}

void TDetBk::loadDeps()
{
    auto q = DB().CreateIBSQLS();
    q->setSQL(QStringList{QStringLiteral("select *"), QStringLiteral("from DETBKDEP D"),
                          QStringLiteral("where D.DETBK_ID = ") + QString::number(Id()),
                          QStringLiteral("order by DETBKDEP_POS")}
                  .join(QStringLiteral("\r\n")));
    for (q->execQuery(); !q->eof(); q->next()) {
        const qint64 depId = q->field(QStringLiteral("DEP_ID")).toInt();
        // DepList takes non-owning pointers into the object's ChildList.
        TDep *dep = Obj->ChildList.GetById(depId);
        // A DEP_ID not among the object's child links raises with the object name, book id and
        // link id.
        if (!dep)
            RaiseErrFmt(QStringLiteral("TDetBk.Load: Для объекта \"%s\" в наборе деталей (%d) не найдена деталь с кодом %d."),
                        {Obj->Name(), Id(), depId});
        DepList.Add(dep);
    }
}

void TDetBk::LoadById(qint64 AId)
{
    if (!loadRow({QStringLiteral("select D.*"), QStringLiteral("from DETBK D"),
                  QStringLiteral("where D.DETBK_ID = ") + QString::number(AId)}))
        RaiseErrFmt(QStringLiteral("Набор деталей с кодом \"%d\" не найден."), {AId});
}

void TDetBk::LoadBySId(TObj *AObj, const QString &ASId)
{
    // DETBK_SID is bound as a parameter rather than spliced into the text.
    if (!loadRow({QStringLiteral("select D.*"), QStringLiteral("from DETBK D"),
                  QStringLiteral("where D.OBJ_ID = ") + QString::number(AObj->Id()),
                  QStringLiteral("and D.DETBK_SID = :DETBK_SID")},
                 ASId))
        RaiseErrFmt(QStringLiteral("Для объекта \"%s\" набор деталей с индентификатором \"%s\" не найден."),
                    {AObj->Name(), ASId});
}

void TDetBk::LoadByUser(TObj *AObj, qint64 AUserId)
{
    const QString objId = QString::number(AObj->Id());
    if (loadRow({QStringLiteral("select D.*"), QStringLiteral("from DETBKUSR U"),
                 QStringLiteral("join DETBK D on D.DETBK_ID = U.DETBK_ID"), QStringLiteral("where D.OBJ_ID = ") + objId,
                 QStringLiteral("and U.USR_ID = ") + QString::number(AUserId)}))
        return;
    // The user's own book is tried first, then the object's default; when neither exists, Loaded
    // stays false and no error is raised.
    loadRow({QStringLiteral("select D.*"), QStringLiteral("from DETBK D"), QStringLiteral("where D.OBJ_ID = ") + objId,
             QStringLiteral("and D.DETBK_DEF = 1")});
}
