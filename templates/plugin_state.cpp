/*
 * Defines the host handles, null at first, and the display name.
 */
#include "templates/plugin_state.h"

NppData hostHandles = {};

const wchar_t displayName[] = L"Tamrel Templates";
