/*
 * Tests the place-data helpers: the province table and its section names, splitting '-' and '#'
 * lists, converting "deg:min*deg:min" values to float degrees, building and splitting editor
 * values, and reading address.ini and AddrFull.ini. Tests that touch files write a GBK fixture
 * inside a TempAppDir before opening IniFile or AddrFullFile, so that AddressIniPath and
 * AddrFullIniPath resolve into that directory. Provinces are addressed by their index in
 * ProvinceTable. Index 34 (未知地) and -1 have no section, so every lookup under them comes back
 * empty.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "entry/PlaceFiles.h"
#include "platform/IniFile.h"
#include "tests/entry/PlaceFixtures.h"

using namespace places;

namespace {

// SplitList returns views, and they are copied into strings so they compare with the expected
// std::string lists.
std::vector<std::string> strings(const std::vector<std::string_view>& v) { return {v.begin(), v.end()}; }

}  // namespace

TEST(PlaceFile, ProvinceTableRowsAndSections) {
    EXPECT_STREQ(ProvinceTable[0], "福建省");
    EXPECT_STREQ(ProvinceTable[8], "黑龙江省");
    EXPECT_STREQ(ProvinceTable[33], "澳门");
    EXPECT_STREQ(ProvinceTable[34], "未知地");
    EXPECT_EQ(SectionName(34), "");  // 未知地 is never read as a section
    EXPECT_EQ(SectionName(-1), "");
    EXPECT_EQ(ProvinceIndex("广西"), 19);
    EXPECT_EQ(ProvinceIndex("未知地"), -1);
}

// An item counts only when a separator follows it, and the list stops at the first empty item. So
// "甲市-乙市-丙市" drops 丙市, and "-甲市-" gives nothing.
TEST(PlaceFile, ListsEndAtTheLastSeparatorAndAtAnEmptyItem) {
    struct Case { const char* list; char sep; std::vector<std::string> items; };
    const Case cases[] = {
        {"甲市-乙市-丙市", '-', {"甲市", "乙市"}},
        {"甲市--乙市-", '-', {"甲市"}},
        {"-甲市-", '-', {}},
        {"", '-', {}},
        {"甲镇*1:2*3:4#乙镇*5:6*7:8#", '#', {"甲镇*1:2*3:4", "乙镇*5:6*7:8"}},
    };
    for (const Case& c : cases) EXPECT_EQ(strings(SplitList(c.list, c.sep)), c.items) << c.list;
}

// Only the middle item has a character followed by '*'. ParseEntry reads 118 + 18/60 = 118.3 and
// 26 + 5/60 ≈ 26.08333.
TEST(PlaceFile, CountyItemsAreBareOrLeavesWithCoordinates) {
    auto items = SplitList("甲县-乙县*118:18*26:5#-*丙县-", '-');
    ASSERT_EQ(items.size(), 3u);
    EXPECT_FALSE(ItemHasCoordinates(items[0]));
    EXPECT_TRUE(ItemHasCoordinates(items[1]));
    EXPECT_FALSE(ItemHasCoordinates(items[2]));  // the asterisk must follow a character
    EXPECT_EQ(CountyName(items[1]), "乙县");
    EXPECT_EQ(CountyName(items[2]), "*丙县");
    float lon = 0, lat = 0;
    ASSERT_TRUE(ParseEntry(items[1], lon, lat));
    EXPECT_FLOAT_EQ(lon, 118.3f);
    EXPECT_NEAR(lat, 26.08333, 1e-5);
}

// Minutes are added even to negative degrees, so "-5:30" gives -5 + 30/60 = -4.5. Likewise 116 +
// 25/60 = 116.41666 and 39 + 54/60 = 39.9.
TEST(PlaceFile, ValuesConvertWithTheMinutesAlwaysAdded) {
    struct Case { const char* value; float lon, lat; };
    const Case cases[] = {{"120:0*30:0", 120.0f, 30.0f}, {"116:25*39:54", 116.41666f, 39.9f}, {"-5:30*10:0", -4.5f, 10.0f}};
    for (const Case& c : cases) {
        float lon = 0, lat = 0;
        ASSERT_TRUE(ParsePlaceValue(c.value, lon, lat)) << c.value;
        EXPECT_FLOAT_EQ(lon, c.lon) << c.value;
        EXPECT_FLOAT_EQ(lat, c.lat) << c.value;
    }
}

// Every rejected value leaves lon at its -1 sentinel and yields a message containing 地名数据格式错误.
// Fractional minutes such as "0.5" are rejected as well.
TEST(PlaceFile, DamagedNumbersAreErrorsNotGuesses) {
    for (const char* value : {"12a:0*30:0", "120*30:0", "120:0", "", "120:0*30:0.5"}) {
        float lon = -1, lat = -1;
        std::string error;
        EXPECT_FALSE(ParsePlaceValue(value, lon, lat, &error)) << value;
        EXPECT_NE(error.find("地名数据格式错误"), std::string::npos) << value;
        EXPECT_EQ(lon, -1) << value;
    }
    std::string error;
    float lon, lat;
    // ParseEntry's error message quotes the bad number "11x".
    EXPECT_FALSE(ParseEntry("坏县*11x:0*26:0#", lon, lat, &error));
    EXPECT_NE(error.find("11x"), std::string::npos);
}

// The accepted range is longitude degrees from -179 to 179 and latitude degrees from -89 to 89,
// each with minutes from 0 to 59. The value is rebuilt from the parsed integers, so "+5" and "05"
// become "5:5" and "+0" becomes "0". A failure leaves both value and message empty except for the
// range message.
TEST(PlaceFile, EditorValuesAreCheckedAndBuiltFromTheIntegers) {
    struct Case { const char *jd, *jf, *wd, *wf; const char* value; const char* message; };
    const Case cases[] = {
        {"179", "59", "89", "59", "179:59*89:59", nullptr},
        {"-179", "0", "-89", "0", "-179:0*-89:0", nullptr},
        {"+5", "05", "05", "+0", "5:5*5:0", nullptr},
        {"180", "0", "30", "0", nullptr, LongitudeRangeMessage},
        {"-180", "0", "30", "0", nullptr, LongitudeRangeMessage},
        {"120", "60", "30", "0", nullptr, LongitudeRangeMessage},
        {"120", "", "30", "0", nullptr, LongitudeRangeMessage},   // empty minutes read as -1
        {"", "0", "30", "0", nullptr, LongitudeRangeMessage},     // empty degrees read as -300
        {"120", "0", "90", "0", nullptr, LatitudeRangeMessage},
        {"120", "0", "30", "-1", nullptr, LatitudeRangeMessage},
        {"120", "0", "x", "0", nullptr, LatitudeRangeMessage},
    };
    for (const Case& c : cases) {
        auto r = BuildPlaceValue(c.jd, c.jf, c.wd, c.wf);
        EXPECT_EQ(r.ok, c.value != nullptr) << c.jd << " " << c.jf << " " << c.wd << " " << c.wf;
        EXPECT_EQ(r.value, c.value ? c.value : "");
        EXPECT_EQ(r.message, c.message ? c.message : "");
    }
}

// SplitPlaceValue fills the four fields in order as far as the separators go, leaves the rest
// empty and checks no numbers.
TEST(PlaceFile, ValuesSplitForShowingAsFarAsTheyGo) {
    using A = std::array<std::string, 4>;
    EXPECT_EQ(SplitPlaceValue("120:0*30:0"), (A{"120", "0", "30", "0"}));
    EXPECT_EQ(SplitPlaceValue("1:2*3"), (A{"1", "2", "3", ""}));
    EXPECT_EQ(SplitPlaceValue("abc"), (A{"abc", "", "", ""}));
}

// A 未知地 section is added to the file, yet index 34 still reads no keys. "ABC" finds the value
// listed under "Abc", so key lookup ignores case. For a missing key, ReadPlaceValue gives
// DefaultPlaceValue while FindPlaceValue gives nullopt.
TEST(PlaceFile, AddressIniKeysInFileOrderWithDefaults) {
    TempAppDir dir;
    writeGbk(dir, "dat/address.ini", std::string(AddressFixture()) + "[未知地]\r\n某地=1:0*1:0\r\n");
    IniFile ini(AddressIniPath());
    EXPECT_EQ(ReadPlaceKeys(ini, 0), (std::vector<std::string>{"福州市", "厦门市", "泉州市", "Abc", "坏地"}));
    EXPECT_TRUE(ReadPlaceKeys(ini, 2).empty());   // no section
    EXPECT_TRUE(ReadPlaceKeys(ini, 34).empty());  // 未知地 is never a section
    EXPECT_EQ(ReadPlaceValue(ini, 0, "ABC"), "1:2*3:4");
    EXPECT_EQ(ReadPlaceValue(ini, 0, "漳州市"), DefaultPlaceValue);
    EXPECT_EQ(FindPlaceValue(ini, 0, "漳州市"), std::nullopt);
    EXPECT_EQ(FindPlaceValue(ini, 34, "某地"), std::nullopt);
    EXPECT_EQ(FindPlaceValue(ini, 1, "东城区"), std::optional<std::string>("116:25*39:56"));

}

// EAST and east differ only in case, so both appear with the first value, "1:0*2:0".
TEST(PlaceFile, AddressIniPlacesInOneRead) {
    TempAppDir dir;
    writeGbk(dir, "dat/address.ini", std::string(AddressFixture()) + "EAST=1:0*2:0\r\neast=9:9*9:9\r\n");
    IniFile ini(AddressIniPath());
    // A key listed again shows with the value a lookup of it gives.
    using P = std::pair<std::string, std::string>;
    EXPECT_EQ(ReadPlaces(ini, 1), (std::vector<P>{{"东城区", "116:25*39:56"}, {"EAST", "1:0*2:0"}, {"east", "1:0*2:0"}}));
    EXPECT_EQ(ReadPlaces(ini, 0).size(), 5u);
    EXPECT_TRUE(ReadPlaces(ini, 2).empty());
    EXPECT_TRUE(ReadPlaces(ini, 34).empty());
}

// An out-of-range city (5) or province 34 gives empty lists. The county looked up with the flag
// set gives 119 + 8/60, and town 1 of county 0 gives 119 + 17/60. A number that cannot be read
// gives FormatError, with the bad text quoted in the message.
TEST(PlaceFile, AddrFullListsAndCoordinates) {
    TempAppDir dir;
    writeGbk(dir, "dat/AddrFull.ini", AddrFullFixture());
    AddrFullFile f(AddrFullIniPath());
    EXPECT_EQ(f.Cities(0), (std::vector<std::string>{"福州市", "厦门市"}));
    EXPECT_EQ(f.Counties(0, 0), (std::vector<std::string>{"鼓楼区", "闽侯县"}));
    EXPECT_EQ(f.Towns(0, 0, 0), (std::vector<std::string>{"鼓东街道", "鼓西街道"}));
    EXPECT_FALSE(f.CountyHasCoordinates(0, 0, 0));
    EXPECT_TRUE(f.CountyHasCoordinates(0, 0, 1));
    EXPECT_FALSE(f.CountyHasCoordinates(0, 0, 2));
    EXPECT_TRUE(f.Has(0, "COUNTY1"));
    EXPECT_TRUE(f.Counties(0, 5).empty());
    EXPECT_TRUE(f.Cities(34).empty());

    using L = AddrFullFile::Lookup;
    float lon = 0, lat = 0;
    EXPECT_EQ(f.Coordinates(0, 0, 1, -1, true, lon, lat), L::Found);
    EXPECT_NEAR(lon, 119 + 8 / 60.0, 1e-5);
    EXPECT_EQ(f.Coordinates(0, 0, 0, 1, false, lon, lat), L::Found);
    EXPECT_NEAR(lon, 119 + 17 / 60.0, 1e-5);
    EXPECT_EQ(f.Coordinates(0, 0, 0, 2, false, lon, lat), L::NotFound);  // the list ends first
    std::string error;
    EXPECT_EQ(f.Coordinates(0, 1, 2, -1, true, lon, lat, &error), L::FormatError);
    EXPECT_NE(error.find("11x"), std::string::npos);
}

// The file starts out missing, which reads as empty. The rewrite keeps the same size, and the
// rename-and-copy then re-creates the file on disk. The test expects the new city, so the object
// reloads after that change.
TEST(PlaceFile, AddrFullFollowsTheFileOnDisk) {
    TempAppDir dir;
    AddrFullFile f(AddrFullIniPath());
    EXPECT_TRUE(f.Cities(0).empty());  // missing file
    writeGbk(dir, "dat/AddrFull.ini", "[福建省]\r\ncity=甲市-\r\n");
    EXPECT_EQ(f.Cities(0), std::vector<std::string>{"甲市"});
    writeGbk(dir, "dat/AddrFull.ini", "[福建省]\r\ncity=乙市-\r\n");  // same size, rewritten
    std::filesystem::rename(dir.dat("AddrFull.ini"), dir.dat("x"));
    std::filesystem::copy_file(dir.dat("x"), dir.dat("AddrFull.ini"));
    EXPECT_EQ(f.Cities(0), std::vector<std::string>{"乙市"});
}

// Slack is counted in bytes, and one GBK character is 2 bytes, so 福州 is within slack 2 of 福州市 and
// 福州区. The index holds province, city, county and town; the deeper match fills more of it, and the
// unused levels are 0.
TEST(PlaceFile, SearchKeepsTheDeepestFirstMatchWithinTheSlack) {
    TempAppDir dir;
    writeGbk(dir, "dat/AddrFull.ini", AddrFullFixture());
    AddrFullFile f(AddrFullIniPath());
    struct Case { const char* text; int slack; bool found; std::array<int, 4> index; };
    const Case cases[] = {
        {"福建省", 0, true, {0, 0, 0, 0}},     // a province, nothing deeper has the name
        {"福州", 0, false, {}},                // the name must be equal without slack
        {"福州", 2, true, {0, 1, 1, 0}},       // the county 福州区 wins over the city 福州市
        {"厦门", 2, true, {0, 1, 0, 0}},
        {"鼓西", 2, false, {}},                // 鼓西街道 is 4 bytes longer
        {"鼓西街道", 0, true, {0, 0, 0, 1}},
        {"东华门", 2, false, {}},              // 东华门街道 is 4 bytes longer
        {"东城", 2, true, {1, 0, 0, 0}},
        {"黄浦区", 0, true, {9, 0, 0, 0}},
        {"街道", 2, false, {}},
    };
    for (const Case& c : cases) {
        int index[4] = {-9, -9, -9, -9};
        ASSERT_EQ(f.Search(c.text, c.slack, index), c.found) << c.text;
        if (c.found) {
            EXPECT_EQ((std::array<int, 4>{index[0], index[1], index[2], index[3]}), c.index) << c.text;
        }
    }
}

// index[0] is the province, [1] the city and [2] the county, and any level not found is -1. A
// county carrying the given name, as 乙市新区 does for 乙市, is looked for only under cities 0 through
// the matched city.
TEST(PlaceFile, LocatePrefersACountyInTheCitiesUpToTheMatchedOne) {
    TempAppDir dir;
    writeGbk(dir, "dat/AddrFull.ini",
             "[江西省]\r\ncity=甲市-乙市-丙市-\r\ncounty0=乙市新区*1:0*1:0#-\r\ncounty1=子县-\r\n"
             "county2=甲市东区*1:0*1:0#-丑县-\r\n");
    AddrFullFile f(AddrFullIniPath());
    struct Case { const char *prov, *city; std::array<int, 4> index; };
    const Case cases[] = {
        {"江西省", "乙市", {13, 0, 0, -1}},    // county 乙市新区 of city 0 wins over the city
        {"江西省", "甲市", {13, 0, -1, -1}},   // city 0; 甲市东区 lies beyond it
        {"江西省", "丑县", {13, 2, 1, -1}},    // no city matches: every city's counties
        {"江西省", "", {13, -1, -1, -1}},      // an empty name matches nothing
        {"未知地", "乙市", {-1, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        int index[4] = {-9, -9, -9, -9};
        f.Locate(c.prov, c.city, index);
        EXPECT_EQ((std::array<int, 4>{index[0], index[1], index[2], index[3]}), c.index) << c.prov << c.city;
    }
}
