/*
 * Takes the pictures a check run saves and judges each one before reporting it. pictureOfDocument
 * captures the editor's window itself and polls until the text area shows drawn text.
 * pictureOfSubmenu leaves the capture to the agent and reads back its verdict, and
 * pictureWhenNotUp only writes a note. Each does nothing when the run has no pictures folder, and
 * judge turns a verdict into a report line, with a screen of one colour noted rather than failed.
 */
#include "tools/editor_check/picture_checks.h"

#include "tools/editor_check/editor_questions.h"
#include "tools/editor_check/picture.h"
#include "tools/job_report/job_report.h"

namespace {

constexpr DWORD kDrawLimitMs = 30000; // the emulated arm64 Wine draws slowly
// The wait for the agent's answer is 60 s, the draw limit plus 30 s more.
constexpr unsigned kSubmenuAnswerMs = kDrawLimitMs + 30000;

std::wstring picturePath(const CheckRun& run, const wchar_t* file) {
    return run.pictures + L"\\" + file;
}

// Records the verdict on a picture; a screen of one colour is noted, not failed.
void judge(CheckRun& run, const std::string& name, const std::wstring& verdict,
           const std::string& detail, const std::wstring& path) {
    if (verdict == kPictureNoDesktop) {
        say(run.report, "note: " + name + ": not judged, " + detail +
                            ": there is no desktop to see (" + utf8(path) + ")");
        return;
    }
    // Only kPictureShows passes; a failed picture gives its detail without the path, the other
    // verdicts give the detail and the path.
    record(run.report, verdict == kPictureShows, name,
           verdict == kPictureFailed ? "no picture: " + detail : detail + ": " + utf8(path));
}

} // namespace

void pictureOfDocument(CheckRun& run, const std::string& what, const wchar_t* file) {
    if (run.pictures.empty()) {
        return;
    }
    const std::string name = "the picture of " + what + " shows its text";
    const std::wstring path = picturePath(run, file);
    const DWORD started = GetTickCount();
    for (;;) {
        State state = askState(run);
        RECT window = {};
        Picture picture;
        // Any of these failures ends the check at once with a failed line; only a capture that
        // succeeded goes on to be judged.
        std::string failure = !state.answered ? "the editor did not answer"
                              : !GetWindowRect(editorMainWindow(run.editor), &window)
                                  ? "the editor's window is gone"
                                  : captureScreen(window, picture);
        if (!failure.empty()) {
            judge(run, name, kPictureFailed, failure, path);
            return;
        }
        RECT text = state.textArea;
        // The text area comes in screen coordinates, and shifting it by the window's corner puts
        // it in the picture's: a text area at (120, 200) in a window at (100, 150) becomes (20,
        // 50).
        OffsetRect(&text, -window.left, -window.top);
        const bool drawn = markedPixels(picture, text) >= kDrawnTextPixels;
        const bool late = GetTickCount() - started >= kDrawLimitMs;
        // A document with nothing to draw shows a blank text area at once: no wait helps it.
        const bool nothingToDraw = state.text.find_first_not_of(" \t\r\n") == std::string::npos;
        // A one-colour screen also ends the wait, and the verdict below takes it before drawn or
        // blank.
        if (drawn || late || nothingToDraw || oneColour(picture)) {
            std::string saved = savePng(picture, path);
            judge(run, name,
                  !saved.empty()       ? kPictureFailed
                  : oneColour(picture) ? kPictureNoDesktop
                  : drawn              ? kPictureShows
                                       : kPictureBlank,
                  !saved.empty()  ? saved
                  : drawn         ? "the editor with the text drawn"
                  : nothingToDraw ? "the text area is blank: the current document holds no text"
                                  : "the text area stayed blank for " +
                                        std::to_string(kDrawLimitMs / 1000) + " s",
                  path);
            return;
        }
        Sleep(100); // the editor paints when its thread is free again
    }
}

void pictureOfSubmenu(CheckRun& run) {
    if (run.pictures.empty()) {
        return;
    }
    const std::string name = "the picture of the open submenu shows its items";
    const std::wstring path = picturePath(run, L"submenu.png");
    std::wstring argument = std::wstring(kPluginName) + L"\n" + path;
    // The request is the plug-in's name and the path, split by a newline, sent as the raw UTF-16
    // bytes of the string.
    std::vector<char> request(reinterpret_cast<const char*>(argument.data()),
                              reinterpret_cast<const char*>(argument.data() + argument.size()));
    std::vector<char> answer;
    if (!askAgent(run.agent, kShowSubmenuForPicture, request, answer, kSubmenuAnswerMs)) {
        judge(run, name, kPictureFailed, "the agent did not answer", path);
        return;
    }
    std::wstring text = answerText(answer);
    std::size_t colon = text.find(L": ");
    // The answer is read as "verdict: detail"; one without ": " fails, with the whole text as its
    // detail.
    std::wstring verdict = colon == std::wstring::npos ? kPictureFailed : text.substr(0, colon);
    judge(run, name, verdict, utf8(colon == std::wstring::npos ? text : text.substr(colon + 2)),
          path);
}

void pictureWhenNotUp(CheckRun& run) {
    if (run.pictures.empty()) {
        return;
    }
    const std::wstring path = picturePath(run, L"not-up.png");
    // When the editor has already ended, its exit status is noted in place of a picture.
    if (!editorRunning(run.editor)) {
        say(run.report, "note: no picture of the editor: it had ended, with status " +
                            std::to_string(editorExitCode(run.editor)));
        return;
    }
    Picture picture;
    std::string failure = captureScreen(wholeScreen(), picture);
    if (failure.empty()) {
        failure = savePng(picture, path);
    }
    // Every outcome here is a note, never a pass or fail line.
    say(run.report, !failure.empty() ? "note: no picture of the screen: " + failure
                    : oneColour(picture)
                        ? "note: the picture of the screen (" + utf8(path) +
                              ") is of one colour: no window of the editor showed on it"
                        : "picture of the screen, the editor not up: " + utf8(path));
}
