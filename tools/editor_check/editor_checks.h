// The checks themselves, one after another on one run of the editor, and their report.
#pragma once

#include "tools/editor_check/agent_link.h"
#include "tools/editor_check/editor_process.h"

#include <string>
#include <vector>

struct Report {
    int passed = 0;
    int failed = 0;
    std::vector<std::string> lines; // as printed, for the job's summary
};

struct CheckRun {
    std::wstring editorFolder;
    std::wstring pictures; // where the pictures go; none when empty
    unsigned startTimeoutMs = 60000;
    EditorProcess editor;
    AgentLink agent;
    bool templatesAway = false;
    Report report;
};

// Puts the agent into the editor's plug-ins, and brings back a templates folder that an
// interrupted run left renamed; empty when it succeeded, else what failed.
std::string prepareEditorFolder(CheckRun& run);
// Takes the agent out again and brings the templates back.
void restoreEditorFolder(CheckRun& run);

// Starts the editor, runs every check, closes the editor. Results go to run.report.
void runEditorChecks(CheckRun& run);

// Prints the closing line, and writes the report to the job's summary under GitHub Actions.
void finishReport(const Report& report, const std::wstring& editorFolder);
