// The version resource that Windows' file properties and the editor's plug-in manager read.
#include "host_double/plugin_library.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace {

// SetUp reads the whole version resource into data for each test; VerQueryValueW returns pointers
// into that buffer, so data must outlive every value read from it.
class PluginVersionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        DWORD size = GetFileVersionInfoSizeW(pluginPath().c_str(), nullptr);
        ASSERT_GT(size, 0u) << "no version resource";
        data.resize(size);
        ASSERT_TRUE(GetFileVersionInfoW(pluginPath().c_str(), 0, size, data.data()));
    }

    std::wstring text(const wchar_t* name) {
        wchar_t* value = nullptr;
        UINT length = 0;
        // 040904B0 selects the US English block in UTF-16, the only string table this looks in.
        std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
        if (!VerQueryValueW(data.data(), key.c_str(), reinterpret_cast<void**>(&value), &length)) {
            // A missing key yields a marker text, so the failing check shows a readable mismatch
            // instead of crashing.
            return L"(missing)";
        }
        // The value is read up to its terminating null; length is not used.
        return std::wstring(value);
    }

    std::vector<unsigned char> data;
};

// Copies each byte into one wchar_t, which is right only for ASCII text such as the version
// macros.
std::wstring widen(const char* text) {
    return std::wstring(text, text + std::char_traits<char>::length(text));
}

TEST_F(PluginVersionTest, BinaryVersionIsTheReleaseVersionInFourParts) {
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    // 0xFEEF04BD is the signature every VS_FIXEDFILEINFO carries; without it the fields below are
    // not version data.
    ASSERT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    std::string fileVersion = std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
                              std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
                              std::to_string(HIWORD(fixed->dwFileVersionLS)) + "." +
                              std::to_string(LOWORD(fixed->dwFileVersionLS));
    EXPECT_EQ(fileVersion, TAMREL_FILE_VERSION);
    // The product version must match the file version in both halves.
    EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
    EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));
}

TEST_F(PluginVersionTest, NamesTheProductAndTheFile) {
    EXPECT_EQ(text(L"ProductName"), L"Tamrel Templates");
    EXPECT_EQ(text(L"OriginalFilename"), L"TamrelTemplates.dll");
    EXPECT_EQ(text(L"FileVersion"), widen(TAMREL_VERSION));
    EXPECT_EQ(text(L"ProductVersion"), widen(TAMREL_VERSION));
    EXPECT_EQ(text(L"FileDescription"), widen(TAMREL_DESCRIPTION));
}

} // namespace
