// The DLL's own choice of stack guard, for where the system loader made none: a function of
// its sources alone, so that what it makes of them can be tested without a clock.
#pragma once

#include "stack_guard/stack_guard.h"

#include <stdint.h>

// What differs between loads and between processes. Under Wine the time and the counter
// count 100 ns steps of one clock, and a DLL loaded again lands at the same address.
struct StackGuardSources {
    uint64_t systemTime;         // GetSystemTimeAsFileTime
    uint64_t performanceCounter; // QueryPerformanceCounter
    uint64_t processAndThread;   // the process id in the high half, the thread id in the low
    uint64_t stackAddress;       // moved by ASLR
    uint64_t imageAddress;       // moved by ASLR
};

// A guard from the sources: never 0 and never kUnseededStackGuard. Every source is mixed in
// on its own, so a change of any one source alone changes the guard, and no two sources that
// move together can cancel each other.
TAMREL_UNGUARDED uintptr_t stackGuardFrom(const StackGuardSources& sources);
