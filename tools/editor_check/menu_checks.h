// The plug-in's place in the editor's menu: loaded, its submenu's entry in Plugins, and its
// six items, each as the editor's menu really holds it.
#pragma once

#include "tools/editor_check/check_run.h"

#include <vector>

// That the plug-in loaded with no load-failure box (those answered No while the editor
// came up).
void checkLoaded(CheckRun& run, const std::vector<EditorBox>& loadFailures);

// The submenu and its items; fills `ids` with the items' command ids in menu order. False
// when the items are not the six expected, so that they cannot be picked by name.
bool checkMenu(CheckRun& run, std::vector<UINT>& ids);
