// Topic 体质健康 (the 疾厄 palace, and for build and looks the 命宫, the body palace and 田宅):
// rows H1–H56 of ExplainHealth and H57–H102 of ExplainHealthExt; sentences in
// texts/topic_health.txt.
#include "interpret/Topics.h"

using namespace rules;

namespace {

// Brightness values are compared by numeric order: H66 says '庙旺' for values at or below Wang and
// '闲陷' above it.
int br(Rx x, int star) { return x.bright(star); }
// S is the 疾厄 square analysis.
const TSquareAnalysis& S(Rx x) { return x.SA(JiE); }
// M is the 命宫 square analysis; H35, H36, H62, H81 and H93 read it.
const TSquareAnalysis& M(Rx x) { return x.SA(Ming); }
// inJiE and inMing test the palace itself through x.in.
bool inJiE(Rx x, int star) { return x.in(star, JiE); }
bool inMing(Rx x, int star) { return x.in(star, Ming); }
// aroundJiE tests the squares of 疾厄 through x.sq, a wider test than inJiE.
bool aroundJiE(Rx x, int star) { return x.sq(star, JiE); }
// sexVariant picks the sentence key '男' or '女'.
const char* sexVariant(Rx x) { return x.male() ? "男" : "女"; }

// H2: the first star of the list standing in 命宫 or 田宅 with a birth-year transformation.
int buildStar(Rx x) {
    // The list order decides the result: the first star in it that sits in the 命宫 or 田宅 and has a
    // birth-year transformation (hua of 0 or more) wins.
    for (int s : {LianZhen, PoJun, JuMen, TianLiang, TanLang, TianTong, TianJi, TaiYin})
        if ((x.role(s) == Ming || x.role(s) == TianZhai) && x.hua(s) >= 0) return s;
    // A return of 0 is what H2's condition treats as no build star.
    return 0;
}

// These gates tie the star groups below to the 命宫 or 疾厄 palace.
bool ziWeiInJiE(Rx x) { return inJiE(x, ZiWei); }
bool tianJiInMing(Rx x) { return inMing(x, TianJi); }
bool tianJiInJiE(Rx x) { return inJiE(x, TianJi); }
bool taiYangInMing(Rx x) { return inMing(x, TaiYang); }
bool taiYangInJiE(Rx x) { return inJiE(x, TaiYang); }
bool taiYinInJiE(Rx x) { return inJiE(x, TaiYin); }
bool tanLangInMing(Rx x) { return inMing(x, TanLang); }
bool tanLangInJiE(Rx x) { return inJiE(x, TanLang); }

// always is a null pointer of the condition type, used by H12, H31, H38, H57, H66, H89 and H95.
constexpr bool (*always)(Rx) = nullptr;

const TopicRow kRows[] = {
    // General rows.
    {"H1", B, nullptr, [](Rx x) {
         // H1 combines 天机 on Zi or Wu, a year stem of Ding, and 天相 inside 疾厄.
         return oneOf(x.branch(TianJi), {Zi, Wu}) && x.yearPillarStem() == Ding && inJiE(x, TianXiang);
     }},
    {"H2", N, nullptr, [](Rx x) { return buildStar(x) != 0; },
     [](Rx x, Sentence& s) {
         // H2 calls buildStar again. The first four stars of the list give '高', 贪狼 gives '中', and
         // 天同, 天机 and 太阴 give '矮'.
         const int star = buildStar(x);
         s.say(oneOf(star, {LianZhen, PoJun, JuMen, TianLiang}) ? "高" : star == TanLang ? "中" : "矮");
         static const char* const builds[4] = {"禄", "权", "科", "忌"};
         // buildStar only returns a star whose hua is 0 or more, so the index into builds is never
         // negative.
         s.say(builds[x.hua(star)]);
     }},
    {"H3", B, nullptr, [](Rx x) { return oneOf(x.PA(JiE).stemHuaRoles[Ji], {Ming, FuDe}); }},
    {"H4", B, nullptr, [](Rx x) { return x.PA(JiE).stemHuaRoles[Ji] == FuQi; }},
    {"H5", B, nullptr, [](Rx x) { return x.PA(x.role(WuQu)).stemHuaRoles[Ji] == JiE; }},
    {"H6", B, nullptr, [](Rx x) { return oneOf(x.PA(x.role(WuQu)).stemHuaRoles[Ji], {XiongDi, PuYi}); }},
    {"H7", B, nullptr, [](Rx x) {
         // H7 returns on the first evil star found in the 命宫 or the body palace.
         for (int s : {QingYang, TuoLuo, HuoXing, LingXing})
             if (x.role(s) == Ming || x.role(s) == x.bodyRole()) return true;
         return false;
     }},
    {"H8", B, nullptr, [](Rx x) {
         // H8 needs an evil star in each of the three palaces, not just in one of them.
         return x.PA(Ming).shaCount >= 1 && x.PA(FuMu).shaCount >= 1 && x.PA(JiE).shaCount >= 1;
     }},
    {"H9", N, nullptr, [](Rx x) { return x.role(QiSha) == x.bodyRole() && x.PA(x.bodyRole()).shaCount >= 1; }},
    {"H10", B, nullptr, [](Rx x) { return x.flank(JiE, HuoXing, LingXing); }},
    {"H11", B, nullptr, [](Rx x) { return x.flank(x.bodyRole(), DiKong, DiJie); }},

    // 紫微 in 疾厄.
    {"H12", N, ziWeiInJiE, always},
    {"H13", B, ziWeiInJiE, [](Rx x) { return inJiE(x, TianXiang) && x.PA(JiE).shaCount >= 1; }},
    {"H14", B, ziWeiInJiE, [](Rx x) { return x.ji(JiE) && S(x).shaSum >= 3; }},
    {"H15", N, ziWeiInJiE, [](Rx x) { return x.ji(JiE) && S(x).taoHuaSum >= 3; }},
    {"H16", V, ziWeiInJiE, [](Rx x) { return inJiE(x, TianFu); },
     [](Rx x, Sentence& s) {
         // H16 is a V row. Without an evil star in 疾厄 it is G with '吉'. Otherwise it is B, and it
         // says '忌' only when 武曲 carries 忌, the 忌 count is at least 2 and shaSum is at least 2;
         // any other case says '煞'.
         if (x.PA(JiE).shaCount == 0) {
             s.kind = G;
             s.say("吉");
             return;
         }
         s.kind = B;
         s.say(x.huaAny(WuQu, Ji) && S(x).huaCount[Ji] >= 2 && S(x).shaSum >= 2 ? "忌" : "煞");
     }},
    {"H17", N, ziWeiInJiE, [](Rx x) { return inJiE(x, TanLang); }},
    {"H18", N, ziWeiInJiE, [](Rx x) { return inJiE(x, TianXiang); }},
    {"H19", N, ziWeiInJiE, [](Rx x) { return inJiE(x, QiSha); }},
    {"H20", B, ziWeiInJiE, [](Rx x) { return x.PA(JiE).shaCount >= 1; }, nullptr, "H19"},
    {"H21", N, ziWeiInJiE, [](Rx x) { return inJiE(x, PoJun); }},
    {"H22", B, ziWeiInJiE, [](Rx x) {
         return inJiE(x, QingYang) || inJiE(x, TuoLuo) || inJiE(x, HuoXing) || inJiE(x, LingXing);
     }},
    {"H23", B, ziWeiInJiE, [](Rx x) { return inJiE(x, QingYang); }},
    {"H24", B, ziWeiInJiE, [](Rx x) {
         // H24 needs all four stars among the squares, not just one.
         return aroundJiE(x, QingYang) && aroundJiE(x, TuoLuo) && aroundJiE(x, LingXing) && aroundJiE(x, TianXing);
     }},
    {"H25", B, ziWeiInJiE, [](Rx x) { return inJiE(x, HuoXing); }},
    {"H26", B, ziWeiInJiE, [](Rx x) { return inJiE(x, DiKong) || inJiE(x, DiJie); }},
    {"H27", B, ziWeiInJiE, [](Rx x) { return x.ji(JiE); }, nullptr, "H26"},
    {"H28", B, ziWeiInJiE, [](Rx x) { return x.male() && inJiE(x, TianYao) && inJiE(x, XianChi); }},
    {"H29", B, ziWeiInJiE, [](Rx x) { return x.female() && inJiE(x, HongLuan) && inJiE(x, TianXi); }},
    {"H30", B, ziWeiInJiE, [](Rx x) { return aroundJiE(x, ZuoFu) && aroundJiE(x, YouBi) && aroundJiE(x, TianFu); }},

    // 天机 in the 命宫.
    {"H31", N, tianJiInMing, always},
    {"H32", N, tianJiInMing, [](Rx x) { return oneOf(x.branch(TianJi), {Zi, Wu}); }},
    {"H33", N, tianJiInMing, [](Rx x) { return oneOf(x.branch(TianJi), {Chou, Wei}); }},
    {"H34", B, tianJiInMing, [](Rx x) {
         // 七杀 and 破军 must both be around the 命宫, and 天机 must be on Yin, Mao or Chen.
         return oneOf(x.branch(TianJi), {Yin, Mao, Chen}) && x.sq(QiSha, Ming) && x.sq(PoJun, Ming);
     }},
    {"H35", B, tianJiInMing, [](Rx x) { return M(x).siShaCount == 4; }},
    {"H36", B, tianJiInMing, [](Rx x) {
         // Five tests are each turned into 0 or 1, and any four of them fire the row. For example,
         // 羊陀, 火铃, 天刑 and one 忌 with no 劫空 pair gives 4.
         return (M(x).pairYangTuo != 0) + (M(x).pairHuoLing != 0) + (M(x).pairJieKong != 0) + (M(x).hasTianXing != 0) +
                    (M(x).huaCount[Ji] >= 1) >= 4;
     }},
    {"H37", B, tianJiInMing, [](Rx x) { return inMing(x, HuoXing); }},

    // 天机 in 疾厄.
    {"H38", B, tianJiInJiE, always},
    {"H39", B, tianJiInJiE, [](Rx x) { return S(x).pairHuoLing != 0; }},
    {"H40", B, tianJiInJiE, [](Rx x) { return br(x, TianJi) >= Ping; }},
    {"H41", B, tianJiInJiE, [](Rx x) { return S(x).shaSum >= 4; }},
    {"H42", B, tianJiInJiE, [](Rx x) { return aroundJiE(x, QingYang) && S(x).hasTianXing && S(x).hasDaHao; }},
    {"H43", B, tianJiInJiE, [](Rx x) {
         // Addition binds tighter than >= and >= tighter than &&, so this reads as female and at
         // least two of the five stars inside 疾厄.
         return x.female() && inJiE(x, TaiYin) + inJiE(x, TianYao) + inJiE(x, HongLuan) + inJiE(x, TianXi) +
                                      inJiE(x, XianChi) >= 2;
     }},
    {"H44", B, tianJiInJiE, [](Rx x) { return S(x).taoHuaSum >= 3; }},
    {"H45", B, tianJiInJiE, [](Rx x) { return inJiE(x, TaiYin); }},
    {"H46", B, tianJiInJiE, [](Rx x) { return S(x).siShaCount >= 2; }, nullptr, "H45"},
    {"H47", B, tianJiInJiE, [](Rx x) { return inJiE(x, JuMen); }},
    {"H48", B, tianJiInJiE, [](Rx x) { return inJiE(x, QingYang); }, nullptr, "H47"},
    {"H49", B, tianJiInJiE, [](Rx x) { return oneOf(x.branch(TianJi), {Mao, You}); }, nullptr, "H47"},
    {"H50", B, tianJiInJiE, [](Rx x) {
         // 天梁 must be in 疾厄 at brightness Ping or above, with at least one evil star there.
         return inJiE(x, TianLiang) && br(x, TianLiang) >= Ping && x.PA(JiE).shaCount >= 1;
     }},
    {"H51", B, tianJiInJiE, [](Rx x) { return aroundJiE(x, TianLiang) && S(x).pairYangTuo && S(x).hasTianXing; }},
    {"H52", B, tianJiInJiE, [](Rx x) {
         // 劫煞 is position 5 of the 将星 ring.
         return (S(x).pairHuoLing != 0) + (S(x).huaCount[Ji] >= 1) + aroundJiE(x, YinSha) + aroundJiE(x, TianXu) +
                    AttrInFourSquares(x.e.chart, 5, 1, JiE) > 3;
     },
     nullptr, "H51"},
    {"H53", B, tianJiInJiE, [](Rx x) {
         // Two 0/1 star tests are summed with two counts. For example, 文昌 and 文曲 both around,
         // shaSum 4 and one 忌 give 7, which is more than 6.
         return oneOf(x.branch(TianJi), {Mao, You, Chou, Wei}) &&
                aroundJiE(x, WenChang) + aroundJiE(x, WenQu) + S(x).shaSum + S(x).huaCount[Ji] > 6;
     }},
    {"H54", B, tianJiInJiE, [](Rx x) { return oneOf(x.branch(TianJi), {Yin, Shen}); }},

    // 天机 with 巨门.
    {"H55", B, nullptr, [](Rx x) {
         // H55 requires 天机 and 巨门 together in the same palace, either the 命宫 or 疾厄.
         return (inMing(x, TianJi) && inMing(x, JuMen)) || (inJiE(x, TianJi) && inJiE(x, JuMen));
     }},
    {"H56", B, nullptr, [](Rx x) { return x.role(QingYang) == x.role(TianJi); }, nullptr, "H55"},
};

const TopicRow kExtRows[] = {
    // 太阳 in the 命宫.
    {"H57", N, taiYangInMing, always},
    {"H58", N, taiYangInMing, [](Rx x) { return br(x, TaiYang) <= Wang; }},
    {"H59", N, taiYangInMing, [](Rx x) { return br(x, TaiYang) == LuoXian; }},
    {"H60", G, taiYangInMing, [](Rx x) { return x.male() && br(x, TaiYang) <= Wang && x.branch(TaiYang) == Wu; }},
    {"H61", B, taiYangInMing, [](Rx x) { return inMing(x, HuoXing); }},
    {"H62", B, taiYangInMing, [](Rx x) { return inMing(x, TaiYin) && M(x).pairYangTuo; }},

    // The sun and moon together, and the sun's 忌.
    {"H63", B, nullptr, [](Rx x) {
         // r is 太阳's palace. 太阴 must share it, it must be the 命宫 or 疾厄, and all three kong stars
         // must sit inside it.
         const int r = x.role(TaiYang);
         return x.role(TaiYin) == r && (r == Ming || r == JiE) && x.in(JieKong, r) && x.in(XunKong, r) && x.in(TianKong, r);
     }},
    {"H64", B, nullptr, [](Rx x) { return br(x, TaiYang) >= Ping && x.branch(TaiYang) != Mao && x.huaAny(TaiYang, Ji); }},
    {"H65", B, nullptr, [](Rx x) { return x.hua(TaiYang) == Ji; }},

    // 太阳 in 疾厄.
    {"H66", B, taiYangInJiE, always, [](Rx x, Sentence& s) { s.say(br(x, TaiYang) <= Wang ? "庙旺" : "闲陷"); }},
    {"H67", B, taiYangInJiE, [](Rx x) { return br(x, TaiYang) >= Xian && S(x).pairYangTuo && S(x).huaCount[Ji] >= 1; }},
    {"H68", B, taiYangInJiE, [](Rx x) { return oneOf(x.branch(TaiYang), {Wu, Xu}); },
     [](Rx x, Sentence& s) { s.say(S(x).huaCount[Ji] >= 1 && S(x).shaSum >= 3 ? "煞忌" : "平"); }},
    {"H69", B, taiYangInJiE, [](Rx x) { return inJiE(x, TianLiang); }},
    {"H70", B, taiYangInJiE, [](Rx x) { return inJiE(x, TaiYin) && (x.hua(TaiYang) == Ji || x.hua(TaiYin) == Ji); },
     [](Rx x, Sentence& s) { s.say(x.hua(TaiYang) == Ji ? "左" : "右"); }},
    {"H71", B, taiYangInJiE, [](Rx x) {
         // H71 needs all four: 太阴 in 疾厄, 天刑, the 劫空 pair and shaSum of 3 or more.
         return inJiE(x, TaiYin) && S(x).hasTianXing && S(x).pairJieKong && S(x).shaSum >= 3;
     }},
    {"H72", B, taiYangInJiE, [](Rx x) { return inJiE(x, JuMen) && S(x).shaSum >= 3; }},
    {"H73", B, taiYangInJiE, [](Rx x) { return aroundJiE(x, JuMen) && S(x).hasTianXing && aroundJiE(x, TuoLuo); }},
    {"H74", B, taiYangInJiE, [](Rx x) {
         // Only 天虚 and 天刑 are turned into 0 or 1; the 忌 count and shaSum add in full. For example,
         // 1 + 1 + 1 + 2 gives 5, which is more than 4.
         return inJiE(x, TianLiang) && (S(x).hasTianXu != 0) + (S(x).hasTianXing != 0) + S(x).huaCount[Ji] + S(x).shaSum > 4;
     }},
    {"H75", G, taiYangInJiE, [](Rx x) { return inJiE(x, TianLiang) && x.branch(TianLiang) == Mao; }},
    {"H76", B, taiYangInJiE, [](Rx x) { return inJiE(x, TianLiang) && x.branch(TianLiang) == You; }},
    {"H77", B, taiYangInJiE, [](Rx x) { return inJiE(x, QingYang) && x.branch(QingYang) == Mao; },
     [](Rx x, Sentence& s) { s.say(S(x).huaCount[Ji] >= 1 && (S(x).pairHuoLing || S(x).pairJieKong) ? "忌" : "平"); }},
    {"H78", B, taiYangInJiE, [](Rx x) { return inJiE(x, LingXing) && S(x).pairYangTuo; }},

    // The sun and moon facing or together, and the moon in the 命宫.
    {"H79", B, nullptr, [](Rx x) {
         // d is the branch distance taken mod 12, where adding 12 keeps it non-negative. For
         // example, 太阳 on 2 and 太阴 on 8 give (2 − 8 + 12) % 12 = 6, the facing case; 0 means the
         // same branch.
         const int d = (x.branch(TaiYang) - x.branch(TaiYin) + 12) % 12;
         // The 忌 and evil counts come from 太阳's palace analysis, not from 疾厄.
         const TSquareAnalysis& r = x.SA(x.role(TaiYang));
         return (d == 0 || d == 6) && r.huaCount[Ji] >= 2 && r.shaSum >= 3;
     },
     [](Rx x, Sentence& s) { s.say(x.SA(x.role(TaiYang)).shaSum >= 5 ? "重" : "轻"); }},
    {"H80", B, nullptr, [](Rx x) { return inMing(x, TaiYin) && (inMing(x, QingYang) || inMing(x, HuoXing)); }},
    {"H81", B, nullptr, [](Rx x) { return inMing(x, TaiYin) && inMing(x, TaiYang) && M(x).pairYangTuo; }},

    // 太阴 in 疾厄.
    {"H82", B, taiYinInJiE, [](Rx x) { return br(x, TaiYin) >= Xian; },
     [](Rx x, Sentence& s) { s.say(sexVariant(x)); }},
    {"H83", B, taiYinInJiE, [](Rx x) { return inJiE(x, TaiYang); },
     [](Rx x, Sentence& s) {
         // H83 first calls say() with no key. It then adds '日忌' when 太阳 carries 忌, and '月忌' only
         // when 太阳 does not and 太阴 does.
         s.say();
         if (x.huaAny(TaiYang, Ji))
             s.say("日忌");
         else if (x.huaAny(TaiYin, Ji))
             s.say("月忌");
     }},
    {"H84", B, taiYinInJiE, [](Rx x) { return inJiE(x, TianTong) || x.in(TianTong, FuMu); },
     [](Rx x, Sentence& s) { s.say(sexVariant(x)); }},
    {"H85", B, taiYinInJiE, [](Rx x) { return inJiE(x, YouBi) && x.branch(YouBi) == Chen; }},
    {"H86", B, taiYinInJiE, [](Rx x) { return x.star(TaiYin).siShaCount >= 1; }},
    {"H87", B, taiYinInJiE, [](Rx x) { return S(x).pairHuoLing != 0; }},
    {"H88", B, taiYinInJiE, [](Rx x) { return x.star(TaiYin).kongJieCount >= 1; }},

    // 贪狼 in the 命宫.
    {"H89", N, tanLangInMing, always,
     [](Rx x, Sentence& s) {
         // H89 adds '辰' after the keyless sentence only when 贪狼 is on Chen.
         s.say();
         if (x.branch(TanLang) == Chen) s.say("辰");
     }},
    {"H90", G, tanLangInMing, [](Rx x) {
         // H90 also needs the 命宫's growthStage to be 0, besides brightness and one of the four
         // branches.
         return br(x, TanLang) <= Wang && x.P(Ming).growthStage == 0 && oneOf(x.branch(TanLang), {Yin, Si, Shen, Hai});
     }},
    {"H91", B, tanLangInMing, [](Rx x) { return x.branch(TanLang) == Yin && x.star(TanLang).withSha[1]; }},
    {"H92", G, tanLangInMing, [](Rx x) { return x.female(); }},
    {"H93", G, tanLangInMing, [](Rx x) { return oneOf(x.branch(TanLang), {Chen, Xu}) && M(x).jiSum >= 3; }},

    // 贪狼 in 疾厄.
    {"H94", B, tanLangInJiE, [](Rx x) { return br(x, TanLang) >= Ping; }},
    {"H95", B, tanLangInJiE, always},
    {"H96", B, tanLangInJiE, [](Rx x) { return x.star(TanLang).withSha[0] || x.star(TanLang).withSha[1]; }},
    {"H97", B, tanLangInJiE, [](Rx x) { return x.star(TanLang).withSha[2] != 0; }},
    {"H98", B, tanLangInJiE, [](Rx x) { return x.star(TanLang).withSha[2] || x.star(TanLang).withSha[3]; }},
    {"H99", B, tanLangInJiE, [](Rx x) { return aroundJiE(x, ZiWei) && S(x).shaSum >= 3 && S(x).huaCount[Ji] >= 1; },
     [](Rx x, Sentence& s) { s.say(sexVariant(x)); }},
    {"H100", B, tanLangInJiE, [](Rx x) { return aroundJiE(x, LianZhen) && aroundJiE(x, HuoXing); },
     [](Rx x, Sentence& s) {
         // H100 adds a sex-keyed '忌' sentence only when 廉贞 carries 忌.
         s.say();
         if (x.huaAny(LianZhen, Ji)) s.say(x.male() ? "忌男" : "忌女");
     }},
    {"H101", B, tanLangInJiE, [](Rx x) { return x.star(TanLang).withSha[0] || x.star(TanLang).withSha[2]; }},
    {"H102", B, tanLangInJiE, [](Rx x) { return aroundJiE(x, QingYang) && aroundJiE(x, TuoLuo) && aroundJiE(x, HuoXing); }},
};

}  // namespace

// HealthTables returns both tables so WriteTopic can test for rows.
TopicTables HealthTables() { return {kRows, kExtRows}; }

// The ext rows run right after H56 in the same TopicRun.
void ExplainHealth(TopicRun& run) {
    run.Rows(kRows);
    ExplainHealthExt(run);
}

// Run alone, this covers only H57–H102.
void ExplainHealthExt(TopicRun& run) { run.Rows(kExtRows); }
