// The sandbox host as a stand-in for the editor itself, for the editor check: copied into a
// folder as notepad++.exe and started as the editor is (notepad++.exe -multiInst
// -nosession), it does what the check relies on. It makes its folder the current
// directory, loads every plugins\NAME\NAME.dll in name order as the editor does (a Yes/No
// box for each one that fails, Yes deleting the DLL, its title and text filled a second
// after it shows, as a slow machine shows them), numbers their commands from 22000,
// builds the Plugins menu with a submenu each, opens "new 1", answers the editor's messages
// for its menus, open documents and views, moves a document to the other view, and asks
// whether to save each document with text when it closes (No closes it unsaved).
#include "tools/sandbox/editor_standin.h"

#include "host_double/editor_messages.h"
#include "host_double/host_double.h"
#include "host_double/plugin_library.h"

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct LoadedPlugin {
    PluginLibrary library;
    FuncItem* table = nullptr;
    int count = 0;
};

std::wstring programFolder() {
    std::wstring path = besideThisProgram(L"");
    return path.substr(0, path.size() - 1);
}

std::wstring widen(const std::string& text) {
    return std::wstring(text.begin(), text.end());
}

// The DLLs the editor would load: plugins\NAME\NAME.dll, whatever case, in name order.
std::vector<std::wstring> pluginPaths(const std::wstring& plugins) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW((plugins + L"\\*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) {
        return {};
    }
    do {
        std::wstring name = entry.cFileName;
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name != L"." && name != L"..") {
            names.push_back(name);
        }
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    std::sort(names.begin(), names.end(), [](const std::wstring& a, const std::wstring& b) {
        return lstrcmpiW(a.c_str(), b.c_str()) < 0;
    });
    std::vector<std::wstring> paths;
    for (const std::wstring& name : names) {
        std::wstring path = plugins + L"\\" + name + L"\\" + name + L".dll";
        if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
            paths.push_back(path);
        }
    }
    return paths;
}

// Loads one plug-in with the editor's checks in its order; an empty result means it loaded.
std::string load(const std::wstring& path, HostDouble& host, LoadedPlugin& plugin) {
    plugin.library = loadPlugin(path);
    if (plugin.library.module == nullptr) {
        return plugin.library.error;
    }
    if (!plugin.library.isUnicode()) {
        return "isUnicode is false: an ANSI plug-in";
    }
    plugin.library.getName(); // the editor asks for the name before it hands over its handles
    plugin.library.setInfo(host.handles());
    plugin.table = plugin.library.getFuncsArray(&plugin.count);
    if (plugin.table == nullptr || plugin.count <= 0) {
        return "getFuncsArray gave no commands";
    }
    return {};
}

// The box filled in the moment after it shows, as a slow machine's editor shows it: a
// reader must wait for its text. The timer runs in the box's own loop.
std::wstring lateTitle;
std::wstring lateText;

BOOL CALLBACK fillBox(HWND window, LPARAM) {
    wchar_t name[16] = {};
    GetClassNameW(window, name, 16);
    if (lstrcmpW(name, L"#32770") == 0) {
        SetWindowTextW(window, lateTitle.c_str());
        SetDlgItemTextW(window, 0xFFFF, lateText.c_str());
        return FALSE;
    }
    return TRUE;
}

void CALLBACK fillLate(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    EnumThreadWindows(GetCurrentThreadId(), fillBox, 0);
}

int messageBoxFilledLate(const std::wstring& text, const wchar_t* title, UINT type) {
    constexpr UINT kFillDelayMs = 1000;
    lateTitle = title;
    lateText = text;
    SetTimer(nullptr, 0, kFillDelayMs, fillLate);
    return MessageBoxW(nullptr, L"", L"", type);
}

std::vector<LoadedPlugin> loadPlugins(HostDouble& host) {
    std::vector<LoadedPlugin> loaded;
    for (const std::wstring& path : pluginPaths(programFolder() + L"\\plugins")) {
        LoadedPlugin plugin;
        std::string error = load(path, host, plugin);
        if (error.empty()) {
            loaded.push_back(plugin);
            continue;
        }
        unloadPlugin(plugin.library);
        std::wstring text = path + L"\n\nThe plug-in could not be loaded: " + widen(error) +
                            L".\n\nRemove it from the plugins folder?";
        if (messageBoxFilledLate(text, L"Plug-in failure", MB_YESNO | MB_ICONWARNING) == IDYES) {
            DeleteFileW(path.c_str());
        }
    }
    return loaded;
}

// The Plugins menu, a submenu each, every command numbered in load order.
HMENU buildPluginsMenu(HWND window, std::vector<LoadedPlugin>& plugins) {
    HMENU pluginsMenu = CreatePopupMenu();
    int next = kFirstPluginCommandId;
    for (LoadedPlugin& plugin : plugins) {
        HMENU submenu = CreatePopupMenu();
        for (int i = 0; i < plugin.count; ++i) {
            FuncItem& item = plugin.table[i];
            item.cmdID = next++;
            if (item.pFunc == nullptr) {
                AppendMenuW(submenu, MF_SEPARATOR, 0, nullptr);
            } else {
                AppendMenuW(submenu, MF_STRING | (item.init2Check ? MF_CHECKED : 0), item.cmdID,
                            item.itemName);
            }
        }
        AppendMenuW(pluginsMenu, MF_POPUP, reinterpret_cast<UINT_PTR>(submenu),
                    plugin.library.getName());
    }
    HMENU bar = CreateMenu();
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(pluginsMenu), L"&Plugins");
    SetMenu(window, bar);
    return pluginsMenu;
}

bool runCommand(std::vector<LoadedPlugin>& plugins, int id) {
    for (LoadedPlugin& plugin : plugins) {
        for (int i = 0; i < plugin.count; ++i) {
            if (plugin.table[i].cmdID == id && plugin.table[i].pFunc != nullptr) {
                plugin.table[i].pFunc();
                return true;
            }
        }
    }
    return false;
}

// As the editor closes: for each document with text, whether to save it. No closes it
// unsaved; Cancel keeps the editor open. The stand-in saves nothing, whatever the answer.
bool mayClose(HostDouble& host) {
    for (std::size_t i = 0; i < host.documentCount(); ++i) {
        if (host.documentText(i).empty()) {
            continue;
        }
        std::wstring text = L"Save file \"new " + std::to_wstring(i + 1) + L"\" ?";
        if (MessageBoxW(host.window(), text.c_str(), L"Save", MB_YESNOCANCEL | MB_ICONQUESTION) ==
            IDCANCEL) {
            return false;
        }
    }
    return true;
}

} // namespace

bool startedAsEditor(int argc, wchar_t** argv) {
    for (int i = 1; i < argc; ++i) {
        if (lstrcmpiW(argv[i], L"-multiInst") == 0 || lstrcmpiW(argv[i], L"-nosession") == 0) {
            return true;
        }
    }
    return false;
}

int runAsEditor() {
    SetCurrentDirectoryW(programFolder().c_str());
    if (!loadScintilla()) {
        MessageBoxW(nullptr, L"Scintilla.dll could not be loaded.", L"Notepad++", MB_OK);
        return 1;
    }
    HostDouble host(true, ViewKind::scintilla, L"Notepad++");
    host.setRecording(false);
    SetWindowTextW(host.window(), L"new 1 - Notepad++");
    std::vector<LoadedPlugin> plugins = loadPlugins(host);
    HMENU pluginsMenu = buildPluginsMenu(host.window(), plugins);
    SendMessageW(host.window(), NPPM_MENUCOMMAND, 0, IDM_FILE_NEW); // "new 1"
    host.onWindowMessage = [&](UINT message, WPARAM wParam, LPARAM, LRESULT& result) {
        result = 0;
        if (message == NPPM_GETMENUHANDLE && wParam == kPluginsMenu) {
            result = reinterpret_cast<LRESULT>(pluginsMenu);
            return true;
        }
        if (message == WM_COMMAND && LOWORD(wParam) == IDM_VIEW_GOTO_ANOTHER_VIEW) {
            host.moveCurrentDocumentToOtherView();
            return true;
        }
        if (message == WM_COMMAND) {
            return runCommand(plugins, LOWORD(wParam));
        }
        if (message == WM_CLOSE) {
            if (mayClose(host)) {
                PostQuitMessage(0);
            }
            return true;
        }
        return false;
    };
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    SCNotification shutdown = {};
    shutdown.nmhdr.code = NPPN_SHUTDOWN;
    for (LoadedPlugin& plugin : plugins) {
        plugin.library.beNotified(&shutdown);
    }
    host.onWindowMessage = nullptr;
    for (LoadedPlugin& plugin : plugins) {
        unloadPlugin(plugin.library);
    }
    return 0;
}
