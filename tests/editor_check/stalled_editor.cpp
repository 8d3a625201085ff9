// An editor that never comes up, for the editor check's time limit: copied into a folder as
// notepad++.exe, it shows the editor's kind of main window and a box that no one answers, and
// loads no plug-in, as an editor stuck half-way through its start would.
#include <windows.h>

int main() {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = L"Notepad++";
    RegisterClassW(&windowClass);
    HWND window = CreateWindowExW(0, L"Notepad++", L"Notepad++", WS_OVERLAPPEDWINDOW, 0, 0, 400,
                                  300, nullptr, nullptr, instance, nullptr);
    ShowWindow(window, SW_SHOW);
    MessageBoxW(window, L"Still starting.", L"Stalled editor", MB_OK);
    return 0;
}
