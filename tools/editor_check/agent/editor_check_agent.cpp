// The editor check's agent: a plug-in of the check's own, which the check installs in the
// editor it checks and removes afterwards. Inside the editor's process it answers the
// check's requests (agent_protocol.h): the Plugins menu as the editor built it, which view
// is current with the bytes of its document, and a picture of an open submenu. Its own
// submenu holds one item, which does nothing: the editor loads no plug-in without one.
#include "host/host_interface.h"
#include "host_double/editor_messages.h"
#include "tools/editor_check/agent_protocol.h"
#include "tools/editor_check/screenshot.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr UINT SCI_GETLENGTH = 2006;
constexpr UINT SCI_GETTEXT = 2182;
constexpr UINT_PTR kPictureTimer = 1;
constexpr UINT kPictureDelayMs = 700; // long enough for the submenu to be drawn

NppData editor = {};
HWND agentWindow = nullptr;
FuncItem commands[1] = {};

void doNothing() {}

std::wstring menuText(HMENU menu, int position) {
    wchar_t text[256] = {};
    GetMenuStringW(menu, static_cast<UINT>(position), text, 256, MF_BYPOSITION);
    return text;
}

HMENU pluginsMenu() {
    return reinterpret_cast<HMENU>(
        SendMessageW(editor.nppHandle, NPPM_GETMENUHANDLE, kPluginsMenu, 0));
}

std::wstring describeMenu() {
    std::wstring answer;
    HMENU plugins = pluginsMenu();
    for (int i = 0; plugins != nullptr && i < GetMenuItemCount(plugins); ++i) {
        HMENU submenu = GetSubMenu(plugins, i);
        if (submenu == nullptr) {
            continue;
        }
        answer += menuText(plugins, i) + L"\n";
        for (int item = 0; item < GetMenuItemCount(submenu); ++item) {
            UINT id = GetMenuItemID(submenu, item);
            std::wstring text = id == 0 ? L"-" : menuText(submenu, item);
            answer += L"\t" + std::to_wstring(id) + L"\t" + text + L"\n";
        }
    }
    return answer;
}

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
    std::vector<char> text(static_cast<std::size_t>(SendMessageW(scintilla, SCI_GETLENGTH, 0, 0)) +
                           1);
    SendMessageW(scintilla, SCI_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    text.pop_back(); // the terminating NUL
    state.textLength = static_cast<std::uint32_t>(text.size());
    std::vector<char> answer(sizeof state);
    std::memcpy(answer.data(), &state, sizeof state);
    answer.insert(answer.end(), text.begin(), text.end());
    return answer;
}

// The picture in progress: the timer's procedure has no context argument.
std::wstring picturePath;
std::wstring pictureError;

void CALLBACK takePicture(HWND window, UINT, UINT_PTR, DWORD) {
    KillTimer(window, kPictureTimer);
    Screenshot picture = saveScreenshot(picturePath);
    pictureError = std::wstring(picture.error.begin(), picture.error.end());
    if (pictureError.empty() && picture.oneColour) {
        pictureError = L"the picture is of one colour: no desktop showed the submenu";
    }
    EndMenu();
}

std::wstring showSubmenuForPicture(const std::wstring& argument) {
    std::size_t lineFeed = argument.find(L'\n');
    if (lineFeed == std::wstring::npos) {
        return L"the request names no submenu and picture";
    }
    std::wstring name = argument.substr(0, lineFeed);
    picturePath = argument.substr(lineFeed + 1);
    HMENU plugins = pluginsMenu();
    HMENU submenu = nullptr;
    for (int i = 0; plugins != nullptr && i < GetMenuItemCount(plugins) && submenu == nullptr;
         ++i) {
        if (menuText(plugins, i) == name) {
            submenu = GetSubMenu(plugins, i);
        }
    }
    if (submenu == nullptr) {
        return L"Plugins has no submenu " + name;
    }
    // Below the menu bar's Plugins, where a click would open it.
    HWND main = editor.nppHandle;
    RECT where = {};
    HMENU bar = GetMenu(main);
    for (int i = 0; bar != nullptr && i < GetMenuItemCount(bar); ++i) {
        if (GetSubMenu(bar, i) == plugins) {
            GetMenuItemRect(main, bar, static_cast<UINT>(i), &where);
        }
    }
    if (where.bottom == 0) {
        GetWindowRect(main, &where);
        where.bottom = where.top + 60;
    }
    SetForegroundWindow(main);
    pictureError = L"the submenu closed before its picture was taken";
    SetTimer(main, kPictureTimer, kPictureDelayMs, takePicture);
    TrackPopupMenuEx(submenu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_LEFTALIGN | TPM_TOPALIGN,
                     where.left, where.bottom, main, nullptr);
    KillTimer(main, kPictureTimer);
    return pictureError;
}

void answer(HWND asker, ULONG_PTR request, const void* data, std::size_t size) {
    COPYDATASTRUCT copy = {request, static_cast<DWORD>(size), const_cast<void*>(data)};
    SendMessageW(asker, WM_COPYDATA, reinterpret_cast<WPARAM>(agentWindow),
                 reinterpret_cast<LPARAM>(&copy));
}

LRESULT CALLBACK agentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_COPYDATA) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    auto asker = reinterpret_cast<HWND>(wParam);
    const auto& request = *reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    if (request.dwData == kAskMenu) {
        std::wstring menu = describeMenu();
        answer(asker, request.dwData, menu.data(), menu.size() * sizeof(wchar_t));
    } else if (request.dwData == kAskState) {
        std::vector<char> state = describeState();
        answer(asker, request.dwData, state.data(), state.size());
    } else if (request.dwData == kShowSubmenuForPicture) {
        std::wstring argument(static_cast<const wchar_t*>(request.lpData),
                              request.cbData / sizeof(wchar_t));
        std::wstring failure = showSubmenuForPicture(argument);
        answer(asker, request.dwData, failure.data(), failure.size() * sizeof(wchar_t));
    } else {
        return FALSE;
    }
    return TRUE;
}

HMODULE thisModule() {
    HMODULE module = nullptr;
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
    agentWindow = CreateWindowExW(WS_EX_TOOLWINDOW, kAgentWindowClass, L"", WS_POPUP, 0, 0, 0, 0,
                                  nullptr, nullptr, windowClass.hInstance, nullptr);
}

__declspec(dllexport) FuncItem* getFuncsArray(int* count) {
    *count = 1;
    return commands;
}

__declspec(dllexport) void beNotified(SCNotification* notification) {
    if (notification->nmhdr.code == NPPN_SHUTDOWN && agentWindow != nullptr) {
        DestroyWindow(agentWindow);
        agentWindow = nullptr;
        UnregisterClassW(kAgentWindowClass, thisModule());
    }
}

__declspec(dllexport) LRESULT messageProc(UINT, WPARAM, LPARAM) {
    return TRUE;
}

} // extern "C"
