#pragma once

#include "client/catalog/Frml.h"
#include "client/catalog/SObj.h"

#include <QString>

class FbStatement;
class TObj;
class TObjList;
enum TFKRule : int;
enum TFldType : int;

// A field (column) of an object: one row of FLD, plus the virtual pairs FKRULE_ID_V, OBJ_ID_V and FLD_FRML_V (the
// rule and the object of its link, and the formula text for the field card). Owned by its object's FldList; owns
// its formula. Code columns convert through the gateway's code tables (DB()).
class TFld : public TSObj
{
public:
    // A new field: the pairs of the catalog entry of FLD (its virtual fields included).
    explicit TFld(const TObjList &ACatalog);
    // The statement's result columns followed by the three virtual pairs.
    explicit TFld(FbStatement &AIBSQL);
    explicit TFld(const TSObjShape &AShape);
    ~TFld() override;

    void AddAllFld(FbStatement &AIBSQL) override;
    using TSObj::AddAllFld;
    // The names of the virtual pairs, in order.
    static const QStringList &VirtualFields();

    qint64 Id() const { return IntOf(QStringLiteral("FLD_ID")); }
    void SetId(qint64 AId);
    qint64 ObjId() const { return IntOf(QStringLiteral("OBJ_ID")); }
    TObj *Obj() const { return m_obj; }
    void SetObj(TObj *AObj);
    QString Field() const { return StrOf(QStringLiteral("FLD_FIELD")); }
    void SetField(const QString &AField);
    qint64 FldTypeId() const { return IntOf(QStringLiteral("FLDTYPE_ID")); }
    TFldType FldType() const;
    void SetFldType(TFldType AFldType);
    qint64 Len() const { return IntOf(QStringLiteral("FLD_LEN")); }
    void SetLen(qint64 ALen) { Set(QStringLiteral("FLD_LEN"), ALen); }
    bool NotNull() const { return BoolOf(QStringLiteral("FLD_NOTNULL")); }
    void SetNotNull(bool AValue) { Set(QStringLiteral("FLD_NOTNULL"), AValue); }
    QString Name() const { return StrOf(QStringLiteral("FLD_NAME")); }
    void SetName(const QString &AName) { Set(QStringLiteral("FLD_NAME"), AName); }
    bool Virt() const { return BoolOf(QStringLiteral("FLD_VIRT")); }
    void SetVirt(bool AValue) { Set(QStringLiteral("FLD_VIRT"), AValue); }
    bool Sys() const { return BoolOf(QStringLiteral("FLD_SYS")); }
    void SetSys(bool AValue) { Set(QStringLiteral("FLD_SYS"), AValue); }
    Variant FKObjId() const { return Get(QStringLiteral("OBJ_ID_V")); }
    TObj *FKObj() const { return m_fkObj; }
    void SetFKObj(TObj *AObj);
    Variant FKRuleId() const { return Get(QStringLiteral("FKRULE_ID_V")); }
    TFKRule FKRule() const;
    void SetFKRule(TFKRule ARule);
    bool HasFrml() const { return BoolOf(QStringLiteral("FLD_HASFRML")); }
    void SetHasFrml(bool AValue) { Set(QStringLiteral("FLD_HASFRML"), AValue); }
    bool Def0() const { return BoolOf(QStringLiteral("FLD_DEF0")); }
    void SetDef0(bool AValue) { Set(QStringLiteral("FLD_DEF0"), AValue); }
    QString SId() const { return StrOf(QStringLiteral("FLD_SID")); }
    void SetSId(const QString &ASId);
    bool Acc() const { return BoolOf(QStringLiteral("FLD_ACC")); }
    void SetAcc(bool AValue) { Set(QStringLiteral("FLD_ACC"), AValue); }
    bool NoTbl() const { return BoolOf(QStringLiteral("FLD_NOTBL")); }
    void SetNoTbl(bool AValue) { Set(QStringLiteral("FLD_NOTBL"), AValue); }
    bool NoCrd() const { return BoolOf(QStringLiteral("FLD_NOCRD")); }
    void SetNoCrd(bool AValue) { Set(QStringLiteral("FLD_NOCRD"), AValue); }
    bool Bool3() const { return BoolOf(QStringLiteral("FLD_BOOL3")); }
    void SetBool3(bool AValue) { Set(QStringLiteral("FLD_BOOL3"), AValue); }
    qint64 TriDst() const { return IntOf(QStringLiteral("FLD_TRIDST")); }
    void SetTriDst(qint64 AValue) { Set(QStringLiteral("FLD_TRIDST"), AValue); }
    qint64 TriSrc() const { return IntOf(QStringLiteral("FLD_TRISRC")); }
    void SetTriSrc(qint64 AValue) { Set(QStringLiteral("FLD_TRISRC"), AValue); }
    qint64 TriSrc2() const { return IntOf(QStringLiteral("FLD_TRISRC2")); }
    void SetTriSrc2(qint64 AValue) { Set(QStringLiteral("FLD_TRISRC2"), AValue); }
    bool TriDst1() const { return BoolOf(QStringLiteral("FLD_TRIDST1")); }
    void SetTriDst1(bool AValue) { Set(QStringLiteral("FLD_TRIDST1"), AValue); }
    bool Notice() const { return BoolOf(QStringLiteral("FLD_NOTICE")); }
    void SetNotice(bool AValue) { Set(QStringLiteral("FLD_NOTICE"), AValue); }
    bool UpdFrml() const { return BoolOf(QStringLiteral("FLD_UPDFRML")); }
    void SetUpdFrml(bool AValue) { Set(QStringLiteral("FLD_UPDFRML"), AValue); }
    bool UpdFrmlDbl() const { return BoolOf(QStringLiteral("FLD_UPDFRMLDBL")); }
    void SetUpdFrmlDbl(bool AValue) { Set(QStringLiteral("FLD_UPDFRMLDBL"), AValue); }
    bool CopyChld() const { return BoolOf(QStringLiteral("FLD_COPYCHLD")); }
    void SetCopyChld(bool AValue) { Set(QStringLiteral("FLD_COPYCHLD"), AValue); }

    // The field's formula; empty unless HasFrml.
    TFrml Frml;

protected:
    bool IsKeyColumn(const QString &AField) const override;

private:
    friend class TObjList; // the loaders attach what they read (the row already holds the ids)
    TObj *m_obj = nullptr;
    TObj *m_fkObj = nullptr;
};
