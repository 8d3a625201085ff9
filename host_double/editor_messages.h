// The editor's messages and commands that the plug-in never sends, but that the stand-in
// editor answers and the editor check sends: its menus, its count of open documents and its
// second view. host/host_interface.h holds those the plug-in itself uses.
#pragma once

#include "host/host_interface.h"

constexpr UINT NPPMSG = WM_USER + 1000;
constexpr UINT NPPM_GETNBOPENFILES = NPPMSG + 7;   // lParam: which documents, below
constexpr UINT NPPM_GETMENUHANDLE = NPPMSG + 25;   // wParam: which menu, below
constexpr LPARAM kAllOpenFiles = 0;                // NPPM_GETNBOPENFILES: both views
constexpr LPARAM kPrimaryViewFiles = 1;            // NPPM_GETNBOPENFILES: the main view's
constexpr LPARAM kSecondViewFiles = 2;             // NPPM_GETNBOPENFILES: the second view's
constexpr WPARAM kPluginsMenu = 0;                 // NPPM_GETMENUHANDLE: Plugins
constexpr WORD IDM_VIEW_GOTO_ANOTHER_VIEW = 10001; // WM_COMMAND: the document to the other view

// The editor numbers its plug-ins' commands from here, in load order.
constexpr int kFirstPluginCommandId = 22000;
