/*
 * Picks a submenu command and checks the message boxes it produced. pick returns the boxes it saw
 * and the editor's state before and after, and each check records one line in the report.
 * boxProblem compares one box with an expected title, a text test, a lone OK and no owner, and it
 * gathers every mismatch rather than stopping at the first.
 */
#include "tools/editor_check/box_checks.h"

#include "tools/editor_check/editor_questions.h"
#include "tools/job_report/job_report.h"

namespace {

// What sets the box apart from the expected one: a box with one OK and no owner, of this
// title, whose text passes `textFits`. Empty when nothing does.
template <typename TextFits>
std::string boxProblem(const EditorBox& box, const std::wstring& title, TextFits textFits,
                       const char* expectedText) {
    // A box that was read only in part is reported on its own, since comparing its fields would
    // say little.
    if (!box.readFailure.empty()) {
        return "the box could not be read whole (" + box.readFailure + "): " + describeBox(box);
    }
    std::string problem;
    auto add = [&problem](const std::string& what) {
        // Joins the mismatches with commas, as in "its title is not \"X\", it has an owner
        // window".
        problem += (problem.empty() ? "" : ", ") + what;
    };
    if (box.title != title) {
        add("its title is not \"" + utf8(title) + "\"");
    }
    if (!textFits(box.text)) {
        add(std::string("its text is not ") + expectedText);
    }
    if (box.buttons != std::vector<std::wstring>{L"OK"}) {
        add("it has not one OK button alone");
    }
    if (box.owner != nullptr) {
        add("it has an owner window");
    }
    // The box's description is added only when something differs, so an empty result means the box
    // matches.
    return problem.empty() ? problem : problem + ": " + describeBox(box);
}

} // namespace

void checkAbout(CheckRun& run, UINT id) {
    Outcome outcome = pick(run, id);
    std::string problem;
    if (outcome.boxes.size() != 1) {
        problem = std::to_string(outcome.boxes.size()) + " boxes: " + describeBoxes(outcome.boxes);
    } else {
        auto twoLines = [](const std::wstring& text) {
            std::size_t lineFeed = text.find(L'\n');
            // Exactly one LF, neither first nor last, and no CR. "a\nb" passes, while "\nb",
            // "a\n", "a\r\nb" and "a\nb\nc" all fail.
            return lineFeed != std::wstring::npos && lineFeed > 0 && lineFeed + 1 < text.size() &&
                   text.find(L'\n', lineFeed + 1) == std::wstring::npos &&
                   text.find(L'\r') == std::wstring::npos;
        };
        problem = boxProblem(outcome.boxes[0], L"About Tamrel Templates", twoLines,
                             "two lines parted by one line feed");
    }
    // This runs only once the box itself passes, so a box problem is the one reported. A missing
    // answer or any opened document fails it.
    if (problem.empty() && (!outcome.after.answered || opened(outcome) != 0)) {
        problem = "a document opened, or the editor did not answer";
    }
    record(
        run.report, problem.empty(),
        "About shows one box, \"About Tamrel Templates\", of two lines, with one OK and no owner",
        problem.empty() ? describeBoxes(outcome.boxes) : problem);
}

void checkUnreadableTemplates(CheckRun& run, const std::vector<UINT>& ids, const char* why) {
    // Id i stands for kSubmenu[i]. Ids past kTemplateCount are ignored, and a shorter list checks
    // only its leading commands.
    for (std::size_t i = 0; i < ids.size() && i < kTemplateCount; ++i) {
        std::string name = std::string("with ") + why + ", " + utf8(kSubmenu[i].item) +
                           " shows \"Can not read template!\\n\" and opens no document";
        Outcome outcome = pick(run, ids[i]);
        std::string problem;
        // The tests go in this order: no answer, then documents opened, then the box count, then
        // the box. The first that fails is the problem reported.
        if (!outcome.after.answered) {
            problem = "the editor did not answer after the command";
        } else if (opened(outcome) != 0) {
            problem = "it opened " + std::to_string(opened(outcome)) + " documents";
        } else if (outcome.boxes.size() != 1) {
            problem =
                std::to_string(outcome.boxes.size()) + " boxes: " + describeBoxes(outcome.boxes);
        } else {
            auto exactly = [](const std::wstring& text) {
                return text == L"Can not read template!\n";
            };
            problem = boxProblem(outcome.boxes[0], kPluginName, exactly,
                                 "\"Can not read template!\" and a line feed");
        }
        record(run.report, problem.empty(), name,
               problem.empty() ? describeBoxes(outcome.boxes) : problem);
    }
}
