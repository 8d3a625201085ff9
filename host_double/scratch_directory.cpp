/*
 * Gives each test its own empty folder under the temporary folder and makes it the current
 * directory. On destruction it restores the previous directory and deletes the folder with its
 * contents. removeTree clears leftovers before creation and everything afterwards, while writeFile
 * and makeFolder build files and nested folders beneath it by relative path.
 */
#include "host_double/scratch_directory.h"

#include <windows.h>

#include <stdexcept>

namespace {

// Depth first, because RemoveDirectoryA removes only empty folders; every failure is ignored.
void removeTree(const std::string& folder) {
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::string name = entry.cFileName;
            if (name == "." || name == "..") {
                continue;
            }
            std::string child = folder + "\\" + name;
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                removeTree(child);
            } else {
                // DeleteFileA fails on a read-only file, so the attribute is cleared first.
                SetFileAttributesA(child.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA(child.c_str());
            }
        } while (FindNextFileA(search, &entry));
        FindClose(search);
    }
    RemoveDirectoryA(folder.c_str());
}

std::string currentDirectory() {
    char buffer[MAX_PATH];
    DWORD length = GetCurrentDirectoryA(MAX_PATH, buffer);
    return std::string(buffer, length);
}

} // namespace

// previous_ is taken in the initializer, before the directory changes. The process id plus a
// per-process counter keep the names apart, for example tamrel-test-4242-1 and then
// tamrel-test-4242-2.
ScratchDirectory::ScratchDirectory() : previous_(currentDirectory()) {
    static unsigned counter = 0;
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    path_ = std::string(temp) + "tamrel-test-" + std::to_string(GetCurrentProcessId()) + "-" +
            std::to_string(++counter);
    // Clears a folder left behind by an earlier process that had the same id.
    removeTree(path_);
    if (!CreateDirectoryA(path_.c_str(), nullptr) || !SetCurrentDirectoryA(path_.c_str())) {
        throw std::runtime_error("cannot create scratch folder " + path_);
    }
}

ScratchDirectory::~ScratchDirectory() {
    // Leaves the folder first, since Windows will not remove a process's current directory.
    SetCurrentDirectoryA(previous_.c_str());
    removeTree(path_);
}

const std::string& ScratchDirectory::path() const {
    return path_;
}

void ScratchDirectory::makeFolder(const std::string& relative) const {
    std::string full = path_ + "\\" + relative;
    // Creates each prefix in turn: for a\b\c it tries path_\, then path_\a, then path_\a\b,
    // ignoring folders that already exist.
    for (std::size_t at = path_.size() + 1; at != std::string::npos; at = full.find('\\', at + 1)) {
        CreateDirectoryA(full.substr(0, at).c_str(), nullptr);
    }
    CreateDirectoryA(full.c_str(), nullptr);
}

void ScratchDirectory::writeFile(const std::string& relative, const std::string& bytes) const {
    std::size_t slash = relative.rfind('\\');
    if (slash != std::string::npos) {
        makeFolder(relative.substr(0, slash));
    }
    std::string full = path_ + "\\" + relative;
    // CREATE_ALWAYS truncates any earlier file, so afterwards the file holds exactly `bytes`.
    HANDLE file = CreateFileA(full.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    bool ok = file != INVALID_HANDLE_VALUE &&
              WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
              written == bytes.size();
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
    }
    if (!ok) {
        throw std::runtime_error("cannot write " + full);
    }
}

// The same folder the insertion commands read their templates from.
std::string templatePath(const std::string& fileName) {
    return "plugins\\tamrel_templates\\" + fileName;
}
