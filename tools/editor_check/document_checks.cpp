/*
 * Picks each template command and compares the document it opens with the expected text. That text
 * is either the installed template read here in text mode or the check's own expected text.
 * documentProblem does the shared work: it picks with a timeout that grows with the template's
 * size, then reports the first of these that fails: no answer, any box, a document count other
 * than one, and finally the text. checkSecondView first makes the second view current through a
 * WM_COMMAND, then checks that Room's new document lands there and nowhere else.
 */
#include "tools/editor_check/document_checks.h"

#include "host_double/editor_messages.h"
#include "tools/editor_check/check_templates.h"
#include "tools/editor_check/editor_questions.h"
#include "tools/editor_check/picture_checks.h"
#include "tools/job_report/job_report.h"

namespace {

// How long a command may take before the editor answers again: the plug-in appends a byte
// at a time, which costs 0.15 to 1.3 ms in the editor under Wine and is slower still under
// the emulated arm64 Wine. 15 ms a byte leaves room for that; a command that takes longer
// fails its line.
unsigned commandTimeoutMs(std::size_t templateBytes) {
    constexpr unsigned kPerByteMs = 15;
    // For the 66000-byte template this gives 30000 + 66000 * 15 = 1020000 ms, about 17 minutes.
    return kAskTimeoutMs + static_cast<unsigned>(templateBytes) * kPerByteMs;
}

// Where the document first differs from the expected text, shown around that place.
std::string firstDifference(const std::string& document, const std::string& expected) {
    std::size_t at = 0;
    while (at < document.size() && at < expected.size() && document[at] == expected[at]) {
        ++at;
    }
    // Starts ten bytes before the first difference to show some context. If the texts part at byte
    // 25, bytes 15 to 44 of each are shown.
    const std::size_t from = at < 10 ? 0 : at - 10;
    return "the document holds " + std::to_string(document.size()) + " bytes, not the " +
           std::to_string(expected.size()) + " expected; from byte " + std::to_string(from) +
           " it holds \"" + shownBytes(document.substr(from, 30)) + "\" where \"" +
           shownBytes(expected.substr(std::min(from, expected.size()), 30)) + "\" was expected";
}

// Picks the command and checks that it opened one document holding `expected` and showed
// no box; empty when it did, else what it did.
std::string documentProblem(CheckRun& run, UINT id, const std::string& expected) {
    Outcome outcome = pick(run, id, commandTimeoutMs(expected.size()));
    if (!outcome.after.answered) {
        return "the editor did not answer after the command";
    }
    if (!outcome.boxes.empty()) {
        return "it showed " + describeBoxes(outcome.boxes);
    }
    // Two opened documents fail here even when the current one holds the right text.
    if (opened(outcome) != 1) {
        return "it opened " + std::to_string(opened(outcome)) + " documents";
    }
    return outcome.after.text == expected ? std::string()
                                          : firstDifference(outcome.after.text, expected);
}

} // namespace

void checkUserTemplates(CheckRun& run, const std::vector<UINT>& ids) {
    for (std::size_t i = 0; i < ids.size() && i < kTemplateCount; ++i) {
        const SubmenuItem& command = kSubmenu[i];
        std::string name = utf8(command.item) + " opens one new document holding " +
                           utf8(command.file) + " as read in text mode";
        std::string expected;
        // The expected text is the C runtime's text-mode reading of the same file the plug-in
        // reads. An unreadable file fails this command's line, and the loop goes on with the next
        // command.
        if (!readWholeFile(templatesFolder(run) + L"\\" + command.file, L"rt", expected)) {
            record(run.report, false, name, "the template cannot be read here");
            continue;
        }
        std::string problem = documentProblem(run, ids[i], expected);
        record(run.report, problem.empty(), name,
               problem.empty() ? std::to_string(expected.size()) + " bytes" : problem);
        // A picture is taken only after Room, the first command.
        if (i == 0) {
            pictureOfDocument(run, "the document " + utf8(command.item) + " filled",
                              L"room-document.png");
        }
    }
}

void checkCheckTemplates(CheckRun& run, const std::vector<UINT>& ids) {
    for (std::size_t i = 0; i < ids.size() && i < kTemplateCount; ++i) {
        const CheckTemplate& own = checkTemplates()[i];
        std::string name = utf8(kSubmenu[i].item) +
                           " opens one new document holding the check's own " +
                           utf8(kSubmenu[i].file) + " (" + own.holds + ") as read in text mode";
        std::string problem = documentProblem(run, ids[i], own.expected);
        record(run.report, problem.empty(), name,
               problem.empty() ? std::to_string(own.expected.size()) + " bytes" : problem);
    }
}

void checkSecondView(CheckRun& run, UINT roomId) {
    const SubmenuItem& room = kSubmenu[0];
    std::string name =
        utf8(room.item) + ", with the second view current, fills a new document of the second view";
    DWORD_PTR result = 0;
    // The send's result is ignored; whether the view changed is judged by askState afterwards.
    SendMessageTimeoutW(editorMainWindow(run.editor), WM_COMMAND,
                        MAKEWPARAM(IDM_VIEW_GOTO_ANOTHER_VIEW, 0), 0, SMTO_NORMAL, kAskTimeoutMs,
                        &result);
    State moved = askState(run);
    // Nothing is picked when the second view could not be made current.
    if (moved.view != 1) {
        record(run.report, false, name,
               "the editor's second view did not become current (view " +
                   std::to_string(moved.view) + ")");
        return;
    }
    std::string expected;
    // The read's result is ignored; a missing file leaves expected empty, and the text comparison
    // then fails.
    readWholeFile(templatesFolder(run) + L"\\" + room.file, L"rt", expected);
    Outcome outcome = pick(run, roomId, commandTimeoutMs(expected.size()));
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
        problem = "the second view's new document does not hold " + utf8(room.file) + ": " +
                  firstDifference(outcome.after.text, expected);
    }
    record(run.report, problem.empty(), name, problem);
}
