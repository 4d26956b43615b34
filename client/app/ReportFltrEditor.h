#pragma once

// Plugs the advanced filter editor (TFmAdvFltr) into the report panel's filter button (TPnST::AdvFltrEditor): each
// panel keeps its editor as a child while the object stays the same, saves the user's filters under the report's
// key and lists them again after a run that changed them.
void RegisterReportFltrEditor();
