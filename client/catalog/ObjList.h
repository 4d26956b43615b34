#pragma once

#include "client/core/DB.h"
#include "foundation/Variant.h"

#include <QHash>
#include <QString>

#include <memory>
#include <vector>

class FbStatement;
class TDep;
class TFld;
class TFrmlIt;
class TObj;
class TObjValue;
class TUOA;

// The in-memory catalog: every object of the database with its fields, links, formulas and value templates, read
// at login by Load and kept until the next login (Clear). Owns every TObj. Installed into the gateway with
// TDB::SetCatalog and reached through ObjList(). UI thread only; the notice thread may read Field and Table of
// entries it was handed.
//
//   auto list = std::make_unique<TObjList>(db);
//   list->NotifyPosition = progress;   // optional
//   db.SetCatalog(std::move(list));
//   db.Load();
//   TObj *clients = ObjList().GetObjByTable("CLIENT");
//
// Entries convert their code columns through the process-wide gateway (DB()), which must be the list's gateway.
// Lookups by key or table take constant time on average (hash indexes, see CatalogGeneration) and keep the first
// match in list order. Every lookup that misses raises its message as an ExceptionPos; loading errors (an unknown
// column, object, field or code, a broken formula tree, a missing template entry) propagate and leave what was
// loaded so far.
class TObjList : public TCatalog
{
public:
    explicit TObjList(TDB &ADB);
    ~TObjList() override;
    TObjList(const TObjList &) = delete;
    TObjList &operator=(const TObjList &) = delete;

    // Progress of Load: (0, 7, step) after each of its seven steps.
    TNotifyPosition NotifyPosition;

    // Reads the whole catalog with seven queries: objects, fields, links, formula nodes, formula paths, template
    // entries, template paths. The list is emptied first.
    void Load() override;
    // Frees every object.
    void Clear() override;

    // With nullptr: the whole catalog (used by Load). With an object: only that object's fields, the links it is
    // the parent of, or its template entries (after the configurator created it).
    void LoadFields(TObj *AObj);
    void LoadDep(TObj *AObj);
    void LoadObjVals(TObj *AObj);
    // The rights of a user: on one object when AObjId is not Null (into AUOA when given, else that object's UOA),
    // else on every object. Targets are reset first; a level without value becomes aNoAcc.
    void LoadUOA(qint64 AUsrId, const Variant &AObjId, TUOA *AUOA = nullptr);

    int Count() const { return int(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }
    TObj *operator[](int AIndex) const { return m_items[size_t(AIndex)]; }
    std::vector<TObj *>::const_iterator begin() const { return m_items.begin(); }
    std::vector<TObj *>::const_iterator end() const { return m_items.end(); }
    TObj *Add(std::unique_ptr<TObj> AObj);
    std::unique_ptr<TObj> Take(TObj *AObj);
    void Delete(TObj *AObj);

    // Never null; misses raise "Объект с кодом \"%d\" не найден.", "Объект с таблицей \"%s\" не найден.",
    // "Поле с кодом \"%d\" среди объектов не найдено.", "Связь с кодом %d среди объектов не найдена.",
    // "Элемент формулы с кодом \"%d\" среди полей объектов не найден." (only formulas of fields with HasFrml are
    // searched) and "TObjList.GetObjValueById: Не найдено поле шаблона значения с кодом <id>".
    TObj *GetObjById(qint64 AObjId) const;
    TObj *GetObjByTable(const QString &AObjTable) const;
    TFld *GetFldById(qint64 AFldId) const;
    TDep *GetDepById(qint64 ADepId) const;
    TFrmlIt *GetFrmlItById(qint64 AFrmlItId) const;
    TObjValue *GetObjValueById(qint64 AId) const;

    TDB &Gateway() const { return m_db; }

private:
    struct Index;
    Index &Fresh() const;
    void Rebuild() const;
    void Notify(int APos);
    FbStatement &Statement();
    void LoadFrml();
    void LoadFrmlPaths();
    void LoadObjValPaths();

    TDB &m_db;
    std::unique_ptr<FbStatement> m_q;
    std::vector<TObj *> m_items;
    std::unique_ptr<Index> m_index;
};

// The catalog installed in the process-wide gateway (DB()). Raises when none is installed.
TObjList &ObjList();
// The catalog installed in a gateway.
TObjList &ObjList(TDB &ADB);
