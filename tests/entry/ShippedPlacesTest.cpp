// The shipped place files read completely with our own readers.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "entry/PlaceFiles.h"
#include "platform/IniFile.h"
#include "platform/Text.h"

using namespace places;

namespace {

// The file is read in binary, so CRLF pairs and GBK bytes reach the checks unchanged. A missing
// file yields an empty string, which the tests' ASSERT_FALSE calls catch.
std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Every byte at or above 0x81 starts a two-byte GBK character (no GB18030 four-byte forms).
bool isGbk(const std::string& b) {
    // ASCII bytes stand alone. Any other byte must start a two-byte pair, and the loop steps over
    // the trail byte with ++i.
    for (size_t i = 0; i < b.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(b[i]);
        if (c < 0x80) continue;
        // 0x80 and 0xFF never lead a pair. A lead byte in the last position means the pair is cut
        // off.
        if (c == 0x80 || c == 0xFF || i + 1 >= b.size()) return false;
        // A trail byte must be at least 0x40 and neither 0x7F nor 0xFF. This also rejects the
        // GB18030 four-byte forms, whose second byte is an ASCII digit.
        unsigned char t = static_cast<unsigned char>(b[++i]);
        if (t < 0x40 || t == 0x7F || t == 0xFF) return false;
    }
    return true;
}

// This is 32-bit FNV-1a: start from the standard offset basis, then for each byte xor it in and
// multiply by the FNV prime. Overflow wraps modulo 2^32 because the arithmetic is uint32_t.
uint32_t fnv1a(const std::string& s) {
    uint32_t h = 2166136261u;
    for (unsigned char c : s) h = (h ^ c) * 16777619u;
    return h;
}

// PLACE_DATA_DIR must be a string literal ending in a path separator, because it is joined to the
// file name by literal concatenation.
const std::string kAddress = PLACE_DATA_DIR "address.ini";
const std::string kAddrFull = PLACE_DATA_DIR "AddrFull.ini";

}  // namespace

TEST(ShippedPlaces, FilesAreGbkAndUnchanged) {
    std::string a = readBytes(kAddress), f = readBytes(kAddrFull);
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(f.empty());
    EXPECT_TRUE(isGbk(a));
    EXPECT_TRUE(isGbk(f));
    // A GBK→UTF-8→GBK round trip must give back identical bytes, so the readers' conversion loses
    // nothing in this file.
    EXPECT_EQ(text::utf8ToGbk(text::gbkToUtf8(f)), f);
    // Saved cases keep list positions: the shipped order may only grow at the ends of lists.
    // A deliberate change of the data updates these sums (tools/places/make_places.py checks order).
    EXPECT_EQ(fnv1a(a), 0x2159568u) << std::hex << fnv1a(a);
    EXPECT_EQ(fnv1a(f), 0xbb633f3u) << std::hex << fnv1a(f);
}

TEST(ShippedPlaces, AddressIniReadsCompletely) {
    IniFile ini(kAddress);
    int keys = 0;
    // This walks every section index below SectionCount. Each key found must be locatable, parse
    // as coordinates, and be at least two characters long.
    for (int p = 0; p < SectionCount; ++p) {
        auto names = ReadPlaceKeys(ini, p);
        EXPECT_FALSE(names.empty()) << ProvinceTable[p];
        for (const std::string& k : names) {
            auto v = FindPlaceValue(ini, p, k);
            ASSERT_TRUE(v) << k;
            float lon, lat;
            std::string error;
            EXPECT_TRUE(ParsePlaceValue(*v, lon, lat, &error)) << k << " " << error;
            EXPECT_TRUE(lon > 73 && lon < 136 && lat > 3 && lat < 54) << k;  // inside China's extent
            EXPECT_GE(text::charCount(k), 2) << k;
        }
        keys += static_cast<int>(names.size());
    }
    // The key total is fixed, so a reader that silently drops or repeats entries changes the
    // count.
    EXPECT_EQ(keys, 837);
    EXPECT_EQ(ReadPlaceKeys(ini, 0).front(), "福州市");
    // Beijing: about 116°24′ E, 39°54′ N.
    float lon, lat;
    ASSERT_TRUE(ParsePlaceValue(ReadPlaceValue(ini, 1, "东城区"), lon, lat));
    // The tolerance of 3/60 degree is three minutes of arc around the expected longitude and
    // latitude.
    EXPECT_NEAR(lon, 116.4, 3 / 60.0);
    EXPECT_NEAR(lat, 39.9, 3 / 60.0);
}

TEST(ShippedPlaces, AddrFullReadsCompletelyDownToCountyEverywhere) {
    // The loops count cities, counties and towns. A county that carries its own coordinates is a
    // leaf and is looked up with town index -1 and the final flag true. Any other county must list
    // towns, and each town must resolve with the flag false.
    AddrFullFile f(kAddrFull);
    int cities = 0, counties = 0, towns = 0;
    for (int p = 0; p < SectionCount; ++p) {
        auto cityNames = f.Cities(p);
        EXPECT_FALSE(cityNames.empty()) << ProvinceTable[p];
        for (int c = 0; c < static_cast<int>(cityNames.size()); ++c) {
            auto countyNames = f.Counties(p, c);
            EXPECT_FALSE(countyNames.empty()) << cityNames[c];
            for (int k = 0; k < static_cast<int>(countyNames.size()); ++k) {
                float lon, lat;
                std::string error;
                if (f.CountyHasCoordinates(p, c, k)) {
                    EXPECT_EQ(f.Coordinates(p, c, k, -1, true, lon, lat, &error), AddrFullFile::Lookup::Found)
                        << countyNames[k] << error;
                    // Leaf counties skip the town loop, so they add to the county total but not to
                    // the town total.
                    continue;
                }
                auto townNames = f.Towns(p, c, k);
                EXPECT_FALSE(townNames.empty()) << countyNames[k];
                for (int t = 0; t < static_cast<int>(townNames.size()); ++t)
                    EXPECT_EQ(f.Coordinates(p, c, k, t, false, lon, lat, &error), AddrFullFile::Lookup::Found)
                        << townNames[t] << error;
                towns += static_cast<int>(townNames.size());
            }
            counties += static_cast<int>(countyNames.size());
        }
        cities += static_cast<int>(cityNames.size());
    }
    EXPECT_EQ(cities, 393);
    EXPECT_EQ(counties, 3620);
    EXPECT_EQ(towns, 42470);
    int index[4];
    // Search fills the four indexes from start position 0. They are passed straight to
    // Coordinates, so Search and Coordinates must agree on index order.
    ASSERT_TRUE(f.Search("东华门街道", 0, index));
    float lon, lat;
    ASSERT_EQ(f.Coordinates(index[0], index[1], index[2], index[3], false, lon, lat), AddrFullFile::Lookup::Found);
    EXPECT_NEAR(lon, 116.4, 3 / 60.0);
    EXPECT_NEAR(lat, 39.9, 3 / 60.0);
}
