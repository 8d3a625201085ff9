// An editor that crashes at start-up, before its window shows, for the editor check's report
// of a dead editor: copied into a folder as notepad++.exe, it ends at once with an access
// violation's status, as the editor 8.7.5 did under Wine without its updater.
#include <windows.h>

int main() {
    ExitProcess(static_cast<UINT>(STATUS_ACCESS_VIOLATION));
}
