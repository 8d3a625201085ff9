// Picking a command many times holds on to nothing: every handle, window and message box
// a command uses is gone when it returns.
#include "plugin_fixture.h"

#include "host_double/process_resources.h"

#include <string>

namespace {

// One run of the repeated pick: with the template installed each pick opens a document, and
// without it each pick shows one message box instead.
struct RepeatedCase {
    const char* name;
    bool templateInstalled;
};

const RepeatedCase kRepeatedCases[] = {
    {"small template", true},
    {"missing template", false},
};

class PluginResourceTest : public PluginTest {};

TEST_F(PluginResourceTest, CommandPicked500TimesLeavesHandlesAndWindowsAsTheyWere) {
    plugin.setInfo(host->handles());
    host->setRecording(false);
    PluginCommand room = commands()[0].pFunc;
    for (const RepeatedCase& repeated : kRepeatedCases) {
        SCOPED_TRACE(repeated.name);
        if (repeated.templateInstalled) {
            // The file has CR LF line ends; the check below expects LF only in the document.
            scratch.writeFile(templatePath("room.c"), "room r;\r\nr.name = \"Hall\";\r\n");
        } else {
            DeleteFileA(templatePath("room.c").c_str());
        }
        // The baselines are taken after this first pick, so only the 500 later picks are measured.
        catchMessageBoxes(room); // first use settles what Wine sets up once
        std::size_t handles = processHandleCount();
        std::size_t windows = threadWindowCount();
        std::size_t documents = host->documentCount();

        constexpr int kPicks = 500;
        std::vector<CaughtMessageBox> boxes = catchMessageBoxes([&] {
            for (int i = 0; i < kPicks; ++i) {
                room();
            }
        });

        EXPECT_GT(handles, 0u) << "the handle count must be readable";
        EXPECT_EQ(processHandleCount(), handles);
        EXPECT_EQ(threadWindowCount(), windows);
        // Without the template, each of the 500 picks must show exactly one box.
        EXPECT_EQ(boxes.size(), repeated.templateInstalled ? 0u : std::size_t{kPicks});
        EXPECT_EQ(host->documentCount(), documents + (repeated.templateInstalled ? kPicks : 0));
        if (repeated.templateInstalled) {
            // The last document shows the CR LF pairs read back as plain LF.
            EXPECT_EQ(host->documentText(host->documentCount() - 1),
                      "room r;\nr.name = \"Hall\";\n");
        }
    }
}

} // namespace
