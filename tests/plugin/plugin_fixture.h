// Each test loads its own instance of the plug-in DLL, so every test starts from the
// state the host meets at load, and frees it again afterwards.
#pragma once

#include "host_double/host_double.h"
#include "host_double/message_box_catcher.h"
#include "host_double/plugin_library.h"
#include "host_double/scratch_directory.h"
#include "support/placement_report.h"

#include <gtest/gtest.h>

#include <memory>

class PluginTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(loadScintilla());
    }

    void SetUp() override {
        plugin = loadPlugin();
        ASSERT_NE(plugin.module, nullptr) << plugin.error;
        reportPlacementOnce(plugin);
        host = std::make_unique<HostDouble>();
    }

    void TearDown() override {
        unloadPlugin(plugin);
    }

    FuncItem* commands() {
        int count = 0;
        return plugin.getFuncsArray(&count);
    }

    PluginLibrary plugin;
    ScratchDirectory scratch;
    std::unique_ptr<HostDouble> host;
};
