// The check's side of the agent protocol (agent_protocol.h): a hidden window of its own that
// receives the agent's answers.
#pragma once

#include "tools/editor_check/agent_protocol.h"

#include <string>
#include <vector>

struct AgentLink {
    HWND own = nullptr;   // receives the answers
    HWND agent = nullptr; // the agent's window in the editor
};

// Makes the check's window; false when it cannot.
bool openAgentLink(AgentLink& link);
void closeAgentLink(AgentLink& link);

// Asks the agent and waits at most `timeoutMs` for its answer. False when the agent did not
// answer in time (a modal loop that does not pump sent messages, say) or is gone.
bool askAgent(const AgentLink& link, AgentRequest request, const std::vector<char>& argument,
              std::vector<char>& answer, unsigned timeoutMs);

// The answer as UTF-16 text.
std::wstring answerText(const std::vector<char>& answer);
