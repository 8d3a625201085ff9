// savePng (picture.h): a PNG file of 8-bit RGB, its rows filtered and deflated with fixed
// Huffman codes and runs of a byte as matches one back. Screens are mostly flat colour, which
// the filters turn into runs of zeros: a picture of a window takes some tens of KiB.
#include "tools/editor_check/picture.h"

#include <cstdint>
#include <cstdio>

namespace {

std::uint32_t crc32(const unsigned char* data, std::size_t size, std::uint32_t crc = 0) {
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

struct BitWriter {
    std::vector<unsigned char> bytes;
    std::uint32_t buffer = 0;
    int used = 0;

    void put(std::uint32_t value, int count) { // least significant bit first
        buffer |= value << used;
        used += count;
        while (used >= 8) {
            bytes.push_back(static_cast<unsigned char>(buffer));
            buffer >>= 8;
            used -= 8;
        }
    }
    void putHuffman(std::uint32_t code, int count) { // most significant bit first
        std::uint32_t reversed = 0;
        for (int i = 0; i < count; ++i) {
            reversed |= ((code >> i) & 1u) << (count - 1 - i);
        }
        put(reversed, count);
    }
    void finish() {
        if (used > 0) {
            put(0, 8 - used);
        }
    }
};

void putLiteral(BitWriter& out, unsigned symbol) { // the fixed literal/length code
    if (symbol < 144) {
        out.putHuffman(0x30 + symbol, 8);
    } else if (symbol < 256) {
        out.putHuffman(0x190 + symbol - 144, 9);
    } else if (symbol < 280) {
        out.putHuffman(symbol - 256, 7);
    } else {
        out.putHuffman(0xC0 + symbol - 280, 8);
    }
}

// A match of 3 to 258 bytes at distance 1.
void putRepeat(BitWriter& out, int length) {
    static const int base[] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                               31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
    static const int extra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    int code = 28;
    while (base[code] > length) {
        --code;
    }
    putLiteral(out, 257 + code);
    out.put(static_cast<std::uint32_t>(length - base[code]), extra[code]);
    out.putHuffman(0, 5); // distance code 0: one back
}

std::vector<unsigned char> deflate(const std::vector<unsigned char>& data) {
    BitWriter out;
    out.put(1, 1); // the final block
    out.put(1, 2); // fixed Huffman codes
    for (std::size_t i = 0; i < data.size();) {
        putLiteral(out, data[i]);
        std::size_t run = 0;
        while (i + 1 + run < data.size() && data[i + 1 + run] == data[i] && run < 258) {
            ++run;
        }
        if (run >= 3) {
            putRepeat(out, static_cast<int>(run));
            i += 1 + run;
        } else {
            ++i;
        }
    }
    putLiteral(out, 256); // end of block
    out.finish();
    return out.bytes;
}

// Each row with the filter (Sub or Up) that leaves more zeros, led by the filter's byte.
std::vector<unsigned char> filteredRows(const Picture& picture) {
    const std::size_t stride = static_cast<std::size_t>(picture.width) * 3;
    std::vector<unsigned char> rows;
    rows.reserve((stride + 1) * picture.height);
    std::vector<unsigned char> sub(stride), up(stride);
    for (int y = 0; y < picture.height; ++y) {
        const unsigned char* row = &picture.rgb[y * stride];
        std::size_t subZeros = 0, upZeros = 0;
        for (std::size_t i = 0; i < stride; ++i) {
            sub[i] = static_cast<unsigned char>(row[i] - (i >= 3 ? row[i - 3] : 0));
            up[i] = static_cast<unsigned char>(row[i] - (y > 0 ? row[i - stride] : 0));
            subZeros += sub[i] == 0;
            upZeros += up[i] == 0;
        }
        rows.push_back(upZeros > subZeros ? 2 : 1);
        const std::vector<unsigned char>& chosen = upZeros > subZeros ? up : sub;
        rows.insert(rows.end(), chosen.begin(), chosen.end());
    }
    return rows;
}

void putBigEndian(std::vector<unsigned char>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<unsigned char>(value >> shift));
    }
}

void putChunk(std::vector<unsigned char>& file, const char* type,
              const std::vector<unsigned char>& data) {
    putBigEndian(file, static_cast<std::uint32_t>(data.size()));
    std::vector<unsigned char> typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    file.insert(file.end(), typed.begin(), typed.end());
    putBigEndian(file, crc32(typed.data(), typed.size()));
}

std::vector<unsigned char> zlibStream(const std::vector<unsigned char>& data) {
    std::vector<unsigned char> stream = {0x78, 0x01};
    std::vector<unsigned char> deflated = deflate(data);
    stream.insert(stream.end(), deflated.begin(), deflated.end());
    std::uint32_t a = 1, b = 0; // Adler-32
    for (unsigned char byte : data) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    putBigEndian(stream, b << 16 | a);
    return stream;
}

} // namespace

std::string savePng(const Picture& picture, const std::wstring& path) {
    if (picture.width <= 0 || picture.height <= 0) {
        return "the picture is empty";
    }
    std::vector<unsigned char> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<unsigned char> header;
    putBigEndian(header, static_cast<std::uint32_t>(picture.width));
    putBigEndian(header, static_cast<std::uint32_t>(picture.height));
    header.insert(header.end(), {8, 2, 0, 0, 0}); // 8-bit RGB, not interlaced
    putChunk(file, "IHDR", header);
    putChunk(file, "IDAT", zlibStream(filteredRows(picture)));
    putChunk(file, "IEND", {});
    FILE* out = _wfopen(path.c_str(), L"wb");
    if (out == nullptr) {
        return "the file could not be made";
    }
    const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    // A failed close can lose what was written: it fails the picture too.
    const bool closed = std::fclose(out) == 0;
    return written && closed ? std::string() : "the file could not be written";
}
