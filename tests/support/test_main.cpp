// Every test program's entry. A crash in a test (a plug-in that jumps through an address its
// loader never relocated, say) ends the program at once with the exception's code and says
// where, instead of waking the system's crash debugger, which waits for a person: under Wine
// it held the program, and CTest with it, until the test's time limit.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>

namespace {

LONG WINAPI endWithExceptionCode(EXCEPTION_POINTERS* exception) {
    const EXCEPTION_RECORD& record = *exception->ExceptionRecord;
    char access[64] = "";
    if (record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record.NumberParameters >= 2) {
        std::snprintf(access, sizeof access, " (%s %p)",
                      record.ExceptionInformation[0] ? "writing" : "reading",
                      reinterpret_cast<void*>(record.ExceptionInformation[1]));
    }
    // Formatted by snprintf alone: Debian's arm64 Wine misreads some of the printf family's
    // argument lists from ARM64 programs.
    char text[160];
    std::snprintf(text, sizeof text,
                  "\nunhandled exception 0x%08lx at %p%s: the program ends here\n",
                  record.ExceptionCode, record.ExceptionAddress, access);
    std::fflush(stdout);
    std::fputs(text, stderr);
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), record.ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
}

} // namespace

int main(int argc, char** argv) {
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    SetUnhandledExceptionFilter(endWithExceptionCode);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
