// The plug-in's message boxes, each compared whole: its text with its line ends, its title,
// its buttons and its owner.
#pragma once

#include "tools/editor_check/check_run.h"

#include <vector>

// About: one box, titled "About Tamrel Templates", two lines, one OK, no owner; no document.
void checkAbout(CheckRun& run, UINT id);

// Each template command, its template missing: "Can not read template!" and a line feed,
// titled "Tamrel Templates", one OK, no owner; no document.
void checkUnreadableTemplates(CheckRun& run, const std::vector<UINT>& ids, const char* why);
