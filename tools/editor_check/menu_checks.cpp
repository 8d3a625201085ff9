/*
 * Checks the plug-in's place in the editor's menu by asking the editor for its menu through
 * askMenu and writing pass or fail lines with record. Both checks find the submenu the same way,
 * by its text with any shortcut cut off, and gather the names of everything in Plugins for a
 * failure's detail. checkMenu records two lines, one for the items' names and order and one for
 * their plain state, and hands back the items' command ids for later steps.
 */
#include "tools/editor_check/menu_checks.h"

#include "tools/editor_check/editor_questions.h"
#include "tools/job_report/job_report.h"

namespace {

// "Room, Object, ..., About", as the lines name the items.
std::string itemNames() {
    std::string names;
    for (const SubmenuItem& item : kSubmenu) {
        names += (names.empty() ? "" : ", ") + utf8(item.item);
    }
    return names;
}

std::string countWord(std::size_t count) {
    const char* const words[] = {"no",    "one",   "two",  "three", "four",   "five",  "six",
                                 "seven", "eight", "nine", "ten",   "eleven", "twelve"};
    // Counts up to twelve become words and larger ones digits: 6 gives "six", 13 gives "13".
    return count < std::size(words) ? words[count] : std::to_string(count);
}

// What sets an entry apart from a plain, enabled, unticked one without a shortcut: empty
// when nothing does.
std::string oddities(const MenuEntry& entry) {
    std::string odd;
    auto add = [&odd](const char* what) { odd += (odd.empty() ? "" : ", ") + std::string(what); };
    if (entry.type & MFT_SEPARATOR) {
        add("a separator");
    }
    if (entry.state & MFS_CHECKED) {
        add("ticked");
    }
    if (entry.state & MF_GRAYED) {
        add("greyed");
    }
    // A greyed entry is named greyed alone; disabled is added only when the entry is disabled but
    // not greyed.
    if ((entry.state & MF_DISABLED) && !(entry.state & MF_GRAYED)) {
        add("disabled");
    }
    if (entry.text.find(L'\t') != std::wstring::npos) {
        // The shortcut is whatever follows the first tab: "Open\tCtrl+O" gives the shortcut
        // Ctrl+O.
        add(("with the shortcut " + utf8(entry.text.substr(entry.text.find(L'\t') + 1))).c_str());
    }
    return odd;
}

std::wstring withoutShortcut(const std::wstring& text) {
    return text.substr(0, text.find(L'\t'));
}

const Submenu* findPlugin(const std::vector<Submenu>& menu, std::string& names) {
    const Submenu* plugin = nullptr;
    for (const Submenu& submenu : menu) {
        names += (names.empty() ? "" : ", ") + utf8(submenu.entry.text);
        // Every top-level name is still appended after a match, and only the first matching entry
        // is kept.
        if (withoutShortcut(submenu.entry.text) == kPluginName && plugin == nullptr) {
            plugin = &submenu;
        }
    }
    return plugin;
}

} // namespace

void checkLoaded(CheckRun& run, const std::vector<EditorBox>& loadFailures) {
    std::string names;
    const std::vector<Submenu> menu = askMenu(run);
    const bool inMenu = findPlugin(menu, names) != nullptr;
    // A load-failure box takes the detail over a missing submenu; both must be absent for a pass.
    record(run.report, loadFailures.empty() && inMenu,
           "the plug-in loaded, with no load-failure box",
           loadFailures.empty() ? (inMenu ? "" : "Plugins has no Tamrel Templates")
                                : "answered No to " + describeBoxes(loadFailures));
}

bool checkMenu(CheckRun& run, std::vector<UINT>& ids) {
    std::string names;
    const std::vector<Submenu> menu = askMenu(run);
    const Submenu* plugin = findPlugin(menu, names);
    std::string name = "Plugins > Tamrel Templates holds exactly " + itemNames() + ", in order";
    std::string stateName = "Plugins > Tamrel Templates and its " + countWord(kItemCount) +
                            " items are plain: none ticked, greyed or disabled, none with a "
                            "shortcut";
    if (plugin == nullptr) {
        record(run.report, false, name,
               "Plugins holds " + (names.empty() ? std::string("nothing") : names));
        record(run.report, false, stateName, "not run: Plugins has no Tamrel Templates");
        // Both lines are recorded as failures on this path, and ids is left untouched.
        return false;
    }
    std::string found;
    bool same = plugin->items.size() == kItemCount;
    for (std::size_t i = 0; i < plugin->items.size(); ++i) {
        const MenuEntry& item = plugin->items[i];
        found += (found.empty() ? "" : ", ") + utf8(withoutShortcut(item.text));
        // When the count differs from kItemCount, same is already false and the && stops before
        // kSubmenu[i] is read, so kSubmenu is indexed only when the counts match.
        same =
            same && withoutShortcut(item.text) == kSubmenu[i].item && !(item.type & MFT_SEPARATOR);
        // Ids are pushed for every item in menu order, even when the names do not match.
        ids.push_back(item.id);
    }
    record(run.report, same, name, same ? "" : "it holds " + found);

    std::string odd;
    auto note = [&odd](const std::wstring& what, const std::string& how) {
        if (!how.empty()) {
            odd += (odd.empty() ? "" : "; ") + utf8(what) + " is " + how;
        }
    };
    note(L"its entry in Plugins", oddities(plugin->entry));
    // The exact text is compared here, so an entry that matched only once its shortcut was cut
    // also gets this note.
    note(L"its entry in Plugins",
         plugin->entry.text == kPluginName ? "" : "named \"" + utf8(plugin->entry.text) + "\"");
    for (const MenuEntry& item : plugin->items) {
        note(withoutShortcut(item.text), oddities(item));
    }
    record(run.report, odd.empty(), stateName, odd);
    return same;
}
