// Test-only: runs what the stack guard test asks for in a process of its own, since a failed
// check ends the whole process (see stack_guard_child.h).
#include "tests/stack_guard/stack_guard_child.h"

#include "host_double/aslr_load.h"
#include "host_double/host_double.h"
#include "host_double/plugin_library.h"
#include "host_double/scratch_directory.h"
#include "tests/stack_guard/probe/stack_guard_probe.h"

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

unsigned long fillProbeBuffer(const char* length) {
    HMODULE probe = loadLibraryAsWindows(besideThisProgram(L"stack_guard_probe.dll")).module;
    auto fill = probe == nullptr ? nullptr
                                 : reinterpret_cast<FillStackBuffer>(reinterpret_cast<void (*)()>(
                                       GetProcAddress(probe, "fillStackBuffer")));
    if (fill == nullptr) {
        return kChildWithoutDll;
    }
    fill(static_cast<unsigned>(std::strtoul(length, nullptr, 10)));
    return kChildReturned;
}

unsigned long runRoom(const char* guardRva, const std::string& mode) {
    if (GetFileAttributesA(templatePath("room.c").c_str()) == INVALID_FILE_ATTRIBUTES) {
        return kChildWithoutTemplate; // the failure box would wait for a click that never comes
    }
    PluginLibrary plugin = loadPlugin();
    if (plugin.module == nullptr) {
        return kChildWithoutDll;
    }
    auto* guard = reinterpret_cast<volatile std::uintptr_t*>(
        reinterpret_cast<char*>(plugin.module) + std::strtoul(guardRva, nullptr, 16));
    bool changed = false;
    HostDouble host(false, ViewKind::byteCounter);
    host.onMessage = [&](const ReceivedMessage& message) {
        if (mode == "change" && message.message == SCI_APPENDTEXT && !changed) {
            *guard = ~*guard;
            changed = true;
        }
    };
    plugin.setInfo(host.handles());
    int count = 0;
    plugin.getFuncsArray(&count)[0].pFunc();
    return mode == "change" && !changed ? kChildGuardUntouched : kChildReturned;
}

// A frame that returns through a smashed stack usually crashes: end with the exception's code
// then, for the test to report, rather than wake the system's crash debugger, which waits
// for a person (and under Wine holds the test's output open until then).
LONG WINAPI endWithExceptionCode(EXCEPTION_POINTERS* exception) {
    TerminateProcess(GetCurrentProcess(), exception->ExceptionRecord->ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
}

} // namespace

int main(int argc, char** argv) {
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    SetUnhandledExceptionFilter(endWithExceptionCode);
    std::string action = argc > 1 ? argv[1] : "";
    if (action == "probe" && argc == 3) {
        return static_cast<int>(fillProbeBuffer(argv[2]));
    }
    if (action == "room" && argc == 4) {
        return static_cast<int>(runRoom(argv[2], argv[3]));
    }
    return static_cast<int>(kChildUsage);
}
