/*
 * Loads the plug-in DLL through loadLibraryAsWindows and resolves its six exports, unloading it
 * again when any is missing but keeping the first error.
 */
#include "host_double/plugin_library.h"

#include "host_double/aslr_load.h"

namespace {

template <typename Function>
bool findExport(PluginLibrary& plugin, Function& function, const char* name) {
    // Cast through a plain function pointer type, from the one GetProcAddress returns to the
    // export's own type.
    function = reinterpret_cast<Function>(
        reinterpret_cast<void (*)()>(GetProcAddress(plugin.module, name)));
    // Only the first error is kept, so a load failure or the first missing name is what the caller
    // sees.
    if (function == nullptr && plugin.error.empty()) {
        plugin.error = std::string("missing export ") + name;
    }
    return function != nullptr;
}

} // namespace

std::wstring besideThisProgram(const wchar_t* name) {
    wchar_t path[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    // Without a backslash, rfind gives npos and npos + 1 wraps to 0, leaving the name alone.
    return folder.substr(0, folder.rfind(L'\\') + 1) + name;
}

std::wstring pluginPath() {
    return besideThisProgram(L"TamrelTemplates.dll");
}

PluginLibrary loadPlugin(const std::wstring& path) {
    PluginLibrary plugin;
    AslrLoad load = loadLibraryAsWindows(path);
    plugin.module = load.module;
    plugin.preferredBase = load.preferredBase;
    plugin.holdingSeconds = load.holdingSeconds;
    if (plugin.module == nullptr) {
        plugin.error = load.error;
        return plugin;
    }
    bool found = findExport(plugin, plugin.isUnicode, "isUnicode");
    // findExport comes before && found, so every export is still looked up after a miss.
    found = findExport(plugin, plugin.setInfo, "setInfo") && found;
    found = findExport(plugin, plugin.getName, "getName") && found;
    found = findExport(plugin, plugin.getFuncsArray, "getFuncsArray") && found;
    found = findExport(plugin, plugin.beNotified, "beNotified") && found;
    found = findExport(plugin, plugin.messageProc, "messageProc") && found;
    if (!found) {
        unloadPlugin(plugin);
    }
    return plugin;
}

void unloadPlugin(PluginLibrary& plugin) {
    if (plugin.module != nullptr) {
        FreeLibrary(plugin.module);
    }
    std::string error = plugin.error;
    // Resets every field, module and function pointers included, then carries the error over.
    plugin = PluginLibrary{};
    plugin.error = error;
}

std::string placementOf(const PluginLibrary& plugin) {
    return describePlacement(plugin.module, plugin.preferredBase);
}
