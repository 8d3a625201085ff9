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
    HWND owner = nullptr;
    std::wstring ownerClass;
    bool offersNo = false;   // a Yes/No box: a failed load, or whether to save
    std::string readFailure; // empty when the box was read whole
};

// The message boxes the editor's process shows now, each read whole: its title, text and
// buttons are read again until two reads agree and the box has its buttons, for at most
// `readLimitMs` (a slow machine fills a box after it shows). A box that could not be read
// whole says so in readFailure, and what was read is not to be judged.
std::vector<EditorBox> editorBoxes(const EditorProcess& editor, DWORD readLimitMs);
// Answers a box with the button of that identifier (IDOK, IDNO ...), as a click does.
void answerBox(const EditorBox& box, int button);

// "the title": "the text" [buttons], and its owner, in UTF-8 for reports, with line ends
// shown as \r and \n.
std::string describeBox(const EditorBox& box);

// Closes the editor as a person would, answering No to every question whether to save, and
// ends it when it does not close within `waitMs` of the last question. True when it closed
// by itself.
bool closeEditor(EditorProcess& editor, DWORD waitMs);

// Ends the editor and its job at once, and closes their handles.
void endEditor(EditorProcess& editor);
