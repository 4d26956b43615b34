#pragma once

// Plugs the advanced filter editor (TFmAdvFltr) into the table panels: each panel creates its editor on first use
// and keeps it, so that the conditions and the opened filter survive between runs; after a run that changed the
// saved filters the panel's filter menu is read again.
void RegisterAdvFltrEditor();
