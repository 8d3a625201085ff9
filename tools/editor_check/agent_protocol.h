// How the editor check talks to its agent, a plug-in of its own that it installs in the
// editor: a program cannot read another process's menus under Wine, nor another process's
// memory under the emulated arm64 Wine, so the agent reads them inside the editor and
// answers by message. Both sides include this.
//
// A request is a WM_COPYDATA to the agent's window (a hidden top-level window of the
// editor's process, of class kAgentWindowClass): wParam is the asking window, dwData the
// request, the data its argument. Before that message returns, the agent answers with a
// WM_COPYDATA to the asking window, dwData the same request.
#pragma once

#include <windows.h>

#include <cstdint>

// plugins\EditorCheckAgent\EditorCheckAgent.dll in the editor's folder.
constexpr wchar_t kAgentName[] = L"EditorCheckAgent";
constexpr wchar_t kAgentWindowClass[] = L"TamrelEditorCheckAgent";

enum AgentRequest : ULONG_PTR {
    // No argument. Answer: UTF-16 lines, for each submenu of Plugins its name, then one line
    // per item: a tab, its command id, a tab, its text ("-" for a separator).
    kAskMenu = 1,
    // No argument. Answer: AgentState, then the bytes of the current view's document.
    kAskState = 2,
    // Argument: UTF-16 "SUBMENU\nPATH". Opens that submenu of Plugins below the menu bar,
    // saves a picture of the screen to PATH as a BMP file and closes the submenu. Answer:
    // UTF-16, empty when the picture was saved, else what failed.
    kShowSubmenuForPicture = 3,
};

struct AgentState {
    std::int32_t currentView; // NPPM_GETCURRENTSCINTILLA: 0 main, 1 second
    std::int32_t openInMain;  // NPPM_GETNBOPENFILES for each view
    std::int32_t openInSecond;
    std::uint32_t textLength; // the bytes that follow
};
