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

// What the guard holds in the image on disk, before it is seeded; never kept once seeded.
constexpr uintptr_t kUnseededStackGuard = static_cast<uintptr_t>(0x7A3D5C1E9B4F2A68ull);

extern "C" {
// The guard the compiler's checks read; its name is the compiler's.
extern uintptr_t __stack_chk_guard;

// Where a failed check lands: ends the process at once (see stack_guard.cpp).
[[noreturn]] void __stack_chk_fail();
}

// Makes the guard a secret of this process and this load. Called first thing when the DLL is
// attached to a process, before any guarded function runs.
TAMREL_UNGUARDED void seedStackGuard();
