#include <gtest/gtest.h>

#include "platform/Format.h"
#include "platform/Text.h"

using namespace text;

TEST(Text, GbkRoundTripAndLength) {
    const std::string s = "李明a甲子·《命》";
    std::string g = utf8ToGbk(s);
    EXPECT_EQ(gbkToUtf8(g), s);
    EXPECT_EQ(utf8ToGbk("国"), "\xB9\xFA");
    EXPECT_EQ(gbkLength("李明a"), 5);
    EXPECT_EQ(gbkLength(""), 0);
    // A character outside GBK survives the round trip through GB18030 (four bytes).
    const std::string rare = "𠀀";
    EXPECT_EQ(gbkLength(rare), 4);
    EXPECT_EQ(gbkToUtf8(utf8ToGbk(rare)), rare);
}

// The length is that of the bytes the conversion writes, counted without converting: over every character
// GBK has, the ones only GB18030 has (two bytes or four), and bytes that are no UTF-8 (each written "?").
TEST(Text, GbkLengthIsTheLengthOfTheConvertedText) {
    const std::string texts[] = {
        "", "a", "命宫　紫微，天府：", "·é€", "\u00A9\u20AC\u01F9\u1E3F\uE7C7\uFFFF", "𠀀😀",
        "\x80", "\xE4\xB8", "\xE4\xB8" "中", "\xE4\x41\x41", "\xC0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xFF\xFE",
        "甲乙\xE4", std::string("a\0b", 3),
    };
    for (const std::string& t : texts) {
        SCOPED_TRACE(t);
        EXPECT_EQ(gbkLength(t), static_cast<int>(utf8ToGbk(t).size()));
    }
    // Every two-byte GBK character, in one text: two bytes each, in the count as in the conversion.
    std::string all;
    int n = 0;
    for (int lead = 0x81; lead <= 0xFE; ++lead)
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
            const std::string c = gbkToUtf8(std::string_view(pair, 2));
            if (charCount(c) != 1 || static_cast<unsigned char>(c[0]) < 0x80) continue;  // no pair of GBK
            all += c;
            ++n;
        }
    ASSERT_GT(n, 21000);
    EXPECT_EQ(gbkLength(all), 2 * n);
    EXPECT_EQ(utf8ToGbk(all).size(), static_cast<size_t>(2 * n));
}

TEST(Text, CutNeverSplitsACharacter) {
    EXPECT_EQ(cutGbk("甲乙丙", 5), "甲乙");
    EXPECT_EQ(cutGbk("甲乙丙", 6), "甲乙丙");
    EXPECT_EQ(cutGbk("a甲", 2), "a");
    EXPECT_EQ(cutGbk("abc", 0), "");
    // Two UTF-8 bytes that take four GBK bytes each: a text can be twice as long in GBK.
    const std::string wide = "\xC2\x80\xC2\x80";
    EXPECT_EQ(cutGbk(wide, 8), wide);
    EXPECT_EQ(cutGbk(wide, 7), "\xC2\x80");
    EXPECT_EQ(cutGbk(wide, 4), "\xC2\x80");
}

TEST(Text, CharactersOfAText) {
    EXPECT_EQ(characters("a甲𠀀b"), (std::vector<std::string>{"a", "甲", "𠀀", "b"}));
    // A stray continuation byte and a cut-off last character do not swallow their neighbours.
    EXPECT_EQ(characters("\x80" "甲" "\xE4\xB9"), (std::vector<std::string>{"\x80", "甲", "\xE4\xB9"}));
    EXPECT_TRUE(characters("").empty());
}

TEST(Text, DamagedGbkStillReads) {
    // A lead byte without its trail byte at the end of a file.
    std::string s = gbkToUtf8(std::string("\xB9\xFA\xB9", 3));
    EXPECT_EQ(s.substr(0, 3), "国");
    EXPECT_TRUE(isValidUtf8(s));
    EXPECT_EQ(toUtf8Guess("国"), "国");
    EXPECT_EQ(toUtf8Guess("\xB9\xFA"), "国");
}

TEST(Text, Utf8CheckRefusesWhatIsNotUtf8) {
    struct Case { std::string bytes; bool valid; } cases[] = {
        {"a甲𠀀", true},
        {"\xF4\x8F\xBF\xBF", true},             // U+10FFFF, the last code point
        {"\xED\x9F\xBF", true},                  // U+D7FF, just below the surrogates
        {"\xED\xA0\x80", false},                 // U+D800, a surrogate
        {"\xED\xBF\xBF", false},                 // U+DFFF
        {"\xC0\xAF", false},                      // '/' spelled in two bytes
        {"\xE0\x80\xAF", false},                 // '/' spelled in three bytes
        {"\xF0\x82\x82\xAC", false},             // U+20AC spelled in four bytes
        {"\xF4\x90\x80\x80", false},             // U+110000
        {"\xF8\x88\x80\x80\x80", false},         // five-byte form
        {"\xE4\xB8", false},                      // cut off
        {"\x80", false},                           // stray continuation byte
        {"\xC2\x80\xE0\xA0\x80\xF0\x90\x80\x80", true},  // the first of two, three and four bytes
        {"\xC1\xBF", false},                      // U+007F in two bytes
        {"\xF5\x80\x80\x80", false},             // past U+10FFFF by its lead byte
        {"abcdefg\x80hijklmnop", false},          // a bad byte among ASCII
        {"abcdefghijklmno\xE4\xB8", false},       // cut off after a run of ASCII
    };
    for (auto& c : cases) EXPECT_EQ(isValidUtf8(c.bytes), c.valid) << toUtf8Guess(c.bytes);
}

TEST(Text, CaseInsensitiveCompare) {
    EXPECT_TRUE(sameText("Terav", "TERAV"));
    EXPECT_FALSE(sameText("terav", "terav2"));
    EXPECT_TRUE(sameText("命主", "命主"));
    EXPECT_LT(compareText("abc", "ABD"), 0);
}

TEST(Text, NumbersNeverThrow) {
    struct Case { const char* in; std::optional<long long> want; } cases[] = {
        {"31", 31}, {"-7", -7}, {" 12 ", 12}, {"0x1F", 31}, {"$1f", 31}, {"+5", 5},
        {"", std::nullopt}, {"12a", std::nullopt}, {"0x", std::nullopt}, {"abc", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        // The extremes: the most negative value has no positive twin.
        {"-9223372036854775808", INT64_MIN}, {"-9223372036854775809", std::nullopt},
        {"9223372036854775807", INT64_MAX}, {"-0x8000000000000000", INT64_MIN},
        {"0xFFFFFFFFFFFFFFFF", -1}, {"0x10000000000000000", std::nullopt},
    };
    for (auto& c : cases) EXPECT_EQ(parseInt(c.in), c.want) << c.in;
    // Typed numbers are decimal only: no hex, no fraction, no overflow.
    Case typed[] = {
        {" -120 ", -120}, {"+5", 5}, {"0", 0}, {"9223372036854775807", INT64_MAX},
        {"0x10", std::nullopt}, {"$1f", std::nullopt}, {"1.5", std::nullopt}, {"-", std::nullopt},
        {"", std::nullopt}, {"1 2", std::nullopt}, {"9223372036854775808", std::nullopt},
        {"-9223372036854775808", INT64_MIN}, {"-9223372036854775809", std::nullopt},
    };
    for (auto& c : typed) EXPECT_EQ(parseDecimal(c.in), c.want) << c.in;
    EXPECT_EQ(toDecimalDef("-2147483648", 0), INT32_MIN);
    EXPECT_EQ(toDecimalDef("2147483648", 7), 7);
    EXPECT_EQ(toDecimalDef("0x10", 7), 7);
    EXPECT_EQ(toIntDef("garbage", 42), 42);
    EXPECT_EQ(toIntDef("$FFFFFFFF", 0), -1);
    EXPECT_DOUBLE_EQ(*parseFloat("116.4"), 116.4);
    EXPECT_DOUBLE_EQ(*parseFloat("-1e3"), -1000.0);
    EXPECT_FALSE(parseFloat("1,5"));
    EXPECT_FALSE(parseFloat("."));
    EXPECT_DOUBLE_EQ(toFloatDef("x", 2.5), 2.5);
}

TEST(Text, FlooredModulo) {
    EXPECT_EQ(floorMod(-1, 12), 11);
    EXPECT_EQ(floorMod(-12, 12), 0);
    EXPECT_EQ(floorMod(13, 12), 1);
    EXPECT_EQ(floorMod(-4713LL + 6897LL, 60LL), 24);
    EXPECT_EQ(floorDiv(-1, 12), -1);
    EXPECT_EQ(floorDiv(12, 12), 1);
}

TEST(Text, Format) {
    EXPECT_EQ(strfmt("%d-%s-%.15g", 3, "甲", 116.4f), "3-甲-116.400001525879");
    EXPECT_EQ(strfmt("%s", std::string(500, 'x').c_str()).size(), 500u);
}
