#pragma once

#include "client/workspace/SPanel.h"

#include <QString>

#include <functional>

class TObj;
class TPnTbl;

// The grid class of the rows of one table. The configurator's grids of the catalog tables (objects, fields, links)
// register here, so that every window showing such rows - data windows, detail books of cards - deletes them the
// way the catalog needs (schema changes, the list of places that still use an item). A table without one gets
// TPnTbl. Returns the previous creator.
using TPnTblCreator = std::function<TPnTbl *(QWidget *AParent, TBevelEdges AVTBevelEdges)>;
TPnTblCreator RegisterPnTblFactory(const QString &ATable, TPnTblCreator ACreator);
// A grid for the rows of AObj (not initialised), parented to AParent.
TPnTbl *PnTblCreate(QWidget *AParent, TObj *AObj, TBevelEdges AVTBevelEdges = beTop);
