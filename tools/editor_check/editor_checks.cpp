#include "tools/editor_check/editor_checks.h"

#include "tools/editor_check/box_checks.h"
#include "tools/editor_check/check_templates.h"
#include "tools/editor_check/document_checks.h"
#include "tools/editor_check/editor_questions.h"
#include "tools/editor_check/menu_checks.h"
#include "tools/editor_check/picture_checks.h"
#include "tools/job_report/job_report.h"

#include <cstdio>
#include <set>

namespace {

constexpr DWORD kCloseWaitMs = 30000;

std::wstring agentFolder(const CheckRun& run) {
    return run.editorFolder + L"\\plugins\\" + kAgentName;
}

// Waits for the editor to come up: its main window, the check's agent in it, and a document.
// Answers No to each box that offers to remove a plug-in it could not load. Empty when it
// came up, else what the check saw.
std::string waitUntilUp(CheckRun& run, std::vector<EditorBox>& loadFailures) {
    std::set<HWND> answered;
    DWORD started = GetTickCount();
    while (GetTickCount() - started < run.startTimeoutMs) {
        if (!editorRunning(run.editor)) {
            return "the editor ended with status " + std::to_string(editorExitCode(run.editor));
        }
        for (const EditorBox& box : editorBoxes(run.editor, kBoxReadLimitMs)) {
            if (box.offersNo && answered.insert(box.window).second) {
                loadFailures.push_back(box);
                answerBox(box, IDNO); // Yes would delete the plug-in
            }
        }
        run.agent.agent = editorWindowOfClass(run.editor, kAgentWindowClass);
        if (editorMainWindow(run.editor) != nullptr && run.agent.agent != nullptr) {
            State state = askState(run, 5000);
            if (state.answered && state.inMain + state.inSecond >= 1) {
                return {};
            }
        }
        Sleep(100);
    }
    std::string seen = "within " + std::to_string(run.startTimeoutMs / 1000) + " s: ";
    seen += editorMainWindow(run.editor) != nullptr ? "its main window showed"
                                                    : "no main window showed";
    seen += editorWindowOfClass(run.editor, kAgentWindowClass) != nullptr
                ? ", the check's agent loaded"
                : ", the check's agent did not load";
    std::vector<EditorBox> boxes = editorBoxes(run.editor, kBoxReadLimitMs);
    seen += boxes.empty() ? ", no box" : ", boxes " + describeBoxes(boxes);
    return seen;
}

void failNotRun(CheckRun& run, const std::string& why) {
    for (const char* name :
         {"each template command opens its template", "About shows its box",
          "a command with the second view current fills the second view",
          "each template command opens the check's own template",
          "without the templates, each command shows \"Can not read template!\\n\""}) {
        record(run.report, false, name, "not run: " + why);
    }
}

// The check's own templates in place of the user's, then no templates at all; the user's
// are back afterwards, whatever happened.
void checkWithTemplatesAside(CheckRun& run, const std::vector<UINT>& ids) {
    std::string moved = moveUserTemplatesAway(run);
    std::string installed = moved.empty() ? installCheckTemplates(run) : moved;
    if (installed.empty()) {
        checkCheckTemplates(run, ids);
    } else {
        record(run.report, false, "each template command opens the check's own template",
               "not run: " + installed);
    }
    if (!removeCheckTemplates(run)) {
        record(run.report, false, "the check's own templates are removed again",
               "they are still in " + utf8(templatesFolder(run)));
    } else if (moved.empty()) {
        checkUnreadableTemplates(run, ids, "no plugins\\tamrel_templates");
    }
    if (!moved.empty()) {
        record(run.report, false,
               "without the templates, each command shows \"Can not read template!\\n\"",
               "not run: " + moved);
    }
    std::string back = bringUserTemplatesBack(run);
    if (!back.empty()) {
        record(run.report, false, "the user's templates are back", back);
    }
}

} // namespace

std::string prepareEditorFolder(CheckRun& run) {
    if (templatesAside(run)) {
        std::string back = bringUserTemplatesBack(run);
        if (!back.empty()) {
            return "an interrupted check left the templates aside, and " + back;
        }
        say(run.report, "note: an interrupted check had left the templates aside: its own are "
                        "removed, and plugins\\tamrel_templates is back");
    }
    CreateDirectoryW(agentFolder(run).c_str(), nullptr);
    std::wstring dll = std::wstring(kAgentName) + L".dll";
    wchar_t self[MAX_PATH] = {};
    std::wstring program(self, GetModuleFileNameW(nullptr, self, MAX_PATH));
    std::wstring agent = program.substr(0, program.rfind(L'\\') + 1) + dll;
    if (!CopyFileW(agent.c_str(), (agentFolder(run) + L"\\" + dll).c_str(), FALSE)) {
        return "the check's agent " + utf8(agent) + " could not be put into " +
               utf8(agentFolder(run)) + " (error " + std::to_string(GetLastError()) +
               "): the check needs it beside itself, and to write there";
    }
    return {};
}

void restoreEditorFolder(CheckRun& run) {
    std::string back = bringUserTemplatesBack(run);
    if (!back.empty()) {
        record(run.report, false, "the user's templates are back", back);
    }
    DeleteFileW((agentFolder(run) + L"\\" + kAgentName + L".dll").c_str());
    RemoveDirectoryW(agentFolder(run).c_str());
}

void runEditorChecks(CheckRun& run) {
    openAgentLink(run.agent);
    std::string started = startEditor(run.editorFolder, run.editor);
    std::vector<EditorBox> loadFailures;
    DWORD start = GetTickCount();
    std::string up = started.empty() ? waitUntilUp(run, loadFailures) : started;
    record(run.report, up.empty(), "the editor came up",
           up.empty() ? std::to_string((GetTickCount() - start) / 1000) + " s" : up);
    if (!up.empty()) {
        pictureWhenNotUp(run);
        failNotRun(run, "the editor did not come up");
        endEditor(run.editor);
        closeAgentLink(run.agent);
        return;
    }
    checkLoaded(run, loadFailures);
    std::vector<UINT> ids;
    if (!checkMenu(run, ids)) {
        failNotRun(run, "the submenu is not as expected");
    } else {
        const std::vector<UINT> templateIds(ids.begin(), ids.begin() + kTemplateCount);
        checkUserTemplates(run, templateIds);
        pictureOfSubmenu(run);
        checkAbout(run, ids[kAboutPosition]);
        checkSecondView(run, templateIds.front());
        checkWithTemplatesAside(run, templateIds);
    }
    bool closed = closeEditor(run.editor, kCloseWaitMs);
    record(run.report, closed, "the editor closed when asked, saving nothing",
           closed ? ""
                  : "it was still running " + std::to_string(kCloseWaitMs / 1000) +
                        " s after its last question, and was ended");
    closeAgentLink(run.agent);
}

void finishReport(const Report& report, const std::wstring& editorFolder) {
    std::string closing =
        std::to_string(report.passed) + " passed, " + std::to_string(report.failed) + " failed";
    std::printf("%s\n", closing.c_str());
    std::fflush(stdout);
    addToJobSummary("Editor check of " + utf8(editorFolder) + ": " + closing, report.lines);
}
