#include "tools/editor_check/editor_process.h"

#include "tools/job_report/job_report.h"

#include <set>

namespace {

constexpr int kMessageTextId = 0xFFFF; // the static control that holds a box's body
constexpr UINT kReadTimeoutMs = 2000;

std::wstring classOf(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

// A window's text, asked of its own thread: WM_GETTEXT crosses processes. False when the
// window did not answer.
bool readText(HWND window, std::wstring& text) {
    wchar_t buffer[2048] = {};
    DWORD_PTR copied = 0;
    bool answered = window != nullptr &&
                    SendMessageTimeoutW(window, WM_GETTEXT, 2048, reinterpret_cast<LPARAM>(buffer),
                                        SMTO_ABORTIFHUNG, kReadTimeoutMs, &copied) != 0;
    text = buffer;
    return answered;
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

struct ButtonRead {
    std::vector<std::wstring> captions;
    bool failed = false;
};

BOOL CALLBACK collectButton(HWND child, LPARAM readPointer) {
    auto& read = *reinterpret_cast<ButtonRead*>(readPointer);
    std::wstring caption;
    if (classOf(child) == L"Button" && IsWindowVisible(child)) {
        read.failed = !readText(child, caption) || read.failed;
        read.captions.push_back(caption);
    }
    return TRUE;
}

// One read of the box; false when a part of it did not answer or is not there yet.
bool readBoxOnce(EditorBox& box) {
    bool whole = readText(box.window, box.title);
    HWND body = GetDlgItem(box.window, kMessageTextId);
    whole = readText(body, box.text) && whole;
    ButtonRead buttons;
    EnumChildWindows(box.window, collectButton, reinterpret_cast<LPARAM>(&buttons));
    box.buttons = buttons.captions;
    box.owner = GetWindow(box.window, GW_OWNER);
    box.ownerClass = box.owner != nullptr ? classOf(box.owner) : L"";
    box.offersNo = GetDlgItem(box.window, IDNO) != nullptr;
    return whole && !buttons.failed && !box.buttons.empty();
}

bool sameRead(const EditorBox& a, const EditorBox& b) {
    return a.title == b.title && a.text == b.text && a.buttons == b.buttons && a.owner == b.owner;
}

// Reads until two whole reads agree, and until a read with an empty title or text has stood
// for a while: a slow machine shows a box before its text is in.
EditorBox readBox(HWND window, DWORD limitMs) {
    constexpr DWORD kPauseMs = 50;
    constexpr DWORD kEmptyStandsMs = 5000;
    EditorBox previous;
    bool previousWhole = false;
    DWORD agreedSince = 0;
    const DWORD started = GetTickCount();
    for (;;) {
        EditorBox box;
        box.window = window;
        const bool whole = readBoxOnce(box);
        const DWORD now = GetTickCount();
        if (!(whole && previousWhole && sameRead(box, previous))) {
            agreedSince = now;
        } else if (!box.title.empty() && !box.text.empty()) {
            return box;
        } else if (now - agreedSince >= kEmptyStandsMs) {
            return box; // it really is empty: judged as shown
        }
        if (!IsWindow(window) || now - started >= limitMs) {
            box.readFailure = !IsWindow(window) ? "the box closed while it was read"
                              : !whole ? "the box did not answer, or had no text control or "
                                         "buttons, within " +
                                             std::to_string(limitMs / 1000) + " s"
                                       : "the box's text kept changing for " +
                                             std::to_string(limitMs / 1000) + " s";
            return box;
        }
        previous = box;
        previousWhole = whole;
        Sleep(kPauseMs);
    }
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

std::vector<EditorBox> editorBoxes(const EditorProcess& editor, DWORD readLimitMs) {
    std::vector<EditorBox> boxes;
    for (HWND window : windowsOf(editor, L"#32770", true)) {
        boxes.push_back(readBox(window, readLimitMs));
    }
    return boxes;
}

void answerBox(const EditorBox& box, int button) {
    PostMessageW(box.window, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(box.window, button)));
}

std::string describeBox(const EditorBox& box) {
    std::wstring text;
    for (wchar_t character : box.text) {
        text += character == L'\r'   ? L"\\r"
                : character == L'\n' ? L"\\n"
                                     : std::wstring(1, character);
    }
    std::string buttons;
    for (const std::wstring& button : box.buttons) {
        buttons += (buttons.empty() ? "" : ", ") + utf8(button);
    }
    std::string described =
        "\"" + utf8(box.title) + "\": \"" + utf8(text) + "\" [" + buttons + "], " +
        (box.owner == nullptr ? "no owner" : "owned by a \"" + utf8(box.ownerClass) + "\" window");
    return box.readFailure.empty() ? described
                                   : described + " (read failed: " + box.readFailure + ")";
}

bool closeEditor(EditorProcess& editor, DWORD waitMs) {
    HWND main = editorMainWindow(editor);
    if (main != nullptr) {
        PostMessageW(main, WM_CLOSE, 0, 0);
    }
    // The wait starts again at each question answered: an editor with many documents asks
    // many times, each slowly under an emulator, and is still closing.
    std::set<HWND> answered;
    for (DWORD waited = 0; main != nullptr && waited < waitMs; waited += 50) {
        if (WaitForSingleObject(editor.process.hProcess, 50) == WAIT_OBJECT_0) {
            return true;
        }
        for (const EditorBox& box : editorBoxes(editor, 0)) {
            if (box.offersNo) {
                answerBox(box, IDNO); // do not save: the check writes nothing of the editor's
                waited = answered.insert(box.window).second ? 0 : waited;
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
