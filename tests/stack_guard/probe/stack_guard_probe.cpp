// Test-only: a DLL that enters and seeds its guard as the plug-in's does, with a function
// whose stack buffer the caller can overrun.
#include "stack_guard/stack_guard.h"

#include <windows.h>

#include "tests/stack_guard/probe/stack_guard_probe.h"

extern "C" {

TAMREL_UNGUARDED BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        seedStackGuard();
    }
    return TRUE;
}

int fillStackBuffer(unsigned length) {
    unsigned char buffer[kProbeBufferLength];
    // Written through a pointer the compiler cannot see into, so that it can neither warn of
    // the overrun nor cut the loop short at the end of the buffer.
    unsigned char* volatile cursor = buffer;
    for (unsigned i = 0; i < length; ++i) {
        cursor[i] = 0xA5;
    }
    return buffer[0];
}

} // extern "C"
