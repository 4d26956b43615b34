#pragma once

class TFld;
class TObj;

// One table instance of a generated statement, written with the alias T<Index>. The main object's instance has no
// Join; every other instance is reached from Join through its foreign-key field JoinFld (the key of Obj equals
// that column), as an inner join or, when Left, an outer one. Owned by its statement builder (TSQL).
class TJoin
{
public:
    TJoin() = default;
    virtual ~TJoin() = default;
    TJoin(const TJoin &) = delete;
    TJoin &operator=(const TJoin &) = delete;

    int Index = 0;
    TObj *Obj = nullptr;
    TJoin *Join = nullptr;
    TFld *JoinFld = nullptr;
    bool Left = false;
};
