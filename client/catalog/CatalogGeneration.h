#pragma once

#include <QtGlobal>

// A process-wide count of changes to in-memory catalogs that lookup indexes must hear of. The indexes of the catalog
// (by key, by table, by column name) remember the count they were built at and rebuild when it moved. It moves when
// an entry leaves a list that owns it (freed or handed elsewhere), when entries are reordered, and whenever a key
// column of an entry may have been written (TSObj::IsKeyColumn). Appending needs no change: a lookup that misses its
// index scans the list and remembers what it found. UI thread only.
quint64 CatalogGeneration();
void CatalogChanged();
