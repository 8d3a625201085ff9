// The editor check: starts an editor with the plug-in installed and checks the plug-in
// through the editor's own menu, as a person would use it.
//
//   editor_check.exe EDITOR_FOLDER [--pictures FOLDER] [--timeout SECONDS]
//
// EDITOR_FOLDER holds notepad++.exe of this program's architecture, the plug-in in
// plugins\TamrelTemplates\ and its templates in plugins\tamrel_templates\. For the time of
// the check it adds its agent (agent_protocol.h) in plugins\EditorCheckAgent\. It prints a
// line per check and "N passed, N failed", and ends with status 0 when every check passed,
// 1 when one failed or the editor did not come up, 2 for bad arguments or a folder it
// cannot check. With --pictures it saves PNG pictures of the open submenu and of a filled
// document there, and checks that each shows what it names. Under GitHub Actions it also
// writes its results to the job's summary. For a while it puts templates of its own in place
// of the user's, whose folder it renames aside and back; a run that was interrupted is
// mended by the next one.
// No editor process outlives it: the editor runs in a job that ends with the check.
#include "tools/editor_check/agent_link.h"
#include "tools/editor_check/editor_checks.h"
#include "tools/editor_check/editor_process.h"
#include "tools/job_report/job_report.h"

#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int kBadInput = 2;

struct Options {
    std::wstring editor;
    std::wstring pictures;
    unsigned timeoutSeconds = 60;
};

int usage(const char* problem) {
    std::fprintf(stderr, "editor_check: %s\n", problem);
    std::fprintf(stderr,
                 "usage: editor_check EDITOR_FOLDER [--pictures FOLDER] [--timeout SECONDS]\n");
    return kBadInput;
}

bool isFolder(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool isFile(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring fullPath(const std::wstring& path) {
    wchar_t full[MAX_PATH] = {};
    DWORD length = GetFullPathNameW(path.c_str(), MAX_PATH, full, nullptr);
    std::wstring result(full, length);
    while (result.size() > 3 && (result.back() == L'\\' || result.back() == L'/')) {
        result.pop_back();
    }
    return result;
}

const char* machineName(WORD machine) {
    switch (machine) {
    case IMAGE_FILE_MACHINE_I386:
        return "x86";
    case IMAGE_FILE_MACHINE_AMD64:
        return "x64";
    case 0xAA64: // IMAGE_FILE_MACHINE_ARM64
        return "arm64";
    default:
        return "an architecture this check does not know";
    }
}

WORD ownMachine() {
    auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(GetModuleHandleW(nullptr));
    auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(reinterpret_cast<const char*>(dos) +
                                                         dos->e_lfanew);
    return nt->FileHeader.Machine;
}

// The PE machine of a program file; 0 when it is none.
WORD machineOf(const std::wstring& path) {
    char head[4096] = {};
    FILE* file = _wfopen(path.c_str(), L"rb");
    if (file == nullptr) {
        return 0;
    }
    std::size_t read = std::fread(head, 1, sizeof head, file);
    std::fclose(file);
    IMAGE_DOS_HEADER dos = {};
    std::memcpy(&dos, head, sizeof dos);
    if (read < sizeof dos || dos.e_magic != IMAGE_DOS_SIGNATURE || dos.e_lfanew < 0 ||
        static_cast<std::size_t>(dos.e_lfanew) + 6 > read) {
        return 0;
    }
    if (std::memcmp(head + dos.e_lfanew, "PE\0\0", 4) != 0) {
        return 0;
    }
    WORD machine = 0;
    std::memcpy(&machine, head + dos.e_lfanew + 4, sizeof machine);
    return machine;
}

std::string versionOf(const std::wstring& path) {
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    std::string version = "of no version";
    std::string data(size, '\0');
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (size > 0 && GetFileVersionInfoW(path.c_str(), 0, size, data.data()) &&
        VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) &&
        fixed != nullptr) {
        version = std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
                  std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
                  std::to_string(HIWORD(fixed->dwFileVersionLS)) + "." +
                  std::to_string(LOWORD(fixed->dwFileVersionLS));
    }
    return version;
}

bool readOptions(int argc, wchar_t** argv, Options& options, int& status) {
    for (int i = 1; i < argc; ++i) {
        std::wstring argument = argv[i];
        if ((argument == L"--pictures" || argument == L"--timeout") && i + 1 >= argc) {
            status = usage((utf8(argument) + " needs a value").c_str());
            return false;
        }
        if (argument == L"--pictures") {
            options.pictures = fullPath(argv[++i]);
        } else if (argument == L"--timeout") {
            long seconds = std::wcstol(argv[++i], nullptr, 10);
            if (seconds <= 0 || seconds > 3600) {
                status = usage("--timeout takes a number of seconds, 1 to 3600");
                return false;
            }
            options.timeoutSeconds = static_cast<unsigned>(seconds);
        } else if (argument == L"-h" || argument == L"--help") {
            std::printf(
                "usage: editor_check EDITOR_FOLDER [--pictures FOLDER] [--timeout SECONDS]\n");
            status = 0;
            return false;
        } else if (argument.rfind(L"--", 0) == 0 || !options.editor.empty()) {
            status = usage(("unknown argument " + utf8(argument)).c_str());
            return false;
        } else {
            options.editor = fullPath(argument);
        }
    }
    if (options.editor.empty()) {
        status = usage("no editor folder given");
        return false;
    }
    return true;
}

// Refuses a folder the check cannot check; an empty result means it can.
std::string refuseFolder(const Options& options) {
    const std::string folder = utf8(options.editor);
    if (!isFolder(options.editor)) {
        return "there is no editor folder " + folder;
    }
    const std::wstring program = options.editor + L"\\notepad++.exe";
    if (!isFile(program)) {
        return folder +
               " holds no notepad++.exe: give the folder of the editor, where notepad++.exe is";
    }
    WORD machine = machineOf(program);
    if (machine != ownMachine()) {
        return "the editor in " + folder + " is for " + machineName(machine) + ", this check for " +
               machineName(ownMachine()) + ": run the editor check of the editor's architecture";
    }
    if (!isFile(options.editor + L"\\plugins\\TamrelTemplates\\TamrelTemplates.dll")) {
        return "the plug-in is not installed in " + folder +
               "\\plugins\\TamrelTemplates\\: install the release's zip there, as the plug-in "
               "manager does";
    }
    if (!options.pictures.empty() && !isFolder(options.pictures) &&
        !CreateDirectoryW(options.pictures.c_str(), nullptr)) {
        return "the pictures' folder " + utf8(options.pictures) + " cannot be made";
    }
    return {};
}

} // namespace

int main() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    Options options;
    int status = kBadInput;
    bool read = readOptions(argc, argv, options, status);
    LocalFree(argv);
    if (!read) {
        return status;
    }
    std::string refusal = refuseFolder(options);
    if (!refusal.empty()) {
        std::fprintf(stderr, "editor_check: %s\n", refusal.c_str());
        return kBadInput;
    }
    std::printf("editor check: %s, notepad++.exe %s for %s\n", utf8(options.editor).c_str(),
                versionOf(options.editor + L"\\notepad++.exe").c_str(), machineName(ownMachine()));
    std::fflush(stdout);

    CheckRun run;
    run.editorFolder = options.editor;
    run.pictures = options.pictures;
    run.startTimeoutMs = options.timeoutSeconds * 1000;
    std::string prepared = prepareEditorFolder(run);
    if (!prepared.empty()) {
        std::fprintf(stderr, "editor_check: %s\n", prepared.c_str());
        restoreEditorFolder(run);
        return kBadInput;
    }
    runEditorChecks(run);
    restoreEditorFolder(run);
    finishReport(run.report, run.editorFolder);
    return run.report.failed == 0 ? 0 : 1;
}
