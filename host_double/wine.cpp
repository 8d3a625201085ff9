/*
 * Detects Wine by an export that only Wine's ntdll provides.
 */
#include "host_double/wine.h"

#include <windows.h>

bool runningUnderWine() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}
