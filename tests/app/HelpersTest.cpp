// Pure helpers of the main window: degree-minute texts, rounding, hour items, coordinate values,
// name clean-up.
#include <gtest/gtest.h>

#include "app/MainWindow.h"

TEST(ParseDegMin, ReadsDegreesAndMinutes) {
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {"120 0", 120.0},   {"116 24", 116.4},  {"-30.30", -30.5},  {"88", 88.0},
        {"30 -15", 29.75},  {"1.5", 1.0 + 5.0 / 60}, {"120 75", 120.25}, {"120 30", 120.5},
        {"120.30", 120.5},  {"120,30", 120.5},  {"120 90", 120.5},  {"-8 15", -8.25},
        // A saved western place keeps its sign: "-0 30" is how -0.5 is written.
        {"-0 30", -0.5},    {"0 30", 0.5},      {"abc", 0.0},       {"", 0.0},
        // A separator in the first position is skipped for the next kind.
        {" 12.30", 12.5},   {"12 x", 12.0},
    };
    for (const Case& c : cases) EXPECT_NEAR(ParseDegMin(c.text), c.value, 1e-5) << c.text;
}

TEST(RoundTo, HalfwayGoesToTheLowerNeighbour) {
    EXPECT_DOUBLE_EQ(RoundTo(2.5, 0), 2.0);
    EXPECT_DOUBLE_EQ(RoundTo(-2.5, 0), -3.0);
    EXPECT_DOUBLE_EQ(RoundTo(2.51, 0), 3.0);
    EXPECT_DOUBLE_EQ(RoundTo(29.5, 0), 29.0);
    EXPECT_NEAR(RoundTo(0.125, 2), 0.12, 1e-12);
}

TEST(InputPanelHelpers, HourItemsNameTheBranch) {
    EXPECT_EQ(HourItemText(0), "0时子");
    EXPECT_EQ(HourItemText(1), "1时丑");
    EXPECT_EQ(HourItemText(12), "12时午");
    EXPECT_EQ(HourItemText(22), "22时亥");
    EXPECT_EQ(HourItemText(23), "23时子");
}

TEST(InputPanelHelpers, AddressValuesAddTheMinutes) {
    float lon = 0, lat = 0;
    EXPECT_TRUE(ParseAddressValue("121:30*31:15", &lon, &lat));
    EXPECT_FLOAT_EQ(lon, 121.5f);
    EXPECT_FLOAT_EQ(lat, 31.25f);
    ParseAddressValue("-74:30*40:0", &lon, &lat);
    EXPECT_FLOAT_EQ(lon, -73.5f);  // the minutes are always added
    // A damaged value reads as the default place instead of failing the province list.
    for (const char* bad : {"121:30", "121*31", "a:b*c:d", ""}) {
        EXPECT_FALSE(ParseAddressValue(bad, &lon, &lat)) << bad;
        EXPECT_FLOAT_EQ(lon, 120.0f) << bad;
        EXPECT_FLOAT_EQ(lat, 30.0f) << bad;
    }
}

TEST(SanitizeName, CleansAndCuts) {
    struct Case {
        const char* in;
        const char* out;
        bool changed;
    } cases[] = {
        {"", "甲", true},
        {"张三", "张三", false},
        {"a::b", "ab", true},
        {"张 三", "张三", true},
        {"\"*<>?\\/|:' ", "", true},  // only removed characters: empty, not 甲
        {"一二三四五六七八九十百千", "一二三四五六七八九十", true},
        {"一二三四五六七八九十", "一二三四五六七八九十", false},
        {"李：四", "李：四", false},  // the full-width colon is a letter here
    };
    for (const Case& c : cases) {
        std::string t = c.in;
        EXPECT_EQ(TFrmMain::SanitizeName(&t, 10), c.changed) << c.in;
        EXPECT_EQ(t, c.out) << c.in;
    }
    std::string unlimited = "一二三四五六七八九十百千";
    EXPECT_FALSE(TFrmMain::SanitizeName(&unlimited, 0));
}
