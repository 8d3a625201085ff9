/*
 * Runs an action while a 10 ms thread timer scans this thread's windows for visible dialog-class
 * windows. For each it records the title, body, visible button captions and owner, then posts IDOK
 * to dismiss it. A thread timer fires in whatever message loop the thread runs, a message box's
 * own modal loop included, so boxes are caught while the action is still blocked in them. The
 * catch in progress is reached through a thread-local pointer, saved and restored around each call
 * so that catches can nest.
 */
#include "host_double/message_box_catcher.h"

#include <algorithm>

namespace {

constexpr int kMessageTextId = 0xFFFF; // the static control that holds a box's body
constexpr UINT kPollMilliseconds = 10;

// The catch in progress; a thread timer's procedure has no context argument.
struct Catch {
    std::vector<CaughtMessageBox> boxes;
    std::vector<HWND> dismissed;
};
thread_local Catch* currentCatch = nullptr;

std::wstring windowText(HWND window) {
    wchar_t text[1024] = {};
    GetWindowTextW(window, text, 1024);
    return text;
}

std::wstring classOf(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

BOOL CALLBACK collectButton(HWND child, LPARAM boxPointer) {
    if (classOf(child) == L"Button" && IsWindowVisible(child)) {
        reinterpret_cast<CaughtMessageBox*>(boxPointer)->buttons.push_back(windowText(child));
    }
    return TRUE;
}

BOOL CALLBACK dismissBox(HWND window, LPARAM) {
    Catch& current = *currentCatch;
    if (classOf(window) != L"#32770" || !IsWindowVisible(window) ||
        std::find(current.dismissed.begin(), current.dismissed.end(), window) !=
            current.dismissed.end()) {
        return TRUE;
    }
    CaughtMessageBox box{windowText(window),
                         windowText(GetDlgItem(window, kMessageTextId)),
                         {},
                         GetWindow(window, GW_OWNER)};
    EnumChildWindows(window, collectButton, reinterpret_cast<LPARAM>(&box));
    current.boxes.push_back(box);
    // PostMessageW returns before the box closes, so a later tick may still see it; this list
    // keeps it from being recorded twice.
    current.dismissed.push_back(window);
    PostMessageW(window, WM_COMMAND, IDOK, 0);
    return TRUE;
}

// Runs inside the box's own modal loop, on the thread that showed it.
void CALLBACK pollForBoxes(HWND, UINT, UINT_PTR, DWORD) {
    EnumThreadWindows(GetCurrentThreadId(), dismissBox, 0);
}

} // namespace

std::vector<CaughtMessageBox> catchMessageBoxes(const std::function<void()>& action) {
    Catch current;
    Catch* outer = currentCatch;
    currentCatch = &current;
    UINT_PTR timer = SetTimer(nullptr, 0, kPollMilliseconds, pollForBoxes);
    action();
    KillTimer(nullptr, timer);
    currentCatch = outer;
    return current.boxes;
}
