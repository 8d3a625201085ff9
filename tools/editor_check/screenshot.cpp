/*
 * Saves the whole virtual screen as a 24-bit BMP file and reports whether the screen was of one
 * colour. The screen is copied into a bottom-up DIB section laid out just as a BMP stores its
 * pixels. The file is then written as a file header, the bitmap info header and the DIB's bits
 * unchanged.
 */
#include "tools/editor_check/screenshot.h"

#include <windows.h>

#include <cstring>
#include <vector>

Screenshot saveScreenshot(const std::wstring& path) {
    Screenshot result;
    const int left = GetSystemMetrics(SM_XVIRTUALSCREEN);
    const int top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    const int width = GetSystemMetrics(SM_CXVIRTUALSCREEN);
    const int height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    if (width <= 0 || height <= 0) {
        result.error = "the screen has no size";
        return result;
    }
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height; // bottom-up, as BMP files store their rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    // Each row is padded to a multiple of four bytes: a width of 1023 takes 3069 bytes, padded to
    // 3072.
    const std::size_t rowBytes = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
    info.bmiHeader.biSizeImage = static_cast<DWORD>(rowBytes * static_cast<std::size_t>(height));

    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool copied = false;
    if (bitmap != nullptr && bits != nullptr) {
        HGDIOBJ previous = SelectObject(memory, bitmap);
        copied = BitBlt(memory, 0, 0, width, height, screen, left, top, SRCCOPY | CAPTUREBLT) != 0;
        GdiFlush();
        SelectObject(memory, previous);
    }
    // A failed copy writes no file at all.
    if (!copied) {
        result.error =
            "the screen could not be copied (error " + std::to_string(GetLastError()) + ")";
    } else {
        const auto* pixels = static_cast<const unsigned char*>(bits);
        result.oneColour = true;
        for (int y = 0; y < height && result.oneColour; ++y) {
            const unsigned char* row = pixels + rowBytes * static_cast<std::size_t>(y);
            for (int x = 0; x < width; ++x) {
                // Each pixel is compared with the first three bytes of the bits, which hold the
                // bottom-left pixel; the padding at a row's end is skipped, and the search stops
                // at the first difference.
                if (std::memcmp(row + 3 * x, pixels, 3) != 0) {
                    result.oneColour = false;
                    break;
                }
            }
        }
        BITMAPFILEHEADER file = {};
        file.bfType = 0x4D42; // "BM"
        // The pixels start right after the two headers, since no colour table is written.
        file.bfOffBits = sizeof file + sizeof info.bmiHeader;
        file.bfSize = file.bfOffBits + info.bmiHeader.biSizeImage;
        HANDLE out = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD written = 0;
        bool saved = out != INVALID_HANDLE_VALUE &&
                     WriteFile(out, &file, sizeof file, &written, nullptr) &&
                     WriteFile(out, &info.bmiHeader, sizeof info.bmiHeader, &written, nullptr) &&
                     WriteFile(out, bits, info.bmiHeader.biSizeImage, &written, nullptr) &&
                     written == info.bmiHeader.biSizeImage;
        // The error is read before CloseHandle, which could change it.
        const DWORD error = GetLastError();
        if (out != INVALID_HANDLE_VALUE) {
            CloseHandle(out);
        }
        if (!saved) {
            result.error = "the file could not be written (error " + std::to_string(error) + ")";
        }
    }
    if (bitmap != nullptr) {
        DeleteObject(bitmap);
    }
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return result;
}
