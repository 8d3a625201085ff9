// What the programs that GitHub's Windows jobs run (the test bundle's runner, the editor
// check) share: text for their output, reading a whole file, and the job's summary.
#pragma once

#include <string>
#include <vector>

// UTF-16 as UTF-8, for printing and for the summary.
std::string utf8(const std::wstring& text);

// Reads the whole file at `path`, opened with `mode` (L"rb" as it is, L"rt" in text mode);
// false when it cannot be opened or read.
bool readWholeFile(const std::wstring& path, const wchar_t* mode, std::string& bytes);

// Under GitHub Actions, adds a heading and the lines, as a block of text, to the job's
// summary (the file GITHUB_STEP_SUMMARY names); elsewhere does nothing.
void addToJobSummary(const std::string& heading, const std::vector<std::string>& lines);
