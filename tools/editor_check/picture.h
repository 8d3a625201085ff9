// Pictures of the screen, for what a person would have seen: the check saves one of the
// open submenu and one of a filled document, cropped to the editor, and looks at each before
// it says what the picture shows.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb; // rows top-down, 3 bytes a pixel
};

// The whole screen, all monitors, in screen coordinates.
RECT wholeScreen();

// Copies `area` of the screen (screen coordinates, clipped to the screen); empty when it was
// copied, else what failed.
std::string captureScreen(RECT area, Picture& picture);

// True when every pixel of the picture is alike: no window of any kind was drawn.
bool oneColour(const Picture& picture);

// The pixels of `area` (picture coordinates) that stand out plainly from the area's commonest
// colour: text, lines and icons, but not a caret line's tint. A blank text area has a few at
// most (the caret); a line of text has hundreds.
int markedPixels(const Picture& picture, RECT area);
// Marked pixels enough to be text that was drawn, not a caret alone.
constexpr int kDrawnTextPixels = 60;

// Saves the picture as a PNG file; empty when it was saved, else what failed.
std::string savePng(const Picture& picture, const std::wstring& path);
