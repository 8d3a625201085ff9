/*
 * Captures parts of the screen into an RGB Picture and measures what it shows. captureScreen fills
 * the picture, oneColour tells whether anything at all was drawn, and markedPixels counts the
 * pixels that differ plainly from an area's commonest colour. The capture goes through a 32-bit
 * top-down DIB section whose bytes are reordered into the picture's 3-byte RGB rows, the layout
 * colourAt reads back.
 */
#include "tools/editor_check/picture.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>

RECT wholeScreen() {
    // The virtual screen spans all monitors, so left and top can be negative when a monitor sits
    // left of or above the primary one.
    RECT screen = {GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN), 0, 0};
    screen.right = screen.left + GetSystemMetrics(SM_CXVIRTUALSCREEN);
    screen.bottom = screen.top + GetSystemMetrics(SM_CYVIRTUALSCREEN);
    return screen;
}

std::string captureScreen(RECT area, Picture& picture) {
    const RECT screen = wholeScreen();
    RECT clipped = {};
    if (!IntersectRect(&clipped, &area, &screen)) {
        return "the area to picture is off the screen";
    }
    picture.width = clipped.right - clipped.left;
    picture.height = clipped.bottom - clipped.top;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = picture.width;
    info.bmiHeader.biHeight = -picture.height; // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC screenDc = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screenDc);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screenDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool copied = false;
    if (bitmap != nullptr && bits != nullptr) {
        HGDIOBJ previous = SelectObject(memory, bitmap);
        copied = BitBlt(memory, 0, 0, picture.width, picture.height, screenDc, clipped.left,
                        clipped.top, SRCCOPY | CAPTUREBLT) != 0;
        // GdiFlush makes the blit finish before the DIB's bits are read below.
        GdiFlush();
        SelectObject(memory, previous);
    }
    // The error is taken before the cleanup calls, which could change it.
    const DWORD error = GetLastError();
    if (copied) {
        const auto* bgra = static_cast<const unsigned char*>(bits);
        const std::size_t pixels = static_cast<std::size_t>(picture.width) * picture.height;
        picture.rgb.resize(pixels * 3);
        for (std::size_t i = 0; i < pixels; ++i) {
            // The DIB holds each pixel as blue, green, red and an unused byte; the picture keeps
            // red, green, blue.
            picture.rgb[3 * i] = bgra[4 * i + 2];
            picture.rgb[3 * i + 1] = bgra[4 * i + 1];
            picture.rgb[3 * i + 2] = bgra[4 * i];
        }
    }
    if (bitmap != nullptr) {
        DeleteObject(bitmap);
    }
    DeleteDC(memory);
    ReleaseDC(nullptr, screenDc);
    return copied ? std::string()
                  : "the screen could not be copied (error " + std::to_string(error) + ")";
}

bool oneColour(const Picture& picture) {
    // Each pixel from the second on is compared with the first; a picture with no pixels counts as
    // one colour.
    for (std::size_t i = 3; i < picture.rgb.size(); i += 3) {
        if (!std::equal(picture.rgb.begin() + i, picture.rgb.begin() + i + 3,
                        picture.rgb.begin())) {
            return false;
        }
    }
    return true;
}

namespace {

std::uint32_t colourAt(const Picture& picture, int x, int y) {
    const unsigned char* p = &picture.rgb[(static_cast<std::size_t>(y) * picture.width + x) * 3];
    // Packs a pixel as 0xRRGGBB, so pure red reads 0xFF0000.
    return static_cast<std::uint32_t>(p[0]) << 16 | p[1] << 8 | p[2];
}

int channelDistance(std::uint32_t a, std::uint32_t b) {
    int sum = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        sum +=
            std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
    }
    return sum;
}

} // namespace

int markedPixels(const Picture& picture, RECT area) {
    RECT whole = {0, 0, picture.width, picture.height};
    // The area is cut to the picture first, and an area wholly outside it has no marked pixels.
    if (!IntersectRect(&area, &area, &whole)) {
        return 0;
    }
    std::map<std::uint32_t, int> counts;
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x) {
            ++counts[colourAt(picture, x, y)];
        }
    }
    // Ties go to the lowest packed colour, since max_element keeps the first largest count and the
    // map is ordered by colour.
    std::uint32_t background = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) {
                                   return a.second < b.second;
                               })->first;
    constexpr int kPlainDifference = 192; // of 765: black on white is 765, a tint some 40
    int marked = 0;
    for (const auto& [colour, count] : counts) {
        // Every pixel of a colour far enough from the background counts, however many there are:
        // black against white gives 765 and counts, a tint of 40 does not.
        marked += channelDistance(colour, background) >= kPlainDifference ? count : 0;
    }
    return marked;
}
