// The documents that the template commands open: one new document each, holding its
// template as text mode reads it, in the current view.
#pragma once

#include "tools/editor_check/check_run.h"

#include <vector>

// Each template command with the templates installed in the editor (the user's own, as the
// check finds them).
void checkUserTemplates(CheckRun& run, const std::vector<UINT>& ids);

// Each template command with the check's own templates in their place.
void checkCheckTemplates(CheckRun& run, const std::vector<UINT>& ids);

// Room, with the second view current: the new document is the second view's.
void checkSecondView(CheckRun& run, UINT roomId);
