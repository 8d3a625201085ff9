// Stack-buffer-overrun detection for code that links no C runtime. The compiler gives every
// function with a local array, or a local whose address escapes, a copy of the guard beside
// its locals and compares it before returning; this supplies the guard and what a failed
// comparison does, which a runtime would otherwise provide.
#pragma once

#include <stdint.h>

// For functions that run before the guard is seeded: a check there would compare against a
// guard that changed under it.
#if defined(_MSC_VER)
#define TAMREL_UNGUARDED __declspec(safebuffers)
#else
#define TAMREL_UNGUARDED __attribute__((no_stack_protector))
#endif

// What the guard holds in the image on disk: Microsoft's default for the architecture, the
// value by which the system loader recognises a guard it is to replace (see load_config.c).
#if defined(_WIN64)
constexpr uintptr_t kUnseededStackGuard = static_cast<uintptr_t>(0x00002B992DDFA232ull);
#else
constexpr uintptr_t kUnseededStackGuard = 0xBB40E64Eu;
#endif

extern "C" {
// The guard the compiler's checks read; its name is the compiler's.
extern uintptr_t __stack_chk_guard;

// Where a failed check lands: ends the process at once (see stack_guard.cpp).
[[noreturn]] void __stack_chk_fail();
}

// Gives the guard a value of the DLL's own where the system loader left it unseeded (a loader
// that does not read the load configuration); a guard the loader chose stays. Called first
// thing when the DLL is attached to a process, before any guarded function runs.
TAMREL_UNGUARDED void seedStackGuard();
