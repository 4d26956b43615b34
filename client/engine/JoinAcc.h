#pragma once

#include "client/engine/Join.h"

#include <QtGlobal>

// A table instance that carries access rights (the rights tables UOA, UUA, UGA and the owner's USR row). Its
// condition matches two columns of its own table: FKFld1 with the key column of Join1's object, or with the number
// Value1 when Join1 is null; FKFld2 with column Join2Fld of Join2, or with Value2 when Join2 is null. The join to USR
// uses the inherited Join and JoinFld like an ordinary instance.
class TJoinAcc : public TJoin
{
public:
    TFld *FKFld1 = nullptr;
    TFld *FKFld2 = nullptr;
    TJoin *Join1 = nullptr;
    qint64 Value1 = 0;
    TJoin *Join2 = nullptr;
    TFld *Join2Fld = nullptr;
    qint64 Value2 = 0;
};
