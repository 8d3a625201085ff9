#include "support/pe_image.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

std::size_t PeImage::offsetOf(DWORD rva) const {
    for (const IMAGE_SECTION_HEADER& section : sections()) {
        if (rva >= section.VirtualAddress &&
            rva < section.VirtualAddress + section.Misc.VirtualSize) {
            return rva - section.VirtualAddress + section.PointerToRawData;
        }
    }
    throw std::out_of_range("address outside every section");
}

std::string PeImage::stringAt(DWORD rva) const {
    return std::string(reinterpret_cast<const char*>(bytes.data() + offsetOf(rva)));
}

const IMAGE_DATA_DIRECTORY& PeImage::directory(int index) const {
    return headers->OptionalHeader.DataDirectory[index];
}

std::vector<IMAGE_SECTION_HEADER> PeImage::sections() const {
    const IMAGE_SECTION_HEADER* first = IMAGE_FIRST_SECTION(headers);
    std::size_t offset = reinterpret_cast<const unsigned char*>(first) - bytes.data();
    std::vector<IMAGE_SECTION_HEADER> table;
    for (WORD i = 0; i < headers->FileHeader.NumberOfSections; ++i) {
        table.push_back(*at<IMAGE_SECTION_HEADER>(offset + i * sizeof(IMAGE_SECTION_HEADER)));
    }
    return table;
}

std::vector<DWORD> PeImage::writablePlacesOf(std::uintptr_t value) const {
    std::vector<DWORD> places;
    for (const IMAGE_SECTION_HEADER& section : sections()) {
        if (!(section.Characteristics & IMAGE_SCN_MEM_WRITE)) {
            continue;
        }
        DWORD length = std::min(section.SizeOfRawData, section.Misc.VirtualSize);
        for (DWORD at = 0; at + sizeof value <= length; at += sizeof value) {
            std::uintptr_t held = 0;
            std::memcpy(&held, this->at<std::uintptr_t>(section.PointerToRawData + at),
                        sizeof held);
            if (held == value) {
                places.push_back(section.VirtualAddress + at);
            }
        }
    }
    return places;
}

PeImage readImage(const std::wstring& path) {
    PeImage image;
    std::ifstream file(path.c_str(), std::ios::binary);
    image.bytes.assign(std::istreambuf_iterator<char>(file), {});
    const auto* dos = image.at<IMAGE_DOS_HEADER>(0);
    image.headers = image.at<IMAGE_NT_HEADERS>(dos->e_lfanew);
    return image;
}
