// Loads the plug-in DLL the way the host editor does: by file, then each export by name,
// and where Windows would map it (see aslr_load.h).
#pragma once

#include "host/host_interface.h"

#include <cstdint>
#include <string>

struct PluginLibrary {
    HMODULE module = nullptr;
    BOOL (*isUnicode)() = nullptr;
    void (*setInfo)(NppData) = nullptr;
    const wchar_t* (*getName)() = nullptr;
    FuncItem* (*getFuncsArray)(int*) = nullptr;
    void (*beNotified)(SCNotification*) = nullptr;
    LRESULT (*messageProc)(UINT, WPARAM, LPARAM) = nullptr;
    std::string error; // why loading failed; empty when every export was found
    std::uintptr_t preferredBase = 0;
    double holdingSeconds = 0; // the ASLR imitation's share of the load, not the loader's
};

// The path of the file `name` in this program's folder.
std::wstring besideThisProgram(const wchar_t* name);

// The plug-in's path: TamrelTemplates.dll in this program's folder.
std::wstring pluginPath();

// Loads the DLL at `path` away from its preferred base, as Windows does, and looks up all
// six exports. On failure `error` says what was wrong and the library is freed again.
PluginLibrary loadPlugin(const std::wstring& path = pluginPath());

void unloadPlugin(PluginLibrary& plugin);

// Where the loaded plug-in was mapped and where it asked to be.
std::string placementOf(const PluginLibrary& plugin);
