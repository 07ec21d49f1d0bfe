// Topic 职业地位 (the 官禄 palace with the 命宫, the 迁移 palace and the body palace): rows Y1–Y83
// of ExplainCareer and Z1–Z74 of ExplainCareerExt; sentences in texts/topic_career.txt.
#include <cstdlib>

#include "interpret/Topics.h"

using namespace rules;

namespace {

// Brightness runs Miao=1 to LuoXian=5, so "<= Wang" means 1 or 2 and ">= Ping" means 4 or 5.
int br(Rx x, int star) { return x.bright(star); }
const TSquareAnalysis& Sm(Rx x) { return x.SA(Ming); }
const TSquareAnalysis& Gl(Rx x) { return x.SA(GuanLu); }
const TSquareAnalysis& Fd(Rx x) { return x.SA(FuDe); }
const TSquareAnalysis& Py(Rx x) { return x.SA(PuYi); }

// N(k): the birth year's k star stands in the squares of the 命宫.
bool natalAround(Rx x, int k) {
    // True when the role of the birth-year k star is one of the 命宫's square roles.
    for (int q : x.PA(Ming).squareRoles)
        if (x.natalHuaRole(k) == q) return true;
    return false;
}
// 禄, 权 and 科 all present in a square record.
bool threeGood(const TSquareAnalysis& s) { return s.huaCount[Lu] >= 1 && s.huaCount[Quan] >= 1 && s.huaCount[Ke] >= 1; }
// Counts repeat: two 禄, one 权 and two 科 give 5.
int sumGood(const TSquareAnalysis& s) { return s.huaCount[Lu] + s.huaCount[Quan] + s.huaCount[Ke]; }
int countAround(Rx x, int r, std::initializer_list<int> stars) {
    int n = 0;
    // Each star that x.sq finds counts 1.
    for (int s : stars) n += x.sq(s, r);
    return n;
}
// The birth-year 禄, 权 or 科 star in a palace.
bool natalGood(Rx x, int r) { return x.PA(r).natalHua[Lu] || x.PA(r).natalHua[Quan] || x.PA(r).natalHua[Ke]; }
// 太阴's 忌 by an 乙 stem: its own palace's, or the birth year's.
bool moonJiByYi(Rx x, int r) {
    // Either the star's own 忌 with an 乙 stem on palace r, or its birth-year 忌 with an 乙 lunar year
    // stem.
    return (x.zihua(TaiYin) == Ji && x.stemOf(r) == Yi) || (x.hua(TaiYin) == Ji && x.yearStem() == Yi);
}
// 天机 in the 命宫 at 寅 or 申 for a man born in a yang-favoured year stem (Y65–Y67).
bool jiYinShenMale(Rx x) {
    // The stem here comes from yearPillar, not from lunarYearCycle as in yearStem(). The 命宫
    // condition comes from the tianJiInMing guard of the rows that use this.
    return oneOf(x.branch(TianJi), {Yin, Shen}) && x.male() && oneOf(x.yearPillarStem(), {Jia, Bing, Ding, Ji6, Geng, Gui});
}
// The two 太阳 readings of Z30: bright in its own places, or with 巨门, without evil stars.
bool sunBrightUnharmed(Rx x) {
    // Branches 寅 through 午, brightness Miao or Wang, and no evil star counted on 太阳 itself.
    return oneOf(x.branch(TaiYang), {Yin, Mao, Chen, Si, Wu}) && br(x, TaiYang) <= Wang && x.star(TaiYang).shaCount == 0;
}
// This checks 巨门 in the 命宫 only; Z30 itself adds the requirement that 太阳 is there.
bool sunWithJuMenUnharmed(Rx x) { return x.role(JuMen) == Ming && x.star(TaiYang).shaCount == 0; }
// The two companies of Z56.
bool wolfFireCompany(Rx x) { return x.has(Ming, HuoXing) && x.has(Ming, QingYang) && x.has(Ming, TuoLuo); }
bool wolfBellCompany(Rx x) { return x.has(Ming, LingXing) && x.has(Ming, DiJie) && x.has(Ming, DiKong); }

// These group guards decide whether a whole run of rows is tried at all.
bool ziWeiInGuanLu(Rx x) { return x.role(ZiWei) == GuanLu; }
bool tianJiInMing(Rx x) { return x.role(TianJi) == Ming; }
bool tianJiInGuanLu(Rx x) { return x.role(TianJi) == GuanLu; }
bool taiYangInFuDeWithLiang(Rx x) { return x.role(TaiYang) == FuDe && x.sq(TianLiang, FuDe); }
bool taiYangInGuanLu(Rx x) { return x.role(TaiYang) == GuanLu; }
bool taiYinInMing(Rx x) { return x.role(TaiYin) == Ming; }
bool taiYinInGuanLu(Rx x) { return x.role(TaiYin) == GuanLu; }
bool tanLangInMing(Rx x) { return x.role(TanLang) == Ming; }
bool tanLangInPuYi(Rx x) { return x.role(TanLang) == PuYi; }
bool tanLangInGuanLu(Rx x) { return x.role(TanLang) == GuanLu; }
bool tanLangInFuDe(Rx x) { return x.role(TanLang) == FuDe; }

// A null condition means the row holds whenever its guard passes, so Y28, Y40 and Y70 open their
// groups.
constexpr bool (*always)(Rx) = nullptr;

const TopicRow kRows[] = {
    // General rows.
    {"Y1", N, nullptr, [](Rx x) {
         // 天机 must sit at 丑 or 未 in the 命宫, and the body palace's branch must equal 太阴's branch.
         return oneOf(x.branch(TianJi), {Chou, Wei}) && x.role(TianJi) == Ming && x.bodyBranch() == x.branch(TaiYin);
     }},
    {"Y2", N, nullptr, [](Rx x) { return oneOf(x.branch(TianJi), {Chou, Wei}) && x.role(TianJi) == Ming; }},
    {"Y3", N, nullptr, [](Rx x) {
         // 天梁 must stand opposite: 天机 at 丑 (2) needs 天梁 at (2+6)%12 = 8 (未), and 天机 at 未 needs 丑.
         return oneOf(x.branch(TianJi), {Chou, Wei}) && x.hua(TianJi) == Lu &&
                x.branch(TianLiang) == (x.branch(TianJi) + 6) % 12 && x.hua(TianLiang) == Quan;
     }},
    {"Y4", N, nullptr, [](Rx x) { return natalAround(x, Lu) && natalAround(x, Quan); }},
    {"Y5", N, nullptr, [](Rx x) { return natalAround(x, Lu) && natalAround(x, Ke); }},
    {"Y6", N, nullptr, [](Rx x) { return natalAround(x, Quan) && natalAround(x, Ke); }},
    {"Y7", G, nullptr, [](Rx x) { return x.in(TianXing, GuanLu) && x.PA(GuanLu).stemHuaRoles[Ji] == FuMu; }},
    {"Y8", N, nullptr, [](Rx x) { return x.in(TianXing, GuanLu) && x.PA(GuanLu).stemHuaRoles[Lu] == GuanLu; }},
    {"Y9", N, nullptr, [](Rx x) { return x.in(TianXing, GuanLu) && x.PA(GuanLu).stemHuaRoles[Ji] == GuanLu; }},
    {"Y10", G, nullptr, [](Rx x) { return x.in(TianXing, GuanLu) && x.PA(FuMu).stemHuaRoles[Ji] == GuanLu; }},
    {"Y11", G, nullptr, [](Rx x) {
         return x.in(TianXing, GuanLu) && (x.PA(FuMu).stemHuaRoles[Lu] == GuanLu || x.PA(FuMu).stemHuaRoles[Ke] == GuanLu);
     }},
    {"Y12", N, nullptr, [](Rx x) {
         // Holds on the first of the three stars found in 福德 or 财帛.
         for (int s : {TanLang, HongLuan, TianYao})
             if (oneOf(x.role(s), {FuDe, CaiBo})) return true;
         return false;
     }},
    {"Y13", N, nullptr, [](Rx x) { return x.role(QiSha) == FuDe || x.role(PoJun) == FuDe || x.role(TanLang) == FuDe; }},
    {"Y14", N, nullptr, [](Rx x) { return x.role(TianFu) == CaiBo; }},
    {"Y15", N, nullptr, [](Rx x) { return x.role(TianXiang) == CaiBo; }},
    {"Y16", N, nullptr, [](Rx x) { return x.role(ZiWei) == Ming && x.role(TianXiang) == Ming; }},
    {"Y17", N, nullptr, [](Rx x) { return oneOf(x.stemOf(Ming), {Ding, Wu4}); }},
    {"Y18", G, nullptr, [](Rx x) {
         int q = x.role(WenQu), w = x.role(WuQu);
         // 兄弟 and 父母 are the roles at 命宫+1 and 命宫+11, so this is the same check that flank(Ming,
         // WenQu, WuQu) makes. Both stars must also be Miao or Wang.
         return ((q == FuMu && w == XiongDi) || (q == XiongDi && w == FuMu)) && oneOf(x.branchOf(Ming), {Chou, Chen}) &&
                br(x, WenQu) <= Wang && br(x, WuQu) <= Wang;
     }},
    {"Y19", N, nullptr, [](Rx x) { return x.PA(Ming).stemHuaRoles[Lu] == QianYi; }},
    {"Y20", N, nullptr, [](Rx x) { return x.PA(Ming).stemHuaRoles[Ji] == QianYi; }},
    {"Y21", N, nullptr, [](Rx x) { return oneOf(x.branchOf(Ming), {Yin, Si, Shen, Hai}); }},
    {"Y22", N, nullptr, [](Rx x) {
         // Tried only when Y21 held. It needs the first two listed stars of the 命宫 to have ids of
         // at most 14, the 紫微..破军 range of rules::Star.
         const TPalaceInfo& p = x.P(Ming);
         return p.starCount >= 2 && p.starIds[0] <= 14 && p.starIds[1] <= 14;
     }, nullptr, "Y21"},
    {"Y23", N, nullptr, [](Rx x) { return oneOf(x.branchOf(Ming), {Chou, Chen, Wei, Xu}); }},
    {"Y24", B, nullptr, [](Rx x) { return x.ji(Ming) && x.ji(QianYi); }},
    {"Y25", B, nullptr, [](Rx x) { return x.flank(x.bodyRole(), QingYang, TuoLuo); },
     [](Rx x, Sentence& s) { s.say(x.ji(x.bodyRole()) ? "忌" : "平"); }},
    {"Y26", N, nullptr, [](Rx x) { return x.PA(QianYi).stemHuaRoles[Lu] == Ming; }},
    {"Y27", N, nullptr, [](Rx x) { return x.ji(GuanLu) || x.ji(QianYi); }},

    // 紫微 in 官禄.
    {"Y28", N, ziWeiInGuanLu, always},
    {"Y29", G, ziWeiInGuanLu, [](Rx x) {
         // At least four of the six stars in the 官禄 squares.
         return br(x, ZiWei) <= Wang && countAround(x, GuanLu, {LuCun, WenChang, WenQu, TianKui, TianYue, TianMa}) >= 4;
     }},
    {"Y30", N, ziWeiInGuanLu, [](Rx x) { return x.role(TianXiang) == GuanLu; }},
    {"Y31", N, ziWeiInGuanLu, [](Rx x) { return x.role(QiSha) == GuanLu; }},
    {"Y32", N, ziWeiInGuanLu, [](Rx x) { return x.role(PoJun) == GuanLu; }},
    {"Y33", G, ziWeiInGuanLu, [](Rx x) { return Gl(x).huaCount[Lu] >= 1 && x.sq(LuCun, GuanLu) && x.sq(TianMa, GuanLu); }},
    {"Y34", G, ziWeiInGuanLu, [](Rx x) {
         return x.sq(TianXing, GuanLu) && x.sq(QingYang, GuanLu) && x.sq(WuQu, GuanLu) && br(x, ZiWei) <= Wang;
     }},
    {"Y35", G, ziWeiInGuanLu, [](Rx x) { return x.huaAny(ZiWei, Ke); }},
    {"Y36", B, ziWeiInGuanLu, [](Rx x) { return x.role(WenQu) == GuanLu && x.huaAny(WenQu, Ji); }},
    {"Y37", B, ziWeiInGuanLu, [](Rx x) { return x.role(DiJie) == GuanLu; }},
    {"Y38", N, ziWeiInGuanLu, [](Rx x) { return Gl(x).hasDaHao && Gl(x).pairJieKong; }},

    // The 命宫 and the 迁移 palace lit by the good transformations and the literary stars.
    {"Y39", N, nullptr, [](Rx x) {
         // Each term is 0 or 1, so a birth 禄 in the 命宫 plus 文昌 in 迁移 gives 2 and the row fires. 文昌
         // and 文曲 both in one palace still count once.
         int t = natalGood(x, Ming) + natalGood(x, QianYi) + (x.role(WenChang) == Ming || x.role(WenQu) == Ming) +
                 (x.role(WenChang) == QianYi || x.role(WenQu) == QianYi);
         return t >= 2;
     }},

    // 天机 in the 命宫.
    {"Y40", N, tianJiInMing, always},
    {"Y41", G, tianJiInMing, [](Rx x) { return x.role(TaiYin) == Ming; }},
    {"Y42", G, tianJiInMing, [](Rx x) { return x.PA(Ming).jiCount >= 1; }},
    {"Y43", G, tianJiInMing, [](Rx x) { return oneOf(x.branch(TianJi), {Zi, Wu}) && x.role(JuMen) == QianYi; }},
    {"Y44", G, tianJiInMing, [](Rx x) { return x.branch(TianJi) == Shen && x.flank(Ming, ZiWei, TianFu); }},
    {"Y45", G, tianJiInMing, [](Rx x) { return oneOf(x.branch(TianJi), {Zi, Mao, Wu, You}) && br(x, TianJi) <= Wang; }},
    {"Y46", B, tianJiInMing, [](Rx x) { return x.branch(TianJi) == Zi; }},
    {"Y47", B, tianJiInMing, [](Rx x) { return oneOf(x.branch(TianJi), {Chou, Chen, Wei, Xu}) && br(x, TianJi) >= Ping; }},
    {"Y48", N, tianJiInMing, [](Rx x) { return x.sq(TianLiang, Ming) && x.sq(QiSha, Ming) && x.sq(PoJun, Ming); }},
    {"Y49", N, tianJiInMing, [](Rx x) { return x.sq(TianLiang, Ming) && x.sq(TianTong, Ming) && x.sq(TaiYin, Ming); }},
    {"Y50", N, tianJiInMing, [](Rx x) { return Sm(x).pairChangQu != 0; }, nullptr, "Y49"},
    {"Y51", N, tianJiInMing, [](Rx x) { return x.role(JuMen) == Ming && oneOf(x.branch(TianJi), {Mao, You}); }},
    {"Y52", G, tianJiInMing, [](Rx x) { return x.role(LuCun) == Ming && x.branch(TianJi) == Mao; }},
    {"Y53", N, tianJiInMing, [](Rx x) {
         // shaCount is the 命宫's own count, while jiSum is the sum over its squares.
         return oneOf(x.branch(TianJi), {Zi, Wu}) && x.role(JuMen) == QianYi && x.PA(Ming).shaCount == 0 &&
                x.has(Ming, LuCun) && Sm(x).jiSum >= 4;
     }},
    {"Y54", G, tianJiInMing, [](Rx x) {
         return Sm(x).pairZuoYou && Sm(x).pairChangQu && Sm(x).huaCount[Lu] >= 1 && Sm(x).huaCount[Quan] >= 1 &&
                x.sq(TianKui, Ming) && x.sq(TianYue, Ming);
     }},
    {"Y55", G, tianJiInMing, [](Rx x) { return Sm(x).siShaCount == 4; }},
    {"Y56", G, tianJiInMing, [](Rx x) { return x.has(Ming, TianMa); }},
    {"Y57", G, tianJiInMing, [](Rx x) {
         // The bools add as 0 or 1, for a total of at most 6.
         return x.has(Ming, LuCun) + x.has(Ming, TianMa) + countAround(x, Ming, {WenChang, WenQu, TianKui, TianYue}) >= 4;
     }},
    {"Y58", N, tianJiInMing, [](Rx x) { return x.PA(Ming).shaCount >= 1; }},
    {"Y59", N, tianJiInMing, [](Rx x) { return Sm(x).siShaCount == 4; }},
    {"Y60", N, tianJiInMing, [](Rx x) { return oneOf(x.branch(TianJi), {Zi, Wu}) && Sm(x).jiSum >= 1 && Sm(x).pairYangTuo; }},
    {"Y61", N, tianJiInMing, [](Rx x) {
         return oneOf(x.branch(TianJi), {Zi, Wu}) && Sm(x).hasTianXing && x.sq(QingYang, Ming) && Sm(x).jiSum >= 2 &&
                sumGood(Sm(x)) >= 4;
     }},
    {"Y62", N, tianJiInMing, [](Rx x) { return oneOf(x.branch(TianJi), {Zi, Wu}) && x.PA(Ming).shaCount == 0; }},
    {"Y63", N, tianJiInMing, [](Rx x) { return oneOf(x.branch(TianJi), {Chou, Wei}) && br(x, TianJi) >= Ping; }},
    {"Y64", B, tianJiInMing, [](Rx x) { return oneOf(x.branch(TianJi), {Chou, Wei}) && Sm(x).siShaCount >= 3; }},
    {"Y65", G, tianJiInMing, [](Rx x) { return jiYinShenMale(x) && Sm(x).pairZuoYou && Sm(x).pairKuiYue; }},
    {"Y66", N, tianJiInMing, [](Rx x) { return jiYinShenMale(x) && Sm(x).pairChangQu && Sm(x).taoHuaSum >= 3; }},
    {"Y67", N, tianJiInMing, [](Rx x) { return jiYinShenMale(x) && Sm(x).taoHuaSum >= 3 && Sm(x).shaSum >= 4; }},
    {"Y68", N, tianJiInMing, [](Rx x) { return oneOf(x.branch(TianJi), {Mao, You}) && x.role(JuMen) == Ming; }},
    {"Y69", G, tianJiInMing, [](Rx x) { return oneOf(x.branch(TianJi), {Chen, Xu}) && x.role(TianLiang) == Ming; }},

    // 天机 in 官禄.
    {"Y70", N, tianJiInGuanLu, always},
    {"Y71", G, tianJiInGuanLu, [](Rx x) { return br(x, TianJi) <= Wang && x.sq(WenQu, GuanLu); }},
    {"Y72", G, tianJiInGuanLu, [](Rx x) { return x.role(TaiYin) == GuanLu && br(x, TianJi) <= Wang; }},
    {"Y73", G, tianJiInGuanLu, [](Rx x) { return x.role(JuMen) == GuanLu && x.branch(TianJi) == Mao; }},
    {"Y74", G, tianJiInGuanLu, [](Rx x) { return x.role(JuMen) == GuanLu && x.branch(TianJi) == You; }},
    {"Y75", G, tianJiInGuanLu, [](Rx x) { return x.role(TianLiang) == GuanLu && Gl(x).jiSum >= 4; }},
    {"Y76", N, tianJiInGuanLu, [](Rx x) { return x.role(ZuoFu) == GuanLu && x.role(YouBi) == GuanLu; }},
    {"Y77", N, tianJiInGuanLu, [](Rx x) { return Gl(x).pairChangQu && Gl(x).huaCount[Ke] >= 1; }},
    {"Y78", N, tianJiInGuanLu, [](Rx x) { return Gl(x).siShaCount >= 3; }},
    {"Y79", G, tianJiInGuanLu, [](Rx x) { return sumGood(Gl(x)) >= 5; }},
    {"Y80", N, tianJiInGuanLu, [](Rx x) { return br(x, TianJi) >= Ping; }},
    {"Y81", N, tianJiInGuanLu, [](Rx x) { return Gl(x).siShaCount >= 3; }, nullptr, "Y80"},
    {"Y82", B, tianJiInGuanLu, [](Rx x) { return Gl(x).pairJieKong && Gl(x).hasDaHao; }, nullptr, "Y80"},

    // Closing row.
    {"Y83", G, nullptr, [](Rx x) {
         // 天机, 巨门 and 禄存 all in one palace, checked for the 命宫 and then the 迁移 palace.
         auto together = [&](int r) { return x.role(TianJi) == r && x.role(JuMen) == r && x.role(LuCun) == r; };
         return (together(Ming) || together(QianYi)) && Gl(x).shaSum <= 1;
     }},
};

const TopicRow kExtRows[] = {
    // Rows on 太阳.
    {"Z1", G, nullptr, [](Rx x) { return x.role(TaiYang) == GuanLu && x.branch(TaiYang) == Wu && x.sq(TianXing, GuanLu); }},
    {"Z2", N, nullptr, [](Rx x) { return br(x, TaiYang) <= Wang && x.role(TaiYang) == Ming && x.star(TaiYang).shaCount >= 1; }},
    {"Z3", G, nullptr, [](Rx x) {
         // 太阳 at 辰 with 太阴 at 戌, and either of them in the 命宫.
         return x.branch(TaiYang) == Chen && x.branch(TaiYin) == Xu && (x.role(TaiYang) == Ming || x.role(TaiYin) == Ming);
     }},
    {"Z4", G, nullptr, [](Rx x) {
         // 太阴 must stand opposite: 太阳 at 卯 (4) needs 太阴 at 10 (酉).
         return oneOf(x.branch(TaiYang), {Mao, Chen, Si}) && x.branch(TaiYin) == (x.branch(TaiYang) + 6) % 12 &&
                (x.role(TaiYang) == Ming || x.role(TaiYin) == Ming) && (Sm(x).pairChangQu || Sm(x).pairKuiYue);
     }},
    {"Z5", N, nullptr, [](Rx x) {
         return x.role(TaiYang) == Ming && oneOf(x.branch(TaiYang), {Yin, Shen}) && x.role(JuMen) == Ming;
     },
     [](Rx x, Sentence& s) {
         // The base sentence is said first; "Z5.忌" is appended when 巨门 carries 忌 by birth or by
         // itself.
         s.say();
         if (x.huaAny(JuMen, Ji)) s.say("忌");
     }},
    {"Z6", B, nullptr, [](Rx x) { return x.role(TaiYang) == FuMu && x.role(TianLiang) == FuMu; }},
    {"Z7", V, nullptr, [](Rx x) { return x.role(TaiYang) == FuMu && x.role(JuMen) == FuMu; },
     [](Rx x, Sentence& s) {
         // V rows reach the hook as kind N, so each branch sets the kind. 忌 is tested first, so 太阳
         // with both a 禄 and a 忌 reads "忌". With none of these, the row stays held but adds
         // nothing.
         if (x.huaAny(TaiYang, Ji)) {
             s.kind = N;
             s.say("忌");
         } else if (x.huaAny(TaiYang, Lu) || x.huaAny(TaiYang, Quan)) {
             s.kind = G;
             s.say("禄权");
         } else {
             s.none();
         }
     }},
    {"Z8", B, nullptr, [](Rx x) { return x.role(TaiYang) == Ming && Sm(x).siShaCount == 4; }},
    {"Z9", N, nullptr, [](Rx x) { return x.role(TaiYang) == Ming && x.role(LuCun) == Ming; }},
    {"Z10", G, nullptr, [](Rx x) { return x.role(TaiYang) == Ming && x.has(Ming, LuCun) && x.sq(TaiYin, Ming); }},
    {"Z11", G, nullptr, [](Rx x) { return x.role(TaiYang) == Ming && Sm(x).jiSum >= 4; }},
    {"Z12", G, nullptr, [](Rx x) {
         const auto& s = Sm(x);
         // 三台 and 八座 together count as one, and three of the four must hold.
         return x.role(TaiYang) == Ming && (s.hasSanTai && s.hasBaZuo) + s.pairChangQu + s.pairKuiYue + s.pairZuoYou >= 3;
     }},
    {"Z13", B, nullptr, [](Rx x) { return x.role(TaiYang) == PuYi; }},

    // 太阳 in 福德 with 天梁.
    {"Z14", N, taiYangInFuDeWithLiang, [](Rx x) { return Fd(x).huaCount[Ke] >= 2 && Fd(x).pairChangQu; }},
    {"Z15", B, taiYangInFuDeWithLiang, [](Rx x) { return x.sq(TuoLuo, FuDe) && x.sq(LingXing, FuDe) && x.sq(TianXu, FuDe); }},
    {"Z16", N, taiYangInFuDeWithLiang, [](Rx x) { return Fd(x).jiSum >= 4 && Fd(x).shaSum <= 1; }},
    {"Z17", B, taiYangInFuDeWithLiang, [](Rx x) { return Fd(x).jiSum >= 2 && std::abs(Fd(x).jiSum - Fd(x).shaSum) <= 1; }},

    // 太阳 in 官禄.
    {"Z18", N, taiYangInGuanLu, [](Rx x) { return Gl(x).siShaCount == 4; }},
    {"Z19", N, taiYangInGuanLu, [](Rx x) { return br(x, TaiYang) >= Ping && Gl(x).pairYangTuo; }},
    {"Z20", N, taiYangInGuanLu, [](Rx x) { return x.huaAny(TaiYang, Quan); }},
    {"Z21", N, taiYangInGuanLu, [](Rx x) { return Gl(x).pairJieKong != 0; }},
    {"Z22", N, taiYangInGuanLu, [](Rx x) {
         // Requires that 太阳 carries no 忌 and that the 官禄 squares lack 天刑.
         return x.sq(JuMen, GuanLu) && Gl(x).shaSum >= 3 && !x.huaAny(TaiYang, Ji) && !Gl(x).hasTianXing;
     }},
    {"Z23", N, taiYangInGuanLu, [](Rx x) { return x.hua(TaiYang) == Ji; }},
    {"Z24", N, taiYangInGuanLu, [](Rx x) { return x.sq(TianLiang, GuanLu); },
     [](Rx x, Sentence& s) { s.say(x.role(TianLiang) == GuanLu ? "同宫" : "会照"); }},
    {"Z25", G, taiYangInGuanLu, [](Rx x) { return br(x, TaiYang) <= Wang && x.role(WenChang) == GuanLu && Gl(x).jiSum >= 4; }},
    {"Z26", G, taiYangInGuanLu, [](Rx x) { return x.role(JuMen) == GuanLu && br(x, JuMen) <= Wang; }},
    {"Z27", N, taiYangInGuanLu, [](Rx x) { return x.role(JuMen) == GuanLu && br(x, JuMen) >= Ping; }},
    {"Z28", N, taiYangInGuanLu, [](Rx x) { return x.role(TaiYin) == GuanLu; }},
    {"Z29", G, taiYangInGuanLu, [](Rx x) { return x.branch(TaiYang) == Wei && (Gl(x).pairChangQu || Gl(x).pairZuoYou); }, nullptr, "Z28"},

    // 太阳 in the 命宫 and schooling.
    {"Z30", N, nullptr, [](Rx x) { return x.role(TaiYang) == Ming && (sunBrightUnharmed(x) || sunWithJuMenUnharmed(x)); },
     [](Rx x, Sentence& s) { s.say(sunBrightUnharmed(x) ? "庙旺" : "巨门"); }},

    // 太阴 in the 命宫.
    {"Z31", B, taiYinInMing, [](Rx x) { return x.branch(TaiYin) == Chou && Sm(x).shaSum + Sm(x).huaCount[Ji] >= 6; }},
    {"Z32", G, taiYinInMing, [](Rx x) { return x.branch(TaiYin) == Chou && Sm(x).jiSum + Sm(x).huaCount[Lu] >= 6; }},
    {"Z33", G, taiYinInMing, [](Rx x) { return x.branch(TaiYin) == Wei && Sm(x).jiSum >= 3 && Sm(x).shaSum <= 1; }},
    {"Z34", N, taiYinInMing, [](Rx x) { return x.branch(TaiYin) == Wei && Sm(x).jiSum <= 1 && Sm(x).shaSum >= 3; }},
    {"Z35", B, taiYinInMing, [](Rx x) { return x.branch(TaiYin) == Wei; }},
    {"Z36", N, taiYinInMing, [](Rx x) { return Sm(x).pairChangQu != 0; }},
    {"Z37", N, taiYinInMing, [](Rx x) { return br(x, TaiYin) >= Xian && x.role(WenQu) == Ming && x.role(WenChang) != Ming; }},
    {"Z38", N, taiYinInMing, [](Rx x) {
         return x.branch(TaiYin) == Zi && x.role(TianTong) == Ming && Sm(x).pairChangQu && Sm(x).pairZuoYou &&
                Sm(x).huaCount[Lu] >= 1 && Sm(x).huaCount[Quan] >= 1;
     }},
    {"Z39", N, taiYinInMing, [](Rx x) { return x.branch(TaiYin) == Xu && moonJiByYi(x, Ming); }},
    {"Z40", G, taiYinInMing, [](Rx x) {
         return x.branch(TaiYin) == Mao && x.branch(TaiYang) == Hai && Sm(x).pairZuoYou && Sm(x).jiSum >= 3;
     }},

    // 太阴 in 官禄.
    {"Z41", N, taiYinInGuanLu, [](Rx x) {
         // 太阴's 忌 by 乙 is tested with the 官禄 stem, and 天机's 禄 may come either by birth or by
         // itself.
         return oneOf(x.role(TianJi), {GuanLu, FuQi}) && moonJiByYi(x, GuanLu) && (x.zihua(TianJi) == Lu || x.hua(TianJi) == Lu);
     }},
    {"Z42", N, taiYinInGuanLu, [](Rx x) { return x.role(TianJi) == GuanLu && x.sq(TianLiang, GuanLu) && threeGood(Gl(x)); }},
    {"Z43", G, taiYinInGuanLu, [](Rx x) {
         return threeGood(Gl(x)) && x.sq(TianJi, GuanLu) && x.sq(TianTong, GuanLu) && x.sq(TianLiang, GuanLu);
     }},
    {"Z44", N, taiYinInGuanLu, [](Rx x) { return Gl(x).pairChangQu != 0; }},
    {"Z45", G, taiYinInGuanLu, [](Rx x) { return countAround(x, GuanLu, {LongChi, FengGe, TianCai}) >= 2; },
     [](Rx x, Sentence& s) { s.say(Gl(x).shaSum >= 4 ? "煞" : "平"); }, "Z44"},
    {"Z46", G, taiYinInGuanLu, [](Rx x) { return Gl(x).pairZuoYou != 0; }},
    {"Z47", N, taiYinInGuanLu, [](Rx x) { return Gl(x).hasDaHao && Gl(x).pairJieKong; }},

    // 太阴 wherever it stands (R = its palace).
    {"Z48", G, nullptr, [](Rx x) { return x.role(TaiYin) == FuQi && br(x, TaiYin) <= Wang && x.SA(FuQi).pairChangQu; }},
    {"Z49", N, nullptr, [](Rx x) { return countAround(x, x.role(TaiYin), {HongLuan, TianXi, XianChi}) >= 2; }},
    {"Z50", N, nullptr, [](Rx x) { return x.in(FengGe, x.role(TaiYin)) || x.in(TianCai, x.role(TaiYin)); }},
    {"Z51", N, nullptr, [](Rx x) {
         // The palace depends on where 太阴 stands, not on a fixed role.
         const int r = x.role(TaiYin);
         return threeGood(x.SA(r)) && x.has(r, LuCun) && x.SA(r).pairChangQu;
     }},
    {"Z52", G, nullptr, [](Rx x) {
         // Branches 酉 through 丑 with brightness Miao, Wang or Xian.
         return oneOf(x.branch(TaiYin), {You, Xu, Hai, Zi, Chou}) && br(x, TaiYin) <= Xian &&
                (x.role(WenChang) == x.role(TaiYin) || x.role(WenQu) == x.role(TaiYin));
     }},

    // 贪狼 in the 命宫.
    {"Z53", N, tanLangInMing, [](Rx x) { return x.branch(TanLang) == Yin && Sm(x).shaSum >= 3; }},
    {"Z54", G, tanLangInMing, [](Rx x) {
         return oneOf(x.branch(TanLang), {Zi, Wu}) && x.star(TanLang).withSha[2] && x.star(TanLang).withSha[3] &&
                oneOf(x.yearStem(), {Wu4, Ji6}) && Sm(x).jiSum >= 4;
     }},
    {"Z55", N, tanLangInMing, [](Rx x) { return oneOf(x.branch(TanLang), {Zi, Wu}) && x.role(QingYang) == Ming; }},
    {"Z56", N, tanLangInMing, [](Rx x) {
         // The hook says "火" when the 火星 company is present, even if the 铃星 company is too.
         return oneOf(x.branch(TanLang), {Yin, Shen}) && (wolfFireCompany(x) || wolfBellCompany(x));
     },
     [](Rx x, Sentence& s) { s.say(wolfFireCompany(x) ? "火" : "铃"); }},
    {"Z57", N, tanLangInMing, [](Rx x) { return x.branch(TanLang) == Shen && x.star(TanLang).withSha[2]; }},
    {"Z58", G, tanLangInMing, [](Rx x) {
         return oneOf(x.branch(TanLang), {Mao, You}) && oneOf(x.yearStem(), {Yi, Ji6, Geng, Xin}) && Sm(x).jiSum >= 4 &&
                x.sq(TianYao, Ming);
     }},
    {"Z59", G, tanLangInMing, [](Rx x) { return oneOf(x.branch(TanLang), {Chen, Xu}) && x.female(); }},
    {"Z60", G, tanLangInMing, [](Rx x) { return Sm(x).shaSum <= 2; }},

    // 贪狼 in 仆役.
    {"Z61", V, tanLangInPuYi, [](Rx x) { return Py(x).pairZuoYou != 0; },
     [](Rx x, Sentence& s) {
         // The kind follows the helpers: G with "得力", otherwise B with "不得力".
         bool able = x.sq(TianWu, PuYi) || x.sq(EnGuang, PuYi) || x.sq(TianFuStar, PuYi);
         s.kind = able ? G : B;
         s.say(able ? "得力" : "不得力");
     }},
    {"Z62", B, tanLangInPuYi, [](Rx x) { return !Py(x).pairZuoYou && br(x, TanLang) >= Xian; }},

    // 贪狼 in 官禄.
    {"Z63", N, tanLangInGuanLu, [](Rx x) { return oneOf(x.branch(TanLang), {Zi, Wu}); },
     [](Rx x, Sentence& s) {
         s.say();
         // "政" is added only when the 官禄 squares hold 左右 together with at least one 禄 and one 权.
         if (Gl(x).pairZuoYou && Gl(x).huaCount[Lu] >= 1 && Gl(x).huaCount[Quan] >= 1) s.say("政");
     }},
    {"Z64", N, tanLangInGuanLu, [](Rx x) {
         return oneOf(x.branch(TanLang), {Yin, Shen}) && (Gl(x).shaSum >= 4 || x.has(GuanLu, LuCun));
     },
     [](Rx x, Sentence& s) {
         // The base sentence, then either or both variants in this order.
         s.say();
         if (Gl(x).shaSum >= 4) s.say("煞");
         if (x.has(GuanLu, LuCun)) s.say("禄");
     }},
    {"Z65", V, tanLangInGuanLu, [](Rx x) {
         return oneOf(x.branch(TanLang), {Chen, Xu}) &&
                (Gl(x).jiSum >= 3 || Gl(x).shaSum >= 4 || (x.role(WuQu) == FuQi && x.huaAny(WuQu, Ji)));
     },
     [](Rx x, Sentence& s) {
         // Example: jiSum 3 with no 武曲 strain says the base text plus "吉" with kind G. Adding a 忌
         // on 武曲 in 夫妻 appends "忌" and turns the kind to B.
         s.say();
         if (Gl(x).jiSum >= 3) s.say("吉");
         if (Gl(x).shaSum >= 4) s.say("煞");
         bool strained = x.role(WuQu) == FuQi && x.huaAny(WuQu, Ji);
         if (strained) s.say("忌");
         s.kind = strained ? B : G;
     }},
    {"Z66", B, tanLangInGuanLu, [](Rx x) { return x.star(TanLang).withSha[0] || x.star(TanLang).withSha[1]; }},
    {"Z67", N, tanLangInGuanLu, [](Rx x) { return x.star(TanLang).withSha[5] || x.star(TanLang).withSha[4]; }},
    {"Z68", B, tanLangInGuanLu, [](Rx x) { return x.in(DaHao, GuanLu) || x.star(TanLang).withSha[4]; }},
    {"Z69", V, tanLangInGuanLu, [](Rx x) { return x.role(ZiWei) == GuanLu && (Gl(x).pairZuoYou || Gl(x).shaSum >= 3); },
     [](Rx x, Sentence& s) {
         // The kind is N when at least 3 evil stars meet, and G otherwise.
         s.say();
         if (Gl(x).pairZuoYou) s.say("辅");
         bool evil = Gl(x).shaSum >= 3;
         if (evil) s.say("煞");
         s.kind = evil ? N : G;
     }},
    {"Z70", G, tanLangInGuanLu, [](Rx x) {
         return x.role(WuQu) == GuanLu && (x.star(TanLang).withSha[2] || x.star(WuQu).withSha[3]);
     }},
    {"Z71", G, tanLangInGuanLu, [](Rx x) { return x.sq(WuQu, GuanLu) && Gl(x).pairHuoLing; }},
    {"Z72", G, tanLangInGuanLu, [](Rx x) {
         // Six counted stars plus two bools, a maximum of 8, of which 6 are needed together with
         // both pairs.
         int c = countAround(x, GuanLu, {TianGui, TianWu, EnGuang, TianGuan, TaiFu, FengGao}) + Gl(x).hasSanTai + Gl(x).hasBaZuo;
         return Gl(x).pairZuoYou && Gl(x).pairKuiYue && c >= 6;
     }},

    // 贪狼 in 福德.
    {"Z73", N, tanLangInFuDe, [](Rx x) { return Fd(x).shaSum >= 3; },
     [](Rx x, Sentence& s) {
         // "忌" is appended when 贪狼 carries 忌 by birth or by itself.
         s.say();
         if (x.huaAny(TanLang, Ji)) s.say("忌");
     }},
    {"Z74", N, tanLangInFuDe, [](Rx x) { return x.role(LianZhen) == FuDe; }},
};

}  // namespace

// Hands out both row tables, main first.
TopicTables CareerTables() { return {kRows, kExtRows}; }

// Both tables run on the same TopicRun, so held rows and finished chains from the Y rows carry
// into the Z rows.
void ExplainCareer(TopicRun& run) {
    run.Rows(kRows);
    ExplainCareerExt(run);
}

// Called alone, it tries only the Z rows, with whatever the run already holds.
void ExplainCareerExt(TopicRun& run) { run.Rows(kExtRows); }
