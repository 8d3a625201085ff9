// Runs every test program of a test bundle, the folder that holds this program: on Windows,
// as GitHub's Windows jobs run it, and under Wine here, on the bundle unpacked alone.
//
//   run_tests.exe [--reports FOLDER]
//
// tests.txt beside it names the programs, one a line: one that is missing fails, as does
// one that fails or does not end within its time. Each writes GoogleTest's XML report into
// FOLDER (default: reports, in the current folder). Prints a line per program, the tests that
// skipped themselves with their reasons, and "N passed, N failed", and ends with status 0
// when every program passed. Under GitHub Actions it writes the same to the job's summary.
#include "tools/job_report/job_report.h"

#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr DWORD kProgramTimeLimitMs = 20 * 60 * 1000;

std::wstring bundleFolder() {
    wchar_t path[MAX_PATH] = {};
    std::wstring program(path, GetModuleFileNameW(nullptr, path, MAX_PATH));
    return program.substr(0, program.rfind(L'\\'));
}

std::vector<std::string> programNames(const std::wstring& folder) {
    std::string list;
    std::vector<std::string> names;
    if (!readWholeFile(folder + L"\\tests.txt", L"rb", list)) {
        return names;
    }
    std::size_t start = 0;
    while (start < list.size()) {
        std::size_t end = list.find('\n', start);
        std::string line = list.substr(start, end - start);
        start = end == std::string::npos ? list.size() : end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) {
            line.pop_back();
        }
        if (!line.empty()) {
            names.push_back(line);
        }
    }
    return names;
}

// The value of the XML attribute NAME in TAG, with the entities GoogleTest writes undone.
std::string attribute(const std::string& tag, const std::string& name) {
    std::size_t at = tag.find(" " + name + "=\"");
    if (at == std::string::npos) {
        return {};
    }
    at += name.size() + 3;
    std::string value = tag.substr(at, tag.find('"', at) - at);
    const std::pair<const char*, const char*> entities[] = {{"&quot;", "\""}, {"&apos;", "'"},
                                                            {"&lt;", "<"},    {"&gt;", ">"},
                                                            {"&#x0A;", "\n"}, {"&amp;", "&"}};
    for (const auto& [entity, character] : entities) {
        for (std::size_t found = value.find(entity); found != std::string::npos;
             found = value.find(entity, found + 1)) {
            value.replace(found, std::string(entity).size(), character);
        }
    }
    return value;
}

struct Tally {
    int tests = 0;
    int failures = 0;
    std::vector<std::string> skips; // "Suite.Test: the reason"
};

// What a GoogleTest XML report says: its tests, failures and skipped tests.
Tally readReport(const std::string& xml) {
    Tally tally;
    for (std::size_t at = xml.find("<testcase "); at != std::string::npos;
         at = xml.find("<testcase ", at + 1)) {
        std::string tag = xml.substr(at, xml.find('>', at) - at);
        ++tally.tests;
        std::size_t next = xml.find("<testcase ", at + 1);
        std::string body =
            xml.substr(at, next == std::string::npos ? std::string::npos : next - at);
        if (body.find("<failure") != std::string::npos) {
            ++tally.failures;
        }
        if (attribute(tag, "result") == "skipped") {
            std::size_t skipped = body.find("<skipped ");
            std::string reason =
                skipped == std::string::npos
                    ? ""
                    : attribute(body.substr(skipped, body.find('>', skipped) - skipped), "message");
            // GoogleTest puts the skip's source line first, on a line of its own.
            reason = reason.substr(reason.find('\n') + 1);
            tally.skips.push_back(attribute(tag, "classname") + "." + attribute(tag, "name") +
                                  ": " + reason);
        }
    }
    return tally;
}

// Runs the program with its report asked for; its exit status, or a text why it has none.
std::string runProgram(const std::wstring& program, const std::wstring& report,
                       const std::wstring& folder, DWORD& status) {
    std::wstring command = L"\"" + program + L"\" --gtest_output=xml:\"" + report + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder.c_str(), &startup, &process)) {
        return "it did not start (error " + std::to_string(GetLastError()) + ")";
    }
    std::string problem;
    if (WaitForSingleObject(process.hProcess, kProgramTimeLimitMs) != WAIT_OBJECT_0) {
        TerminateProcess(process.hProcess, 1);
        WaitForSingleObject(process.hProcess, 10000);
        problem = "it did not end within " + std::to_string(kProgramTimeLimitMs / 60000) +
                  " minutes, and was ended";
    }
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return problem;
}

std::wstring fullPath(const std::wstring& path) {
    wchar_t full[MAX_PATH] = {};
    return std::wstring(full, GetFullPathNameW(path.c_str(), MAX_PATH, full, nullptr));
}

} // namespace

int main() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::wstring reports = L"reports";
    for (int i = 1; i < argc; ++i) {
        std::wstring argument = argv[i];
        if (argument == L"--reports" && i + 1 < argc) {
            reports = argv[++i];
        } else {
            std::fprintf(stderr, "usage: run_tests [--reports FOLDER]\n");
            LocalFree(argv);
            return 2;
        }
    }
    LocalFree(argv);
    reports = fullPath(reports);
    CreateDirectoryW(reports.c_str(), nullptr);

    const std::wstring folder = bundleFolder();
    std::vector<std::string> names = programNames(folder);
    std::vector<std::string> lines;
    auto say = [&lines](const std::string& line) {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
        lines.push_back(line);
    };
    if (names.empty()) {
        say("FAILED: the bundle's tests.txt names no test program");
    }
    int passed = 0;
    int failed = 0;
    int tests = 0;
    std::vector<std::string> skips;
    for (const std::string& name : names) {
        std::wstring wide(name.begin(), name.end());
        std::wstring program = folder + L"\\" + wide + L".exe";
        std::wstring report = reports + L"\\" + wide + L".xml";
        DeleteFileW(report.c_str());
        std::printf("== %s\n", name.c_str());
        std::fflush(stdout);
        std::string problem;
        DWORD status = 1;
        if (GetFileAttributesW(program.c_str()) == INVALID_FILE_ATTRIBUTES) {
            problem = "missing from the bundle";
        } else {
            problem = runProgram(program, report, folder, status);
        }
        std::string xml;
        Tally tally;
        if (problem.empty() && !readWholeFile(report, L"rb", xml)) {
            problem = "it wrote no report (status " + std::to_string(status) + ")";
        } else if (problem.empty()) {
            tally = readReport(xml);
            if (status != 0 || tally.failures > 0 || tally.tests == 0) {
                problem = "status " + std::to_string(status) + ", " +
                          std::to_string(tally.failures) + " of " + std::to_string(tally.tests) +
                          " tests failed";
            }
        }
        tests += tally.tests;
        for (const std::string& skip : tally.skips) {
            skips.push_back(name + ": " + skip);
        }
        if (problem.empty()) {
            ++passed;
            say("ok: " + name + ": " + std::to_string(tally.tests) + " tests, " +
                std::to_string(tally.skips.size()) + " skipped");
        } else {
            ++failed;
            say("FAILED: " + name + ": " + problem);
        }
    }
    for (const std::string& skip : skips) {
        say("skipped: " + skip);
    }
    say(std::to_string(tests) + " tests in all, " + std::to_string(skips.size()) +
        " skipped; reports in " + utf8(reports));
    say(std::to_string(passed) + " passed, " + std::to_string(failed) + " failed");
    addToJobSummary("Test programs", lines);
    return failed == 0 && !names.empty() ? 0 : 1;
}
