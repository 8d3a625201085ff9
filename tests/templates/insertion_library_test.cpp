// Template insertion is a library of its own below the plug-in boundary: this program
// links it without the DLL, hands it the host's handles as setInfo would, and runs a
// command straight from it.
#include "host_double/host_double.h"
#include "host_double/message_box_catcher.h"
#include "host_double/scratch_directory.h"
#include "templates/plugin_state.h"
#include "templates/template_insertion.h"

#include <gtest/gtest.h>

namespace {

TEST(InsertionLibraryTest, RunsACommandWithoutThePluginBoundary) {
    ASSERT_TRUE(loadScintilla());
    HostDouble host;
    ScratchDirectory scratch;
    scratch.writeFile(templatePath("armour.c"), "armour a;\r\n");
    hostHandles = host.handles();

    EXPECT_TRUE(catchMessageBoxes(insertArmourTemplate).empty());

    ASSERT_EQ(host.documentCount(), 1u);
    EXPECT_EQ(host.documentText(0), "armour a;\n");
    hostHandles = NppData{};
}

} // namespace
