// The stack guard of the plug-in's DLL: seeded anew at every load, checked by the command's
// frame that holds the template buffer, and, through a test-only DLL linked exactly like the
// plug-in, a real buffer overrun that ends the process with STATUS_STACK_BUFFER_OVERRUN
// before the overrun frame returns. A failed check ends the whole process, so those cases
// run in a child process (stack_guard_child).
#include "host_double/aslr_load.h"
#include "host_double/plugin_library.h"
#include "host_double/scratch_directory.h"
#include "stack_guard/stack_guard.h"
#include "support/pe_image.h"
#include "tests/stack_guard/probe/stack_guard_probe.h"
#include "tests/stack_guard/stack_guard_child.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <set>
#include <string>
#include <vector>

namespace {

// Generous: under an emulator a new process takes seconds. A child that runs on past it has
// returned through a smashed frame and hangs.
constexpr DWORD kChildTimeLimitMs = 120000;

struct ChildEnd {
    bool ended = false;
    DWORD exitCode = 0;
};

ChildEnd runChild(const std::string& arguments) {
    std::wstring command = L"\"" + besideThisProgram(L"stack_guard_child.exe") + L"\" " +
                           std::wstring(arguments.begin(), arguments.end());
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    ChildEnd end;
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        ADD_FAILURE() << "cannot start the child, error " << GetLastError();
        return end;
    }
    CloseHandle(process.hThread);
    end.ended = WaitForSingleObject(process.hProcess, kChildTimeLimitMs) == WAIT_OBJECT_0;
    if (!end.ended) {
        TerminateProcess(process.hProcess, 1);
        WaitForSingleObject(process.hProcess, INFINITE);
    }
    GetExitCodeProcess(process.hProcess, &end.exitCode);
    CloseHandle(process.hProcess);
    return end;
}

// The plug-in's guard in its image, where its load configuration says it is.
DWORD pluginGuardPlace() {
    DWORD place = readImage(pluginPath()).stackGuardRva();
    EXPECT_NE(place, 0u) << "the DLL's load configuration names its stack guard";
    return place;
}

// A copy of the plug-in whose load configuration the loader cannot see, as on a system whose
// loader does not read it: only the DLL's own seeding sets its guard.
std::wstring writeCopyWithoutLoadConfiguration(const ScratchDirectory& scratch) {
    const std::string name = "TamrelTemplates-without-load-configuration.dll";
    scratch.writeFile(
        name, readImage(pluginPath()).bytesWithoutDirectory(IMAGE_DIRECTORY_ENTRY_LOAD_CONFIG));
    std::string narrowPath = scratch.path() + "\\" + name;
    std::wstring path(narrowPath.begin(), narrowPath.end());
    EXPECT_EQ(readImage(path).stackGuardRva(), 0u) << "the copy still names its guard";
    return path;
}

// The guard of each of `count` loads of the DLL at `path` in a row, read once DllMain has run.
std::vector<std::uintptr_t> guardsOfLoads(const char* name, const std::wstring& path, DWORD place,
                                          int count) {
    std::vector<std::uintptr_t> guards;
    for (int load = 0; load < count; ++load) {
        PluginLibrary plugin = loadPlugin(path);
        if (plugin.module == nullptr) {
            ADD_FAILURE() << "load " << load << ": " << plugin.error;
            break;
        }
        if (load == 0) {
            std::cout << name << ": first load " << placementOf(plugin) << "\n";
        }
        guards.push_back(*reinterpret_cast<const std::uintptr_t*>(
            reinterpret_cast<char*>(plugin.module) + place));
        unloadPlugin(plugin);
        if (GetModuleHandleW(path.c_str()) != nullptr) {
            ADD_FAILURE() << "still loaded after load " << load
                          << ", so DllMain would not run again";
            break;
        }
    }
    return guards;
}

// Every load is moved from the preferred base, as on Windows, so the loader must find the guard
// through the relocated load configuration. Under Wine the moved DLL still lands at the same
// address at every load in one process and the clocks move in 100 ns steps, so a guard that
// is different at every load must be so by construction.
constexpr int kLoads = 300;

TEST(StackGuardTest, EveryLoadHasAGuardOfItsOwn) {
    ScratchDirectory scratch;
    DWORD place = pluginGuardPlace();
    ASSERT_NE(place, 0u);
    struct Seeding {
        const char* name;
        std::wstring path;
        bool byTheLoader;
    };
    const Seeding seedings[] = {
        {"the DLL as shipped: the system loader seeds the guard", pluginPath(), true},
        {"without its load configuration: the DLL seeds it itself",
         writeCopyWithoutLoadConfiguration(scratch), false},
    };
    for (const Seeding& seeding : seedings) {
        SCOPED_TRACE(seeding.name);
        std::vector<std::uintptr_t> guards =
            guardsOfLoads(seeding.name, seeding.path, place, kLoads);
        ASSERT_EQ(guards.size(), std::size_t{kLoads});
        std::set<std::uintptr_t> different(guards.begin(), guards.end());
        EXPECT_EQ(different.size(), std::size_t{kLoads}) << "different guards";
        EXPECT_EQ(different.count(kUnseededStackGuard), 0u) << "the value on disk stayed";
        EXPECT_EQ(different.count(0), 0u);
        std::cout << seeding.name << ": " << different.size() << " different guards in " << kLoads
                  << " loads, the first " << hexNumber(guards.front()) << "\n";
#if defined(_WIN64)
        // The loader's guard is kept: Wine's loader leaves a 64-bit guard's top 16 bits clear,
        // while a guard of the DLL's own seeding has them all clear once in 65536 loads.
        if (seeding.byTheLoader) {
            EXPECT_EQ(std::count_if(guards.begin(), guards.end(),
                                    [](std::uintptr_t guard) { return guard >> 48 != 0; }),
                      0)
                << "guards that DllMain chose over the loader's";
        }
#endif
    }
}

// How a failed check ends the process here: the fast fail's STATUS_STACK_BUFFER_OVERRUN on
// Windows and under Wine, x86 and x64 alike (Debian 12's arm64 Wine reports no fast fail, so
// the guard terminates the process with that status itself). qemu's user-mode i386 emulator,
// which runs x86 where the kernel refuses 32-bit programs (scripts/lib/wine-arch.sh), turns the
// fast fail's instruction into an illegal instruction; the frame still never returns, and
// the child ends with that exception's code.
DWORD failedCheckEnd() {
#if !defined(_WIN64)
    if (GetEnvironmentVariableA("TAMREL_WINE_EMULATOR", nullptr, 0) != 0) {
        return STATUS_ILLEGAL_INSTRUCTION;
    }
#endif
    return STATUS_STACK_BUFFER_OVERRUN;
}

struct ChildCase {
    const char* name;
    std::string arguments;
    DWORD expected;
};

std::string describe(DWORD exitCode) {
    switch (exitCode) {
    case kChildReturned:
        return "returned";
    case STATUS_STACK_BUFFER_OVERRUN:
        return "STATUS_STACK_BUFFER_OVERRUN";
    case kChildUsage:
        return "usage";
    case kChildWithoutDll:
        return "a DLL or export missing";
    case kChildWithoutTemplate:
        return "no template";
    case kChildGuardUntouched:
        return "no append came to change the guard in";
    case EXCEPTION_ACCESS_VIOLATION:
        return "access violation";
    case STATUS_ILLEGAL_INSTRUCTION:
        return "illegal instruction";
    default:
        return hexNumber(exitCode);
    }
}

TEST(StackGuardTest, AFailedCheckEndsTheProcessBeforeTheFrameReturns) {
    ScratchDirectory scratch; // the child's current folder too
    scratch.writeFile(templatePath("room.c"), "room r;\r\nr.name = \"Hall\";\r\n");
    std::string place = hexNumber(pluginGuardPlace());
    std::string probe = "probe ";
    const ChildCase cases[] = {
        {"probe fills its buffer exactly", probe + std::to_string(kProbeBufferLength),
         kChildReturned},
        {"probe writes 48 bytes past its buffer", probe + std::to_string(kProbeBufferLength + 48),
         failedCheckEnd()},
        {"Room with the plug-in's guard left alone", "room " + place + " keep", kChildReturned},
        {"Room with the plug-in's guard changed under its frame", "room " + place + " change",
         failedCheckEnd()},
    };
    for (const ChildCase& child : cases) {
        SCOPED_TRACE(child.name);
        ChildEnd end = runChild(child.arguments);
        EXPECT_TRUE(end.ended) << "still running after " << kChildTimeLimitMs / 1000 << " s";
        EXPECT_EQ(end.exitCode, child.expected)
            << "ended: " << describe(end.exitCode) << "; expected: " << describe(child.expected);
    }
}

} // namespace
