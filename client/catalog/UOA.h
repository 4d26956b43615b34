#pragma once

#include "client/catalog/SObj.h"

class TObj;
class TObjList;
enum TAcc : int;

// A user's rights on one object: one row of UOA, or an unsaved row (Id Null) for a user and object without one.
// Every object owns one, holding the current user's rights (TObjList::LoadUOA fills it). A level with no row value
// reads as aNone; the loader stores aNoAcc instead.
class TUOA : public TSObj
{
public:
    // The pairs of the catalog entry of UOA, Boolean columns false and the others Null.
    explicit TUOA(const TObjList &ACatalog);
    // `AEntry` is the catalog entry of UOA (its Boolean fields are reset by InitData).
    TUOA(const TSObjShape &AShape, const TObj *AEntry);
    ~TUOA() override;

    // Resets to an unsaved row of that user and object: Id Null, both levels aNoAcc, every flag false.
    void InitData(const Variant &AUsrId, const Variant &AObjId);

    Variant Id() const { return Get(QStringLiteral("UOA_ID")); }
    Variant UsrId() const { return Get(QStringLiteral("USR_ID")); }
    Variant ObjId() const { return Get(QStringLiteral("OBJ_ID")); }
    Variant NoOwnId() const { return Get(QStringLiteral("NOOWNACC_ID")); }
    TAcc NoOwn() const;
    void SetNoOwn(TAcc AAcc);
    Variant OwnId() const { return Get(QStringLiteral("OWNACC_ID")); }
    TAcc Own() const;
    void SetOwn(TAcc AAcc);
    bool AddNew() const { return BoolOf(QStringLiteral("UOA_ADD")); }
    bool Tree() const { return BoolOf(QStringLiteral("UOA_TREE")); }
    bool Menu() const { return BoolOf(QStringLiteral("UOA_MENU")); }
    bool Import() const { return BoolOf(QStringLiteral("UOA_IMPORT")); }
    bool Export() const { return BoolOf(QStringLiteral("UOA_EXPORT")); }
    bool TmplDoc() const { return BoolOf(QStringLiteral("UOA_TMDC")); }
    bool Double() const { return BoolOf(QStringLiteral("UOA_DOUBLE")); }
    bool AdvFltrSet() const { return BoolOf(QStringLiteral("UOA_ADVFLTR")); }

    // The catalog entry of UOA this row follows.
    const TObj *Entry() const { return m_entry; }

private:
    const TObj *m_entry = nullptr;
};
