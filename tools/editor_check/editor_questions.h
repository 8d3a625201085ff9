// What the check asks of the editor through its agent, and what a pick of a menu item brings
// about: the documents, the current view's text and the boxes it showed.
#pragma once

#include "tools/editor_check/check_run.h"

#include <vector>

struct State {
    bool answered = false;
    int view = -1;
    int inMain = 0;
    int inSecond = 0;
    RECT textArea = {}; // where the current view's text shows on the screen
    std::string text;   // the current view's document
};

State askState(const CheckRun& run, unsigned timeoutMs = kAskTimeoutMs);

struct MenuEntry {
    UINT id = 0;
    UINT type = 0;  // MFT_* bits
    UINT state = 0; // MFS_* bits
    std::wstring text;
};

struct Submenu {
    MenuEntry entry; // its own entry in Plugins
    std::vector<MenuEntry> items;
};

// Plugins as the editor's menu holds it; empty when the agent did not answer.
std::vector<Submenu> askMenu(const CheckRun& run);

struct Outcome {
    State before;
    State after;
    std::vector<EditorBox> boxes; // every box it showed, each answered with OK
};

// Picks the item as a click does and answers every box it shows with OK, as a person would.
// `timeoutMs`: how long the command may take before the editor answers again.
Outcome pick(CheckRun& run, UINT id, unsigned timeoutMs = kAskTimeoutMs);

// Documents opened by the pick, in both views.
int opened(const Outcome& outcome);
std::string describeBoxes(const std::vector<EditorBox>& boxes);
