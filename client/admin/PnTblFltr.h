#pragma once

#include "client/workspace/PnTbl.h"

// The grid of saved filters in the filters window: a table panel of object "FLTR" that adds nothing, so that the
// window's grids are told apart from the grids of the data windows.
class TPnTblFltr : public TPnTbl
{
    Q_OBJECT
public:
    using TPnTbl::TPnTbl;
};
