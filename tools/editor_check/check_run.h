// One run of the editor check: the editor it checks, its link to the agent in it, and its
// report. Every check takes it.
#pragma once

#include "tools/editor_check/agent_link.h"
#include "tools/editor_check/check_report.h"
#include "tools/editor_check/editor_process.h"

#include <string>

struct CheckRun {
    std::wstring editorFolder;
    std::wstring pictures; // where the pictures go; none when empty
    unsigned startTimeoutMs = 60000;
    EditorProcess editor;
    AgentLink agent;
    Report report;
};

constexpr wchar_t kPluginName[] = L"Tamrel Templates";
// How long the agent and the boxes may take to answer: the emulated arm64 Wine is slow.
constexpr unsigned kAskTimeoutMs = 30000;
constexpr unsigned kBoxReadLimitMs = 20000;

// The submenu as the plug-in makes it, in its order: the template commands, each with the
// template file it reads, then About, which reads none. Every list of the check comes from here.
struct SubmenuItem {
    const wchar_t* item;
    const wchar_t* file; // null for About
};
constexpr SubmenuItem kSubmenu[] = {{L"Room", L"room.c"},     {L"Object", L"object.c"},
                                    {L"Armour", L"armour.c"}, {L"Weapon", L"weapon.c"},
                                    {L"NPC", L"npc.c"},       {L"About", nullptr}};
constexpr std::size_t kItemCount = std::size(kSubmenu);

constexpr std::size_t leadingTemplateCommands() {
    std::size_t count = 0;
    while (count < kItemCount && kSubmenu[count].file != nullptr) {
        ++count;
    }
    return count;
}
// The template commands lead, and About closes the submenu: the first kTemplateCount items
// of kSubmenu are the template commands.
constexpr std::size_t kTemplateCount = leadingTemplateCommands();
constexpr std::size_t kAboutPosition = kTemplateCount;
static_assert(kAboutPosition + 1 == kItemCount, "About alone reads no template, and comes last");

inline std::wstring templatesFolder(const CheckRun& run) {
    return run.editorFolder + L"\\plugins\\tamrel_templates";
}
