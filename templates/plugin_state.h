// The plug-in's static records. Template insertion reads them and the plug-in boundary,
// one layer up, fills them in setInfo; they live here so that insertion depends on nothing
// above it.
#pragma once

#include "host/host_interface.h"

// The host's window handles; all null until the host calls setInfo.
extern NppData hostHandles;

// The plug-in's display name: the submenu's title and the title of its message boxes.
extern const wchar_t displayName[];
