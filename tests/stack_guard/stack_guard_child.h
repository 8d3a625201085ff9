// The stack guard test's child program: what it is asked to do, and how it ends when it ends
// by itself. Every other end is the process's, not the child's.
//   stack_guard_child probe LENGTH   the probe DLL fills its 16-byte stack buffer with LENGTH
//                                    bytes, then returns
//   stack_guard_child room RVA MODE  the plug-in runs Room into a host double; with MODE
//                                    "change", the plug-in's guard (at RVA in its image)
//                                    changes on the first append, while the command's frame
//                                    is on the stack; with "keep" it is left alone
#pragma once

constexpr unsigned long kChildReturned = 0;        // what it was asked to do returned
constexpr unsigned long kChildUsage = 2;           // the arguments were not understood
constexpr unsigned long kChildWithoutDll = 3;      // a DLL or one of its exports is missing
constexpr unsigned long kChildWithoutTemplate = 4; // no room.c below the current folder
constexpr unsigned long kChildGuardUntouched = 5;  // no append came to change the guard in
