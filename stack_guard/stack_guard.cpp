#include "stack_guard/stack_guard.h"

#include "stack_guard/guard_seed.h"

#include <windows.h>

#if defined(_MSC_VER)
#include <intrin.h>
#endif

uintptr_t __stack_chk_guard = kUnseededStackGuard;

namespace {

// Ends the process without unwinding and without running any handler of the host or of
// Windows: the stack can no longer be trusted. Windows 7 has no fast fail; there the process
// is terminated with the same status instead.
[[noreturn]] TAMREL_UNGUARDED void endProcessOnOverrun() {
    if (IsProcessorFeaturePresent(PF_FASTFAIL_AVAILABLE)) {
#if defined(_MSC_VER)
        __fastfail(FAST_FAIL_STACK_COOKIE_CHECK_FAILURE);
#elif defined(__aarch64__)
        __asm__ volatile("mov x0, %0\n\tbrk #0xF003"
                         :
                         : "i"(FAST_FAIL_STACK_COOKIE_CHECK_FAILURE)
                         : "x0", "memory");
#else
        __asm__ volatile("int $0x29" : : "c"(FAST_FAIL_STACK_COOKIE_CHECK_FAILURE) : "memory");
#endif
    }
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(STATUS_STACK_BUFFER_OVERRUN));
    for (;;) {
    }
}

} // namespace

void __stack_chk_fail() {
    endProcessOnOverrun();
}

// The sources of Windows' own start-up code: the time and the performance counter, which
// differ at every load, the process and thread ids, and addresses that ASLR moves (the
// stack's and the image's).
void seedStackGuard() {
    if (__stack_chk_guard != kUnseededStackGuard) {
        return; // the system loader chose it, through the load configuration
    }
    FILETIME time;
    GetSystemTimeAsFileTime(&time);
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    StackGuardSources sources;
    sources.systemTime = (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    sources.performanceCounter = static_cast<uint64_t>(counter.QuadPart);
    sources.processAndThread =
        (static_cast<uint64_t>(GetCurrentProcessId()) << 32) | GetCurrentThreadId();
    sources.stackAddress = reinterpret_cast<uintptr_t>(&time);
    sources.imageAddress = reinterpret_cast<uintptr_t>(&__stack_chk_guard);
    __stack_chk_guard = stackGuardFrom(sources);
}
