/*
 * Inserts a template file's text into a new document of the host editor. It opens the file, opens
 * a new tab through the host's menu command, finds the current view, clears it and streams the
 * bytes in. Each menu command passes a fixed path relative to the current directory.
 */
#include "templates/template_insertion.h"

#include "host/host_interface.h"
#include "templates/plugin_state.h"
#include "templates/template_reader.h"

namespace {

constexpr int kViewUnknown = -1;

void reportUnreadableTemplate() {
    MessageBoxW(nullptr, L"Can not read template!\n", displayName, MB_OK);
}

// Sends the template's text to `view` one byte per append, each as soon as it is read.
// False when a read error cut the text short.
bool appendTemplateText(TemplateReader& reader, HWND view) {
    unsigned char byte = 0;
    while (readTemplateByte(reader, byte)) {
        // Passing a length of 1 with a pointer means a 0x00 byte is appended like any other.
        SendMessageW(view, SCI_APPENDTEXT, 1, reinterpret_cast<LPARAM>(&byte));
    }
    return !reader.failed;
}

} // namespace

void insertTemplate(const char* path) {
    TemplateReader reader;
    // The file is opened before the new tab, so an unreadable template leaves no empty document
    // behind.
    if (!openTemplate(reader, path)) {
        reportUnreadableTemplate();
        return;
    }
    SendMessageW(hostHandles.nppHandle, NPPM_MENUCOMMAND, 0, IDM_FILE_NEW);
    int view = kViewUnknown;
    SendMessageW(hostHandles.nppHandle, NPPM_GETCURRENTSCINTILLA, 0,
                 reinterpret_cast<LPARAM>(&view));
    // The view stays -1 when nothing answered, as when the handles are still null before setInfo;
    // 0 means the main view, any other value the second.
    if (view == kViewUnknown) {
        closeTemplate(reader);
        return;
    }
    HWND target = view == 0 ? hostHandles.scintillaMainHandle : hostHandles.scintillaSecondHandle;
    SendMessageW(target, SCI_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
    bool complete = appendTemplateText(reader, target);
    closeTemplate(reader);
    // Text read before the error stays in the document.
    if (!complete) {
        reportUnreadableTemplate();
    }
}

void insertRoomTemplate() {
    insertTemplate("plugins\\tamrel_templates\\room.c");
}

void insertObjectTemplate() {
    insertTemplate("plugins\\tamrel_templates\\object.c");
}

void insertArmourTemplate() {
    insertTemplate("plugins\\tamrel_templates\\armour.c");
}

void insertWeaponTemplate() {
    insertTemplate("plugins\\tamrel_templates\\weapon.c");
}

void insertNpcTemplate() {
    insertTemplate("plugins\\tamrel_templates\\npc.c");
}
