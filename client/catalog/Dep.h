#pragma once

#include "client/catalog/SObj.h"

class FbStatement;
class TFld;
class TObj;
class TObjList;
enum TFKRule : int;

// A link (foreign key): one row of DEP, plus the virtual pairs OBJ_ID_V, FLD_FIELD_V, FLD_NAME_V and FLD_NOTNULL_V
// (the child field the link card creates for a new link). Owned by its parent object's ChildList; the child
// object's ParentList refers to it.
class TDep : public TSObj
{
public:
    // A new link: the pairs of the catalog entry of DEP (its virtual fields included).
    explicit TDep(const TObjList &ACatalog);
    // The statement's result columns followed by the four virtual pairs.
    explicit TDep(FbStatement &AIBSQL);
    explicit TDep(const TSObjShape &AShape);
    ~TDep() override;

    void AddAllFld(FbStatement &AIBSQL) override;
    using TSObj::AddAllFld;
    static const QStringList &VirtualFields();

    qint64 Id() const { return IntOf(QStringLiteral("DEP_ID")); }
    void SetId(qint64 AId);
    QString Name() const { return StrOf(QStringLiteral("DEP_NAME")); }
    void SetName(const QString &AName) { Set(QStringLiteral("DEP_NAME"), AName); }
    bool Sys() const { return BoolOf(QStringLiteral("DEP_SYS")); }
    void SetSys(bool AValue) { Set(QStringLiteral("DEP_SYS"), AValue); }
    QString SId() const { return StrOf(QStringLiteral("DEP_SID")); }
    void SetSId(const QString &ASId) { Set(QStringLiteral("DEP_SID"), ASId); }
    qint64 FKRuleId() const { return IntOf(QStringLiteral("FKRULE_ID")); }
    TFKRule FKRule() const;
    void SetFKRule(TFKRule ARule);
    TObj *ParentObj() const { return m_parentObj; }
    void SetParentObj(TObj *AObj);
    TFld *ChildFld() const { return m_childFld; }
    void SetChildFld(TFld *AFld);
    bool DelTr() const { return BoolOf(QStringLiteral("DEP_DELTR")); }
    void SetDelTr(bool AValue) { Set(QStringLiteral("DEP_DELTR"), AValue); }
    // The link's name, or the plural name of the child field's object when the link has none.
    QString SmartName() const;

protected:
    bool IsKeyColumn(const QString &AField) const override;

private:
    friend class TObjList; // the loaders attach what they read (the row already holds the ids)
    TObj *m_parentObj = nullptr;
    TFld *m_childFld = nullptr;
};
