// The pictures a reviewer of a Windows job sees: each taken once it shows what it names, and
// looked at before the check says so. A picture that does not show it fails its line, but
// where the whole screen is of one colour, which has no desktop to see, it is only noted.
#pragma once

#include "tools/editor_check/check_run.h"

// The editor with the current document's text drawn, saved as FILE in the pictures' folder.
void pictureOfDocument(CheckRun& run, const std::string& what, const wchar_t* file);

// The editor with the plug-in's submenu open, saved as submenu.png.
void pictureOfSubmenu(CheckRun& run);

// The screen when the editor did not come up, or that it had ended, saved as not-up.png.
void pictureWhenNotUp(CheckRun& run);
