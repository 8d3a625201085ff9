// A DLL file read into memory and its PE headers, as Windows' loader reads them.
#pragma once

#include <windows.h>

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

struct PeImage {
    std::vector<unsigned char> bytes;
    const IMAGE_NT_HEADERS* headers = nullptr;

    // The record at a file offset; throws std::out_of_range past the end of the file.
    template <typename Record> const Record* at(std::size_t offset) const {
        if (offset + sizeof(Record) > bytes.size()) {
            throw std::out_of_range("record beyond the end of the file");
        }
        return reinterpret_cast<const Record*>(bytes.data() + offset);
    }

    // File offset of a relative virtual address, through the section table.
    std::size_t offsetOf(DWORD rva) const;
    std::string stringAt(DWORD rva) const;
    const IMAGE_DATA_DIRECTORY& directory(int index) const;
    std::vector<IMAGE_SECTION_HEADER> sections() const;
    // The section that holds `rva`; throws std::out_of_range when none does.
    IMAGE_SECTION_HEADER sectionOf(DWORD rva) const;
    // Where the load configuration says the stack guard is (its SecurityCookie), as a relative
    // virtual address; 0 when there is no load configuration or it is too short to say.
    DWORD stackGuardRva() const;
    // The file's bytes with one data-directory entry cleared, as if the linker had left that
    // directory out: the loader no longer sees it.
    std::string bytesWithoutDirectory(int index) const;
};

PeImage readImage(const std::wstring& path);
