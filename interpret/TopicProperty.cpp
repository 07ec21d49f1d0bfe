// Topic 祖业房产 (the 田宅 palace, with the stems and stars of 子女 and 夫妻 and, for 太阳 and
// 太阴, the 命宫 and 迁移): rows T1–T61 of ExplainProperty and T62–T93 of ExplainPropertyExt;
// sentences in texts/topic_property.txt.
#include <string>

#include "chart/ChartNames.h"
#include "interpret/Topics.h"

using namespace rules;

namespace {

// Brightness of a star; as in the 父母 topic, rows compare it by numeric order against Wang, Ping,
// Xian and LuoXian.
int br(Rx x, int star) { return x.bright(star); }
// S, inZhai and aroundZhai read the 田宅 palace: its three-square analysis, the stars in it, and the
// stars anywhere in its squares.
const TSquareAnalysis& S(Rx x) { return x.SA(TianZhai); }
bool inZhai(Rx x, int star) { return x.in(star, TianZhai); }
bool aroundZhai(Rx x, int star) { return x.sq(star, TianZhai); }
// Counts only a 禄存 in the 田宅 squares; T37, T78, T85 and T92 use it.
bool hasLuCun(Rx x) { return x.has(TianZhai, LuCun); }

// Homes bought in a life by the 纳音 element of the 子女 palace (elements 0 水 1 木 2 火 3 土 4 金).
int homesOfChildrenPalace(Rx x) {
    // Indexed by the 纳音 element of the 子女 palace's cycle, so the element index must lie in 0–4.
    // For example, element 2 gives 2 homes and element 3 gives 5.
    static const int homes[5] = {1, 3, 2, 5, 4};
    return homes[chart_names::NayinElements[chart_names::NayinIndex(x.P(ZiNv).cycle)]];
}

// Guards for the star groups; each row in a group repeats its guard.
bool ziWeiInZhai(Rx x) { return inZhai(x, ZiWei); }
bool tianJiInZhai(Rx x) { return inZhai(x, TianJi); }
bool taiYangInZhai(Rx x) { return inZhai(x, TaiYang); }
bool taiYinInMing(Rx x) { return x.in(TaiYin, Ming); }
bool taiYinInZhai(Rx x) { return inZhai(x, TaiYin); }
bool tanLangInZhai(Rx x) { return inZhai(x, TanLang); }

// Null test pointer; rows that use it leave the verdict to their guard and to TopicRun::Rows.
constexpr bool (*always)(Rx) = nullptr;

// Same row layout as the 父母 topic. A trailing id such as "T14" ties a row to an earlier one,
// forming chains such as T22 to T21 to T20.
const TopicRow kRows[] = {
    // General rows.
    {"T1", N, nullptr, [](Rx x) { return x.PA(TianZhai).stemHuaRoles[Ji] == TianZhai; }},
    {"T2", N, nullptr, [](Rx x) { return x.PA(FuQi).stemHuaRoles[Ji] == FuQi; }},
    {"T3", N, nullptr, always,
     [](Rx x, Sentence& s) {
         // Sorts the 田宅 branch into three groups: 寅申巳亥 give 马, 子午卯酉 give 败, and the other four
         // branches fall through to 墓.
         const int b = x.branchOf(TianZhai);
         s.say(oneOf(b, {Yin, Shen, Si, Hai}) ? "马" : oneOf(b, {Zi, Wu, Mao, You}) ? "败" : "墓");
     }},
    {"T4", N, nullptr, always,
     [](Rx x, Sentence& s) {
         // The base sentence is said first. Its first %s%s then becomes the stem and branch names
         // of the 子女 cycle, and its first %d becomes the home count. A text without a placeholder
         // is left as is; for example, cycle 0 inserts StemNames[0] followed by BranchNames[0].
         s.say();
         const int cycle = x.P(ZiNv).cycle;
         const std::string palace = std::string(chart_names::StemNames[cycle % 10]) + chart_names::BranchNames[cycle % 12];
         // The %s%s replacement runs before the %d search, so that search scans the text with the
         // names already inserted.
         if (size_t at = s.text.find("%s%s"); at != std::string::npos) s.text.replace(at, 4, palace);
         if (size_t at = s.text.find("%d"); at != std::string::npos) s.text.replace(at, 2, std::to_string(homesOfChildrenPalace(x)));
     }},
    {"T5", B, nullptr, [](Rx x) {
         // Needs one of three stars in 田宅, plus either a Bing or Ji6 stem or a 寅, 卯 or 午 branch on
         // that palace.
         return (inZhai(x, HuoXing) || inZhai(x, TaiYang) || inZhai(x, LianZhen)) &&
                (oneOf(x.stemOf(TianZhai), {Bing, Ji6}) || oneOf(x.branchOf(TianZhai), {Yin, Mao, Wu}));
     }},
    {"T6", B, nullptr, [](Rx x) {
         // The same three stars, but in 子女, together with at least one kongCount hit from the 子女
         // PA.
         return (x.in(HuoXing, ZiNv) || x.in(TaiYang, ZiNv) || x.in(LianZhen, ZiNv)) && x.PA(ZiNv).kongCount >= 1;
     }},
    {"T7", B, nullptr, [](Rx x) { return x.PA(FuQi).stemHuaRoles[Ji] == TianZhai; }},
    {"T8", B, nullptr, [](Rx x) { return x.stemOf(TianZhai) == Jia && x.PA(TianZhai).stemHuaRoles[Ji] == ZiNv; }},
    {"T9", B, nullptr, [](Rx x) { return x.PA(TianZhai).stemHuaRoles[Ji] == Ming; }},
    {"T10", G, nullptr, [](Rx x) { return x.PA(TianZhai).stemHuaRoles[Lu] == Ming; }},
    {"T11", G, nullptr, [](Rx x) { return x.PA(TianZhai).stemHuaRoles[Quan] == Ming; }},

    // 紫微 in 田宅.
    {"T12", N, ziWeiInZhai, always},
    {"T13", N, ziWeiInZhai, [](Rx x) { return x.branchOf(TianZhai) == Wu; }},
    {"T14", G, ziWeiInZhai, [](Rx x) { return oneOf(x.branchOf(TianZhai), {Zi, Wu}); }},
    {"T15", G, ziWeiInZhai, [](Rx x) { return S(x).jiSum >= 2; }, nullptr, "T14"},
    {"T16", B, ziWeiInZhai, [](Rx x) { return S(x).shaSum >= 2; }, nullptr, "T14"},
    {"T17", G, ziWeiInZhai, [](Rx x) { return inZhai(x, TianFu); }},
    {"T18", G, ziWeiInZhai, [](Rx x) { return S(x).jiSum >= 2; }, nullptr, "T17"},
    {"T19", N, ziWeiInZhai, [](Rx x) { return S(x).shaSum >= 2; }, nullptr, "T17"},
    {"T20", N, ziWeiInZhai, [](Rx x) { return inZhai(x, TanLang); }},
    {"T21", G, ziWeiInZhai, [](Rx x) { return S(x).jiSum >= 2; }, nullptr, "T20"},
    {"T22", G, ziWeiInZhai, [](Rx x) { return S(x).taoHuaSum >= 2; }, nullptr, "T21"},
    {"T23", B, ziWeiInZhai, [](Rx x) { return S(x).shaSum >= 2; }, nullptr, "T20"},
    {"T24", N, ziWeiInZhai, [](Rx x) { return S(x).siShaCount == 4 && S(x).hasTianXing && S(x).hasDaHao; }, nullptr, "T20"},
    {"T25", G, ziWeiInZhai, [](Rx x) { return inZhai(x, TianXiang); }},
    {"T26", G, ziWeiInZhai, [](Rx x) { return S(x).pairZuoYou && S(x).pairChangQu; }, nullptr, "T25"},
    {"T27", B, ziWeiInZhai, [](Rx x) { return S(x).shaSum >= 2; }, nullptr, "T25"},
    {"T28", B, ziWeiInZhai, [](Rx x) { return inZhai(x, QiSha); }},
    {"T29", G, ziWeiInZhai, [](Rx x) { return S(x).jiSum >= 2; }, nullptr, "T28"},
    {"T30", B, ziWeiInZhai, [](Rx x) { return S(x).siShaCount >= 3; }, nullptr, "T28"},
    {"T31", B, ziWeiInZhai, [](Rx x) { return inZhai(x, DiKong) || inZhai(x, DiJie); }},
    {"T32", N, ziWeiInZhai, [](Rx x) { return inZhai(x, PoJun); }},
    {"T33", N, ziWeiInZhai, [](Rx x) { return S(x).jiSum == 0 && S(x).shaSum < 2; }, nullptr, "T32"},
    {"T34", N, ziWeiInZhai, [](Rx x) { return S(x).jiSum >= 2; }, nullptr, "T32"},
    {"T35", B, ziWeiInZhai, [](Rx x) { return S(x).shaSum >= 2; }, nullptr, "T32"},
    {"T36", B, ziWeiInZhai, [](Rx x) { return S(x).hasTianXing && S(x).hasDaHao; }, nullptr, "T32"},
    {"T37", N, ziWeiInZhai, [](Rx x) { return hasLuCun(x) || x.hua(PoJun) == Lu; }, nullptr, "T32"},
    {"T38", B, ziWeiInZhai, [](Rx x) { return inZhai(x, WenQu) && x.huaAny(WenQu, Ji); }},
    {"T39", B, ziWeiInZhai, [](Rx x) { return S(x).siShaCount == 4; }},
    {"T40", N, ziWeiInZhai, [](Rx x) { return x.PA(TianZhai).taoHuaCount >= 1; }},
    {"T41", G, ziWeiInZhai, [](Rx x) { return inZhai(x, LuCun); }},
    {"T42", B, ziWeiInZhai, [](Rx x) { return inZhai(x, HuoXing) && S(x).pairJieKong && S(x).pairYangTuo; }},
    {"T43", B, ziWeiInZhai, [](Rx x) { return inZhai(x, DiKong) && inZhai(x, DiJie); }},

    // 天机 in 田宅.
    {"T44", N, tianJiInZhai, always},
    {"T45", B, tianJiInZhai, [](Rx x) { return S(x).jiSum >= 3; }},
    {"T46", N, tianJiInZhai, [](Rx x) { return br(x, TianJi) <= Wang && S(x).jiSum >= 3; }},
    {"T47", B, tianJiInZhai, [](Rx x) { return S(x).siShaCount >= 3; }},
    {"T48", B, tianJiInZhai, [](Rx x) { return br(x, TianJi) >= Ping; }},
    {"T49", B, tianJiInZhai, [](Rx x) { return x.huaAny(TianJi, Ji); }, nullptr, "T48"},
    {"T50", G, tianJiInZhai, [](Rx x) { return inZhai(x, TaiYin) && br(x, TianJi) <= Wang && S(x).jiSum >= 3; }},
    {"T51", N, tianJiInZhai, [](Rx x) { return inZhai(x, TaiYin); }},
    {"T52", N, tianJiInZhai, [](Rx x) { return oneOf(x.branch(TianJi), {Yin, Si, Shen, Hai}); }, nullptr, "T51"},
    {"T53", B, tianJiInZhai, [](Rx x) { return inZhai(x, JuMen) || x.in(JuMen, ZiNv); }},
    {"T54", B, tianJiInZhai, [](Rx x) { return S(x).huaCount[Ji] >= 1 && S(x).hasTianXing; }, nullptr, "T53"},
    {"T55", N, tianJiInZhai, [](Rx x) { return inZhai(x, JuMen) && x.branch(TianJi) == Mao; }},
    {"T56", B, tianJiInZhai, [](Rx x) { return inZhai(x, JuMen) && x.branch(TianJi) == You; }},
    {"T57", G, tianJiInZhai, [](Rx x) { return inZhai(x, TianLiang) && x.PA(TianZhai).shaCount == 0; }},
    {"T58", V, tianJiInZhai, [](Rx x) { return x.PA(TianZhai).shaCount >= 1; },
     [](Rx x, Sentence& s) {
         // A 天梁 anywhere in the 田宅 squares softens the sentence to 梁 with kind N; otherwise it
         // gives 煞 with B.
         const bool beam = aroundZhai(x, TianLiang);
         s.kind = beam ? N : B;
         s.say(beam ? "梁" : "煞");
     }},
    {"T59", B, tianJiInZhai, [](Rx x) {
         // Each bool adds one: 羊陀 with 大耗 gives 2 and fires, while a single pair does not.
         return (S(x).pairYangTuo != 0) + (S(x).pairHuoLing != 0) + (S(x).pairJieKong != 0) + (S(x).hasDaHao != 0) >= 2;
     }},
    {"T60", N, tianJiInZhai, [](Rx x) { return inZhai(x, LuCun); }},
    {"T61", B, tianJiInZhai, [](Rx x) { return x.huaAny(TianJi, Ji) && S(x).shaSum >= 2 && S(x).hasTianXing; }},
};

// T62 and T71 carry no guard; the other rows are grouped by star as in kRows.
const TopicRow kExtRows[] = {
    {"T62", G, nullptr, [](Rx x) { return x.in(TaiYang, Ming); }},

    // 太阳 in 田宅.
    {"T63", N, taiYangInZhai, always},
    {"T64", B, taiYangInZhai, [](Rx x) { return inZhai(x, TianLiang) && oneOf(x.branch(TaiYang), {Mao, You}); }},
    {"T65", G, taiYangInZhai, [](Rx x) { return inZhai(x, JuMen) && x.branch(JuMen) == Yin && S(x).jiSum - S(x).shaSum >= 1; }},
    {"T66", B, taiYangInZhai, [](Rx x) { return inZhai(x, JuMen) && x.branch(JuMen) == Shen && S(x).jiSum - S(x).shaSum < 0; }},
    {"T67", G, taiYangInZhai, [](Rx x) { return inZhai(x, TianLiang) && x.branch(TianLiang) == Mao; }},
    {"T68", N, taiYangInZhai, [](Rx x) { return inZhai(x, TianLiang) && x.branch(TianLiang) == You; }},
    {"T69", B, taiYangInZhai, [](Rx x) {
         // Needs 天梁 in 田宅 or 子女, then three of five: 擎羊, 地空 or 地劫 in the squares, 天刑, and 大耗. For
         // example, 擎羊, 天刑 and 地劫 pass.
         return (inZhai(x, TianLiang) || x.in(TianLiang, ZiNv)) &&
                aroundZhai(x, QingYang) + (S(x).hasTianXing != 0) + (S(x).hasDaHao != 0) + aroundZhai(x, DiKong) +
                        aroundZhai(x, DiJie) >= 3;
     }},
    {"T70", B, taiYangInZhai, [](Rx x) { return br(x, TaiYang) >= Ping && x.star(TaiYang).shaCount >= 1; }},

    {"T71", B, nullptr, [](Rx x) { return x.in(TaiYang, QianYi); }},

    // 太阴 in the 命宫.
    {"T72", B, taiYinInMing, [](Rx x) { return x.in(TianJi, Ming); }},
    {"T73", B, taiYinInMing, [](Rx x) { return br(x, TaiYin) == LuoXian; }},
    {"T74", B, taiYinInMing, [](Rx x) {
         // Passes for either a 太阴 at Xian or higher with a sha sum of 3 around the 命宫, or a 太阴
         // sitting in the palace returned by bodyRole.
         return (br(x, TaiYin) >= Xian && x.SA(Ming).shaSum >= 3) || x.role(TaiYin) == x.bodyRole();
     }},
    {"T75", N, taiYinInMing, always},

    // 太阴 in 田宅.
    {"T76", N, taiYinInZhai, [](Rx x) { return br(x, TaiYin) <= Wang && S(x).jiSum >= 4; }},
    {"T77", V, taiYinInZhai, [](Rx x) { return br(x, TaiYin) >= Xian; },
     [](Rx x, Sentence& s) {
         // Harsh needs a sha sum of 3 plus either two 化忌 or a 天刑; for example, shaSum 4 with one
         // 化忌 and no 天刑 stays 平 and N.
         const bool harsh = S(x).shaSum >= 3 && (S(x).huaCount[Ji] >= 2 || S(x).hasTianXing);
         s.kind = harsh ? B : N;
         s.say(harsh ? "煞" : "平");
     }},
    {"T78", G, taiYinInZhai, [](Rx x) {
         // All four must hold: the 左右 pair, a 化禄, a 化权 and 禄存.
         return S(x).pairZuoYou && S(x).huaCount[Lu] >= 1 && S(x).huaCount[Quan] >= 1 && hasLuCun(x);
     }},
    {"T79", B, taiYinInZhai, always},
    {"T80", N, taiYinInZhai, [](Rx x) { return inZhai(x, TianJi) && oneOf(x.branch(TianJi), {Yin, Shen, Si, Hai}); }},
    {"T81", N, taiYinInZhai, [](Rx x) { return inZhai(x, TianJi); }},
    {"T82", G, taiYinInZhai, [](Rx x) { return inZhai(x, TaiYang); }},
    {"T83", G, taiYinInZhai, [](Rx x) { return inZhai(x, TianTong); }},
    {"T84", B, taiYinInZhai, [](Rx x) { return x.star(TaiYin).siShaCount >= 1; }},
    {"T85", G, taiYinInZhai, [](Rx x) { return S(x).huaCount[Lu] >= 1 && hasLuCun(x); }},
    {"T86", B, taiYinInZhai, [](Rx x) { return S(x).pairJieKong && S(x).hasDaHao; }},
    {"T87", B, taiYinInZhai, [](Rx x) { return x.huaAny(TaiYin, Ji); }},

    // 贪狼 in 田宅.
    {"T88", B, tanLangInZhai, [](Rx x) { return br(x, TanLang) >= Xian && x.huaAny(TanLang, Ji); }},
    {"T89", N, tanLangInZhai, [](Rx x) {
         // Passes for a 贪狼 at Wang or lower with 火铃 around the palace or withSha slot 2 or 3 set;
         // the callback mirrors these cases.
         const TStarInfo& t = x.star(TanLang);
         return br(x, TanLang) <= Wang && (S(x).pairHuoLing || t.withSha[2] || t.withSha[3]);
     },
     [](Rx x, Sentence& s) {
         // Fragments stack after the base sentence: slot 2 alone adds both 火铃同宫 and 火星, while slot
         // 3 alone adds only 火铃同宫.
         const TStarInfo& t = x.star(TanLang);
         s.say();
         if (S(x).pairHuoLing) s.say("火铃会照");
         if (t.withSha[2] || t.withSha[3]) s.say("火铃同宫");
         if (t.withSha[2]) s.say("火星");
     }},
    {"T90", B, tanLangInZhai, [](Rx x) {
         // Four hits are needed; for example, siShaCount 2 plus 大耗 and 地劫 in 田宅 make 4.
         return S(x).siShaCount + (S(x).hasDaHao != 0) + x.has(TianZhai, DiJie) + x.has(TianZhai, DiKong) >= 4;
     },
     [](Rx x, Sentence& s) {
         // Slot 3 of 贪狼's withSha appends 铃星 after the base sentence.
         s.say();
         if (x.star(TanLang).withSha[3]) s.say("铃星");
     }},
    {"T91", B, tanLangInZhai, [](Rx x) { return S(x).jiSum >= 3; }},
    {"T92", G, tanLangInZhai, [](Rx x) {
         // All of 禄存, 化禄, 化权 and 化科 must appear around 田宅.
         return hasLuCun(x) && S(x).huaCount[Lu] >= 1 && S(x).huaCount[Quan] >= 1 && S(x).huaCount[Ke] >= 1;
     }},
    {"T93", G, tanLangInZhai, [](Rx x) { return aroundZhai(x, HongLuan) && aroundZhai(x, TianXi) && aroundZhai(x, FengGe); }},
};

}  // namespace

// Returns both arrays in the order ExplainProperty runs them.
TopicTables PropertyTables() { return {kRows, kExtRows}; }

void ExplainProperty(TopicRun& run) {
    // kRows run first, then ExplainPropertyExt adds T62 onward; the Ext entry can also run alone.
    run.Rows(kRows);
    ExplainPropertyExt(run);
}

void ExplainPropertyExt(TopicRun& run) { run.Rows(kExtRows); }
