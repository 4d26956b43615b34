#pragma once

#include "client/catalog/DepList.h"
#include "client/catalog/SObj.h"

class TObj;

// A detail book: which child links of an object a card shows as tabs of child grids (a row of DETBK and its
// DETBKDEP rows). DepList refers to links of Obj's ChildList in DETBKDEP_POS order.
class TDetBk : public TSObj
{
public:
    // The pairs of the catalog entry of DETBK.
    TDetBk();

    qint64 Id() const { return IntOf(QStringLiteral("DETBK_ID")); }
    QString Name() const { return StrOf(QStringLiteral("DETBK_NAME")); }
    bool Def() const { return BoolOf(QStringLiteral("DETBK_DEF")); }
    QString SId() const { return StrOf(QStringLiteral("DETBK_SID")); }
    Variant ObjId() const { return Get(QStringLiteral("OBJ_ID")); }
    bool Dev() const { return BoolOf(QStringLiteral("DETBK_DEV")); }
    qint64 DepBkPos() const { return IntOf(QStringLiteral("DETBK_POS")); }

    TObj *Obj = nullptr;
    TDepList DepList;
    // A row was found by the last loader.
    bool Loaded = false;

    // Misses raise "Набор деталей с кодом \"%d\" не найден." and "Для объекта \"%s\" набор деталей с
    // индентификатором \"%s\" не найден."; LoadByUser leaves the book unloaded without error.
    void LoadById(qint64 AId);
    void LoadBySId(TObj *AObj, const QString &ASId);
    void LoadByUser(TObj *AObj, qint64 AUserId);

private:
    bool loadRow(const QStringList &lines, const QString &sid = QString());
    void loadDeps();
};
