/*
 * Tests the common-place helpers. A default MAppTools is the unknown place at 120 degrees east, 30
 * north. FormatDegrees writes a float as degrees and minutes, rounding to the nearest minute and
 * carrying 60 minutes into the degrees. ParseDegrees reads such text back. ReadCommAddr fills a
 * place from the CommAddr section of an ini file.
 */
#include <gtest/gtest.h>

#include "entry/CommonPlace.h"
#include "platform/IniFile.h"
#include "platform/Text.h"
#include "tests/support/TempAppDir.h"

using namespace MAppSpace;

TEST(CommonPlace, BuiltAsTheUnknownPlace) {
    MAppTools t;
    EXPECT_EQ(t.name, "未知地");
    EXPECT_EQ(t.fLong, 120.0f);
    EXPECT_EQ(t.fLat, 30.0f);
    EXPECT_EQ(FormatDegrees(t.fLong), "120 0");
    EXPECT_EQ(FormatDegrees(t.fLat), "30 0");
}

TEST(CommonPlace, DegreesShowAsDegreesAndMinutes) {
    struct Case { float v; const char* text; };
    // For -0.5 the sign is still written although the degrees are 0. 116.9999 gives 59.994
    // minutes, which rounds to 60 and carries to 117 0.
    const Case cases[] = {
        {120.5f, "120 30"}, {-8.25f, "-8 15"}, {-0.5f, "-0 30"},
        {120.125f, "120 7"},    // 7.5 minutes: a tie goes to the lower one
        {116.9999f, "117 0"},   // 60 minutes carry into the degrees
        {-116.9999f, "-117 0"}, {179.98333f, "179 59"}, {0.0f, "0 0"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatDegrees(c.v), c.text) << c.v;
}

TEST(CommonPlace, DegreeTextsRead) {
    struct Case { const char* text; double v; };
    // A dot or comma separates minutes just as a space does, so 120.30 means 30 minutes, not 0.3
    // degrees. A degree part that is not a number reads as 0, but a leading minus still applies to
    // the minutes.
    const Case cases[] = {
        {"120 30", 120.5}, {"120.30", 120.5}, {"120,30", 120.5}, {"120", 120.0},
        {"120 90", 120.5},       // minutes taken modulo 60
        {"120 -30", 119.5},      // the remainder keeps the minutes' sign
        {"-8 15", -8.25}, {"-0 30", -0.5}, {"0 30", 0.5}, {"179 59", 179.98333333},
        {"120  30", 120.5}, {"abc", 0.0}, {"x 30", 0.5}, {"-x 30", -0.5},
        {"$78 30", 0.5}, {"0x78 0x1E", 0.0},  // decimal only
    };
    for (const Case& c : cases) EXPECT_NEAR(ParseDegrees(c.text), c.v, 1e-6) << c.text;
}

TEST(CommonPlace, ShownTextsReadBackToTheSameMinute) {
    // A round trip may differ by at most half a minute, which is 1/120 of a degree.
    for (float v : {120.5f, -8.25f, -0.5f, 116.41666f, -179.9f, 0.01f, 89.99f})
        EXPECT_NEAR(ParseDegrees(FormatDegrees(v)), v, 1.0 / 120 + 1e-6) << v;
}

TEST(CommonPlace, ReadFromCommAddrOnlyWhenTheSectionExists) {
    TempAppDir dir;
    IniFile ini(dir.dat("zdinit.ini"));
    TPlaceInfo t;
    t.name = "原地";
    EXPECT_FALSE(ReadCommAddr(ini, t));
    EXPECT_EQ(t.name, "原地");

    std::string longName(100, 'a');
    // The 28 two-byte characters make 156 bytes. At most 151 bytes are kept, and 151 would split a
    // character, so the name is cut to 150.
    longName += "长长长长长长长长长长长长长长长长长长长长长长长长长长长长";  // 100 + 56 bytes
    ini.WriteString("CommAddr", "name", longName);
    ini.WriteString("CommAddr", "lat", "-0 30");
    ASSERT_TRUE(ReadCommAddr(ini, t));
    EXPECT_EQ(text::gbkLength(t.name), 150);  // cut at a character boundary, at most 151 bytes
    EXPECT_EQ(t.fLong, 120.0f);               // "long" missing: "120 0"
    EXPECT_EQ(t.fLat, -0.5f);
}
