// A picture of the whole screen, for what a person would have seen: the check saves one of
// the open submenu and one of a filled document.
#pragma once

#include <string>

struct Screenshot {
    std::string error;      // empty when the picture was saved
    bool oneColour = false; // every pixel alike: there was no desktop to see
};

// Saves the screen as it is now to `path`, a 24-bit BMP file.
Screenshot saveScreenshot(const std::wstring& path);
