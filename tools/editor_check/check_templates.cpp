/*
 * Builds the check's own templates and swaps them for the user's in the editor's templates folder.
 * The calls go in this order: moveUserTemplatesAway, then installCheckTemplates, later
 * bringUserTemplatesBack. The marker file, written first into the check's folder, tells the
 * check's folder from the user's. Together with the renamed-away folder, it lets templatesAside
 * and bringUserTemplatesBack find and mend what an interrupted run left.
 */
#include "tools/editor_check/check_templates.h"

#include "tools/job_report/job_report.h"

namespace {

const wchar_t kAway[] = L"\\plugins\\tamrel_templates.away-for-the-editor-check";
// Marks the templates folder as the check's own: only a folder with it is ever removed.
const wchar_t kMarker[] = L"editor-check-templates.txt";
const char kMarkerText[] =
    "These templates are the editor check's own. It puts them here for the time of the check\r\n"
    "and removes them when it ends; your templates wait in\r\n"
    "tamrel_templates.away-for-the-editor-check meanwhile. If you see this file, a check was\r\n"
    "interrupted: run the check again, and it puts your templates back.\r\n";

using namespace std::string_literals;

// Lines of 30 to 69 bytes with bytes of 0x80 and above, each ending in CR LF, where mostly a
// CR is the last byte of a 2048-byte block and its LF the first of the next: a reader that
// reads in blocks must neither lose nor split that pair.
CheckTemplate largeTemplate() {
    constexpr std::size_t kBlock = 2048;
    CheckTemplate large{"", "", "over 64 KiB of CR LF lines, many across 2048-byte blocks"};
    // Stops once more than 66000 bytes are written, which is past 64 KiB (65536).
    for (int line = 0; large.bytes.size() < 66000; ++line) {
        std::string text = "line " + std::to_string(line) + " caf\xC3\xA9 \xE2\x82\xAC ";
        // Natural lengths step by 7 modulo 40, within 30 to 69.
        std::size_t length = 30 + static_cast<std::size_t>(line * 7 % 40);
        // Bytes left before the current block's last byte. With 2000 bytes written, 2048 - 1 -
        // 2000 = 47.
        const std::size_t toBlockEnd = kBlock - 1 - large.bytes.size() % kBlock;
        // With 47 left and a natural length of 35, 47 < 65, so the line takes 47 bytes at
        // 2000..2046, its CR lands on 2047 and its LF on 2048.
        if (toBlockEnd >= 30 && toBlockEnd < length + 30) {
            length = toBlockEnd; // its CR the block's last byte
        }
        text.resize(length, static_cast<char>('a' + line % 26));
        large.bytes += text + "\r\n";
        // The expected text reads each CR LF as LF, as text mode does.
        large.expected += text + "\n";
    }
    return large;
}

std::wstring away(const CheckRun& run) {
    return run.editorFolder + kAway;
}

bool exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool writeFile(const std::wstring& path, const std::string& bytes) {
    // CREATE_NEW fails on an existing file, so a write never replaces a file already there.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    bool ok = file != INVALID_HANDLE_VALUE &&
              WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
              written == bytes.size();
    // The handle is closed even after a failed write; the result is true only when every byte was
    // written and the close worked.
    return file != INVALID_HANDLE_VALUE && CloseHandle(file) && ok;
}

std::string failed(const char* what, const std::wstring& path) {
    return std::string(what) + " " + utf8(path) + " (error " + std::to_string(GetLastError()) + ")";
}

} // namespace

const CheckTemplate* checkTemplates() {
    // The array is static, so the large template is built once and the returned pointer stays
    // valid. The expected texts state text mode's rules as the check holds them. CR CR LF keeps
    // one CR. A lone CR stays. Reading ends at 0x1A. NUL and high bytes pass through.
    static const CheckTemplate templates[] = {
        {"// Room of the editor check\r\nline two\r\r\nlast line\r\n",
         "// Room of the editor check\nline two\r\nlast line\n", "CR LF and CR CR LF"},
        {"one\rtwo\nthree\r", "one\rtwo\nthree\r", "a lone CR, also at its end"},
        {"before the end marker\r\n\x1A after it\r\n", "before the end marker\n",
         "0x1A in the middle"},
        {"a NUL \0 inside\n\x80\xFF caf\xC3\xA9 \xE9 no line end"s,
         "a NUL \0 inside\n\x80\xFF caf\xC3\xA9 \xE9 no line end"s,
         "NUL, bytes of 0x80 and above, no final line end"},
        largeTemplate(),
    };
    // A template added without a command, or a command without a template, stops the build.
    static_assert(std::size(templates) == kTemplateCount, "one template for each command");
    return templates;
}

bool templatesAside(const CheckRun& run) {
    // Either sign alone counts, so a run cut off between the rename and the install is still
    // found.
    return exists(templatesFolder(run) + L"\\" + kMarker) || exists(away(run));
}

std::string moveUserTemplatesAway(CheckRun& run) {
    if (!exists(templatesFolder(run))) {
        // With no user folder nothing is moved, and bringUserTemplatesBack later finds no away
        // folder to rename.
        return {}; // the user has none: nothing to keep
    }
    if (!MoveFileW(templatesFolder(run).c_str(), away(run).c_str())) {
        return failed("the user's templates could not be renamed to", away(run));
    }
    return {};
}

std::string installCheckTemplates(CheckRun& run) {
    const std::wstring folder = templatesFolder(run);
    // CreateDirectoryW fails when the folder exists, so the user's folder must have been moved
    // away first.
    if (!CreateDirectoryW(folder.c_str(), nullptr)) {
        return failed("the check's templates folder could not be made:", folder);
    }
    // The marker goes in before any template, so any of the check's templates in the folder sit
    // beside it.
    if (!writeFile(folder + L"\\" + kMarker, kMarkerText)) {
        return failed("the check's templates could not be written into", folder);
    }
    for (std::size_t i = 0; i < kTemplateCount; ++i) {
        if (!writeFile(folder + L"\\" + kSubmenu[i].file, checkTemplates()[i].bytes)) {
            return failed("the check's templates could not be written into", folder);
        }
    }
    return {};
}

bool removeCheckTemplates(CheckRun& run) {
    const std::wstring folder = templatesFolder(run);
    // Only a folder with the marker is touched; a user's folder in this place is left alone.
    if (!exists(folder + L"\\" + kMarker)) {
        return true; // not the check's: nothing to remove
    }
    for (std::size_t i = 0; i < kTemplateCount; ++i) {
        // Each deletion's result is ignored. RemoveDirectoryW fails on a folder that still holds
        // files, and that failure is the one returned.
        DeleteFileW((folder + L"\\" + kSubmenu[i].file).c_str());
    }
    DeleteFileW((folder + L"\\" + kMarker).c_str());
    return RemoveDirectoryW(folder.c_str()) != 0;
}

std::string bringUserTemplatesBack(CheckRun& run) {
    const std::wstring folder = templatesFolder(run);
    if (exists(folder + L"\\" + kMarker) && !removeCheckTemplates(run)) {
        return failed("the check's templates could not be removed from", folder);
    }
    // Renames back only when the place is free. If a folder has reappeared there, neither folder
    // is moved, so no templates are lost.
    if (exists(away(run)) && !exists(folder)) {
        if (!MoveFileW(away(run).c_str(), folder.c_str())) {
            return failed("the user's templates could not be renamed back from", away(run));
        }
    } else if (exists(away(run))) {
        return "both " + utf8(folder) + " and " + utf8(away(run)) +
               " exist: the check leaves them as they are; keep the templates you want in " +
               utf8(folder);
    }
    return {};
}
