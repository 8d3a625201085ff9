// Test-only: asks Windows' own verifier, WinVerifyTrust with the Authenticode policy, about
// each file named and prints its answer, one line a file: "0x00000000 PATH" for a signature
// that is intact. No user interface and no revocation check: the answer is the file's alone.
#include <windows.h>

#include <softpub.h>
#include <wintrust.h>

#include <cstdio>
#include <string>

namespace {

LONG verify(const std::wstring& path) {
    WINTRUST_FILE_INFO file = {};
    file.cbStruct = sizeof file;
    file.pcwszFilePath = path.c_str();
    WINTRUST_DATA data = {};
    data.cbStruct = sizeof data;
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_NONE;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &file;
    data.dwStateAction = WTD_STATEACTION_VERIFY;
    GUID policy = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    LONG result = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &policy, &data);
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &policy, &data);
    return result;
}

std::wstring wide(const char* text) {
    int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    std::wstring result(length > 0 ? length - 1 : 0, L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, result.data(), length);
    return result;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: verify_signature FILE...\n");
        return 2;
    }
    for (int i = 1; i < argc; ++i) {
        std::printf("0x%08lx %s\n", static_cast<unsigned long>(verify(wide(argv[i]))), argv[i]);
    }
    return 0;
}
