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
    // No argument. Answer: UTF-16 lines. For each submenu of Plugins: "S", its state, its
    // name; then for each of its items: "I", its command id, its state, its text ("-" for a
    // separator), all separated by tabs. A state is the item's MFS_* and MFT_* bits in
    // decimal, type << 16 | state, as the menu holds them. A shortcut shows in the text,
    // after a tab, as the editor draws it.
    kAskMenu = 1,
    // No argument. Answer: AgentState, then the bytes of the current view's document.
    kAskState = 2,
    // Argument: UTF-16 "SUBMENU\nPATH". Opens that submenu of Plugins below the menu bar,
    // and once it is on the screen with its items drawn saves a picture of the editor with
    // the submenu to PATH as a PNG file, and closes it. Answer: UTF-16 "VERDICT: DETAIL",
    // VERDICT one of kPictureShows, kPictureBlank, kPictureNoDesktop, kPictureFailed.
    kShowSubmenuForPicture = 3,
};

constexpr wchar_t kPictureShows[] = L"shows";          // saved, showing what it names
constexpr wchar_t kPictureBlank[] = L"blank";          // saved, without what it names
constexpr wchar_t kPictureNoDesktop[] = L"no desktop"; // the whole screen of one colour
constexpr wchar_t kPictureFailed[] = L"failed";        // no picture saved

struct AgentState {
    std::int32_t currentView; // NPPM_GETCURRENTSCINTILLA: 0 main, 1 second
    std::int32_t openInMain;  // NPPM_GETNBOPENFILES for each view
    std::int32_t openInSecond;
    RECT textArea;            // the current view's text, right of its margins, on the screen
    std::uint32_t textLength; // the bytes that follow
};
