/*
 * Reads a PE file whole into memory and answers questions about it by file offset. readImage finds
 * the NT headers through the DOS header's e_lfanew, and the methods read records through `at`,
 * which checks each record against the file's size. An RVA becomes a file offset by finding the
 * section that holds it and rebasing onto that section's raw data. stackGuardRva reads the load
 * configuration's SecurityCookie that way, and bytesWithoutDirectory zeroes one data-directory
 * entry in a copy of the bytes.
 */
#include "support/pe_image.h"

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <iterator>

// Example: RVA 0x3010 in a section with VirtualAddress 0x3000 and PointerToRawData 0x2400 lies at
// file offset 0x2410.
std::size_t PeImage::offsetOf(DWORD rva) const {
    IMAGE_SECTION_HEADER section = sectionOf(rva);
    return rva - section.VirtualAddress + section.PointerToRawData;
}

// The string runs from that offset to the first NUL byte.
std::string PeImage::stringAt(DWORD rva) const {
    return std::string(reinterpret_cast<const char*>(bytes.data() + offsetOf(rva)));
}

const IMAGE_DATA_DIRECTORY& PeImage::directory(int index) const {
    return headers->OptionalHeader.DataDirectory[index];
}

std::vector<IMAGE_SECTION_HEADER> PeImage::sections() const {
    const IMAGE_SECTION_HEADER* first = IMAGE_FIRST_SECTION(headers);
    // The section table's own file offset, so that each header is read through `at` and checked
    // against the file's end.
    std::size_t offset = reinterpret_cast<const unsigned char*>(first) - bytes.data();
    std::vector<IMAGE_SECTION_HEADER> table;
    for (WORD i = 0; i < headers->FileHeader.NumberOfSections; ++i) {
        table.push_back(*at<IMAGE_SECTION_HEADER>(offset + i * sizeof(IMAGE_SECTION_HEADER)));
    }
    return table;
}

IMAGE_SECTION_HEADER PeImage::sectionOf(DWORD rva) const {
    for (const IMAGE_SECTION_HEADER& section : sections()) {
        if (rva >= section.VirtualAddress &&
            rva < section.VirtualAddress + section.Misc.VirtualSize) {
            return section;
        }
    }
    throw std::out_of_range("address outside every section");
}

DWORD PeImage::stackGuardRva() const {
    const IMAGE_DATA_DIRECTORY& entry = directory(IMAGE_DIRECTORY_ENTRY_LOAD_CONFIG);
    if (entry.VirtualAddress == 0 || entry.Size == 0) {
        return 0;
    }
    // Only the fields within the record's own size are the image's: it may be shorter or
    // longer than this program's headers make it.
    std::size_t record = offsetOf(entry.VirtualAddress);
    constexpr std::size_t field = offsetof(IMAGE_LOAD_CONFIG_DIRECTORY, SecurityCookie);
    using Address = decltype(IMAGE_LOAD_CONFIG_DIRECTORY::SecurityCookie);
    // The record's first DWORD is its size; a record that ends before SecurityCookie does says
    // nothing about the guard.
    if (*at<DWORD>(record) < field + sizeof(Address)) {
        return 0;
    }
    Address address = *at<Address>(record + field);
    // SecurityCookie is a virtual address at the preferred ImageBase, so taking ImageBase away
    // leaves the RVA.
    return address == 0 ? 0 : static_cast<DWORD>(address - headers->OptionalHeader.ImageBase);
}

std::string PeImage::bytesWithoutDirectory(int index) const {
    std::string copy(bytes.begin(), bytes.end());
    // The entry's file offset, taken from its address, since `headers` points into `bytes`.
    std::size_t entry = reinterpret_cast<const unsigned char*>(&directory(index)) - bytes.data();
    std::fill_n(copy.begin() + entry, sizeof(IMAGE_DATA_DIRECTORY), '\0');
    return copy;
}

PeImage readImage(const std::wstring& path) {
    PeImage image;
    std::ifstream file(path.c_str(), std::ios::binary);
    image.bytes.assign(std::istreambuf_iterator<char>(file), {});
    const auto* dos = image.at<IMAGE_DOS_HEADER>(0);
    // e_lfanew is the NT headers' file offset.
    image.headers = image.at<IMAGE_NT_HEADERS>(dos->e_lfanew);
    return image;
}
