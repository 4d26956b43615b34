#pragma once

#include "client/outputcore/FldPair.h"
#include "client/workspace/PnTbl.h"

#include <memory>

// The grid of the due reminders of one notice field: the records whose moment has come (by the local clock, taken
// at each opening), owned by the current user when the object has an owner field, newest first. Owns its extra
// filter; the pair is borrowed from TNotice. UI thread only.
class TPnTblNotice : public TPnTbl
{
    Q_OBJECT
public:
    TPnTblNotice(QWidget *AOwner, TFldPair *AFldPair);
    ~TPnTblNotice() override;

    void Open(const Variant &ASelId) override;
    using TPnTbl::Open;
    // The notice field's column becomes the only sort column, descending.
    void AddColumn(TTblIt *ATblIt) override;

    TFldPair *FldPair;

private:
    std::unique_ptr<TFltr> FltrNotice;
    TFltrIt *m_moment = nullptr;
};
