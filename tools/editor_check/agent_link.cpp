/*
 * Asks the agent by sending a WM_COPYDATA to its window, and catches the reply, which comes as
 * another WM_COPYDATA to the check's own hidden window while SendMessageTimeoutW still waits.
 * askAgent hands the answer in progress to the window procedure through a file-level pointer. So
 * openAgentLink must make the window before any askAgent, and only one request can be in flight at
 * a time.
 */
#include "tools/editor_check/agent_link.h"

namespace {

const wchar_t kLinkClass[] = L"TamrelEditorCheckLink";

// The answer in progress: the window procedure has no context of its own.
struct Waiting {
    ULONG_PTR request = 0;
    bool answered = false;
    std::vector<char> answer;
};
// Points at askAgent's local Waiting only while its send is under way; otherwise it is null, and
// the window procedure passes every message on.
Waiting* waiting = nullptr;

LRESULT CALLBACK linkProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_COPYDATA || waiting == nullptr) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    const auto& copy = *reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    // A copy for another request is refused and leaves answered false.
    if (copy.dwData != waiting->request) {
        return FALSE;
    }
    const char* bytes = static_cast<const char*>(copy.lpData);
    // The bytes are copied here because lpData holds only while WM_COPYDATA is being handled.
    waiting->answer.assign(bytes, bytes + copy.cbData);
    waiting->answered = true;
    return TRUE;
}

} // namespace

bool openAgentLink(AgentLink& link) {
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = linkProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kLinkClass;
    // On a second open the class is already registered, so this call fails, but the window is
    // still made from the existing class.
    RegisterClassW(&windowClass);
    link.own = CreateWindowExW(0, kLinkClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                               windowClass.hInstance, nullptr);
    return link.own != nullptr;
}

void closeAgentLink(AgentLink& link) {
    if (link.own != nullptr) {
        DestroyWindow(link.own);
        link.own = nullptr;
    }
}

bool askAgent(const AgentLink& link, AgentRequest request, const std::vector<char>& argument,
              std::vector<char>& answer, unsigned timeoutMs) {
    Waiting current;
    current.request = request;
    waiting = &current;
    COPYDATASTRUCT copy = {request, static_cast<DWORD>(argument.size()),
                           const_cast<char*>(argument.data())};
    DWORD_PTR result = 0;
    // The agent's answer arrives as a message sent to our window while we wait here.
    LRESULT sent =
        SendMessageTimeoutW(link.agent, WM_COPYDATA, reinterpret_cast<WPARAM>(link.own),
                            reinterpret_cast<LPARAM>(&copy), SMTO_NORMAL, timeoutMs, &result);
    // Cleared before returning because current lives in this stack frame.
    waiting = nullptr;
    answer = current.answer;
    return sent != 0 && current.answered;
}

std::wstring answerText(const std::vector<char>& answer) {
    // The division drops an odd last byte: 7 bytes give 3 characters.
    return std::wstring(reinterpret_cast<const wchar_t*>(answer.data()),
                        answer.size() / sizeof(wchar_t));
}
