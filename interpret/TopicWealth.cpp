// Topic 经济财富 (the 财帛 palace and the palaces that hold or send 禄 and the wealth stars): rows
// W1–W39 of ExplainWealth and X1–X42 of ExplainWealthExt; sentences in texts/topic_wealth.txt.
#include "chart/ChartNames.h"
#include "interpret/Topics.h"

using namespace rules;

namespace {

// Brightness lookup. Here too, <= Wang marks the bright tests, and >= Ping or >= Xian the dim
// ones.
int br(Rx x, int star) { return x.bright(star); }
// S is the 命宫 square analysis and T the 财帛 one. The 财帛 rows use T, and a few extension rows use S.
const TSquareAnalysis& S(Rx x) { return x.SA(Ming); }
const TSquareAnalysis& T(Rx x) { return x.SA(CaiBo); }

// A wealth star or the 禄 in a palace (W3).
bool holdsWealth(Rx x, int r) {
    // True when 禄 is transformed into palace r, or when 武曲, 太阴, 天府 or 禄存 has r as its role. W3
    // needs this for 命, 兄弟 and 父母 at once.
    return x.huaIn(r, Lu) || x.role(WuQu) == r || x.role(TaiYin) == r || x.role(TianFu) == r || x.role(LuCun) == r;
}

// The first palace in role order whose stem is 甲, -1 when none (W2).
int firstJiaPalace(Rx x) {
    // Scans roles 0–11 in order and stops at the first 甲 stem, so the lowest such role wins. The
    // value -1 means no palace has it.
    for (int r = 0; r < 12; ++r)
        if (x.stemOf(r) == Jia) return r;
    return -1;
}

// 三奇: the year, month and day pillars hold 乙 丙 丁 once each, or 卯 巳 午 once each (W9).
bool threeWonders(Rx x) {
    // Reads raw pillar values from the chart. The stem test takes each value mod 10 and the branch
    // test mod 12.
    const TChartData& c = x.e.chart;
    const int pillars[3] = {c.yearPillar, c.monthPillar, c.dayPillar};
    // For each wanted value, counts the matching pillars and rejects unless exactly one matches.
    // With three pillars and three wanted values, each pillar must supply a different one. For
    // example, stems 乙 丙 丙 fail at 丙 with a count of 2.
    auto once = [&](int mod, std::initializer_list<int> want) {
        for (int w : want) {
            int n = 0;
            for (int p : pillars) n += p % mod == w;
            if (n != 1) return false;
        }
        return true;
    };
    // Either set is enough. The branch set is only tried when the stem set fails.
    return once(10, {Yi, Bing, Ding}) || once(12, {Mao, Si, Wu});
}

bool ziWeiInCaiBo(Rx x) { return x.role(ZiWei) == CaiBo; }
bool tianJiInCaiBo(Rx x) { return x.role(TianJi) == CaiBo; }
bool taiYangInCaiBo(Rx x) { return x.role(TaiYang) == CaiBo; }
bool taiYinInMing(Rx x) { return x.role(TaiYin) == Ming; }
bool taiYinInCaiBo(Rx x) { return x.role(TaiYin) == CaiBo; }
bool tanLangInMing(Rx x) { return x.role(TanLang) == Ming; }
bool tanLangInCaiBo(Rx x) { return x.role(TanLang) == CaiBo; }

constexpr bool (*always)(Rx) = nullptr;

// Same row layout as the relations tables: id, kind, gate, test, optional writer, and optional id
// of an earlier row.
const TopicRow kRows[] = {
    // General rows.
    {"W1", N, nullptr, [](Rx x) {
         // 巨门's branch must be six places on from 天机's, with 天机 at 子 or 午 and 巨门 holding 权.
         return oneOf(x.branch(TianJi), {Zi, Wu}) && x.branch(JuMen) == (x.branch(TianJi) + 6) % 12 && x.hua(JuMen) == Quan;
     }},
    {"W2", N, nullptr, [](Rx x) { return firstJiaPalace(x) >= 0; },
     [](Rx x, Sentence& s) {
         // The base text is said first so that its %s placeholders are in s.text before
         // replacement. firstJiaPalace is called again here and rescans the roles.
         s.say();
         const int r = firstJiaPalace(x);
         // The 命宫 role gets its fixed name. Every other role appends 宫 to its entry in
         // PalaceNames.
         const std::string name = r == Ming ? "命宫" : std::string(chart_names::PalaceNames[r]) + "宫";
         // Replaces every %s, one per pass, searching again from the start each time.
         for (size_t at; (at = s.text.find("%s")) != std::string::npos;) s.text.replace(at, 2, name);
     }},
    {"W3", G, nullptr, [](Rx x) { return holdsWealth(x, Ming) && holdsWealth(x, XiongDi) && holdsWealth(x, FuMu); }},
    {"W4", N, nullptr, [](Rx x) { return x.huaIn(ZiNv, Lu); }},
    {"W5", G, nullptr, [](Rx x) { return x.huaIn(CaiBo, Lu) || x.huaIn(FuDe, Lu); }},
    {"W6", G, nullptr, [](Rx x) {
         // Five 0/1 terms: the 禄 transformation and four wealth stars in 财帛. Three of the five are
         // needed.
         return x.huaIn(CaiBo, Lu) + (x.role(WuQu) == CaiBo) + (x.role(TaiYin) == CaiBo) + (x.role(TianFu) == CaiBo) +
                    (x.role(LuCun) == CaiBo) >= 3;
     }},
    {"W7", G, nullptr, [](Rx x) {
         // Needs 禄 in 财帛 and at least one wealth star whose role is 田宅.
         return x.huaIn(CaiBo, Lu) && (x.role(WuQu) == TianZhai || x.role(TaiYin) == TianZhai ||
                                       x.role(TianFu) == TianZhai || x.role(LuCun) == TianZhai);
     }},
    {"W8", G, nullptr, [](Rx x) { return x.huaIn(CaiBo, Quan); }},
    {"W9", G, nullptr, threeWonders},
    {"W10", G, nullptr, [](Rx x) { return x.huaIn(FuDe, Lu) && x.role(WuQu) == CaiBo; }},
    {"W11", G, nullptr, [](Rx x) { return x.huaIn(GuanLu, Lu) && x.role(LuCun) == TianZhai; }},
    {"W12", G, nullptr, [](Rx x) { return x.huaIn(TianZhai, Lu) && x.role(LuCun) == Ming; }},

    // 紫微 in 财帛.
    {"W13", N, ziWeiInCaiBo, always},
    {"W14", G, ziWeiInCaiBo, [](Rx x) { return x.sq(TianTong, CaiBo) && x.sq(LuCun, CaiBo) && T(x).huaCount[Lu] >= 1; }},
    {"W15", G, ziWeiInCaiBo, [](Rx x) { return x.role(TianFu) == CaiBo && (x.role(LuCun) == CaiBo || x.huaAny(TianFu, Lu)); },
     [](Rx x, Sentence& s) { s.say(oneOf(x.branch(ZiWei), {Yin, Shen}) && br(x, ZiWei) <= Wang ? "寅申" : "平"); }},
    {"W16", G, ziWeiInCaiBo, [](Rx x) { return x.role(TanLang) == CaiBo && br(x, ZiWei) <= Wang; }},
    {"W17", N, ziWeiInCaiBo, [](Rx x) { return x.role(TianXiang) == CaiBo && br(x, ZiWei) <= Wang; }},
    {"W18", N, ziWeiInCaiBo, [](Rx x) { return x.role(QiSha) == CaiBo && br(x, ZiWei) <= Wang; }},
    {"W19", G, ziWeiInCaiBo, [](Rx x) { return x.role(PoJun) == CaiBo && br(x, ZiWei) <= Wang; }},
    {"W20", G, ziWeiInCaiBo, [](Rx x) { return T(x).pairZuoYou != 0; }},
    {"W21", N, ziWeiInCaiBo, [](Rx x) {
         // Fires on any of six withSha flags on 紫微.
         const auto& w = x.star(ZiWei).withSha;
         return w[0] || w[1] || w[2] || w[3] || w[4] || w[5];
     }},
    {"W22", B, ziWeiInCaiBo, [](Rx x) { return T(x).pairJieKong && T(x).hasDaHao; }},

    // 天机 wherever it stands.
    {"W23", G, nullptr, [](Rx x) { return x.has(x.role(TianJi), LuCun) && x.has(x.role(TianJi), TianMa); }},

    // 天机 in 财帛.
    {"W24", G, tianJiInCaiBo, always},
    {"W25", G, tianJiInCaiBo, [](Rx x) { return T(x).jiSum >= 3 && (x.has(CaiBo, LuCun) || T(x).huaCount[Lu] >= 2); }},
    {"W26", G, tianJiInCaiBo, [](Rx x) { return T(x).siShaCount == 4 || T(x).shaSum >= 4; }},
    {"W27", N, tianJiInCaiBo, [](Rx x) { return br(x, TianJi) >= Ping; }},
    {"W28", G, tianJiInCaiBo, [](Rx x) { return x.role(TaiYin) == CaiBo; }},
    {"W29", N, tianJiInCaiBo, [](Rx x) { return oneOf(x.branch(TianJi), {Si, Hai}) && x.role(TaiYin) == FuDe; }},
    {"W30", N, tianJiInCaiBo, [](Rx x) { return x.sq(JuMen, CaiBo); }},
    {"W31", N, tianJiInCaiBo, [](Rx x) { return oneOf(x.branch(TianJi), {Zi, Wu}) && x.role(JuMen) == FuDe; }},
    {"W32", N, tianJiInCaiBo, [](Rx x) { return x.sq(TianLiang, CaiBo); }, nullptr, "W31"},
    {"W33", N, tianJiInCaiBo, [](Rx x) { return T(x).jiSum >= 3; }, nullptr, "W32"},
    {"W34", N, tianJiInCaiBo, [](Rx x) { return T(x).shaSum >= 3; }, nullptr, "W32"},
    {"W35", N, tianJiInCaiBo, [](Rx x) {
         // Needs 天机 at 丑 or 未, 天梁 in 福德, and 禄存 found in 财帛 by has.
         return oneOf(x.branch(TianJi), {Chou, Wei}) && x.role(TianLiang) == FuDe && x.has(CaiBo, LuCun);
     }},
    {"W36", N, tianJiInCaiBo, [](Rx x) { return T(x).jiSum >= 4; }},
    {"W37", G, tianJiInCaiBo, [](Rx x) { return x.has(CaiBo, LuCun) && T(x).huaCount[Lu] >= 2 && x.has(CaiBo, TianMa); }},
    {"W38", N, tianJiInCaiBo, [](Rx x) { return T(x).shaSum >= 4; }},
    {"W39", N, tianJiInCaiBo, [](Rx x) { return T(x).pairYangTuo + T(x).pairHuoLing + T(x).pairJieKong + T(x).hasDaHao >= 2; }},
};

// Extension table, run by ExplainWealthExt.
const TopicRow kExtRows[] = {
    // General rows.
    {"X1", G, nullptr, [](Rx x) {
         // The 命宫 squares must hold all three of 禄, 权 and 科. Both luminaries must be in the 命宫,
         // and 禄 must be in 福德.
         const auto& h = S(x).huaCount;
         return x.role(TaiYang) == Ming && x.role(TaiYin) == Ming && h[Lu] >= 1 && h[Quan] >= 1 && h[Ke] >= 1 && x.huaIn(FuDe, Lu);
     }},
    {"X2", G, nullptr, [](Rx x) { return x.role(TaiYang) == Ming && x.PA(TianZhai).natalHua[Ji]; }},
    {"X3", G, nullptr, [](Rx x) { return x.role(TaiYang) == QianYi && x.role(TaiYin) == QianYi; }},

    // 太阳 in 财帛.
    {"X4", N, taiYangInCaiBo, always},
    {"X5", N, taiYangInCaiBo, [](Rx x) {
         // Mod 12 takes the hour pillar's branch. The range check is inclusive at both ends.
         int hour = x.e.chart.hourPillar % 12;  // 卯 to 申: a day hour
         return br(x, TaiYang) <= Wang && hour >= Mao && hour <= Shen;
     }},
    {"X6", B, taiYangInCaiBo, [](Rx x) { return br(x, TaiYang) >= Ping; }},
    {"X7", N, taiYangInCaiBo, [](Rx x) { return x.role(TaiYin) == CaiBo && T(x).pairZuoYou; }},
    {"X8", N, taiYangInCaiBo, [](Rx x) { return x.role(JuMen) == CaiBo; }},
    {"X9", G, taiYangInCaiBo, [](Rx x) { return oneOf(x.hua(TaiYang), {Lu, Quan}) && oneOf(x.zihua(JuMen), {Lu, Quan}); }, nullptr, "X8"},
    {"X10", N, taiYangInCaiBo, [](Rx x) { return x.role(TianLiang) == CaiBo; }},
    {"X11", N, taiYangInCaiBo, [](Rx x) { return T(x).jiSum >= 3 && x.huaAny(TianLiang, Ke); }, nullptr, "X10"},
    {"X12", G, taiYangInCaiBo, [](Rx x) { return x.role(LuCun) == CaiBo && T(x).shaSum <= 2; }},
    {"X13", V, taiYangInCaiBo, [](Rx x) { return x.has(CaiBo, LuCun) && x.has(CaiBo, TianMa); },
     [](Rx x, Sentence& s) {
         // Bright gives G with 庙旺, and dim gives N with 陷.
         bool bright = br(x, TaiYang) <= Wang;
         s.kind = bright ? G : N;
         s.say(bright ? "庙旺" : "陷");
     }},
    {"X14", G, taiYangInCaiBo, [](Rx x) {
         // Cannot hold together with X16: this row needs a jiCount and no 四煞 or 空劫, while X16
         // needs no jiCount and at least one of those.
         return x.star(TaiYang).jiCount >= 1 && x.star(TaiYang).siShaCount + x.star(TaiYang).kongJieCount == 0;
     }},
    {"X15", B, taiYangInCaiBo, [](Rx x) { return T(x).pairChangQu && T(x).huaCount[Ji] >= 2; }},
    {"X16", B, taiYangInCaiBo, [](Rx x) {
         return x.star(TaiYang).jiCount == 0 && x.star(TaiYang).siShaCount + x.star(TaiYang).kongJieCount >= 1;
     }},

    // 太阳 and 巨门 in 官禄.
    {"X17", N, nullptr, [](Rx x) { return x.role(TaiYang) == GuanLu && x.role(JuMen) == GuanLu; }},

    // 太阴 in the 命宫.
    {"X18", B, taiYinInMing, [](Rx x) { return S(x).pairYangTuo != 0; }},
    {"X19", G, taiYinInMing, [](Rx x) { return x.role(TaiYang) == Ming && S(x).huaCount[Lu] >= 2 && x.huaIn(FuDe, Lu); }},

    // 太阴 in 财帛.
    {"X20", G, taiYinInCaiBo, always},
    {"X21", N, taiYinInCaiBo, [](Rx x) {
         // Needs a jiSum of three or more, a 昌曲 or 左右 pair, and two 禄 in the 财帛 squares. The
         // writer then adds 陷 or 庙旺 by 太阴's brightness.
         return T(x).jiSum >= 3 && (T(x).pairChangQu || T(x).pairZuoYou) && T(x).huaCount[Lu] >= 2;
     },
     [](Rx x, Sentence& s) { s.say(br(x, TaiYin) >= Xian ? "陷" : "庙旺"); }},
    {"X22", N, taiYinInCaiBo, [](Rx x) { return x.role(TianTong) == FuDe && x.star(TaiYin).singleMain; }},
    {"X23", G, taiYinInCaiBo, [](Rx x) { return x.role(TaiYang) == CaiBo; }},
    {"X24", B, taiYinInCaiBo, [](Rx x) { return T(x).siShaCount >= 3 && T(x).hasTianXing && T(x).huaCount[Ji] >= 2; }},
    {"X25", B, taiYinInCaiBo, [](Rx x) {
         // Two routes to 忌: zihua with a 财帛 stem of 乙, or hua with a year stem of 乙. Either route
         // also needs a 煞 on 太阴.
         return ((x.zihua(TaiYin) == Ji && x.stemOf(CaiBo) == Yi) || (x.hua(TaiYin) == Ji && x.yearStem() == Yi)) &&
                x.star(TaiYin).shaCount >= 1;
     }},
    {"X26", B, taiYinInCaiBo, [](Rx x) {
         return T(x).hasDaHao && T(x).pairJieKong && x.sq(WenQu, CaiBo) && x.huaAny(WenQu, Ji);
     }},

    // 贪狼 in the 命宫.
    {"X27", G, tanLangInMing, [](Rx x) { return oneOf(x.branch(TanLang), {Chou, Chen, Wei, Xu}) && br(x, TanLang) <= Wang; }},
    {"X28", G, tanLangInMing, [](Rx x) { return oneOf(x.branch(TanLang), {Chen, Xu}) && x.role(WuQu) == QianYi; }},
    {"X29", N, tanLangInMing, [](Rx x) {
         // Reads withSha entries 5 and 4 for 贪狼 at 子 or 午. X32 reads entries 2 and 3.
         return oneOf(x.branch(TanLang), {Zi, Wu}) && (x.star(TanLang).withSha[5] || x.star(TanLang).withSha[4]);
     }},

    // 贪狼 in 财帛.
    {"X30", G, tanLangInCaiBo, [](Rx x) { return br(x, TanLang) <= Wang && x.has(CaiBo, LuCun) && T(x).huaCount[Lu] >= 1; }},
    {"X31", G, tanLangInCaiBo, [](Rx x) { return x.sq(ZiWei, CaiBo) && x.sq(QiSha, CaiBo); },
     [](Rx x, Sentence& s) {
         // Base sentence first, then the 禄 key when 廉贞 or 破军 in the 财帛 squares carries 禄.
         s.say();
         if ((x.sq(LianZhen, CaiBo) && x.huaAny(LianZhen, Lu)) || (x.sq(PoJun, CaiBo) && x.huaAny(PoJun, Lu))) s.say("禄");
     }},
    {"X32", N, tanLangInCaiBo, [](Rx x) { return x.star(TanLang).withSha[2] || x.star(TanLang).withSha[3]; }},
    {"X33", V, tanLangInCaiBo, [](Rx x) { return x.role(LianZhen) == FuDe && x.huaAny(TanLang, Lu) && T(x).jiSum >= 3; },
     [](Rx x, Sentence& s) {
         // G when there are at most two 煞, or when neither 天刑 nor 大耗 is present. Otherwise the
         // kind is N and the 煞 key is added.
         s.say();
         if (T(x).shaSum <= 2 || !(T(x).hasTianXing || T(x).hasDaHao)) {
             s.kind = G;
         } else {
             s.kind = N;
             s.say("煞");
         }
     }},
    {"X34", B, tanLangInCaiBo, [](Rx x) { return T(x).pairJieKong || T(x).pairYangTuo || T(x).hasDaHao; }},
    {"X35", B, tanLangInCaiBo, [](Rx x) { return T(x).pairJieKong && T(x).hasDaHao; }},
    {"X36", G, tanLangInCaiBo, [](Rx x) { return x.has(CaiBo, LuCun) && T(x).huaCount[Lu] >= 2; }},
    {"X37", G, tanLangInCaiBo, [](Rx x) {
         // Each of 禄, 权 and 科 must appear at least twice.
         const auto& h = T(x).huaCount;
         return h[Lu] >= 2 && h[Quan] >= 2 && h[Ke] >= 2;
     }},
    {"X38", N, tanLangInCaiBo, [](Rx x) { return x.huaAny(TanLang, Ji); }},
    {"X39", B, tanLangInCaiBo, [](Rx x) { return T(x).taoHuaSum >= 3; }},
    {"X40", B, tanLangInCaiBo, [](Rx x) { return x.sq(TianYueStar, CaiBo); }},

    // Closing rows.
    {"X41", N, nullptr, [](Rx x) { return x.role(TanLang) == QianYi && br(x, TanLang) <= Wang; }},
    {"X42", B, nullptr, [](Rx x) { return x.role(TanLang) == TianZhai; }},
};

}  // namespace

// Hands out both tables without running them.
TopicTables WealthTables() { return {kRows, kExtRows}; }

// Full run: kRows first, then the extension rows.
void ExplainWealth(TopicRun& run) {
    run.Rows(kRows);
    ExplainWealthExt(run);
}

// Runs the extension rows only.
void ExplainWealthExt(TopicRun& run) { run.Rows(kExtRows); }
