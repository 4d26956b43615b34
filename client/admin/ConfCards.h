#pragma once

// Plugs the configurator's cards and grids of the catalog tables into the workspace factories: the object, field
// and link cards (CrdCreate) and their grids (PnTblCreate), so that every window editing these rows saves and
// deletes them with their schema changes. Called once at start-up.
void RegisterConfCards();
