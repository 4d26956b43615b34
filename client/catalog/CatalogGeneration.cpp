/*
 * Keeps the catalog change count; it starts at one and only grows.
 */
#include "client/catalog/CatalogGeneration.h"

namespace {
quint64 g_generation = 1;
}

quint64 CatalogGeneration()
{
    return g_generation;
}

void CatalogChanged()
{
    ++g_generation;
}
