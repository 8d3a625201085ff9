// Whether this program runs under Wine: there the double imitates what Wine does otherwise
// than Windows (where it maps a DLL, say), and tests that need a Linux fixture run.
#pragma once

// True when this program runs under Wine rather than on Windows.
bool runningUnderWine();
