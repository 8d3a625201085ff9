// The template commands against the host double: which file, which document, which view,
// the exact messages, and what the user sees when a template cannot be read.
#include "insertion_fixture.h"

#include "host_double/wine.h"

#include <windows.h>

#include <climits>

namespace {

using namespace std::string_literals;

// A menu position paired with the template file that its command reads.
struct TemplateCommand {
    int position;
    const char* fileName;
};

// The five commands in menu order.
const TemplateCommand kTemplateCommands[] = {
    {kRoom, "room.c"},     {kObject, "object.c"}, {kArmour, "armour.c"},
    {kWeapon, "weapon.c"}, {kNpc, "npc.c"},
};

// What the user sees when a template cannot be read: exactly one box with an OK button and no
// owner window, though SetUp makes the host's main window active.
void expectUnreadableTemplateBox(const std::vector<CaughtMessageBox>& boxes) {
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, L"Tamrel Templates");
    EXPECT_EQ(boxes[0].text, L"Can not read template!\n");
    EXPECT_EQ(boxes[0].buttons, std::vector<std::wstring>{L"OK"});
    EXPECT_EQ(boxes[0].owner, nullptr);
}

// OPEN_EXISTING makes a missing template fail instead of being created.
HANDLE openTemplate(const std::string& fileName, DWORD access, DWORD share) {
    return CreateFileA(templatePath(fileName).c_str(), access, share, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// True when nothing holds the template open any more: an exclusive open succeeds.
bool templateIsClosed(const std::string& fileName) {
    // Share mode 0 fails while any other handle to the file is open, read-only or not.
    HANDLE file = openTemplate(fileName, GENERIC_READ | GENERIC_WRITE, 0);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    CloseHandle(file);
    return true;
}

class TemplateInsertionTest : public InsertionTest {};

// Each template holds its own name, so the new document's text shows which file its command read.
TEST_F(TemplateInsertionTest, EachCommandReadsItsOwnTemplate) {
    for (const TemplateCommand& command : kTemplateCommands) {
        scratch.writeFile(templatePath(command.fileName), "// "s + command.fileName + "\n");
    }
    for (const TemplateCommand& command : kTemplateCommands) {
        SCOPED_TRACE(command.fileName);
        // New documents are appended, so the one this command opens sits at index `before`.
        std::size_t before = host->documentCount();
        EXPECT_TRUE(runCommand(command.position).empty());
        ASSERT_EQ(host->documentCount(), before + 1);
        EXPECT_EQ(host->documentText(before), "// "s + command.fileName + "\n");
        EXPECT_TRUE(templateIsClosed(command.fileName));
    }
}

// The "s" literal keeps the embedded NUL, so the template is six bytes long.
TEST_F(TemplateInsertionTest, SendsOneEmptySetTextThenOneAppendPerByte) {
    ASSERT_TRUE(insertRoom("a\r\nb\0\xFF"s).empty());

    const std::vector<ReceivedMessage>& sent = host->messages();
    // One new-document command, one question for the current view, one empty SCI_SETTEXT, then
    // five appends: the six bytes less the CR of the CRLF give 3 + 5 = 8 messages.
    ASSERT_EQ(sent.size(), 8u);
    EXPECT_EQ(sent[0].target, MessageTarget::host);
    EXPECT_EQ(sent[0].message, NPPM_MENUCOMMAND);
    EXPECT_EQ(sent[0].wParam, 0u);
    EXPECT_EQ(sent[0].lParam, IDM_FILE_NEW);
    EXPECT_EQ(sent[1].target, MessageTarget::host);
    EXPECT_EQ(sent[1].message, NPPM_GETCURRENTSCINTILLA);
    EXPECT_EQ(sent[1].wParam, 0u);
    EXPECT_EQ(sent[2].target, MessageTarget::mainView);
    EXPECT_EQ(sent[2].message, SCI_SETTEXT);
    EXPECT_EQ(sent[2].wParam, 0u);
    EXPECT_EQ(sent[2].bytes, "");
    // The NUL and 0xFF go through as single bytes, each in its own append of length 1.
    const std::string expected = "a\nb\0\xFF"s;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sent[3 + i].target, MessageTarget::mainView);
        EXPECT_EQ(sent[3 + i].message, SCI_APPENDTEXT);
        EXPECT_EQ(sent[3 + i].wParam, 1u);
        EXPECT_EQ(sent[3 + i].bytes, expected.substr(i, 1));
    }
    EXPECT_EQ(host->viewText(kMainView), expected);
}

// No template is written, so the folder is missing; the test wants nothing sent to the host at
// all, so the template must be opened before the new document is made.
TEST_F(TemplateInsertionTest, MissingFolderShowsTheBoxForEveryCommandAndCreatesNothing) {
    for (const TemplateCommand& command : kTemplateCommands) {
        SCOPED_TRACE(command.fileName);
        expectUnreadableTemplateBox(runCommand(command.position));
    }
    EXPECT_EQ(host->documentCount(), 0u);
    EXPECT_TRUE(host->messages().empty());
}

TEST_F(TemplateInsertionTest, TemplateThatCannotBeOpenedShowsTheBox) {
    // Held open elsewhere with no sharing at all.
    scratch.writeFile(templatePath("room.c"), "room r;\n");
    // With no sharing granted, the plug-in's own open fails while this handle is held.
    HANDLE holder = openTemplate("room.c", GENERIC_READ, 0);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    expectUnreadableTemplateBox(runCommand(kRoom));
    CloseHandle(holder);

    // A folder standing where the template should be.
    scratch.makeFolder(templatePath("object.c"));
    expectUnreadableTemplateBox(runCommand(kObject));

    EXPECT_EQ(host->documentCount(), 0u);
    EXPECT_TRUE(host->messages().empty());
}

// The host's answer to "which view is current" picks the view: 0 the main view, and any
// other answer the second view, 1 or a value the editor does not define.
struct ViewAnswer {
    int answer;
    int expectedView;
};

// Values the editor defines and ones it does not, including both ends of int's range and a
// negative number.
const ViewAnswer kViewAnswers[] = {
    {0, kMainView},    {1, kSecondView},       {2, kSecondView},
    {-2, kSecondView}, {INT_MAX, kSecondView}, {INT_MIN, kSecondView},
};

TEST_F(TemplateInsertionTest, ViewAnswerZeroPicksTheMainViewAndEveryOtherTheSecond) {
    for (const ViewAnswer& answer : kViewAnswers) {
        SCOPED_TRACE(answer.answer);
        // A fresh host for each answer, told to the plug-in again, so documents and messages from
        // earlier rounds are not counted.
        host = std::make_unique<HostDouble>();
        plugin.setInfo(host->handles());
        const int otherView = answer.expectedView == kMainView ? kSecondView : kMainView;
        // The other view gets text of its own, so that a write there would show.
        SendMessageW(host->view(otherView), SCI_SETTEXT, 0, reinterpret_cast<LPARAM>("other"));
        host->setCurrentView(answer.expectedView);
        host->answerCurrentViewWith(answer.answer);
        // Only the command's own messages are then checked for one sent to the other view.
        host->clearMessages();

        ASSERT_TRUE(insertRoom("room r;\r\n").empty());

        ASSERT_EQ(host->documentCount(), 1u);
        EXPECT_EQ(host->documentView(0), answer.expectedView);
        EXPECT_EQ(host->viewText(answer.expectedView), "room r;\n");
        EXPECT_EQ(host->viewText(otherView), "other");
        const MessageTarget otherTarget =
            otherView == kMainView ? MessageTarget::mainView : MessageTarget::secondView;
        for (const ReceivedMessage& message : host->messages()) {
            EXPECT_NE(message.target, otherTarget) << "message " << message.message;
        }
    }
}

// The document is made, but no text is sent once the view is unknown: exactly two messages, and
// the template is still left closed.
TEST_F(TemplateInsertionTest, UnknownViewLeavesTheNewDocumentEmptyWithoutABox) {
    host->setCurrentView(kViewUnknown);

    EXPECT_TRUE(insertRoom("room r;\n").empty());

    ASSERT_EQ(host->documentCount(), 1u);
    EXPECT_EQ(host->documentText(0), "");
    ASSERT_EQ(host->messages().size(), 2u);
    EXPECT_EQ(host->messages()[0].message, NPPM_MENUCOMMAND);
    EXPECT_EQ(host->messages()[1].message, NPPM_GETCURRENTSCINTILLA);
    EXPECT_TRUE(templateIsClosed("room.c"));
}

// Three picks give three documents; the third holds the rewritten text, so the file is read again
// at every pick.
TEST_F(TemplateInsertionTest, EachPickOpensItsOwnDocumentAndReadsTheFileAnew) {
    scratch.writeFile(templatePath("npc.c"), "npc first;\n");
    ASSERT_TRUE(runCommand(kNpc).empty());
    ASSERT_TRUE(runCommand(kNpc).empty());
    scratch.writeFile(templatePath("npc.c"), "npc edited;\n");
    ASSERT_TRUE(runCommand(kNpc).empty());

    ASSERT_EQ(host->documentCount(), 3u);
    EXPECT_EQ(host->documentText(0), "npc first;\n");
    EXPECT_EQ(host->documentText(1), "npc first;\n");
    EXPECT_EQ(host->documentText(2), "npc edited;\n");
}

TEST_F(TemplateInsertionTest, OtherProgramsMayWriteTheTemplateWhileItIsRead) {
    scratch.writeFile(templatePath("weapon.c"), "weapon w;\n");
    bool checked = false;
    // The check runs while the plug-in is inside the command, when the empty SCI_SETTEXT arrives.
    host->onMessage = [&](const ReceivedMessage& message) {
        if (message.message != SCI_SETTEXT) {
            return;
        }
        // The plug-in holds the template open here, between the new document and the text.
        EXPECT_FALSE(templateIsClosed("weapon.c"));
        // The writer grants read sharing to match the plug-in's open handle; the open succeeds
        // only if the plug-in granted write sharing in turn.
        HANDLE writer = openTemplate("weapon.c", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
        EXPECT_NE(writer, INVALID_HANDLE_VALUE) << "error " << GetLastError();
        CloseHandle(writer);
        checked = true;
    };

    EXPECT_TRUE(runCommand(kWeapon).empty());

    EXPECT_TRUE(checked);
    EXPECT_EQ(host->documentText(0), "weapon w;\n");
    EXPECT_TRUE(templateIsClosed("weapon.c"));
}

// The folder beside this program that holds a template whose reads fail, made by the
// Linux build tree; empty when there is none.
std::string readErrorFixture() {
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path, length);
    // The program's folder is the path up to its last backslash.
    folder = folder.substr(0, folder.rfind('\\')) + "\\fixtures\\read-error";
    DWORD attributes = GetFileAttributesA(folder.c_str());
    bool present = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    return present ? folder : std::string();
}

// A read that fails after the template was opened is reported, not passed off as a
// complete template; the document the host already made stays as it is.
TEST_F(TemplateInsertionTest, ReadErrorAfterOpeningShowsTheBox) {
    // Skipped when not under Wine or when the fixture folder is missing.
    if (!runningUnderWine() || readErrorFixture().empty()) {
        GTEST_SKIP() << "the failing template is a Linux fixture read through Wine";
    }
    // Templates are found relative to the current directory, so the Room command reads the
    // fixture's template.
    ASSERT_TRUE(SetCurrentDirectoryA(readErrorFixture().c_str()));

    std::vector<CaughtMessageBox> boxes = runCommand(kRoom);

    // Restored before any assertion, so that a failing ASSERT does not leave the current directory
    // inside the fixture.
    SetCurrentDirectoryA(scratch.path().c_str());
    expectUnreadableTemplateBox(boxes);
    // The document made before the failed read stays, and stays empty.
    ASSERT_EQ(host->documentCount(), 1u);
    EXPECT_EQ(host->documentText(0), "");
}

} // namespace
