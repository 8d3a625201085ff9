#include "tools/editor_check/editor_process.h"

#include "tools/job_report/job_report.h"

namespace {

constexpr int kMessageTextId = 0xFFFF; // the static control that holds a box's body
constexpr UINT kReadTimeoutMs = 2000;

std::wstring classOf(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

// A window's text, asked of its own thread: WM_GETTEXT crosses processes.
std::wstring textOf(HWND window) {
    if (window == nullptr) {
        return {};
    }
    wchar_t text[2048] = {};
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, 2048, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG,
                        kReadTimeoutMs, &copied);
    return text;
}

struct Search {
    DWORD processId;
    const wchar_t* windowClass;
    bool visibleOnly;
    std::vector<HWND> found;
};

BOOL CALLBACK collect(HWND window, LPARAM searchPointer) {
    auto& search = *reinterpret_cast<Search*>(searchPointer);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == search.processId && classOf(window) == search.windowClass &&
        (!search.visibleOnly || IsWindowVisible(window))) {
        search.found.push_back(window);
    }
    return TRUE;
}

std::vector<HWND> windowsOf(const EditorProcess& editor, const wchar_t* windowClass,
                            bool visibleOnly) {
    Search search{editor.process.dwProcessId, windowClass, visibleOnly, {}};
    EnumWindows(collect, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

BOOL CALLBACK collectButton(HWND child, LPARAM boxPointer) {
    if (classOf(child) == L"Button" && IsWindowVisible(child)) {
        reinterpret_cast<EditorBox*>(boxPointer)->buttons.push_back(textOf(child));
    }
    return TRUE;
}

} // namespace

std::string startEditor(const std::wstring& folder, EditorProcess& editor) {
    editor.job = CreateJobObjectW(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (editor.job == nullptr ||
        !SetInformationJobObject(editor.job, JobObjectExtendedLimitInformation, &limits,
                                 sizeof limits)) {
        return "no job object could hold the editor (error " + std::to_string(GetLastError()) + ")";
    }
    std::wstring command = L"\"" + folder + L"\\notepad++.exe\" -multiInst -nosession";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                        folder.c_str(), &startup, &editor.process)) {
        return "notepad++.exe did not start (error " + std::to_string(GetLastError()) + ")";
    }
    if (!AssignProcessToJobObject(editor.job, editor.process.hProcess)) {
        DWORD error = GetLastError();
        TerminateProcess(editor.process.hProcess, 1);
        return "the editor could not be put in its job (error " + std::to_string(error) + ")";
    }
    ResumeThread(editor.process.hThread);
    return {};
}

bool editorRunning(const EditorProcess& editor) {
    return editor.process.hProcess != nullptr &&
           WaitForSingleObject(editor.process.hProcess, 0) == WAIT_TIMEOUT;
}

DWORD editorExitCode(const EditorProcess& editor) {
    DWORD code = 0;
    GetExitCodeProcess(editor.process.hProcess, &code);
    return code;
}

HWND editorMainWindow(const EditorProcess& editor) {
    std::vector<HWND> found = windowsOf(editor, L"Notepad++", true);
    return found.empty() ? nullptr : found.front();
}

HWND editorWindowOfClass(const EditorProcess& editor, const wchar_t* windowClass) {
    std::vector<HWND> found = windowsOf(editor, windowClass, false);
    return found.empty() ? nullptr : found.front();
}

std::vector<EditorBox> editorBoxes(const EditorProcess& editor) {
    std::vector<EditorBox> boxes;
    for (HWND window : windowsOf(editor, L"#32770", true)) {
        EditorBox box;
        box.window = window;
        box.title = textOf(window);
        box.text = textOf(GetDlgItem(window, kMessageTextId));
        box.offersNo = GetDlgItem(window, IDNO) != nullptr;
        EnumChildWindows(window, collectButton, reinterpret_cast<LPARAM>(&box));
        boxes.push_back(box);
    }
    return boxes;
}

void answerBox(const EditorBox& box, int button) {
    PostMessageW(box.window, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(box.window, button)));
}

std::string describeBox(const EditorBox& box) {
    std::wstring text = box.text;
    for (wchar_t& character : text) {
        if (character == L'\r' || character == L'\n') {
            character = L' ';
        }
    }
    std::string buttons;
    for (const std::wstring& button : box.buttons) {
        buttons += (buttons.empty() ? "" : ", ") + utf8(button);
    }
    return "\"" + utf8(box.title) + "\": \"" + utf8(text) + "\" [" + buttons + "]";
}

bool closeEditor(EditorProcess& editor, DWORD waitMs) {
    HWND main = editorMainWindow(editor);
    if (main != nullptr) {
        PostMessageW(main, WM_CLOSE, 0, 0);
    }
    for (DWORD waited = 0; main != nullptr && waited < waitMs; waited += 50) {
        if (WaitForSingleObject(editor.process.hProcess, 50) == WAIT_OBJECT_0) {
            return true;
        }
        for (const EditorBox& box : editorBoxes(editor)) {
            if (box.offersNo) {
                answerBox(box, IDNO); // do not save: the check writes nothing of the editor's
            }
        }
    }
    bool closed = !editorRunning(editor);
    endEditor(editor);
    return closed;
}

void endEditor(EditorProcess& editor) {
    if (editor.job != nullptr) {
        TerminateJobObject(editor.job, 1);
        CloseHandle(editor.job);
        editor.job = nullptr;
    }
    if (editor.process.hProcess != nullptr) {
        WaitForSingleObject(editor.process.hProcess, 5000);
        CloseHandle(editor.process.hProcess);
        CloseHandle(editor.process.hThread);
        editor.process = {};
    }
}
