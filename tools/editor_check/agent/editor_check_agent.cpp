// The editor check's agent: a plug-in of the check's own, which the check installs in the
// editor it checks and removes afterwards. Inside the editor's process it answers the
// check's requests (agent_protocol.h): the Plugins menu as the editor built it, with each
// item's state, which view is current with the bytes of its document and where its text
// shows, and a picture of an open submenu. Its own submenu holds one item, which does
// nothing: the editor loads no plug-in without one.
#include "host/host_interface.h"
#include "host_double/editor_messages.h"
#include "tools/editor_check/agent_protocol.h"
#include "tools/editor_check/picture.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// These are Scintilla message numbers, used to read a view's length, text and margins.
constexpr UINT SCI_GETLENGTH = 2006;
constexpr UINT SCI_GETTEXT = 2182;
constexpr UINT SCI_GETMARGINLEFT = 2156;
constexpr UINT SCI_GETMARGINS = 2253;
constexpr UINT SCI_GETMARGINWIDTHN = 2243;
// The picture timer fires every kPictureTickMs while the popup's loop runs, until the submenu is
// drawn or kPictureLimitMs has passed since the menu opened.
constexpr UINT_PTR kPictureTimer = 1;
constexpr UINT kPictureTickMs = 100;
constexpr DWORD kPictureLimitMs = 30000; // the emulated arm64 Wine draws slowly

// editor holds the handles from setInfo, and every request goes through them. agentWindow is
// created once and receives the check's requests.
NppData editor = {};
HWND agentWindow = nullptr;
// There is a single entry, matching the count of 1 that getFuncsArray reports.
FuncItem commands[1] = {};

void doNothing() {}

// A name longer than 255 characters is cut, so a submenu with such a name could not be matched in
// showSubmenuForPicture.
std::wstring menuText(HMENU menu, int position) {
    wchar_t text[256] = {};
    GetMenuStringW(menu, static_cast<UINT>(position), text, 256, MF_BYPOSITION);
    return text;
}

HMENU pluginsMenu() {
    return reinterpret_cast<HMENU>(
        SendMessageW(editor.nppHandle, NPPM_GETMENUHANDLE, kPluginsMenu, 0));
}

// type << 16 | state, and the text, of the item at `position`.
std::wstring describeItem(HMENU menu, int position, UINT& id) {
    wchar_t text[256] = {};
    MENUITEMINFOW item = {};
    item.cbSize = sizeof item;
    item.fMask = MIIM_STATE | MIIM_FTYPE | MIIM_ID | MIIM_STRING;
    item.dwTypeData = text;
    item.cch = 256;
    GetMenuItemInfoW(menu, static_cast<UINT>(position), TRUE, &item);
    id = item.wID;
    // A separator has no text, so it is shown as "-".
    std::wstring shown = (item.fType & MFT_SEPARATOR) ? L"-" : text;
    return std::to_wstring(item.fType << 16 | item.fState) + L"\t" + shown;
}

// The answer has one "S" line for each Plugins item that opens a submenu, followed by an "I" line
// with the id for each of that submenu's items. Items without a submenu are skipped, and a missing
// Plugins menu gives an empty answer.
std::wstring describeMenu() {
    std::wstring answer;
    HMENU plugins = pluginsMenu();
    for (int i = 0; plugins != nullptr && i < GetMenuItemCount(plugins); ++i) {
        HMENU submenu = GetSubMenu(plugins, i);
        if (submenu == nullptr) {
            continue;
        }
        UINT id = 0;
        // The id of the submenu's own entry is read but left out of the "S" line.
        answer += L"S\t" + describeItem(plugins, i, id) + L"\n";
        for (int item = 0; item < GetMenuItemCount(submenu); ++item) {
            std::wstring described = describeItem(submenu, item, id);
            answer += L"I\t" + std::to_wstring(id) + L"\t" + described + L"\n";
        }
    }
    return answer;
}

// Where the view's text shows on the screen: its client area right of its margins.
RECT textAreaOf(HWND view) {
    // The client rect is mapped to screen coordinates by treating the RECT as two POINTs.
    RECT area = {};
    GetClientRect(view, &area);
    MapWindowPoints(view, nullptr, reinterpret_cast<POINT*>(&area), 2);
    // The blank left padding is added to each margin's width. For example, padding 1 and widths
    // 16, 0 and 16 move the left edge 33 pixels right.
    LRESULT margins = SendMessageW(view, SCI_GETMARGINLEFT, 0, 0);
    for (WPARAM margin = 0; margin < static_cast<WPARAM>(SendMessageW(view, SCI_GETMARGINS, 0, 0));
         ++margin) {
        margins += SendMessageW(view, SCI_GETMARGINWIDTHN, margin, 0);
    }
    area.left += static_cast<LONG>(margins);
    return area;
}

// The reply is the AgentState bytes followed by textLength bytes of the document. A view of 1
// selects the second view, and any other value, including an unanswered -1, selects the main view.
std::vector<char> describeState() {
    int view = -1;
    SendMessageW(editor.nppHandle, NPPM_GETCURRENTSCINTILLA, 0, reinterpret_cast<LPARAM>(&view));
    AgentState state = {};
    state.currentView = view;
    state.openInMain = static_cast<std::int32_t>(
        SendMessageW(editor.nppHandle, NPPM_GETNBOPENFILES, 0, kPrimaryViewFiles));
    state.openInSecond = static_cast<std::int32_t>(
        SendMessageW(editor.nppHandle, NPPM_GETNBOPENFILES, 0, kSecondViewFiles));
    HWND scintilla = view == 1 ? editor.scintillaSecondHandle : editor.scintillaMainHandle;
    state.textArea = textAreaOf(scintilla);
    // One byte more than the length leaves room for the NUL that SCI_GETTEXT writes.
    std::vector<char> text(static_cast<std::size_t>(SendMessageW(scintilla, SCI_GETLENGTH, 0, 0)) +
                           1);
    SendMessageW(scintilla, SCI_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    text.pop_back(); // the terminating NUL
    state.textLength = static_cast<std::uint32_t>(text.size());
    // The struct is copied raw, so the check must read it with the same layout from
    // agent_protocol.h.
    std::vector<char> answer(sizeof state);
    std::memcpy(answer.data(), &state, sizeof state);
    answer.insert(answer.end(), text.begin(), text.end());
    return answer;
}

// The picture in progress: the timer's procedure has no context argument.
std::wstring picturePath;
// This verdict is preset to a failure before the menu opens and stays that way if takePicture
// never finishes.
std::wstring pictureVerdict;
DWORD pictureStarted = 0;

// "#32768" is the window class of popup menus. Returning FALSE stops the enumeration at the first
// visible one.
BOOL CALLBACK findMenuWindow(HWND window, LPARAM found) {
    wchar_t name[16] = {};
    GetClassNameW(window, name, 16);
    if (lstrcmpW(name, L"#32768") == 0 && IsWindowVisible(window)) {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

// Called in the menu's own loop, until the submenu shows with its items drawn, or the time
// is up: then the picture is saved, and the menu closed.
void CALLBACK takePicture(HWND window, UINT, UINT_PTR, DWORD) {
    HWND menu = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), findMenuWindow, reinterpret_cast<LPARAM>(&menu));
    // The tick count is unsigned, so the subtraction still measures elapsed time when GetTickCount
    // wraps.
    const bool late = GetTickCount() - pictureStarted >= kPictureLimitMs;
    // With no menu yet and time left, the function waits for the next tick.
    if (menu == nullptr && !late) {
        return;
    }
    RECT area = {};
    RECT menuArea = {};
    // The picture covers the editor's window joined with the menu's rect, so the menu shows where
    // it opened.
    GetWindowRect(window, &area);
    if (menu != nullptr) {
        GetWindowRect(menu, &menuArea);
        UnionRect(&area, &area, &menuArea);
    }
    Picture picture;
    std::string failure = captureScreen(area, picture);
    // This moves the menu's rect into picture coordinates. With no menu it stays an empty rect at
    // the picture's offset.
    OffsetRect(&menuArea, -area.left, -area.top);
    const bool drawn =
        failure.empty() && menu != nullptr && markedPixels(picture, menuArea) >= kDrawnTextPixels;
    // A menu whose items are not yet drawn is retried on later ticks until the limit.
    if (!drawn && !late) {
        return;
    }
    // The timer is stopped before saving so that no later tick captures again once the verdict is
    // being set.
    KillTimer(window, kPictureTimer);
    if (failure.empty()) {
        failure = savePng(picture, picturePath);
    }
    std::wstring seconds = std::to_wstring(kPictureLimitMs / 1000);
    // The checks run in order: a capture or save failure first, then a screen of one colour, then
    // a drawn menu, then the reason nothing was drawn.
    pictureVerdict =
        !failure.empty()
            ? std::wstring(kPictureFailed) + L": " + std::wstring(failure.begin(), failure.end())
        : oneColour(picture) ? std::wstring(kPictureNoDesktop) + L": the screen is of one colour"
        : drawn              ? std::wstring(kPictureShows) + L": the open submenu with its items"
        : menu == nullptr
            ? std::wstring(kPictureBlank) + L": no open menu showed within " + seconds + L" s"
            : std::wstring(kPictureBlank) + L": the open menu showed no items within " + seconds +
                  L" s";
    // EndMenu closes the popup, which makes TrackPopupMenuEx return in showSubmenuForPicture.
    EndMenu();
}

// The argument is "submenu name\npicture path". The returned text is the verdict, or the reason no
// picture was attempted.
std::wstring showSubmenuForPicture(const std::wstring& argument) {
    std::size_t lineFeed = argument.find(L'\n');
    if (lineFeed == std::wstring::npos) {
        return std::wstring(kPictureFailed) + L": the request names no submenu and picture";
    }
    std::wstring name = argument.substr(0, lineFeed);
    picturePath = argument.substr(lineFeed + 1);
    HMENU plugins = pluginsMenu();
    HMENU submenu = nullptr;
    // The search stops at the first Plugins item whose text equals the name.
    for (int i = 0; plugins != nullptr && i < GetMenuItemCount(plugins) && submenu == nullptr;
         ++i) {
        if (menuText(plugins, i) == name) {
            submenu = GetSubMenu(plugins, i);
        }
    }
    if (submenu == nullptr) {
        return std::wstring(kPictureFailed) + L": Plugins has no submenu " + name;
    }
    // Below the menu bar's Plugins, where a click would open it.
    HWND main = editor.nppHandle;
    RECT where = {};
    HMENU bar = GetMenu(main);
    // The popup is placed where the menu bar's Plugins entry would open it.
    for (int i = 0; bar != nullptr && i < GetMenuItemCount(bar); ++i) {
        if (GetSubMenu(bar, i) == plugins) {
            GetMenuItemRect(main, bar, static_cast<UINT>(i), &where);
        }
    }
    // If Plugins is not found in the bar, the position falls back to 60 pixels below the window's
    // top.
    if (where.bottom == 0) {
        GetWindowRect(main, &where);
        where.bottom = where.top + 60;
    }
    SetForegroundWindow(main);
    pictureVerdict = std::wstring(kPictureFailed) + L": the submenu closed before its picture";
    pictureStarted = GetTickCount();
    // The popup's modal loop dispatches WM_TIMER, so takePicture runs while the menu is open.
    SetTimer(main, kPictureTimer, kPictureTickMs, takePicture);
    // TPM_RETURNCMD with TPM_NONOTIFY sends no command or notification to the editor, so choosing
    // an item runs nothing. The return value is ignored.
    TrackPopupMenuEx(submenu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_LEFTALIGN | TPM_TOPALIGN,
                     where.left, where.bottom, main, nullptr);
    // The timer is stopped again in case the menu closed by other means before takePicture stopped
    // it.
    KillTimer(main, kPictureTimer);
    return pictureVerdict;
}

// The reply uses the request's own dwData. SendMessageW is synchronous, so data only needs to stay
// valid during the call.
void answer(HWND asker, ULONG_PTR request, const void* data, std::size_t size) {
    COPYDATASTRUCT copy = {request, static_cast<DWORD>(size), const_cast<void*>(data)};
    SendMessageW(asker, WM_COPYDATA, reinterpret_cast<WPARAM>(agentWindow),
                 reinterpret_cast<LPARAM>(&copy));
}

LRESULT CALLBACK agentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_COPYDATA) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    // wParam carries the asker's window, which is where the answer is sent.
    auto asker = reinterpret_cast<HWND>(wParam);
    const auto& request = *reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    if (request.dwData == kAskMenu) {
        std::wstring menu = describeMenu();
        answer(asker, request.dwData, menu.data(), menu.size() * sizeof(wchar_t));
    } else if (request.dwData == kAskState) {
        std::vector<char> state = describeState();
        answer(asker, request.dwData, state.data(), state.size());
    } else if (request.dwData == kShowSubmenuForPicture) {
        // cbData is in bytes, so it is divided into wide characters; an odd last byte is dropped.
        std::wstring argument(static_cast<const wchar_t*>(request.lpData),
                              request.cbData / sizeof(wchar_t));
        std::wstring failure = showSubmenuForPicture(argument);
        answer(asker, request.dwData, failure.data(), failure.size() * sizeof(wchar_t));
    } else {
        // For an unknown request, FALSE tells the sender it was not handled.
        return FALSE;
    }
    return TRUE;
}

HMODULE thisModule() {
    HMODULE module = nullptr;
    // The address of agentProc identifies this DLL. The unchanged reference count means no
    // FreeLibrary is owed.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                           GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&agentProc), &module);
    return module;
}

} // namespace

extern "C" {

__declspec(dllexport) BOOL isUnicode() {
    return TRUE;
}

__declspec(dllexport) const wchar_t* getName() {
    return L"Tamrel editor check";
}

// setInfo may run more than once. The command entry is rewritten each time, but the class and
// window are created only once.
__declspec(dllexport) void setInfo(NppData data) {
    editor = data;
    lstrcpyW(commands[0].itemName, L"Checked by the editor check");
    commands[0].pFunc = doNothing;
    if (agentWindow != nullptr) {
        return;
    }
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = agentProc;
    windowClass.hInstance = thisModule();
    windowClass.lpszClassName = kAgentWindowClass;
    RegisterClassW(&windowClass);
    // The window is a zero-sized popup that is never shown and exists only to receive WM_COPYDATA.
    agentWindow = CreateWindowExW(WS_EX_TOOLWINDOW, kAgentWindowClass, L"", WS_POPUP, 0, 0, 0, 0,
                                  nullptr, nullptr, windowClass.hInstance, nullptr);
}

__declspec(dllexport) FuncItem* getFuncsArray(int* count) {
    *count = 1;
    return commands;
}

__declspec(dllexport) void beNotified(SCNotification* notification) {
    // The window is destroyed and its class unregistered while the module is still loaded. A later
    // setInfo would create them again.
    if (notification->nmhdr.code == NPPN_SHUTDOWN && agentWindow != nullptr) {
        DestroyWindow(agentWindow);
        agentWindow = nullptr;
        UnregisterClassW(kAgentWindowClass, thisModule());
    }
}

// Every message gets TRUE; none is acted on.
__declspec(dllexport) LRESULT messageProc(UINT, WPARAM, LPARAM) {
    return TRUE;
}

} // extern "C"
