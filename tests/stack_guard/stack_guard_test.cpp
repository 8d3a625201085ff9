// The stack guard of the plug-in's DLL: seeded anew at every load, checked by the command's
// frame that holds the template buffer, and, through a test-only DLL linked exactly like the
// plug-in, a real buffer overrun that ends the process with STATUS_STACK_BUFFER_OVERRUN
// before the overrun frame returns. A failed check ends the whole process, so those cases
// run in a child process (stack_guard_child).
#include "host_double/plugin_library.h"
#include "host_double/scratch_directory.h"
#include "stack_guard/stack_guard.h"
#include "support/pe_image.h"
#include "tests/stack_guard/probe/stack_guard_probe.h"
#include "tests/stack_guard/stack_guard_child.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstdio>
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

std::string hex(std::uintptr_t value) {
    char text[2 + 2 * sizeof value + 1];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
    return text;
}

// The plug-in's guard in its image: the one place in its writable data that holds the
// unseeded value on disk.
DWORD pluginGuardPlace() {
    std::vector<DWORD> places = readImage(pluginPath()).writablePlacesOf(kUnseededStackGuard);
    EXPECT_EQ(places.size(), 1u) << "the unseeded guard, once, in the DLL's writable data";
    return places.empty() ? 0 : places.front();
}

TEST(StackGuardTest, PluginSeedsItsGuardAnewAtEveryLoad) {
    DWORD place = pluginGuardPlace();
    ASSERT_NE(place, 0u);
    std::set<std::uintptr_t> guards;
    constexpr int kLoads = 3;
    for (int load = 0; load < kLoads; ++load) {
        PluginLibrary plugin = loadPlugin();
        ASSERT_NE(plugin.module, nullptr) << plugin.error;
        std::uintptr_t guard = *reinterpret_cast<const std::uintptr_t*>(
            reinterpret_cast<char*>(plugin.module) + place);
        EXPECT_NE(guard, kUnseededStackGuard) << "load " << load;
        EXPECT_NE(guard, 0u) << "load " << load;
        guards.insert(guard);
        std::cout << "load " << load << ": guard " << hex(guard) << "\n";
        unloadPlugin(plugin);
        ASSERT_EQ(GetModuleHandleW(L"TamrelTemplates.dll"), nullptr)
            << "unloaded, so that the next load enters DllMain again";
    }
    EXPECT_EQ(guards.size(), std::size_t{kLoads}) << "every load has a guard of its own";
}

// How a failed check ends the process here: the fast fail's STATUS_STACK_BUFFER_OVERRUN on
// Windows and under Wine, x86 and x64 alike (Debian 12's arm64 Wine reports no fast fail, so
// the guard terminates the process with that status itself). qemu's user-mode i386 emulator,
// which runs x86 where the kernel refuses 32-bit programs (scripts/wine-arch.sh), turns the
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
        return hex(exitCode);
    }
}

TEST(StackGuardTest, AFailedCheckEndsTheProcessBeforeTheFrameReturns) {
    ScratchDirectory scratch; // the child's current folder too
    scratch.writeFile(templatePath("room.c"), "room r;\r\nr.name = \"Hall\";\r\n");
    std::string place = hex(pluginGuardPlace());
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
