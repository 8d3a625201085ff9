// The check's own templates, one per command, which together hold every case that the
// plug-in's reader treats specially, and the moves in the editor's folder that put them in
// place of the user's templates for a while and bring the user's back, also after a run
// that was interrupted.
#pragma once

#include "tools/editor_check/check_run.h"

struct CheckTemplate {
    std::string bytes;    // the file
    std::string expected; // its text as text mode reads it
    const char* holds;    // for the report: what it holds
};

// In the order of the template commands in kSubmenu.
const CheckTemplate* checkTemplates();

// True when the check's templates are in the folder, or the user's are renamed away: what an
// interrupted run leaves.
bool templatesAside(const CheckRun& run);
// Renames the user's templates folder away, when there is one; empty when that worked.
std::string moveUserTemplatesAway(CheckRun& run);
// Writes the check's templates where the user's were; empty when that worked.
std::string installCheckTemplates(CheckRun& run);
// Removes the check's templates folder, when it is there; false when it could not.
bool removeCheckTemplates(CheckRun& run);
// Removes the check's templates and renames the user's folder back. Also finds what an
// interrupted run left (the check's templates, the user's folder renamed) and brings the
// user's folder back. Empty when all is back, else what is not.
std::string bringUserTemplatesBack(CheckRun& run);
