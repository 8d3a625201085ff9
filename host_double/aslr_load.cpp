/*
 * Loads a DLL so that it lands away from its preferred base, as Windows' ASLR would place it, and
 * checks that it did. loadLibraryAsWindows first reads the image's headers and refuses an image
 * without base relocations. Under Wine it then reserves the preferred base and, on 64-bit, every
 * free range below 4 GB. It calls LoadLibraryW, releases every reservation, and checks the address
 * the module landed at against the preferred base and the 4 GB line, freeing a failing module
 * again. Time spent reserving and releasing is measured apart, so load timings can leave it out.
 */
#include "host_double/aslr_load.h"

#include "host_double/wine.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

namespace {

#if defined(_WIN64)
constexpr std::uintptr_t kFourGiB = 0x100000000ull;
#endif

// What the loader reads of the image's headers to decide where it may go.
struct ImageHeaders {
    std::uintptr_t base = 0;
    std::size_t size = 0;
    bool relocatable = false;
    std::string error;
};

// Reads only the file's first 4096 bytes, so both headers must lie within them; a shorter file
// shrinks the buffer to what gcount reports. Any failure leaves base and size at zero with error
// set.
ImageHeaders readImageHeaders(const std::wstring& path) {
    ImageHeaders headers;
    std::vector<char> bytes(4096);
    std::ifstream file(path.c_str(), std::ios::binary);
    file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(file.gcount()));
    IMAGE_DOS_HEADER dos = {};
    IMAGE_NT_HEADERS nt = {};
    if (bytes.size() < sizeof dos) {
        headers.error = "cannot read the DLL's headers: the file is missing, unreadable or short";
        return headers;
    }
    std::memcpy(&dos, bytes.data(), sizeof dos);
    std::size_t at = static_cast<std::size_t>(dos.e_lfanew);
    // The size is checked against sizeof nt before the subtraction, so the bound at > size -
    // sizeof nt cannot wrap around for a short buffer.
    if (dos.e_magic != IMAGE_DOS_SIGNATURE || bytes.size() < sizeof nt ||
        at > bytes.size() - sizeof nt) {
        headers.error = "not a PE image";
        return headers;
    }
    std::memcpy(&nt, bytes.data() + at, sizeof nt);
    // IMAGE_NT_HEADERS is this build's 32- or 64-bit layout, so a DLL of the other word size fails
    // here on its optional header's magic.
    if (nt.Signature != IMAGE_NT_SIGNATURE ||
        nt.OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR_MAGIC) {
        headers.error = "not a PE image of this program's word size";
        return headers;
    }
    headers.base = static_cast<std::uintptr_t>(nt.OptionalHeader.ImageBase);
    headers.size = nt.OptionalHeader.SizeOfImage;
    const IMAGE_DATA_DIRECTORY& relocations =
        nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_BASERELOC];
    // Movable only with a non-empty relocation directory and without the stripped-relocations
    // flag; either lack alone makes the image unrelocatable.
    headers.relocatable = relocations.VirtualAddress != 0 && relocations.Size != 0 &&
                          !(nt.FileHeader.Characteristics & IMAGE_FILE_RELOCS_STRIPPED);
    return headers;
}

double nowSeconds() {
    LARGE_INTEGER frequency;
    LARGE_INTEGER now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Reserves, so that the loader cannot map anything there. Where that fails, something is
// mapped there already, which the loader cannot use either.
void reserve(std::uintptr_t start, std::size_t size, std::vector<void*>& held) {
    void* region = VirtualAlloc(reinterpret_cast<void*>(start), size, MEM_RESERVE, PAGE_NOACCESS);
    if (region != nullptr) {
        held.push_back(region);
    }
}

#if defined(_WIN64)
// Every free address below 4 GB, in the allocation granularity's steps, as high-entropy
// ASLR leaves the DLL none of them.
void reserveBelowFourGiB(std::vector<void*>& held) {
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    const std::uintptr_t step = system.dwAllocationGranularity;
    MEMORY_BASIC_INFORMATION region = {};
    // Starts one allocation granule above zero and steps from region to region as VirtualQuery
    // reports them, not page by page.
    for (std::uintptr_t address = step; address < kFourGiB;
         address = reinterpret_cast<std::uintptr_t>(region.BaseAddress) + region.RegionSize) {
        if (VirtualQuery(reinterpret_cast<void*>(address), &region, sizeof region) == 0) {
            break;
        }
        std::uintptr_t end =
            reinterpret_cast<std::uintptr_t>(region.BaseAddress) + region.RegionSize;
        if (end > kFourGiB) {
            end = kFourGiB;
        }
        // A reservation must start on the granularity: with a 64 KiB step, a free region beginning
        // at 0x12345 is reserved from 0x20000, and one ending before that is skipped by end >
        // start.
        std::uintptr_t start = (address + step - 1) / step * step;
        if (region.State == MEM_FREE && end > start) {
            reserve(start, end - start, held);
        }
    }
}
#endif

} // namespace

AslrLoad loadLibraryAsWindows(const std::wstring& path) {
    AslrLoad load;
    ImageHeaders headers = readImageHeaders(path);
    load.preferredBase = headers.base;
    if (!headers.error.empty()) {
        load.error = headers.error;
        return load;
    }
    if (!headers.relocatable) {
        load.error = "the image has no base relocations, so no loader can move it from its "
                     "preferred base " +
                     hexNumber(headers.base) +
                     " as Windows' ASLR does: link it with its relocations";
        return load;
    }

    // Windows moves the image itself: there the test sees where its ASLR put it.
    const bool imitate = runningUnderWine();
    // The two measurements cover only reserving and releasing; LoadLibraryW itself falls between
    // them.
    double start = nowSeconds();
    std::vector<void*> held;
    if (imitate) {
        reserve(headers.base, headers.size, held);
#if defined(_WIN64)
        reserveBelowFourGiB(held);
#endif
    }
    double holding = nowSeconds() - start;
    load.module = LoadLibraryW(path.c_str());
    // Read at once, before VirtualFree can overwrite the thread's last error.
    DWORD loadError = GetLastError();
    start = nowSeconds();
    // Released whether the load succeeded or not, so nothing stays blocked for later allocations.
    for (void* region : held) {
        VirtualFree(region, 0, MEM_RELEASE);
    }
    load.holdingSeconds = holding + (nowSeconds() - start);

    if (load.module == nullptr) {
        load.error = "LoadLibrary failed with error " + std::to_string(loadError);
        return load;
    }
    auto at = reinterpret_cast<std::uintptr_t>(load.module);
    const char* whose = imitate ? "Wine's loader, with the preferred base held," : "Windows";
    // These checks also run on Windows, where nothing was held. The two conditions exclude each
    // other, so at most one error is set.
    if (at == headers.base) {
        load.error = std::string(whose) + " kept the image at its preferred base " + hexNumber(at) +
                     ", where Windows' ASLR moves it";
    }
#if defined(_WIN64)
    if (at != headers.base && at < kFourGiB) {
        load.error = std::string(whose) + " moved the image below 4 GB, to " + hexNumber(at) +
                     ", where Windows' high-entropy ASLR maps it far above";
    }
#endif
    if (!load.error.empty()) {
        FreeLibrary(load.module);
        load.module = nullptr;
    }
    return load;
}

std::string hexNumber(std::uintptr_t value) {
    // Room for "0x", two hex digits per byte of the value and the NUL: 19 characters on 64-bit, 11
    // on 32-bit.
    char text[2 + 2 * sizeof value + 1];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
    return text;
}

std::string describePlacement(HMODULE module, std::uintptr_t preferredBase) {
    // The wording depends only on runningUnderWine; it does not itself compare the module's
    // address with the preferred base.
    return "mapped at " + hexNumber(reinterpret_cast<std::uintptr_t>(module)) +
           ", preferred base " + hexNumber(preferredBase) +
           (runningUnderWine() ? " (moved under Wine as Windows' ASLR moves it)"
                               : " (moved by Windows' ASLR)");
}
