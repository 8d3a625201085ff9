// The DLL file as the host's loader and Windows see it: machine type, exports, imports
// and the exploit mitigations of its headers and sections, read from the file itself.
#include "host_double/plugin_library.h"
#include "stack_guard/stack_guard.h"
#include "support/pe_image.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <iostream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> exportNames(const PeImage& image) {
    const IMAGE_DATA_DIRECTORY& entry = image.directory(IMAGE_DIRECTORY_ENTRY_EXPORT);
    const auto* exports = image.at<IMAGE_EXPORT_DIRECTORY>(image.offsetOf(entry.VirtualAddress));
    std::vector<std::string> names;
    for (DWORD i = 0; i < exports->NumberOfNames; ++i) {
        DWORD nameRva = *image.at<DWORD>(image.offsetOf(exports->AddressOfNames) + 4 * i);
        names.push_back(image.stringAt(nameRva));
    }
    EXPECT_EQ(exports->NumberOfFunctions, exports->NumberOfNames) << "no exports by ordinal only";
    return names;
}

std::vector<std::string> importedLibraries(const PeImage& image) {
    const IMAGE_DATA_DIRECTORY& entry = image.directory(IMAGE_DIRECTORY_ENTRY_IMPORT);
    std::vector<std::string> names;
    std::size_t offset = image.offsetOf(entry.VirtualAddress);
    for (const auto* import = image.at<IMAGE_IMPORT_DESCRIPTOR>(offset); import->Name != 0;
         import = image.at<IMAGE_IMPORT_DESCRIPTOR>(offset += sizeof *import)) {
        names.push_back(image.stringAt(import->Name));
    }
    EXPECT_EQ(image.directory(IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT).Size, 0u);
    return names;
}

std::string lowercase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

class PluginImageTest : public ::testing::Test {
  protected:
    PeImage image = readImage(pluginPath());
};

TEST_F(PluginImageTest, IsADllForTheTestsOwnMachineType) {
    ASSERT_EQ(image.headers->Signature, IMAGE_NT_SIGNATURE);
    EXPECT_TRUE(image.headers->FileHeader.Characteristics & IMAGE_FILE_DLL);
#if defined(__aarch64__) || defined(_M_ARM64)
    EXPECT_EQ(image.headers->FileHeader.Machine, IMAGE_FILE_MACHINE_ARM64);
    EXPECT_EQ(image.headers->OptionalHeader.Magic, IMAGE_NT_OPTIONAL_HDR64_MAGIC);
#elif defined(_WIN64)
    EXPECT_EQ(image.headers->FileHeader.Machine, IMAGE_FILE_MACHINE_AMD64);
    EXPECT_EQ(image.headers->OptionalHeader.Magic, IMAGE_NT_OPTIONAL_HDR64_MAGIC);
#else
    EXPECT_EQ(image.headers->FileHeader.Machine, IMAGE_FILE_MACHINE_I386);
    EXPECT_EQ(image.headers->OptionalHeader.Magic, IMAGE_NT_OPTIONAL_HDR32_MAGIC);
#endif
}

TEST_F(PluginImageTest, ExportsExactlyTheSixHostFunctions) {
    std::vector<std::string> names = exportNames(image);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"beNotified", "getFuncsArray", "getName",
                                               "isUnicode", "messageProc", "setInfo"}));
}

// The editor's folder holds no runtime of ours, and the plug-in needs none: no MinGW
// runtime DLL (libgcc_s_*, libstdc++-6, libwinpthread-1), and no C runtime either.
TEST_F(PluginImageTest, ImportsOnlyKernel32AndUser32) {
    std::vector<std::string> libraries = importedLibraries(image);
    std::string list;
    for (std::string& library : libraries) {
        list += (list.empty() ? "" : ", ") + library;
        library = lowercase(library);
    }
    std::sort(libraries.begin(), libraries.end());
    EXPECT_EQ(libraries, (std::vector<std::string>{"kernel32.dll", "user32.dll"})) << list;
    std::cout << "imports: " << list << "\n";
}

#if !defined(_WIN64)
// On x86 Windows takes an exception handler only from an image's SafeSEH table, if it has one.
bool hasSafeSehTable(const PeImage& image) {
    const IMAGE_DATA_DIRECTORY& entry = image.directory(IMAGE_DIRECTORY_ENTRY_LOAD_CONFIG);
    if (entry.Size == 0) {
        return false;
    }
    const auto* config =
        image.at<IMAGE_LOAD_CONFIG_DIRECTORY32>(image.offsetOf(entry.VirtualAddress));
    return config->Size >= offsetof(IMAGE_LOAD_CONFIG_DIRECTORY32, SEHandlerCount) + 4 &&
           config->SEHandlerTable != 0;
}
#endif

// The sections Windows reads on this architecture: code, data, the import, export, resource
// and relocation tables, and on x64 and ARM64 the unwind tables (.pdata, .xdata). Anything
// else (DWARF unwind or debug sections, say; lld cuts long names to 8 characters) only makes
// the file larger.
std::vector<std::string> sectionsWindowsReads() {
    std::vector<std::string> names = {".text",  ".rdata", ".data", ".bss",
                                      ".idata", ".edata", ".rsrc", ".reloc"};
#if defined(_WIN64)
    names.insert(names.end(), {".pdata", ".xdata"});
#endif
    return names;
}

std::string nameOf(const IMAGE_SECTION_HEADER& section) {
    return std::string(reinterpret_cast<const char*>(section.Name),
                       strnlen(reinterpret_cast<const char*>(section.Name), 8));
}

TEST_F(PluginImageTest, HoldsOnlySectionsWindowsReads) {
    std::vector<std::string> known = sectionsWindowsReads();
    std::string list;
    for (const IMAGE_SECTION_HEADER& section : image.sections()) {
        std::string name = nameOf(section);
        list += (list.empty() ? "" : " ") + name;
        EXPECT_NE(std::find(known.begin(), known.end(), name), known.end())
            << name << ": a section Windows does not read";
    }
    std::cout << "sections: " << list << "\n";
}

// The plug-in's DLL and the stack guard probe, which is linked the same way so that its
// deliberate overrun shows what the plug-in's guard does (see tests/stack_guard).
const wchar_t* const kShippedLikeDlls[] = {L"TamrelTemplates.dll", L"stack_guard_probe.dll"};

// The editor's own modules have these, so the plug-in must not be the one that lacks them.
TEST(DllMitigationsTest, EveryDllLinkedLikeThePluginCarriesTheEditorsMitigations) {
    for (const wchar_t* name : kShippedLikeDlls) {
        std::string narrowName(name, name + std::wcslen(name));
        SCOPED_TRACE(narrowName);
        PeImage image = readImage(besideThisProgram(name));
        WORD flags = image.headers->OptionalHeader.DllCharacteristics;
        EXPECT_TRUE(flags & IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE);
        EXPECT_NE(image.directory(IMAGE_DIRECTORY_ENTRY_BASERELOC).Size, 0u)
            << "a relocatable image needs its relocations";
        EXPECT_TRUE(flags & IMAGE_DLLCHARACTERISTICS_NX_COMPAT);
#if defined(_WIN64)
        EXPECT_TRUE(flags & IMAGE_DLLCHARACTERISTICS_HIGH_ENTROPY_VA);
#else
        EXPECT_TRUE((flags & IMAGE_DLLCHARACTERISTICS_NO_SEH) || hasSafeSehTable(image))
            << "without either, Windows accepts an exception handler anywhere in the image";
#endif
        // The system loader seeds the guard through the load configuration, as it does the
        // editor's own modules' guards, and review tools look there for stack protection.
        DWORD guard = image.stackGuardRva();
        ASSERT_NE(guard, 0u) << "no load configuration that says where the stack guard is";
        EXPECT_TRUE(image.sectionOf(guard).Characteristics & IMAGE_SCN_MEM_WRITE);
        EXPECT_EQ(*image.at<std::uintptr_t>(image.offsetOf(guard)), kUnseededStackGuard)
            << "the default value, which tells the loader to replace it";
        for (const IMAGE_SECTION_HEADER& section : image.sections()) {
            std::string sectionName = nameOf(section);
            DWORD access = section.Characteristics;
            EXPECT_FALSE((access & IMAGE_SCN_MEM_WRITE) && (access & IMAGE_SCN_MEM_EXECUTE))
                << sectionName << " is writable and executable";
            EXPECT_FALSE((access & IMAGE_SCN_MEM_WRITE) && (access & IMAGE_SCN_MEM_SHARED))
                << sectionName << " is writable and shared between processes";
        }
        std::cout << narrowName << ": " << image.bytes.size() << " bytes, DllCharacteristics: 0x"
                  << std::hex << flags << std::dec << "\n";
    }
}

} // namespace
