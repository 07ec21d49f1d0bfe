// Small place files for the tests, written GBK like the shipped ones.
#pragma once

#include <string>

#include "platform/Text.h"
#include "tests/support/TempAppDir.h"

inline void writeGbk(const TempAppDir& dir, const std::string& relative, const std::string& utf8) {
    dir.writeFile(relative, text::utf8ToGbk(utf8));
}

// address.ini: 福建省 with a damaged value last, 北京市 with districts.
inline const char* AddressFixture() {
    return "[福建省]\r\n福州市=119:18*26:5\r\n厦门市=118:5*24:29\r\n泉州市=118:41*24:52\r\nAbc=1:2*3:4\r\n坏地=abc\r\n"
           "\r\n[北京市]\r\n东城区=116:25*39:56\r\n";
}

// AddrFull.ini: counties with towns and leaf counties; 福州区 (a county) and 福州市 (a city)
// both contain 福州; 上海市 and 北京市 leave their city level out of the full name.
inline const char* AddrFullFixture() {
    return "[福建省]\r\n"
           "city=福州市-厦门市-\r\n"
           "county0=鼓楼区-闽侯县*119:8*26:9#-\r\n"
           "town0_0=鼓东街道*119:18*26:5#鼓西街道*119:17*26:5#\r\n"
           "county1=思明区-福州区*118:18*26:5#-坏县*11x:0*26:0#-\r\n"
           "town1_0=厦港街道*118:5*24:26#\r\n"
           "[北京市]\r\n"
           "city=市辖区-\r\n"
           "county0=东城区-\r\n"
           "town0_0=东华门街道*116:24*39:55#\r\n"
           "[上海市]\r\n"
           "city=市辖区-\r\n"
           "county0=黄浦区*121:29*31:14#-\r\n";
}
