// The check's report: a line per check as it runs, and the count at the end.
#pragma once

#include <string>
#include <vector>

struct Report {
    int passed = 0;
    int failed = 0;
    std::vector<std::string> lines; // as printed, for the job's summary
};

// Prints a line that is no check (a note, what a picture shows) and keeps it for the summary.
void say(Report& report, const std::string& line);

// Prints "ok: NAME (DETAIL)" or "FAILED: NAME: DETAIL" and counts it.
void record(Report& report, bool ok, const std::string& name, const std::string& detail = {});

// Bytes for a report: line ends as \r and \n, other control bytes and bytes of 0x80 and
// above as \xHH, at most `limit` of them.
std::string shownBytes(const std::string& bytes, std::size_t limit = 60);
