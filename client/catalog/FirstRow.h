#pragma once

#include "foundation/Variant.h"

#include <QString>
#include <QStringList>

class TSObj;

// Runs a select (its lines joined by CR LF, with at most one named parameter) on the read transaction and copies
// the first row into ATarget's pairs; false when no row came back. The loaders of views, cards and detail books
// read their head row this way.
bool LoadFirstRow(TSObj &ATarget, const QStringList &ALines, const QString &AParam = QString(),
                  const Variant &AValue = Variant());
