#include "stack_guard/stack_guard.h"

#include <windows.h>

#if defined(_MSC_VER)
#include <intrin.h>
#endif

uintptr_t __stack_chk_guard = kUnseededStackGuard;

namespace {

// Spreads every input bit over the whole value (the finaliser of SplitMix64), so that the
// sources that change least, the ids, still change every bit of the guard.
TAMREL_UNGUARDED uint64_t mixBits(uint64_t value) {
    value ^= value >> 30;
    value *= 0xBF58476D1CE4E5B9ull;
    value ^= value >> 27;
    value *= 0x94D049BB133111EBull;
    return value ^ (value >> 31);
}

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
    FILETIME time;
    GetSystemTimeAsFileTime(&time);
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    uint64_t seed = (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    seed = mixBits(seed ^ static_cast<uint64_t>(counter.QuadPart));
    seed = mixBits(seed ^
                   ((static_cast<uint64_t>(GetCurrentProcessId()) << 32) | GetCurrentThreadId()));
    seed = mixBits(seed ^ reinterpret_cast<uintptr_t>(&time));
    seed = mixBits(seed ^ reinterpret_cast<uintptr_t>(&__stack_chk_guard));
    uintptr_t guard = static_cast<uintptr_t>(seed); // every bit of it is mixed
    // One chance in 2^32 or more, handled as Windows' start-up code does: the value on disk
    // must never stay.
    if (guard == kUnseededStackGuard || guard == 0) {
        guard = kUnseededStackGuard + 1;
    }
    __stack_chk_guard = guard;
}
