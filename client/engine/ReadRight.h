#pragma once

class TObj;

// Whether the current user may have any row of AObj listed in a table (and so read it through `dbadmin rows` or
// a pivot report): a catalog object, or a level of at least "Чтение таблицы" on rows without owner or, with an owner
// field, on owned rows (a detailed right included). Reads the rights loaded for the user (TObj::UOA).
bool CanReadTbl(const TObj *AObj);
