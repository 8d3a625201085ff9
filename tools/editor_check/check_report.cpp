/*
 * Prints each report line at once and keeps it in the Report for a later summary. record also
 * counts passes and failures, and shownBytes renders raw bytes readably inside those lines.
 */
#include "tools/editor_check/check_report.h"

#include <cstdio>

void say(Report& report, const std::string& line) {
    // Flushed at once so the lines appear as the checks run, even when output goes to a pipe.
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    report.lines.push_back(line);
}

void record(Report& report, bool ok, const std::string& name, const std::string& detail) {
    if (ok) {
        ++report.passed;
        say(report, "ok: " + name + (detail.empty() ? "" : " (" + detail + ")"));
    } else {
        ++report.failed;
        say(report, "FAILED: " + name + (detail.empty() ? "" : ": " + detail));
    }
}

std::string shownBytes(const std::string& bytes, std::size_t limit) {
    std::string shown;
    for (std::size_t i = 0; i < bytes.size() && i < limit; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte == '\r') {
            shown += "\\r";
        } else if (byte == '\n') {
            shown += "\\n";
        } else if (byte < 0x20 || byte >= 0x7F || byte == '\\') {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            shown += hex;
        } else {
            shown += static_cast<char>(byte);
        }
    }
    // "..." marks bytes that were cut off at limit.
    return bytes.size() > limit ? shown + "..." : shown;
}
