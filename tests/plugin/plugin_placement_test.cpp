// The DLL runs where Windows maps it: away from its preferred base (on 64-bit above 4 GB, as
// high-entropy ASLR places it), with every absolute address in it relocated there. Under Wine
// only the host double's loading moves it (see host_double/aslr_load.h); every test program
// loads it that way, and these cases show that the move happened and took.
#include "host_double/plugin_library.h"
#include "host_double/scratch_directory.h"
#include "support/pe_image.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <iostream>
#include <string>

namespace {

// True when `address` lies inside the image mapped at `module`.
bool insideImage(const void* address, HMODULE module, const PeImage& image) {
    auto start = reinterpret_cast<std::uintptr_t>(module);
    auto at = reinterpret_cast<std::uintptr_t>(address);
    return at >= start && at < start + image.headers->OptionalHeader.SizeOfImage;
}

TEST(PluginPlacementTest, TheDllRunsMovedFromItsPreferredBaseWithItsAddressesRelocated) {
    PeImage image = readImage(pluginPath());
    PluginLibrary plugin = loadPlugin();
    ASSERT_NE(plugin.module, nullptr) << plugin.error;
    std::cout << "TamrelTemplates.dll " << placementOf(plugin) << "\n";
    auto at = reinterpret_cast<std::uintptr_t>(plugin.module);
    EXPECT_EQ(plugin.preferredBase, image.headers->OptionalHeader.ImageBase);
    EXPECT_NE(at, plugin.preferredBase) << "not moved, so its relocations were never applied";
#if defined(_WIN64)
    EXPECT_GE(at, std::uintptr_t{0x100000000}) << "below 4 GB, where high-entropy ASLR never maps";
#endif

    // The command table's pointers come from a constant table in the image, and the display
    // name is a constant of its own: each is right only once the loader relocated it.
    plugin.setInfo(NppData{});
    EXPECT_TRUE(insideImage(plugin.getName(), plugin.module, image));
    int count = 0;
    FuncItem* items = plugin.getFuncsArray(&count);
    ASSERT_TRUE(insideImage(items, plugin.module, image));
    for (int i = 0; i < count; ++i) {
        EXPECT_TRUE(
            insideImage(reinterpret_cast<const void*>(items[i].pFunc), plugin.module, image))
            << "command " << i << " points to " << reinterpret_cast<const void*>(items[i].pFunc);
    }
    unloadPlugin(plugin);
}

// A DLL without base relocations can only run at its preferred base; Windows maps it there
// while the address is free, and cannot load it where something else already is.
TEST(PluginPlacementTest, ADllWithoutRelocationsIsRefusedWithTheCause) {
    ScratchDirectory scratch;
    const std::string name = "TamrelTemplates-without-relocations.dll";
    scratch.writeFile(
        name, readImage(pluginPath()).bytesWithoutDirectory(IMAGE_DIRECTORY_ENTRY_BASERELOC));
    std::string narrowPath = scratch.path() + "\\" + name;

    PluginLibrary plugin = loadPlugin(std::wstring(narrowPath.begin(), narrowPath.end()));

    EXPECT_EQ(plugin.module, nullptr);
    EXPECT_NE(plugin.error.find("no base relocations"), std::string::npos) << plugin.error;
    std::cout << "without relocations: " << plugin.error << "\n";
}

} // namespace
