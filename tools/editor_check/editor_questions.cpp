#include "tools/editor_check/editor_questions.h"

#include "tools/job_report/job_report.h"

#include <cstring>
#include <cwchar>
#include <set>

namespace {

constexpr DWORD kBoxGoneWaitMs = 10000;

std::vector<std::wstring> fields(const std::wstring& line) {
    std::vector<std::wstring> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t tab = line.find(L'\t', start);
        if (tab == std::wstring::npos || parts.size() == 3) { // the text may hold a tab
            parts.push_back(line.substr(start));
            return parts;
        }
        parts.push_back(line.substr(start, tab - start));
        start = tab + 1;
    }
}

MenuEntry entryOf(const std::wstring& id, const std::wstring& bits, const std::wstring& text) {
    MenuEntry entry;
    entry.id = static_cast<UINT>(std::wcstoul(id.c_str(), nullptr, 10));
    const auto both = static_cast<UINT>(std::wcstoul(bits.c_str(), nullptr, 10));
    entry.type = both >> 16;
    entry.state = both & 0xFFFF;
    entry.text = text;
    return entry;
}

} // namespace

State askState(const CheckRun& run, unsigned timeoutMs) {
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
    state.textArea = fixed.textArea;
    state.text.assign(answer.data() + sizeof fixed, fixed.textLength);
    return state;
}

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
        std::vector<std::wstring> parts = fields(line);
        if (parts[0] == L"S" && parts.size() >= 3) {
            menu.push_back({entryOf(L"0", parts[1], line.substr(3 + parts[1].size())), {}});
        } else if (parts[0] == L"I" && parts.size() == 4 && !menu.empty()) {
            menu.back().items.push_back(entryOf(parts[1], parts[2], parts[3]));
        }
    }
    return menu;
}

// The state is asked after the pick: the agent answers once the editor's thread takes
// messages again, when the command has ended or while one of its boxes waits.
Outcome pick(CheckRun& run, UINT id, unsigned timeoutMs) {
    Outcome outcome;
    outcome.before = askState(run);
    HWND main = editorMainWindow(run.editor);
    SendNotifyMessageW(main, WM_COMMAND, MAKEWPARAM(id, 0), 0);
    std::set<HWND> answered;
    for (int round = 0; round < 50; ++round) {
        State state = askState(run, timeoutMs);
        std::vector<EditorBox> boxes = editorBoxes(run.editor, kBoxReadLimitMs);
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

int opened(const Outcome& outcome) {
    return outcome.after.inMain + outcome.after.inSecond - outcome.before.inMain -
           outcome.before.inSecond;
}

std::string describeBoxes(const std::vector<EditorBox>& boxes) {
    std::string text;
    for (const EditorBox& box : boxes) {
        text += (text.empty() ? "" : "; ") + describeBox(box);
    }
    return text;
}
