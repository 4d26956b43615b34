#pragma once

#include <memory>
#include <vector>

class TFld;

// One notice field and the owner field of its object (none when the object has no owner field): whose reminders a
// record's moment is.
struct TFldPair
{
    TFld *DateFld = nullptr;
    TFld *OwnFld = nullptr;
};

// The notice fields of the catalog in catalog order, objects first, then fields in field order. Owns its pairs;
// the fields are the catalog's.
using TFldPairList = std::vector<std::unique_ptr<TFldPair>>;

// Fills the list from the loaded catalog (ObjList()).
void BuildFldPairList(TFldPairList &AList);
