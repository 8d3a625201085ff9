/*
 * Small helpers for the job's reports: UTF-8 conversion, reading a whole file, and appending a
 * section to the job summary file.
 */
#include "tools/job_report/job_report.h"

#include <windows.h>

#include <cstdio>

std::string utf8(const std::wstring& text) {
    // The first call only measures the result, and an empty string measures 0 and gives an empty
    // result.
    int length = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()),
                                     nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), bytes.data(),
                        length, nullptr, nullptr);
    return bytes;
}

bool readWholeFile(const std::wstring& path, const wchar_t* mode, std::string& bytes) {
    FILE* file = _wfopen(path.c_str(), mode);
    if (file == nullptr) {
        return false;
    }
    char buffer[4096];
    std::size_t read = 0;
    // bytes is cleared only once the file is open, so a file that cannot be opened leaves it as it
    // was.
    bytes.clear();
    while ((read = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        bytes.append(buffer, read);
    }
    bool whole = !std::ferror(file);
    std::fclose(file);
    return whole;
}

void addToJobSummary(const std::string& heading, const std::vector<std::string>& lines) {
    wchar_t summary[MAX_PATH] = {};
    // With no GITHUB_STEP_SUMMARY the summary is skipped silently, as is a summary file that
    // cannot be opened.
    if (GetEnvironmentVariableW(L"GITHUB_STEP_SUMMARY", summary, MAX_PATH) == 0) {
        return;
    }
    FILE* file = _wfopen(summary, L"ab");
    if (file == nullptr) {
        return;
    }
    // The lines go inside a fenced text block, so Markdown shows them as they are.
    std::string text = "### " + heading + "\n\n```text\n";
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    text += "```\n\n";
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
}
