#pragma once

#include "client/catalog/SObj.h"
#include "client/catalog/TblTree.h"

class FbTransaction;
class TDep;
class TObj;

// A table view: a row of TBL with its column tree. A view belongs to an object or to a link (then it shows the
// link's child rows). UI thread only; lives with its panel.
class TTbl : public TSObj
{
public:
    // The pairs of the catalog entry of TBL, an empty tree.
    TTbl();

    Variant ObjId() const { return Get(QStringLiteral("OBJ_ID")); }
    Variant DepId() const { return Get(QStringLiteral("DEP_ID")); }
    qint64 Id() const { return IntOf(QStringLiteral("TBL_ID")); }
    TObj *Obj() const { return m_obj; }
    TDep *Dep() const { return m_dep; }
    // The object whose rows the view shows: Obj, or for a link's view the object of the link's child field.
    TObj *GetObj() const;
    bool Loaded = false;
    TTblTree TblTree;

    // Misses raise "TTbl.LoadById: Таблица с кодом \"%d\" не найдена.", "TTbl.LoadBySId: Таблица с
    // идентификатором \"%s\" не найдена.", and for LoadByUser "У объекта \"%s\" для дочерней связи \"%s\" таблица не
    // найдена." or "Для объекта \"%s\" таблица не найдена.".
    void LoadById(qint64 AId);
    void LoadBySId(TObj *AObj, TDep *ADep, const QString &ASId);
    // The user's own choice, else the default view.
    void LoadByUser(TObj *AObj, TDep *ADep, qint64 AUserId);

private:
    bool loadRow(const QStringList &lines, const QString &sid = QString());
    static QString ownerCondition(TObj *AObj, TDep *ADep);

    TObj *m_obj = nullptr;
    TDep *m_dep = nullptr;
};

// Loads the column tree of view ATblId (Null leaves the tree empty) with the current user's own column data.
// A broken nested set raises "Нарушение структуры иерархии таблицы с кодом \"%d\"."; the nodes read so far stay.
void LoadTblTree(TTblTree &ATree, const Variant &ATblId);
// Rewrites the view's TBLIT rows from the tree (new keys; renumbered depth first from 1) inside the caller's
// transaction. With ATblId given, the tree is saved as the columns of that view.
void SaveTblTree(TTblTree &ATree);
void SaveTblTree(TTblTree &ATree, const Variant &ATblId);
// Stores the current user's width and position of every shown column (not the root, not link steps), in ATr when
// given (started by the caller), else in the connection's change transaction.
void SaveTblUsrData(TTblTree &ATree, FbTransaction *ATr = nullptr);
