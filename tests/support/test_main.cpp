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
    std::fprintf(stderr, "\nunhandled exception 0x%08lx at %p", record.ExceptionCode,
                 record.ExceptionAddress);
    if (record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record.NumberParameters >= 2) {
        std::fprintf(stderr, " (%s %p)", record.ExceptionInformation[0] ? "writing" : "reading",
                     reinterpret_cast<void*>(record.ExceptionInformation[1]));
    }
    std::fprintf(stderr, ": the program ends here\n");
    std::fflush(stdout);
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
