// The birth-input record TMlInfo and the saved-case record TRecordData, shared by the engine, the main window, the
// case store and the scripts.
#pragma once

#include <cstdint>
#include <string>

// One person's birth data. Texts are UTF-8; their limits count GBK bytes (name 20, place 300).
struct TMlInfo {
    std::string addrName;     // birthplace text, at most 150 characters
    std::string name;         // at most 10 characters
    int16_t date[5] = {0, 0, 0, 0, 0};  // year, month, day, hour, minute (lunar when bLunar)
    uint8_t bLunar = 0;
    uint8_t bLeap = 0;
    uint8_t bMale = 1;
    int16_t iProv = 0;        // 0..34, 34 = 未知地
    int16_t iCity = 0;
    float fLong = 120.0f;     // degrees, east positive
    float fLat = 30.0f;       // degrees, north positive
    uint8_t iPanShi = 0;      // 0 天盘, 1 地盘, 2 人盘
    uint8_t iPanStyle = 1;    // 0 中州派盘式, 1 现代派盘式
};

// One saved chart: the birth data plus what the store keeps.
struct TRecordData : TMlInfo {
    int32_t id = 0;           // database id, 0 = never stored
    std::string className;    // category
    std::string remarkText;   // comment text
    std::string remarkFile;   // file stem of the comment's rich-text file
    int32_t index[5] = {-1, -1, -1, -1, -1};  // birthplace picker list indices, -1 = none
};

// A birthplace on the globe: longitude -180..180 (east positive), latitude -90..90. NaN is neither.
inline bool CoordinatesInRange(double lon, double lat) {
    return lon >= -180.0 && lon <= 180.0 && lat >= -90.0 && lat <= 90.0;
}
inline constexpr const char* CoordinatesRangeMessage = "出生地的经度须在-180到180之间，纬度须在-90到90之间";
