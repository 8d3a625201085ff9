// Everything the host calls. The host looks the six functions up by their plain names
// (see TamrelTemplates.def) and calls them on its user-interface thread.
#include "host/host_interface.h"
#include "plugin/command_table.h"
#include "stack_guard/stack_guard.h"
#include "templates/plugin_state.h"

extern "C" {

// The DLL's entry point itself, with no C runtime in between (see
// cmake/without-runtime.cmake). The plug-in's state is static and needs no set-up or release;
// only the stack guard is seeded, before the host can call anything that checks it.
TAMREL_UNGUARDED BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        seedStackGuard();
    }
    return TRUE;
}

void setInfo(NppData handles) {
    hostHandles = handles;
    fillCommandTable();
}

const wchar_t* getName() {
    return displayName;
}

FuncItem* getFuncsArray(int* count) {
    *count = kCommandCount;
    return commandTable;
}

// No notification needs an answer; at shutdown nothing is held that needs releasing.
void beNotified(SCNotification*) {}

LRESULT messageProc(UINT, WPARAM, LPARAM) {
    return TRUE;
}

// The plug-in's strings are all wide.
BOOL isUnicode() {
    return TRUE;
}

} // extern "C"
