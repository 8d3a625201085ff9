// The DLL's own seeding, for loaders that leave the guard alone, as a function of its
// sources: what it makes of clocks that move together, and of any one source that changes.
#include "stack_guard/guard_seed.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>

namespace {

// Readings as a DLL loaded under Wine sees them: time and counter in 100 ns steps.
constexpr StackGuardSources kSources = {
    0x01DB4C2A5E3F1A00ull, // 2025 as a FILETIME
    0x000000A3B1C2D3E4ull, // a counter some hours after start-up
    (0x0000012Cull << 32) | 0x00000130ull,
    0x000000000021F8A0ull,
    0x00000003A9C41000ull,
};

// Under Wine the system time and the performance counter count the same clock, so from one
// load to the next both have moved by the same number of steps; a guard that combined them
// before mixing would lose what they have in common.
TEST(StackGuardSeedTest, ClocksThatMoveTogetherGiveADifferentGuardAtEveryStep) {
    constexpr int kSteps = 1000;
    const std::uint64_t counterOffsets[] = {
        kSources.performanceCounter - kSources.systemTime, // as read
        0,                                                 // the same reading in both
    };
    for (std::uint64_t offset : counterOffsets) {
        SCOPED_TRACE(testing::Message() << "counter = time + " << offset);
        std::set<std::uintptr_t> guards;
        for (int step = 0; step < kSteps; ++step) {
            StackGuardSources sources = kSources;
            sources.systemTime += step;
            sources.performanceCounter = sources.systemTime + offset;
            std::uintptr_t guard = stackGuardFrom(sources);
            EXPECT_NE(guard, kUnseededStackGuard);
            EXPECT_NE(guard, 0u);
            guards.insert(guard);
        }
        EXPECT_EQ(guards.size(), std::size_t{kSteps});
    }
}

TEST(StackGuardSeedTest, AChangeOfAnyOneSourceAloneChangesTheGuard) {
    struct Change {
        const char* source;
        void (*flip)(StackGuardSources& sources, std::uint64_t bits);
    };
    const Change changes[] = {
        {"system time", [](StackGuardSources& s, std::uint64_t bits) { s.systemTime ^= bits; }},
        {"performance counter",
         [](StackGuardSources& s, std::uint64_t bits) { s.performanceCounter ^= bits; }},
        {"process and thread ids",
         [](StackGuardSources& s, std::uint64_t bits) { s.processAndThread ^= bits; }},
        {"stack address", [](StackGuardSources& s, std::uint64_t bits) { s.stackAddress ^= bits; }},
        {"image address", [](StackGuardSources& s, std::uint64_t bits) { s.imageAddress ^= bits; }},
    };
    // The lowest bit, one in the middle, and the top bit, which a 32-bit guard does not hold
    // as such: every bit of every source must reach the guard.
    const std::uint64_t bitMasks[] = {1, 1ull << 20, 1ull << 63};
    const std::uintptr_t unchanged = stackGuardFrom(kSources);
    for (const Change& change : changes) {
        for (std::uint64_t bits : bitMasks) {
            StackGuardSources sources = kSources;
            change.flip(sources, bits);
            EXPECT_NE(stackGuardFrom(sources), unchanged)
                << change.source << " with bit mask 0x" << std::hex << bits;
        }
    }
}

} // namespace
