// Says once per test program where the plug-in was mapped, so that every program's output
// shows it ran the image the way Windows maps it: moved, and relocated.
#pragma once

#include "host_double/plugin_library.h"

#include <iostream>

inline void reportPlacementOnce(const PluginLibrary& plugin) {
    static bool reported = false;
    if (!reported && plugin.module != nullptr) {
        std::cout << "TamrelTemplates.dll " << placementOf(plugin) << "\n";
        reported = true;
    }
}
