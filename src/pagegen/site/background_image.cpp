#include "pagegen/site/background_image.h"

#include <array>
#include <cstdint>

namespace pagegen {

namespace {

constexpr int kSize = 256;  // pixels a side: 32 x 32 blocks of 8 x 8
// The colour, in JPEG's YCbCr: a light cream (RGB about 250, 246, 235).
constexpr std::array<int, 3> kColour = {246, 122, 131};

// The standard luminance DC table (ITU T.81, table K.3): code lengths of
// the categories 0 to 11.
constexpr std::array<std::uint8_t, 16> kDcBits = {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};

class BitWriter {
public:
    explicit BitWriter(std::string& out) : out_(out) {}
    void Put(std::uint32_t bits, int count) {
        for (int i = count - 1; i >= 0; --i) {
            byte_ = static_cast<std::uint8_t>((byte_ << 1) | ((bits >> i) & 1));
            if (++used_ == 8) Flush();
        }
    }
    // Pads the last byte with ones.
    void Finish() {
        while (used_ != 0) Put(1, 1);
    }

private:
    void Flush() {
        out_ += static_cast<char>(byte_);
        if (byte_ == 0xFF) out_ += '\0';  // a data byte 0xFF is followed by 0x00
        byte_ = 0;
        used_ = 0;
    }
    std::string& out_;
    std::uint8_t byte_ = 0;
    int used_ = 0;
};

// The code of each DC category, from the table's code lengths.
struct Code {
    std::uint32_t bits;
    int length;
};
std::array<Code, 12> DcCodes() {
    std::array<Code, 12> codes{};
    std::uint32_t code = 0;
    int symbol = 0;
    for (int length = 1; length <= 16; ++length) {
        for (int i = 0; i < kDcBits[length - 1]; ++i) codes[symbol++] = {code++, length};
        code <<= 1;
    }
    return codes;
}

void Marker(std::string& out, std::uint8_t kind, std::initializer_list<int> body) {
    out += '\xFF';
    out += static_cast<char>(kind);
    std::size_t length = body.size() + 2;
    out += static_cast<char>(length >> 8);
    out += static_cast<char>(length & 0xFF);
    for (int b : body) out += static_cast<char>(b);
}

}  // namespace

std::string BackgroundImage() {
    std::string out = "\xFF\xD8";
    Marker(out, 0xE0, {'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0});
    // One quantisation table of ones: a flat block has its DC term alone.
    out += "\xFF\xDB";
    out += '\0';
    out += '\x43';
    out += '\0';
    out.append(64, '\x01');
    Marker(out, 0xC0, {8, kSize >> 8, kSize & 0xFF, kSize >> 8, kSize & 0xFF, 3, 1, 0x11, 0, 2, 0x11, 0, 3, 0x11, 0});
    {
        std::string dht = "\xFF\xC4";
        std::string body(1, '\0');  // DC table 0
        for (std::uint8_t b : kDcBits) body += static_cast<char>(b);
        for (int v = 0; v <= 11; ++v) body += static_cast<char>(v);
        body += '\x10';  // AC table 0: the end-of-block symbol alone, code "0"
        body += '\x01';
        body.append(15, '\0');
        body += '\0';
        dht += static_cast<char>((body.size() + 2) >> 8);
        dht += static_cast<char>((body.size() + 2) & 0xFF);
        out += dht + body;
    }
    Marker(out, 0xDA, {3, 1, 0x00, 2, 0x00, 3, 0x00, 0, 63, 0});

    std::array<Code, 12> dc = DcCodes();
    BitWriter bits(out);
    constexpr int kBlocks = (kSize / 8) * (kSize / 8);
    for (int block = 0; block < kBlocks; ++block) {
        for (int colour : kColour) {
            // The DC term of a flat block is 8 (sample - 128); it changes
            // only in the first block.
            int diff = block == 0 ? 8 * (colour - 128) : 0;
            int magnitude = diff < 0 ? -diff : diff;
            int category = 0;
            while (magnitude >> category) ++category;
            bits.Put(dc[category].bits, dc[category].length);
            if (category) {
                std::uint32_t value =
                    diff < 0 ? static_cast<std::uint32_t>(diff - 1) : static_cast<std::uint32_t>(diff);
                bits.Put(value & ((1u << category) - 1), category);
            }
            bits.Put(0, 1);  // end of block
        }
    }
    bits.Finish();
    out += "\xFF\xD9";
    return out;
}

}  // namespace pagegen
