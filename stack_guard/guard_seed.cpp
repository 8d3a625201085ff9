#include "stack_guard/guard_seed.h"

namespace {

// Spreads every input bit over the whole value (the finaliser of SplitMix64). A bijection:
// different inputs never give the same output.
TAMREL_UNGUARDED uint64_t mixBits(uint64_t value) {
    value ^= value >> 30;
    value *= 0xBF58476D1CE4E5B9ull;
    value ^= value >> 27;
    value *= 0x94D049BB133111EBull;
    return value ^ (value >> 31);
}

// One source into the state. For a fixed state this is a bijection of the source, and for a
// fixed source one of the state, so each step keeps every earlier difference.
TAMREL_UNGUARDED uint64_t absorb(uint64_t state, uint64_t source) {
    return mixBits(state ^ source);
}

} // namespace

uintptr_t stackGuardFrom(const StackGuardSources& sources) {
    uint64_t state = absorb(0, sources.systemTime);
    state = absorb(state, sources.performanceCounter);
    state = absorb(state, sources.processAndThread);
    state = absorb(state, sources.stackAddress);
    state = absorb(state, sources.imageAddress);
    uintptr_t guard = static_cast<uintptr_t>(state); // every bit of it is mixed
    // One chance in 2^32 or more, handled as Windows' start-up code does: the value on disk
    // must never stay, and 0 is what an overrun of zeros would write.
    if (guard == kUnseededStackGuard || guard == 0) {
        guard = kUnseededStackGuard + 1;
    }
    return guard;
}
