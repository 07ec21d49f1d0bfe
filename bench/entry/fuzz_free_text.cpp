// Random-text run of the free-text and pillar-text parsers: texts of the characters they look for, invalid
// UTF-8 and long runs. Prints the count, the slowest parse and any out-of-range field; exits non-zero on one.
//
//   fuzz_free_text [texts] [seed]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "entry/FuzzyInput.h"
#include "entry/PillarSearch.h"

// Runs each random text through both parsers, timing them together, and then checks the date
// fields the free-text parse left.
int main(int argc, char** argv) {
    const long count = argc > 1 ? std::atol(argv[1]) : 200000;
    // The fixed default seed makes a run repeatable: the same count and seed give the same texts.
    std::mt19937 rng(argc > 2 ? static_cast<unsigned>(std::atol(argv[2])) : 20261214u);
    setenv("TERAV_HOME", TERAV_PROGRAM_DIR, 1);
    // The pieces include bytes that are not valid UTF-8, an embedded NUL (std::string(1, '\0'),
    // since a "\0" literal would be empty) and numbers past the 32-bit range.
    const std::vector<std::string> pieces = {
        "0", "1", "2", "9", "１", "９", "-", "－", "年", "月", "日", "时", "点", "分", "○", "〇", "零", "一", "十",
        "廿", "初", "正", "腊", "甲", "子", "癸", "亥", "戌", "民国", "农历", "公历", "男", "女", "女士", "乾造",
        " ", ",", ".", "，", "。", "（", "）", "【", "】", ":", "#", "\t", "\r", "\n", "\r\n", "湖南", "长沙市",
        "北京", "张", "三", "下午", "晚上", "午夜", "半夜", "晚", "早", "夜", "钟", "整", "过", "刻", "两", "半",
        "女孩", "儿子", "太太", "先生", "\xff", "\xc3", "\x80", "\xe4\xb8", "\xf0\x9f\x98\x80", std::string(1, '\0'),
        "99999999999", "2147483648"};
    std::uniform_int_distribution<size_t> pick(0, pieces.size() - 1);
    std::uniform_int_distribution<int> shortLen(0, 60), oneIn(0, 999);
    MFuzzyInput parser;
    long bad = 0;
    double slowest = 0;
    std::string slowText;
    for (long i = 0; i < count; ++i) {
        // One text in 1000 draws is 4000 pieces long; the rest take 0 to 60 pieces, so empty texts
        // occur too.
        const int n = oneIn(rng) == 0 ? 4000 : shortLen(rng);
        std::string t;
        for (int k = 0; k < n; ++k) t += pieces[pick(rng)];
        const auto start = std::chrono::steady_clock::now();
        parser.Parse(t);
        int16_t s[4], b[4];
        ParsePillarText(t, s, b);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (ms > slowest) {
            slowest = ms;
            // Keeps only the first 60 bytes, which can cut a multibyte character.
            slowText = t.substr(0, 60);
        }
        const auto& d = parser.info.date;
        // Each field passes if it is -30000 or lies in its range; a year of 0 fails.
        const bool ok = (d[0] == -30000 || (d[0] >= -4713 && d[0] <= 9999 && d[0] != 0)) &&
                        (d[1] == -30000 || (d[1] >= 1 && d[1] <= 12)) && (d[2] == -30000 || (d[2] >= 1 && d[2] <= 31)) &&
                        (d[3] == -30000 || (d[3] >= 0 && d[3] <= 23)) && (d[4] == -30000 || (d[4] >= 0 && d[4] <= 59));
        // Every bad text is counted, but only the first ten are printed.
        if (!ok && ++bad <= 10) std::printf("out of range: %s\n", t.c_str());
    }
    std::printf("texts %ld, out of range %ld, slowest %.3f ms\n", count, bad, slowest);
    return bad == 0 ? 0 : 1;
}
