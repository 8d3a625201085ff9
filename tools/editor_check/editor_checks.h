// The checks, one after another on one run of the editor, and their report.
#pragma once

#include "tools/editor_check/check_run.h"

// Puts the agent into the editor's plug-ins, and brings back the user's templates that an
// interrupted run left aside; empty when it succeeded, else what failed.
std::string prepareEditorFolder(CheckRun& run);
// Takes the agent out again and brings the user's templates back.
void restoreEditorFolder(CheckRun& run);

// Starts the editor, runs every check, closes the editor. Results go to run.report.
void runEditorChecks(CheckRun& run);

// Prints the closing line, and writes the report to the job's summary under GitHub Actions.
void finishReport(const Report& report, const std::wstring& editorFolder);
