// The exports of the test-only stack guard probe DLL.
#pragma once

constexpr unsigned kProbeBufferLength = 16;

extern "C" {
// Writes `length` bytes into a local buffer of kProbeBufferLength bytes, then returns.
using FillStackBuffer = int (*)(unsigned length);
}
