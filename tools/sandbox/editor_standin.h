// The sandbox host started as the editor is, standing in for it for the editor check (see
// editor_standin.cpp).
#pragma once

#include <windows.h>

// True when the command line is the editor's own (-multiInst, -nosession).
bool startedAsEditor(int argc, wchar_t** argv);

// Runs as the stand-in editor until its window is closed; the process's exit status.
int runAsEditor();
