// The editor the check starts, seen from outside: its windows and message boxes, found by
// enumeration and read by message, which work across processes on Windows and under Wine.
// It runs in a job object that ends it when the check's last handle to the job closes, so
// that no editor outlives the check, however the check ends.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct EditorProcess {
    HANDLE job = nullptr;
    PROCESS_INFORMATION process = {};
};

// Starts FOLDER\notepad++.exe -multiInst -nosession in FOLDER; empty when it started, else
// what failed.
std::string startEditor(const std::wstring& folder, EditorProcess& editor);

bool editorRunning(const EditorProcess& editor);
// The exit status, once it ended.
DWORD editorExitCode(const EditorProcess& editor);

// The editor's main window (class Notepad++), visible; null while there is none.
HWND editorMainWindow(const EditorProcess& editor);
// A window of the editor's process of this class, shown or not; null when there is none.
HWND editorWindowOfClass(const EditorProcess& editor, const wchar_t* windowClass);

struct EditorBox {
    HWND window = nullptr;
    std::wstring title;
    std::wstring text;
    std::vector<std::wstring> buttons; // captions, in window order
    bool offersNo = false;             // a Yes/No box: a failed load, or whether to save
};

// The message boxes the editor's process shows now.
std::vector<EditorBox> editorBoxes(const EditorProcess& editor);
// Answers a box with the button of that identifier (IDOK, IDNO ...), as a click does.
void answerBox(const EditorBox& box, int button);

// "the title: the text [buttons]" in UTF-8, for reports.
std::string describeBox(const EditorBox& box);

// Closes the editor as a person would, answering No to every question whether to save, and
// ends it when it does not close within `waitMs`. True when it closed by itself.
bool closeEditor(EditorProcess& editor, DWORD waitMs);

// Ends the editor and its job at once, and closes their handles.
void endEditor(EditorProcess& editor);
