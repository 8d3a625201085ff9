// The plug-in broken on purpose in one way, for the editor check's test: installed as
// plugins\TamrelTemplates\TamrelTemplates.dll, it loads the plug-in as built from
// TamrelTemplates.inner.dll beside it, passes the editor's calls on, and breaks what the
// first line of broken.txt beside it names:
//   two-buttons  the plug-in's message boxes have OK and Cancel
//   owner        its message boxes are owned by the editor's main window
//   ticked       its menu items are shown ticked
//   keeps-crlf   its templates read as by a reader that keeps CR LF (a lone CR stays too)
// The boxes and the reading are changed where the plug-in calls Windows: the plug-in's own
// import table is pointed at this DLL's functions.
#include "host/host_interface.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using SetInfo = void (*)(NppData);
using GetName = const wchar_t* (*)();
using GetFuncsArray = FuncItem* (*)(int*);
using BeNotified = void (*)(SCNotification*);
using MessageProc = LRESULT (*)(UINT, WPARAM, LPARAM);
using IsUnicode = BOOL (*)();
using MessageBoxFunction = int(WINAPI*)(HWND, LPCWSTR, LPCWSTR, UINT);
using ReadFileFunction = BOOL(WINAPI*)(HANDLE, LPVOID, DWORD, LPDWORD, LPOVERLAPPED);

struct Inner {
    HMODULE module = nullptr;
    SetInfo setInfo = nullptr;
    GetName getName = nullptr;
    GetFuncsArray getFuncsArray = nullptr;
    BeNotified beNotified = nullptr;
    MessageProc messageProc = nullptr;
    IsUnicode isUnicode = nullptr;
};

Inner inner;
std::string breakage;
NppData host = {};
MessageBoxFunction realMessageBox = nullptr;
ReadFileFunction realReadFile = nullptr;

std::wstring besideThisDll(const wchar_t* name) {
    HMODULE self = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                           GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&besideThisDll), &self);
    wchar_t path[MAX_PATH] = {};
    std::wstring own(path, GetModuleFileNameW(self, path, MAX_PATH));
    return own.substr(0, own.rfind(L'\\') + 1) + name;
}

std::string firstLineOf(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              0, nullptr);
    char text[64] = {};
    DWORD read = 0;
    if (file != INVALID_HANDLE_VALUE) {
        ReadFile(file, text, sizeof text - 1, &read, nullptr);
        CloseHandle(file);
    }
    std::string line(text, read);
    return line.substr(0, line.find_first_of("\r\n"));
}

// Points the module's import of FUNCTION from DLL at `replacement`; the original, or null
// when the module does not import it.
void* redirectImport(HMODULE module, const char* dll, const char* function, void* replacement) {
    auto* base = reinterpret_cast<unsigned char*>(module);
    auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    auto* descriptor = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
    for (; imports.VirtualAddress != 0 && descriptor->Name != 0; ++descriptor) {
        if (lstrcmpiA(reinterpret_cast<const char*>(base + descriptor->Name), dll) != 0) {
            continue;
        }
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(
            base + (descriptor->OriginalFirstThunk != 0 ? descriptor->OriginalFirstThunk
                                                        : descriptor->FirstThunk));
        auto* addresses = reinterpret_cast<IMAGE_THUNK_DATA*>(base + descriptor->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++addresses) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) {
                continue;
            }
            auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) != 0) {
                continue;
            }
            DWORD protection = 0;
            VirtualProtect(&addresses->u1.Function, sizeof addresses->u1.Function, PAGE_READWRITE,
                           &protection);
            void* original = reinterpret_cast<void*>(addresses->u1.Function);
            addresses->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
            VirtualProtect(&addresses->u1.Function, sizeof addresses->u1.Function, protection,
                           &protection);
            return original;
        }
    }
    return nullptr;
}

int WINAPI messageBoxBroken(HWND owner, LPCWSTR text, LPCWSTR title, UINT type) {
    if (breakage == "two-buttons") {
        type = (type & ~static_cast<UINT>(MB_TYPEMASK)) | MB_OKCANCEL;
    } else if (breakage == "owner") {
        owner = host.nppHandle;
    }
    return realMessageBox(owner, text, title, type);
}

// Reads half as much, and doubles the CR of each CR LF: the plug-in's text mode turns CR CR
// LF into CR LF, so every CR LF of the file reaches the document whole.
BOOL WINAPI readKeepingCrLf(HANDLE file, LPVOID buffer, DWORD size, LPDWORD count,
                            LPOVERLAPPED overlapped) {
    std::vector<char> raw(size / 2 + 1);
    DWORD got = 0;
    if (!realReadFile(file, raw.data(), size / 2, &got, overlapped)) {
        return FALSE;
    }
    bool lineFeedNext = false;
    char next = 0;
    DWORD one = 0;
    if (got > 0 && raw[got - 1] == '\r' && realReadFile(file, &next, 1, &one, nullptr) &&
        one == 1) {
        lineFeedNext = next == '\n';
        SetFilePointer(file, -1, nullptr, FILE_CURRENT);
    }
    auto* out = static_cast<char*>(buffer);
    DWORD written = 0;
    for (DWORD i = 0; i < got; ++i) {
        const bool crLf = raw[i] == '\r' && (i + 1 < got ? raw[i + 1] == '\n' : lineFeedNext);
        if (crLf) {
            out[written++] = '\r';
        }
        out[written++] = raw[i];
    }
    *count = written;
    return TRUE;
}

template <typename Function> void find(Function& function, const char* name) {
    function =
        reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(inner.module, name)));
}

void loadInner() {
    if (inner.module != nullptr) {
        return;
    }
    breakage = firstLineOf(besideThisDll(L"broken.txt"));
    inner.module = LoadLibraryW(besideThisDll(L"TamrelTemplates.inner.dll").c_str());
    if (inner.module == nullptr) {
        return; // the editor then reports this DLL as one it cannot load
    }
    find(inner.setInfo, "setInfo");
    find(inner.getName, "getName");
    find(inner.getFuncsArray, "getFuncsArray");
    find(inner.beNotified, "beNotified");
    find(inner.messageProc, "messageProc");
    find(inner.isUnicode, "isUnicode");
    if (breakage == "two-buttons" || breakage == "owner") {
        realMessageBox = reinterpret_cast<MessageBoxFunction>(redirectImport(
            inner.module, "USER32.dll", "MessageBoxW", reinterpret_cast<void*>(&messageBoxBroken)));
    } else if (breakage == "keeps-crlf") {
        realReadFile = reinterpret_cast<ReadFileFunction>(redirectImport(
            inner.module, "KERNEL32.dll", "ReadFile", reinterpret_cast<void*>(&readKeepingCrLf)));
    }
}

} // namespace

extern "C" {

__declspec(dllexport) BOOL isUnicode() {
    loadInner();
    return inner.isUnicode != nullptr && inner.isUnicode();
}

__declspec(dllexport) void setInfo(NppData data) {
    loadInner();
    host = data;
    inner.setInfo(data);
}

__declspec(dllexport) const wchar_t* getName() {
    loadInner();
    return inner.getName();
}

__declspec(dllexport) FuncItem* getFuncsArray(int* count) {
    FuncItem* items = inner.getFuncsArray(count);
    for (int i = 0; breakage == "ticked" && items != nullptr && i < *count; ++i) {
        items[i].init2Check = true;
    }
    return items;
}

__declspec(dllexport) void beNotified(SCNotification* notification) {
    inner.beNotified(notification);
}

__declspec(dllexport) LRESULT messageProc(UINT message, WPARAM wParam, LPARAM lParam) {
    return inner.messageProc(message, wParam, lParam);
}

} // extern "C"
