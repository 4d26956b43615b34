#pragma once

#include <QtGlobal>

// A process-wide count of structural changes to in-memory catalogs. The lookup indexes of the catalog (by key, by
// table, by column name) remember the count they were built at and rebuild when it moved. It moves when an entry
// leaves a list that owns it (and is freed or handed elsewhere), when entries are reordered, and when a key
// (an id, a table or column name, an SId) is changed through its typed setter. Appending needs no change: a lookup
// that misses its index falls back to scanning the list and remembers what it found. UI thread only.
quint64 CatalogGeneration();
void CatalogChanged();
