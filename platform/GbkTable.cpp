/*
 * Builds two 65536-entry tables once, on the first call through tables(), by asking iconv for the
 * code point of each GBK byte pair. codeOf and unicodeOf then index them directly and return 0 for
 * any slot left unfilled.
 */
#include "platform/GbkTable.h"

#include <iconv.h>

#include <vector>

namespace gbk_table {
namespace {

struct Tables {
    std::vector<uint16_t> toGbk = std::vector<uint16_t>(0x10000, 0);
    std::vector<char32_t> toUnicode = std::vector<char32_t>(0x10000, 0);

    Tables() {
        iconv_t cd = iconv_open("UTF-32LE", "GBK");
        // When iconv cannot convert from GBK, both tables stay all zero, so every lookup reports
        // no character.
        if (cd == reinterpret_cast<iconv_t>(-1)) return;
        for (unsigned lead = 0x81; lead <= 0xFE; ++lead)
            for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
                if (trail == 0x7F) continue;
                char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
                unsigned char out[8];
                char* src = in;
                size_t srcLeft = 2;
                char* dst = reinterpret_cast<char*>(out);
                size_t dstLeft = sizeof out;
                // A pair that iconv rejects, or one that yields anything but a single 4-byte
                // UTF-32 unit, is skipped. The reset clears iconv's state before the next pair.
                if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1) || dstLeft != 4) {
                    iconv(cd, nullptr, nullptr, nullptr, nullptr);
                    continue;
                }
                // The bytes are assembled little-endian to match UTF-32LE.
                char32_t cp = out[0] | (out[1] << 8) | (out[2] << 16) | (static_cast<char32_t>(out[3]) << 24);
                uint16_t code = static_cast<uint16_t>(lead << 8 | trail);
                toUnicode[code] = cp;
                // The first pair wins where two pairs read as one code point.
                if (cp < 0x10000 && cp >= 0x80 && toGbk[cp] == 0) toGbk[cp] = code;
            }
        iconv_close(cd);
    }
};

const Tables& tables() {
    static const Tables t;
    return t;
}

}  // namespace

uint16_t codeOf(char32_t cp) { return cp < 0x10000 ? tables().toGbk[cp] : 0; }

char32_t unicodeOf(uint8_t lead, uint8_t trail) { return tables().toUnicode[static_cast<uint16_t>(lead << 8 | trail)]; }

}  // namespace gbk_table
