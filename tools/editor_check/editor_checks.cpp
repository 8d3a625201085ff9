#include "tools/editor_check/editor_checks.h"

#include "host_double/editor_messages.h"
#include "tools/editor_check/screenshot.h"
#include "tools/job_report/job_report.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <utility>

namespace {

constexpr unsigned kAskTimeoutMs = 30000; // generous: the emulated arm64 Wine is slow
constexpr unsigned kPictureTimeoutMs = 60000;
constexpr DWORD kBoxGoneWaitMs = 10000;
constexpr DWORD kCloseWaitMs = 30000;
const wchar_t kPluginName[] = L"Tamrel Templates";
const wchar_t kTemplatesAway[] = L"\\plugins\\tamrel_templates.away-for-the-editor-check";

struct TemplateCommand {
    const wchar_t* item;
    const wchar_t* file;
};
const TemplateCommand kTemplateCommands[] = {{L"Room", L"room.c"},
                                             {L"Object", L"object.c"},
                                             {L"Armour", L"armour.c"},
                                             {L"Weapon", L"weapon.c"},
                                             {L"NPC", L"npc.c"}};
const wchar_t* const kItems[] = {L"Room", L"Object", L"Armour", L"Weapon", L"NPC", L"About"};

void say(Report& report, const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    report.lines.push_back(line);
}

void record(Report& report, bool ok, const std::string& name, const std::string& detail = {}) {
    if (ok) {
        ++report.passed;
        say(report, "ok: " + name + (detail.empty() ? "" : " (" + detail + ")"));
    } else {
        ++report.failed;
        say(report, "FAILED: " + name + (detail.empty() ? "" : ": " + detail));
    }
}

std::wstring templatesFolder(const CheckRun& run) {
    return run.editorFolder + L"\\plugins\\tamrel_templates";
}

std::wstring agentFolder(const CheckRun& run) {
    return run.editorFolder + L"\\plugins\\" + kAgentName;
}

struct State {
    bool answered = false;
    int view = -1;
    int inMain = 0;
    int inSecond = 0;
    std::string text; // the current view's document
};

State askState(const CheckRun& run, unsigned timeoutMs = kAskTimeoutMs) {
    State state;
    std::vector<char> answer;
    if (!askAgent(run.agent, kAskState, {}, answer, timeoutMs) ||
        answer.size() < sizeof(AgentState)) {
        return state;
    }
    AgentState fixed = {};
    std::memcpy(&fixed, answer.data(), sizeof fixed);
    if (answer.size() != sizeof fixed + fixed.textLength) {
        return state;
    }
    state.answered = true;
    state.view = fixed.currentView;
    state.inMain = fixed.openInMain;
    state.inSecond = fixed.openInSecond;
    state.text.assign(answer.data() + sizeof fixed, fixed.textLength);
    return state;
}

struct Submenu {
    std::wstring name;
    std::vector<std::pair<UINT, std::wstring>> items; // command id, text
};

std::vector<Submenu> askMenu(const CheckRun& run) {
    std::vector<char> answer;
    std::vector<Submenu> menu;
    if (!askAgent(run.agent, kAskMenu, {}, answer, kAskTimeoutMs)) {
        return menu;
    }
    std::wstring text = answerText(answer);
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(L'\n', start);
        std::wstring line = text.substr(start, end - start);
        start = end == std::wstring::npos ? text.size() : end + 1;
        if (line.empty()) {
            continue;
        }
        if (line[0] != L'\t') {
            menu.push_back({line, {}});
        } else if (!menu.empty()) {
            std::size_t tab = line.find(L'\t', 1);
            UINT id = static_cast<UINT>(std::wcstoul(line.c_str() + 1, nullptr, 10));
            menu.back().items.emplace_back(id,
                                           tab == std::wstring::npos ? L"" : line.substr(tab + 1));
        }
    }
    return menu;
}

// What picking a menu item brought about.
struct Outcome {
    State before;
    State after;
    std::vector<EditorBox> boxes; // every box it showed, each answered with OK
};

// Picks the item as a click does and answers every box it shows with OK, as a person would.
// The state is asked after the pick: the agent answers once the editor's thread takes
// messages again, when the command has ended or while one of its boxes waits.
Outcome pick(CheckRun& run, UINT id) {
    Outcome outcome;
    outcome.before = askState(run);
    HWND main = editorMainWindow(run.editor);
    SendNotifyMessageW(main, WM_COMMAND, MAKEWPARAM(id, 0), 0);
    std::set<HWND> answered;
    for (int round = 0; round < 50; ++round) {
        State state = askState(run);
        std::vector<EditorBox> boxes = editorBoxes(run.editor);
        bool waiting = false;
        for (const EditorBox& box : boxes) {
            if (answered.insert(box.window).second) {
                outcome.boxes.push_back(box);
                answerBox(box, IDOK);
            }
            waiting = true;
        }
        if (!waiting) {
            outcome.after = state;
            return outcome;
        }
        for (DWORD waited = 0; waited < kBoxGoneWaitMs; waited += 20) {
            bool open = false;
            for (HWND box : answered) {
                open = open || (IsWindow(box) && IsWindowVisible(box));
            }
            if (!open) {
                break;
            }
            Sleep(20);
        }
    }
    return outcome;
}

std::string describeBoxes(const std::vector<EditorBox>& boxes) {
    std::string text;
    for (const EditorBox& box : boxes) {
        text += (text.empty() ? "" : "; ") + describeBox(box);
    }
    return text;
}

int opened(const Outcome& outcome) {
    return outcome.after.inMain + outcome.after.inSecond - outcome.before.inMain -
           outcome.before.inSecond;
}

std::wstring trimmedLineEnds(std::wstring text) {
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r')) {
        text.pop_back();
    }
    return text;
}

void savePicture(CheckRun& run, const wchar_t* name, const char* what) {
    if (run.pictures.empty()) {
        return;
    }
    std::wstring path = run.pictures + L"\\" + name;
    Screenshot picture = saveScreenshot(path);
    if (!picture.error.empty()) {
        say(run.report, std::string("note: no picture of ") + what + ": " + picture.error);
    } else if (picture.oneColour) {
        say(run.report, std::string("note: the picture of ") + what + " (" + utf8(path) +
                            ") is of one colour: there was no desktop to see");
    } else {
        say(run.report, std::string("picture of ") + what + ": " + utf8(path));
    }
}

void pictureOfSubmenu(CheckRun& run) {
    if (run.pictures.empty()) {
        return;
    }
    std::wstring path = run.pictures + L"\\submenu.bmp";
    std::wstring argument = std::wstring(kPluginName) + L"\n" + path;
    std::vector<char> request(reinterpret_cast<const char*>(argument.data()),
                              reinterpret_cast<const char*>(argument.data() + argument.size()));
    std::vector<char> answer;
    if (!askAgent(run.agent, kShowSubmenuForPicture, request, answer, kPictureTimeoutMs)) {
        say(run.report, "note: no picture of the open submenu: the agent did not answer");
    } else if (!answer.empty()) {
        say(run.report, "note: no picture of the open submenu: " + utf8(answerText(answer)));
    } else {
        say(run.report, "picture of the open submenu: " + utf8(path));
    }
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
        for (const EditorBox& box : editorBoxes(run.editor)) {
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
    std::vector<EditorBox> boxes = editorBoxes(run.editor);
    seen += boxes.empty() ? ", no box" : ", boxes " + describeBoxes(boxes);
    return seen;
}

void checkTemplateCommand(CheckRun& run, UINT id, const TemplateCommand& command,
                          const char* when) {
    std::string name = utf8(command.item) + when + " opens one new document holding " +
                       utf8(command.file) + " as read in text mode";
    std::string expected;
    if (!readWholeFile(templatesFolder(run) + L"\\" + command.file, L"rt", expected)) {
        record(run.report, false, name, "the template cannot be read here");
        return;
    }
    Outcome outcome = pick(run, id);
    std::string problem;
    if (!outcome.after.answered) {
        problem = "the editor did not answer after the command";
    } else if (!outcome.boxes.empty()) {
        problem = "it showed " + describeBoxes(outcome.boxes);
    } else if (opened(outcome) != 1) {
        problem = "it opened " + std::to_string(opened(outcome)) + " documents";
    } else if (outcome.after.text != expected) {
        problem = "the document holds " + std::to_string(outcome.after.text.size()) +
                  " bytes that are not the " + std::to_string(expected.size()) + " of the template";
    }
    record(run.report, problem.empty(), name,
           problem.empty() ? std::to_string(expected.size()) + " bytes" : problem);
}

void checkAbout(CheckRun& run, UINT id) {
    Outcome outcome = pick(run, id);
    std::string problem;
    if (outcome.boxes.size() != 1) {
        problem = std::to_string(outcome.boxes.size()) + " boxes: " + describeBoxes(outcome.boxes);
    } else {
        const EditorBox& box = outcome.boxes[0];
        std::wstring text = trimmedLineEnds(box.text);
        std::size_t lineFeed = text.find(L'\n');
        if (box.title != L"About Tamrel Templates" || lineFeed == std::wstring::npos ||
            text.find(L'\n', lineFeed + 1) != std::wstring::npos) {
            problem = "the box is " + describeBox(box);
        }
    }
    if (problem.empty() && (!outcome.after.answered || opened(outcome) != 0)) {
        problem = "a document opened, or the editor did not answer";
    }
    record(run.report, problem.empty(), "About shows its box, with two lines",
           problem.empty() ? describeBoxes(outcome.boxes) : problem);
}

void checkSecondView(CheckRun& run, UINT id) {
    const TemplateCommand& room = kTemplateCommands[0];
    std::string name =
        "Room, with the second view current, fills a new document of the second view";
    DWORD_PTR result = 0;
    SendMessageTimeoutW(editorMainWindow(run.editor), WM_COMMAND,
                        MAKEWPARAM(IDM_VIEW_GOTO_ANOTHER_VIEW, 0), 0, SMTO_NORMAL, kAskTimeoutMs,
                        &result);
    State moved = askState(run);
    if (moved.view != 1) {
        record(run.report, false, name,
               "the editor's second view did not become current (view " +
                   std::to_string(moved.view) + ")");
        return;
    }
    std::string expected;
    readWholeFile(templatesFolder(run) + L"\\" + room.file, L"rt", expected);
    Outcome outcome = pick(run, id);
    std::string problem;
    if (!outcome.boxes.empty()) {
        problem = "it showed " + describeBoxes(outcome.boxes);
    } else if (outcome.after.view != 1 || outcome.after.inSecond != outcome.before.inSecond + 1 ||
               outcome.after.inMain != outcome.before.inMain) {
        problem = "the new document is not the second view's (view " +
                  std::to_string(outcome.after.view) + ", main " +
                  std::to_string(outcome.before.inMain) + " -> " +
                  std::to_string(outcome.after.inMain) + ", second " +
                  std::to_string(outcome.before.inSecond) + " -> " +
                  std::to_string(outcome.after.inSecond) + ")";
    } else if (outcome.after.text != expected) {
        problem = "the second view's new document does not hold room.c";
    }
    record(run.report, problem.empty(), name, problem);
}

void checkWithoutTemplates(CheckRun& run, const std::vector<UINT>& ids) {
    std::wstring away = run.editorFolder + kTemplatesAway;
    run.templatesAway = MoveFileW(templatesFolder(run).c_str(), away.c_str()) != 0;
    const DWORD renameError = GetLastError();
    for (std::size_t i = 0; i < ids.size(); ++i) {
        std::string name = "with plugins\\tamrel_templates renamed away, " +
                           utf8(kTemplateCommands[i].item) +
                           " shows \"Can not read template!\" and opens no document";
        if (!run.templatesAway) {
            record(run.report, false, name,
                   "the folder could not be renamed (error " + std::to_string(renameError) + ")");
            continue;
        }
        Outcome outcome = pick(run, ids[i]);
        bool ok = outcome.after.answered && opened(outcome) == 0 && outcome.boxes.size() == 1 &&
                  trimmedLineEnds(outcome.boxes[0].text) == L"Can not read template!" &&
                  outcome.boxes[0].title == L"Tamrel Templates";
        record(run.report, ok, name,
               outcome.boxes.empty()
                   ? "no box, " + std::to_string(opened(outcome)) + " documents opened"
                   : describeBoxes(outcome.boxes));
    }
    if (run.templatesAway && MoveFileW(away.c_str(), templatesFolder(run).c_str())) {
        run.templatesAway = false;
    }
}

// The commands of the plug-in's submenu by name; false when the menu is not as expected.
bool checkMenu(CheckRun& run, std::vector<UINT>& ids) {
    std::vector<Submenu> menu = askMenu(run);
    const Submenu* plugin = nullptr;
    std::string submenus;
    for (const Submenu& submenu : menu) {
        submenus += (submenus.empty() ? "" : ", ") + utf8(submenu.name);
        if (submenu.name == kPluginName) {
            plugin = &submenu;
        }
    }
    std::string name = "Plugins > Tamrel Templates holds exactly Room, Object, Armour, Weapon, "
                       "NPC, About, in order";
    if (plugin == nullptr) {
        record(run.report, false, name,
               "Plugins holds " + (submenus.empty() ? std::string("nothing") : submenus));
        return false;
    }
    std::string found;
    bool same = plugin->items.size() == std::size(kItems);
    for (std::size_t i = 0; i < plugin->items.size(); ++i) {
        found += (found.empty() ? "" : ", ") + utf8(plugin->items[i].second);
        same = same && plugin->items[i].second == kItems[i];
        ids.push_back(plugin->items[i].first);
    }
    record(run.report, same, name, same ? "" : "it holds " + found);
    return same;
}

void failNotRun(CheckRun& run, const std::string& why) {
    for (const char* name :
         {"each template command opens its template", "About shows its box",
          "a command with the second view current fills the second view",
          "without the templates, each command shows \"Can not read template!\""}) {
        record(run.report, false, name, "not run: " + why);
    }
}

} // namespace

std::string prepareEditorFolder(CheckRun& run) {
    std::wstring away = run.editorFolder + kTemplatesAway;
    if (GetFileAttributesW(away.c_str()) != INVALID_FILE_ATTRIBUTES &&
        GetFileAttributesW(templatesFolder(run).c_str()) == INVALID_FILE_ATTRIBUTES) {
        MoveFileW(away.c_str(), templatesFolder(run).c_str());
        say(run.report,
            "note: brought back plugins\\tamrel_templates, which an interrupted check had renamed");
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
    if (run.templatesAway) {
        MoveFileW((run.editorFolder + kTemplatesAway).c_str(), templatesFolder(run).c_str());
        run.templatesAway = false;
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
        savePicture(run, L"not-up.bmp", "the screen when the editor did not come up");
        failNotRun(run, "the editor did not come up");
        endEditor(run.editor);
        closeAgentLink(run.agent);
        return;
    }
    std::vector<UINT> ids;
    bool menuLoaded = false;
    for (const Submenu& submenu : askMenu(run)) {
        menuLoaded = menuLoaded || submenu.name == kPluginName;
    }
    record(run.report, loadFailures.empty() && menuLoaded,
           "the plug-in loaded, with no load-failure box",
           loadFailures.empty() ? (menuLoaded ? "" : "Plugins has no Tamrel Templates")
                                : "answered No to " + describeBoxes(loadFailures));
    if (!checkMenu(run, ids)) {
        failNotRun(run, "the submenu is not as expected");
    } else {
        for (std::size_t i = 0; i < std::size(kTemplateCommands); ++i) {
            checkTemplateCommand(run, ids[i], kTemplateCommands[i], "");
            if (i == 0) {
                savePicture(run, L"room-document.bmp", "the document Room filled");
            }
        }
        pictureOfSubmenu(run);
        checkAbout(run, ids[5]);
        checkSecondView(run, ids[0]);
        checkWithoutTemplates(run, std::vector<UINT>(ids.begin(), ids.begin() + 5));
    }
    bool closed = closeEditor(run.editor, kCloseWaitMs);
    record(run.report, closed, "the editor closed when asked, saving nothing",
           closed ? ""
                  : "it was still running after " + std::to_string(kCloseWaitMs / 1000) +
                        " s, and was ended");
    closeAgentLink(run.agent);
}

void finishReport(const Report& report, const std::wstring& editorFolder) {
    std::string closing =
        std::to_string(report.passed) + " passed, " + std::to_string(report.failed) + " failed";
    std::printf("%s\n", closing.c_str());
    std::fflush(stdout);
    addToJobSummary("Editor check of " + utf8(editorFolder) + ": " + closing, report.lines);
}
