// Loads a DLL where Windows would map it. Windows' ASLR maps a relocatable DLL away from its
// preferred base at nearly every load, on 64-bit far above 4 GB, and applies its base
// relocations before any of its code runs. Wine maps it at its preferred base at every load,
// so a DLL whose relocations were wrong or missing would pass every test there and fail on
// Windows only. Holding the preferred base (and on 64-bit every free address below 4 GB)
// while the loader runs makes Wine move the image and relocate it as Windows does. On
// Windows nothing is held: the image lands where its ASLR puts it, and that is checked.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

struct AslrLoad {
    HMODULE module = nullptr;
    std::uintptr_t preferredBase = 0; // the image's own, from its headers
    std::string error;                // why it was not loaded, or not moved; empty on success
    // Spent holding and releasing addresses around the load: the imitation's cost, which
    // Windows does not pay, so timings of the load leave it out.
    double holdingSeconds = 0;
};

// Loads the DLL at `path` away from its preferred base. Fails, with the DLL freed again and
// `error` saying why, when the image has no base relocations (no loader could move it), or
// when it was still mapped at its preferred base or, on 64-bit, below 4 GB: under Wine the
// imitation failed, on Windows the image did not get what ASLR gives.
AslrLoad loadLibraryAsWindows(const std::wstring& path);

// "0x7ffffe000000": an address or value as the messages and test output show it.
std::string hexNumber(std::uintptr_t value);

// "mapped at 0x7ffffe000000, preferred base 0x180000000 (moved by Windows' ASLR)", or under
// Wine "(moved under Wine as Windows' ASLR moves it)"
std::string describePlacement(HMODULE module, std::uintptr_t preferredBase);
