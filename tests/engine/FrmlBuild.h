#pragma once

#include "client/catalog/Fld.h"
#include "client/catalog/FldList.h"
#include "client/catalog/FrmlIt.h"
#include "client/catalog/ObjList.h"
#include "client/core/CodeEnums.h"

#include <memory>
#include <utility>

// Formula trees written in code for tests: Fn(ffAdd, K(1), Op(fld)) is the formula "1 + <the field's name>".
namespace FrmlBuild {

using Node = std::unique_ptr<TFrmlIt>;

inline Node New()
{
    return std::make_unique<TFrmlIt>(ObjList());
}

// A constant of the given type (ftNone: an untyped constant).
inline Node K(const Variant &AValue, TFldType AType = ftNone)
{
    Node n = New();
    if (AType != ftNone)
        n->SetFldType(AType);
    n->SetValue(AValue);
    return n;
}

inline Node Null()
{
    return K(Variant::null());
}

// A field operand, reached through the link fields of APath when given.
inline Node Op(TFld *AFld, std::initializer_list<TFld *> APath = {})
{
    Node n = New();
    n->SetFldValue(AFld);
    for (TFld *f : APath)
        n->Path.Add(f);
    n->SetHasPath(APath.size() > 0);
    return n;
}

template<class... Args>
Node Fn(TFrmlFunc AFunc, Args &&...AArgs)
{
    Node n = New();
    n->SetFunc(AFunc);
    (n->FrmlItList.Add(std::forward<Args>(AArgs)), ...);
    return n;
}

// Gives the field a formula (in memory).
inline void SetFrml(TFld *AFld, Node ARoot)
{
    AFld->Frml.SetRootFrmlIt(std::move(ARoot));
    AFld->SetHasFrml(true);
}

} // namespace FrmlBuild
