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

struct TemplateCommand {
    const wchar_t* item;
    const wchar_t* file;
};
constexpr TemplateCommand kTemplateCommands[] = {{L"Room", L"room.c"},
                                                 {L"Object", L"object.c"},
                                                 {L"Armour", L"armour.c"},
                                                 {L"Weapon", L"weapon.c"},
                                                 {L"NPC", L"npc.c"}};
constexpr std::size_t kTemplateCount = std::size(kTemplateCommands);

inline std::wstring templatesFolder(const CheckRun& run) {
    return run.editorFolder + L"\\plugins\\tamrel_templates";
}
