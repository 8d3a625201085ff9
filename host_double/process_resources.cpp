/*
 * Measures the current process's resources in ways that still give numbers under Wine. Handles are
 * counted by filtering the system-wide handle list on this process's id. Windows are counted by
 * enumerating the thread's top-level windows and their descendants. Private memory comes from the
 * memory counters or, when those report 0, from a walk of the address space. Each function stands
 * alone and shares no state.
 */
#include "host_double/process_resources.h"

#include <windows.h>

#include <psapi.h>

#include <vector>

namespace {

constexpr ULONG kSystemHandleInformation = 16;
constexpr LONG kInfoLengthMismatch = static_cast<LONG>(0xC0000004);

// Layout of one entry in the system handle list; of its fields, only ownerProcessId is read here.
struct HandleEntry {
    ULONG ownerProcessId;
    BYTE objectType;
    BYTE flags;
    USHORT value;
    void* object;
    ULONG access;
};

struct HandleList {
    ULONG count;
    // Declared with one element, but as many entries as count says follow it in the same buffer.
    HandleEntry entries[1];
};

using QuerySystemInformation = LONG(WINAPI*)(ULONG, void*, ULONG, ULONG*);

BOOL CALLBACK countChild(HWND, LPARAM count) {
    ++*reinterpret_cast<std::size_t*>(count);
    return TRUE;
}

BOOL CALLBACK countWindowAndChildren(HWND window, LPARAM count) {
    ++*reinterpret_cast<std::size_t*>(count);
    // EnumChildWindows visits every descendant, not only direct children, so countChild needs no
    // recursion; one top-level window with two children and a grandchild counts 4.
    EnumChildWindows(window, countChild, count);
    return TRUE;
}

} // namespace

std::size_t processHandleCount() {
    auto query = reinterpret_cast<QuerySystemInformation>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
    // Starts at 64 KiB and doubles (128 KiB, 256 KiB and so on) for as long as the system reports
    // that the list does not fit.
    std::vector<unsigned char> buffer(1 << 16);
    LONG status = 0;
    while ((status = query(kSystemHandleInformation, buffer.data(),
                           static_cast<ULONG>(buffer.size()), nullptr)) == kInfoLengthMismatch) {
        buffer.resize(buffer.size() * 2);
    }
    // Any other negative status is a failure, reported as 0 handles.
    if (status < 0) {
        return 0;
    }
    const auto* list = reinterpret_cast<const HandleList*>(buffer.data());
    DWORD self = GetCurrentProcessId();
    std::size_t count = 0;
    for (ULONG i = 0; i < list->count; ++i) {
        count += list->entries[i].ownerProcessId == self ? 1 : 0;
    }
    return count;
}

std::size_t threadWindowCount() {
    std::size_t count = 0;
    EnumThreadWindows(GetCurrentThreadId(), countWindowAndChildren,
                      reinterpret_cast<LPARAM>(&count));
    return count;
}

std::size_t privateBytes() {
    PROCESS_MEMORY_COUNTERS_EX counters = {};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                         sizeof counters);
    if (counters.PrivateUsage != 0) {
        return counters.PrivateUsage;
    }
    // Wine reports PrivateUsage as 0, and its other counters are the Linux process's, which
    // under an emulator include the emulator's own translated code. Its map of the Windows
    // address space is exact: add up the committed private regions.
    std::size_t committed = 0;
    MEMORY_BASIC_INFORMATION region = {};
    // Walks the regions from address 0, each starting where the last one ended, until VirtualQuery
    // fails past the top of the address space.
    for (auto* address = static_cast<const unsigned char*>(nullptr);
         VirtualQuery(address, &region, sizeof region) == sizeof region;
         address = static_cast<const unsigned char*>(region.BaseAddress) + region.RegionSize) {
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) {
            committed += region.RegionSize;
        }
    }
    return committed;
}
