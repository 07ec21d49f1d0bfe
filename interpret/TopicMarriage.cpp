// Topic 婚姻择偶 (the 夫妻 palace with the 命宫 and the body palace): rows M1–M47 with the groups
// Z and J of ExplainMarriage, then X1–X6 with the groups Y, L, N, T and G of ExplainMarriageExt,
// which runs after M47; sentences in texts/topic_marriage.txt.
#include "interpret/Topics.h"

using namespace rules;

namespace {

// Brightness is compared by numeric order, as in the other topics.
int br(Rx x, int star) { return x.bright(star); }
// In this file S is the 命宫 analysis and F is the 夫妻 analysis.
const TSquareAnalysis& F(Rx x) { return x.SA(FuQi); }
const TSquareAnalysis& S(Rx x) { return x.SA(Ming); }
// at compares a star's palace role with a given role, so it tests the palace itself and not its
// squares.
bool at(Rx x, int star, int role) { return x.role(star) == role; }
// noCore holds when 夫妻 has no core star; M6, M7, M9, M13, M16, M20, M22 and L6 use it.
bool noCore(Rx x) { return !x.hasCoreStar(FuQi); }

// j and s of the 紫微 group: squares of 夫妻 with a good star; with an evil star, plus those with 天刑.
int squaresWithGood(Rx x) {
    // Each square role counts once if its palace holds any good star, however many it holds.
    int n = 0;
    for (int q : x.PA(FuQi).squareRoles) n += x.PA(q).jiCount > 0;
    return n;
}
int squaresWithEvil(Rx x) {
    // A square can add 2, one for an evil star and one for 天刑. For example, two squares with evil
    // stars, one of them also holding 天刑, give 3, which is enough for Z18.
    int n = 0;
    for (int q : x.PA(FuQi).squareRoles) n += (x.PA(q).shaCount > 0) + x.in(TianXing, q);
    return n;
}
// w: 破军 in one of the other three squares of 夫妻.
bool poJunFacesSpouse(Rx x) { return oneOf(x.role(PoJun), {FuQi + 4, FuQi + 6, FuQi + 8}); }

// Shared by M36 and M39–M44: a female chart with 天机 in the 命宫.
bool femaleTianJiInMing(Rx x) { return x.female() && at(x, TianJi, Ming); }
// 天梁 with 太阳 or opposite it (Y16, Y17).
bool liangWithSun(Rx x) {
    // 天梁 counts when it is on 太阳's branch or the opposite one. For example, 太阳 on 10 accepts 天梁 on
    // 10 or 4.
    const int b = x.branch(TaiYang);
    return x.branch(TianLiang) == b || x.branch(TianLiang) == (b + 6) % 12;
}
// 太阳 on a branch of the set, with the longer sentence when peach-blossom stars gather (Y4, Y8).
void byPeach(Rx x, Sentence& s) { s.say(F(x).taoHuaSum >= 2 ? "桃花" : "平"); }
// bySex picks the key '男' or '女' for N7 and N11.
void bySex(Rx x, Sentence& s) { s.say(x.male() ? "男" : "女"); }

// These gates tie each star group to 夫妻 or the 命宫.
bool ziWeiHere(Rx x) { return at(x, ZiWei, FuQi); }
bool tianJiHere(Rx x) { return at(x, TianJi, FuQi); }
bool taiYangHere(Rx x) { return at(x, TaiYang, FuQi); }
bool taiYinInMing(Rx x) { return at(x, TaiYin, Ming); }
bool taiYinHere(Rx x) { return at(x, TaiYin, FuQi); }
bool tanLangInMing(Rx x) { return at(x, TanLang, Ming); }
bool tanLangHere(Rx x) { return at(x, TanLang, FuQi); }

// always is a null pointer of the condition type, used by Z1, J1, M45, Y1 and N1.
constexpr bool (*always)(Rx) = nullptr;

const TopicRow kRows[] = {
    // First rows.
    {"M1", N, nullptr, [](Rx x) {
         // M1 needs all of these together: 天机 on Wei, 太阳 in 夫妻 on Si, and a birth-year 禄 or 权 on
         // 太阳.
         return x.branch(TianJi) == Wei && at(x, TaiYang, FuQi) && x.branch(TaiYang) == Si && oneOf(x.hua(TaiYang), {Lu, Quan});
     }},
    {"M2", N, nullptr, [](Rx x) { return at(x, TianJi, QianYi) && at(x, TianLiang, QianYi); }},
    {"M3", B, nullptr, [](Rx x) { return x.SA(QianYi).siShaCount >= 3 && x.SA(QianYi).pairChangQu; }, nullptr, "M2"},
    {"M4", N, nullptr, [](Rx x) { return x.PA(Ming).taoHuaCount >= 3; }},
    {"M5", B, nullptr, [](Rx x) { return x.PA(x.bodyRole()).taoHuaCount >= 3; }},
    {"M6", B, nullptr, [](Rx x) { return noCore(x) && x.PA(FuQi).kongCount > 0; }},
    {"M7", B, nullptr, [](Rx x) { return noCore(x) && x.PA(FuQi).kongCount == 0; }},
    {"M8", B, nullptr, [](Rx x) {
         // The branch test reads 夫妻's own branch. Two or more evil stars in either 夫妻 or 官禄 then
         // satisfy the row.
         return oneOf(x.branchOf(FuQi), {Yin, Shen, Si, Hai}) && (x.PA(FuQi).shaCount >= 2 || x.PA(GuanLu).shaCount >= 2);
     }},
    {"M9", B, nullptr, [](Rx x) { return noCore(x) && x.ji(PuYi); }},
    {"M10", B, nullptr, [](Rx x) { return x.PA(FuQi).shaCount >= 2 && x.PA(FuQi).taoHuaCount >= 3; }},
    {"M11", G, nullptr, [](Rx x) { return x.huaIn(FuQi, Quan); }},

    // Star pairs of the 命宫 and 夫妻.
    {"M12", N, nullptr, [](Rx x) { return at(x, TanLang, Ming) && at(x, LianZhen, Ming) && at(x, TianFu, FuQi); }},
    {"M13", N, nullptr, [](Rx x) { return at(x, ZiWei, Ming) && at(x, PoJun, Ming) && noCore(x); }},
    {"M14", N, nullptr, [](Rx x) { return at(x, TanLang, Ming) && at(x, ZiWei, Ming) && at(x, TianFu, FuQi); }},
    {"M15", B, nullptr, [](Rx x) { return at(x, TanLang, Ming) && at(x, ZiWei, FuQi) && at(x, TianFu, FuQi); }},
    {"M16", B, nullptr, [](Rx x) { return at(x, LianZhen, Ming) && at(x, PoJun, Ming) && noCore(x); }},
    {"M17", B, nullptr, [](Rx x) { return at(x, ZiWei, Ming) && at(x, TianXiang, Ming) && at(x, TanLang, FuQi); }},
    {"M18", N, nullptr, [](Rx x) { return at(x, LianZhen, Ming) && at(x, QiSha, FuQi); }},
    {"M19", B, nullptr, [](Rx x) { return at(x, ZiWei, Ming) && at(x, TianFu, Ming) && at(x, PoJun, FuQi); }},
    {"M20", B, nullptr, [](Rx x) { return at(x, PoJun, Ming) && noCore(x); }},
    {"M21", N, nullptr, [](Rx x) { return at(x, LianZhen, Ming) && at(x, TianXiang, Ming) && at(x, TanLang, FuQi); }},
    {"M22", N, nullptr, [](Rx x) { return at(x, TaiYin, Ming) && noCore(x); }},
    {"M23", N, nullptr, [](Rx x) { return at(x, TianTong, Ming) && at(x, TianLiang, FuQi); }},
    {"M24", N, nullptr, [](Rx x) { return at(x, TaiYang, Ming) && at(x, TianTong, FuQi); }},
    {"M25", N, nullptr, [](Rx x) { return at(x, LianZhen, Ming) && at(x, QiSha, Ming) && at(x, TianXiang, FuQi); }},
    {"M26", B, nullptr, [](Rx x) { return at(x, TianXiang, Ming) && at(x, TanLang, FuQi); }},
    {"M27", N, nullptr, [](Rx x) { return at(x, TianFu, Ming) && at(x, PoJun, FuQi); }},
    {"M28", N, nullptr, [](Rx x) { return at(x, JuMen, Ming) && at(x, TaiYin, FuQi); }},
    {"M29", B, nullptr, [](Rx x) { return at(x, WuQu, Ming) && at(x, QiSha, FuQi); }},
    {"M30", N, nullptr, [](Rx x) { return at(x, TianLiang, Ming) && at(x, JuMen, FuQi); }},
    {"M31", N, nullptr, [](Rx x) { return at(x, QiSha, Ming) && at(x, TianXiang, FuQi); }},

    // 紫微 in 夫妻.
    {"Z1", N, ziWeiHere, always},
    {"Z2", N, ziWeiHere, [](Rx x) { return at(x, QingYang, FuQi); }},
    {"Z3", B, ziWeiHere, [](Rx x) { return at(x, TianFu, FuQi); }},
    {"Z4", B, ziWeiHere, [](Rx x) { return x.PA(FuQi).shaCount > 0; }, nullptr, "Z3"},
    {"Z5", B, ziWeiHere, [](Rx x) {
         // Z5 needs all four of 文昌, 文曲, 左辅 and 右弼 around 夫妻.
         return x.sq(WenChang, FuQi) && x.sq(WenQu, FuQi) && x.sq(ZuoFu, FuQi) && x.sq(YouBi, FuQi);
     }, nullptr, "Z3"},
    {"Z6", B, ziWeiHere, [](Rx x) { return at(x, DiJie, FuQi) && at(x, DiKong, FuQi); }, nullptr, "Z3"},
    {"Z7", G, ziWeiHere, [](Rx x) { return at(x, TanLang, FuQi) && squaresWithGood(x) >= 2; }},
    {"Z8", G, ziWeiHere, [](Rx x) { return at(x, TanLang, FuQi) && oneOf(x.branch(TanLang), {Mao, You}) && br(x, ZiWei) <= Wang; }},
    {"Z9", B, ziWeiHere, [](Rx x) { return at(x, TanLang, FuQi) && x.PA(FuQi).shaCount > 0; }},
    {"Z10", G, ziWeiHere, [](Rx x) {
         // Z10 needs 禄 and 科 transformed into 夫妻 and both 天魁 and 天钺 inside it.
         return x.huaIn(FuQi, Lu) && x.huaIn(FuQi, Ke) && at(x, TianKui, FuQi) && at(x, TianYue, FuQi);
     }},
    {"Z11", G, ziWeiHere, [](Rx x) { return oneOf(x.branch(TianXiang), {Chen, Xu}) && at(x, TianXiang, FuQi); }},
    {"Z12", N, ziWeiHere, [](Rx x) { return at(x, QiSha, FuQi); }},
    {"Z13", N, ziWeiHere, [](Rx x) {
         // Z13 needs at least one evil star plus 左辅 or 右弼 inside 夫妻.
         return x.PA(FuQi).shaCount > 0 && (at(x, ZuoFu, FuQi) || at(x, YouBi, FuQi));
     }, nullptr, "Z12"},
    {"Z14", B, ziWeiHere, [](Rx x) { return at(x, TianFu, FuQi) || at(x, YouBi, FuQi); }, nullptr, "Z12"},
    {"Z15", B, ziWeiHere, [](Rx x) { return at(x, PoJun, FuQi); },
     [](Rx x, Sentence& s) { s.say(at(x, TianKui, FuQi) || at(x, TianYue, FuQi) ? "魁钺" : "平"); }},
    {"Z16", B, ziWeiHere, [](Rx x) { return at(x, PoJun, FuQi) && oneOf(x.branch(ZiWei), {Chen, Xu}); }},
    {"Z17", N, ziWeiHere, [](Rx x) { return at(x, PoJun, FuQi) && squaresWithGood(x) >= 2; }},
    {"Z18", B, ziWeiHere, [](Rx x) { return at(x, PoJun, FuQi) && squaresWithEvil(x) >= 3; }},
    {"Z19", B, ziWeiHere, poJunFacesSpouse},
    {"Z20", B, ziWeiHere, [](Rx x) { return x.huaIn(FuQi, Ji) && squaresWithEvil(x) >= 4; }},
    {"Z21", B, ziWeiHere, [](Rx x) { return at(x, DiJie, FuQi); }},

    // 天机 rows.
    {"M32", N, nullptr, [](Rx x) { return at(x, TianJi, Ming) && at(x, TaiYang, FuQi); }},
    {"M33", N, nullptr, [](Rx x) { return at(x, TianJi, Ming) && x.PA(FuQi).stemHuaRoles[Ji] == Ming; }},
    {"M34", N, nullptr, [](Rx x) {
         // 天机 and 太阴 must share one palace, and that palace must be the 命宫 or 夫妻.
         return x.role(TianJi) == x.role(TaiYin) && oneOf(x.role(TianJi), {Ming, FuQi});
     }},
    {"M35", N, nullptr, [](Rx x) { return x.role(TianJi) == x.role(TianYao); }},
    {"M36", N, nullptr, [](Rx x) { return femaleTianJiInMing(x) && x.huaAny(TianJi, Ji); }},
    {"M37", B, nullptr, [](Rx x) { return S(x).huaCount[Quan] > 0 && S(x).huaCount[Ke] > 0; }, nullptr, "M36"},
    {"M38", B, nullptr, [](Rx x) { return S(x).shaSum + S(x).huaCount[Ji] + (S(x).hasTianXing != 0) >= 5; }, nullptr, "M36"},
    {"M39", N, nullptr, [](Rx x) {
         // M39 stacks the female 天机 test, a Yin or Shen branch, 太阴 in the 命宫, and at least two
         // peach-blossom stars.
         return femaleTianJiInMing(x) && oneOf(x.branch(TianJi), {Yin, Shen}) && at(x, TaiYin, Ming) && S(x).taoHuaSum >= 2;
     }},
    {"M40", N, nullptr, [](Rx x) { return S(x).siShaCount >= 3; }, nullptr, "M39"},
    {"M41", B, nullptr, [](Rx x) { return femaleTianJiInMing(x) && oneOf(x.branch(TianJi), {Yin, Shen}) && S(x).shaSum > 3; }},
    {"M42", B, nullptr, [](Rx x) {
         // M42 needs all four evil stars around the 命宫; M41 instead counts shaSum above 3.
         return femaleTianJiInMing(x) && oneOf(x.branch(TianJi), {Yin, Shen}) && S(x).siShaCount == 4;
     }},
    {"M43", B, nullptr, [](Rx x) { return femaleTianJiInMing(x) && oneOf(x.branch(TianJi), {Mao, You}) && S(x).siShaCount >= 3; }},
    {"M44", B, nullptr, [](Rx x) { return femaleTianJiInMing(x) && oneOf(x.branch(TianJi), {Chen, Xu}) && S(x).siShaCount >= 3; }},

    // 天机 in 夫妻.
    {"J1", N, tianJiHere, always},
    {"J2", N, tianJiHere, [](Rx x) { return at(x, TaiYin, FuQi); }},
    {"J3", N, tianJiHere, [](Rx x) { return F(x).pairChangQu != 0; }, nullptr, "J2"},
    {"J4", G, tianJiHere, [](Rx x) { return x.male(); }, nullptr, "J3"},
    {"J5", B, tianJiHere, [](Rx x) {
         // 太阴 sits in 官禄 here, not in 夫妻, while the 文昌/文曲 and peach-blossom tests look at 夫妻.
         return at(x, TaiYin, GuanLu) && (x.sq(WenChang, FuQi) || x.sq(WenQu, FuQi)) && F(x).taoHuaSum > 0;
     }},
    {"J6", B, tianJiHere, [](Rx x) { return at(x, JuMen, FuQi); }},
    {"J7", B, tianJiHere, [](Rx x) { return F(x).shaSum >= 3 && F(x).pairZuoYou; }, nullptr, "J6"},
    {"J8", B, tianJiHere, [](Rx x) { return at(x, JuMen, GuanLu); }},
    {"J9", N, tianJiHere, [](Rx x) { return at(x, TianLiang, FuQi); }},
    {"J10", B, tianJiHere, [](Rx x) { return !at(x, TianLiang, FuQi) && x.sq(TianLiang, FuQi); }},
    {"J11", N, tianJiHere, [](Rx x) { return at(x, TianLiang, GuanLu); }},
    {"J12", G, tianJiHere, [](Rx x) { return F(x).jiSum >= 4; }},
    {"J13", B, tianJiHere, [](Rx x) { return F(x).shaSum >= 4; }},
    {"J14", B, tianJiHere, [](Rx x) {
         // Four tests are each turned into 0 or 1, and any three fire the row.
         return (F(x).pairYangTuo != 0) + (F(x).pairHuoLing != 0) + (F(x).hasTianXing != 0) + (F(x).huaCount[Ji] > 0) >= 3;
     }},
    {"J15", N, tianJiHere, [](Rx x) { return at(x, QingYang, FuQi); }},
    {"J16", B, tianJiHere, [](Rx x) { return x.hua(TianJi) == Ji; }},

    // Closing rows.
    {"M45", V, nullptr, always,
     [](Rx x, Sentence& s) {
         // Any one of the four signs makes the row B with '晚'. With none of them it is G with '早'.
         const bool late = at(x, ZuoFu, FuQi) || at(x, YouBi, FuQi) || x.huaIn(FuQi, Ji) || x.PA(FuQi).shaCount > 0;
         s.kind = late ? B : G;
         s.say(late ? "晚" : "早");
     }},
    {"M46", N, nullptr, [](Rx x) { return x.female() && oneOf(x.role(TianJi), {Ming, FuDe}); }},
    {"M47", B, nullptr, [](Rx x) {
         // The check body != Ming keeps out charts where the body palace is the 命宫. 天机 and 太阴 must
         // then split between the 命宫 and the body palace, in either order.
         const int body = x.bodyRole();
         return x.female() && body != Ming &&
                ((at(x, TianJi, Ming) && x.role(TaiYin) == body) || (at(x, TaiYin, Ming) && x.role(TianJi) == body));
     }},
};

// These rows run after M47 through ExplainMarriageExt.
const TopicRow kExtRows[] = {
    // First rows.
    {"X1", N, nullptr, [](Rx x) { return at(x, TaiYang, Ming) && at(x, TianTong, FuQi); }},
    {"X2", N, nullptr, [](Rx x) { return at(x, TaiYang, QianYi); },
     [](Rx x, Sentence& s) {
         // X2 adds the '女' sentence after the keyless one only for a female chart.
         s.say();
         if (x.female()) s.say("女");
     }},
    {"X3", G, nullptr, [](Rx x) { return x.female() && at(x, TaiYang, FuDe); }},

    // 太阳 in 夫妻.
    {"Y1", N, taiYangHere, always},
    {"Y2", G, taiYangHere, [](Rx x) { return x.male(); },
     [](Rx x, Sentence& s) {
         // Y2 adds '庙' for a male chart when 太阳 is at brightness Wang or below.
         s.say();
         if (br(x, TaiYang) <= Wang) s.say("庙");
     }},
    {"Y3", B, taiYangHere, [](Rx x) { return x.male() && br(x, TaiYang) >= Ping && x.huaAny(TaiYang, Ji); }},
    {"Y4", B, taiYangHere, [](Rx x) { return x.male() && oneOf(x.branch(TaiYang), {Mao, Chen, Si}); }, byPeach},
    {"Y5", B, taiYangHere, [](Rx x) { return x.female() && F(x).pairZuoYou && F(x).jiSum < 4 && F(x).shaSum >= 3; }},
    {"Y6", B, taiYangHere, [](Rx x) { return x.female() && br(x, TaiYang) >= Ping && x.huaAny(TaiYang, Ji); }},
    {"Y7", B, taiYangHere, [](Rx x) { return x.female() && x.branch(TaiYang) == Zi && x.hua(TaiYang) == Ji; }},
    {"Y8", B, taiYangHere, [](Rx x) { return x.female() && oneOf(x.branch(TaiYang), {Xu, Hai, Zi}); }, byPeach},
    {"Y9", B, taiYangHere, [](Rx x) {
         // Y9 narrows Y8 to the Xu branch with a 忌 on 太阳 and shaSum of 3 or more.
         return x.female() && x.branch(TaiYang) == Xu && x.huaAny(TaiYang, Ji) && F(x).shaSum >= 3;
     }},
    {"Y10", B, taiYangHere, [](Rx x) { return at(x, TuoLuo, FuQi) || at(x, HuoXing, FuQi); }},
    {"Y11", N, taiYangHere, [](Rx x) { return oneOf(x.branch(TaiYang), {Chou, Wei}); }},
    {"Y12", B, taiYangHere, [](Rx x) {
         // Y12 needs all of these: a dim 太阳 carrying 忌, plus 天刑, with shaSum of 4 or more.
         return br(x, TaiYang) >= Ping && x.huaAny(TaiYang, Ji) && F(x).hasTianXing && F(x).shaSum >= 4;
     }},
    {"Y13", N, taiYangHere, [](Rx x) { return x.sq(TaiYin, FuQi) && x.sq(JuMen, FuQi); }},
    {"Y14", B, taiYangHere, [](Rx x) {
         // Y14 needs 太阴 in 夫妻, at least one each of 禄, 权 and 科, and jiSum above 3.
         const auto& h = F(x).huaCount;
         return at(x, TaiYin, FuQi) && h[Lu] > 0 && h[Quan] > 0 && h[Ke] > 0 && F(x).jiSum > 3;
     }},
    {"Y15", B, taiYangHere, [](Rx x) {
         // Four tests are each turned into 0 or 1, and any three fire the row.
         return (F(x).hasTianXing != 0) + (F(x).pairYangTuo != 0) + (F(x).pairHuoLing != 0) + (F(x).pairJieKong != 0) >= 3;
     }},
    {"Y16", N, taiYangHere, [](Rx x) { return liangWithSun(x) && F(x).jiSum >= 4 && F(x).shaSum < 2; }},
    {"Y17", B, taiYangHere, [](Rx x) { return liangWithSun(x) && F(x).jiSum < 2 && F(x).shaSum >= 4; }},
    {"Y18", B, taiYangHere, [](Rx x) { return at(x, PoJun, FuQi) && F(x).siShaCount > 0; }},
    {"Y19", B, taiYangHere, [](Rx x) { return at(x, PoJun, FuQi) && F(x).pairZuoYou && F(x).shaSum >= 4; }},
    {"Y20", G, taiYangHere, [](Rx x) { return at(x, PoJun, FuQi) && F(x).pairChangQu && F(x).pairKuiYue; }},

    // 太阴 in the 命宫.
    {"L1", N, taiYinInMing, [](Rx x) {
         // The != between the 左辅 and 右弼 tests holds when exactly one of them is around the 命宫. So
         // L1 needs 昌曲 plus either 魁钺 or a lone 左辅 or 右弼.
         return br(x, TaiYin) <= Xian && S(x).pairChangQu && (S(x).pairKuiYue || x.sq(ZuoFu, Ming) != x.sq(YouBi, Ming));
     }},
    {"L2", B, taiYinInMing, [](Rx x) { return at(x, QingYang, Ming); }},
    {"L3", B, taiYinInMing, [](Rx x) { return x.female() && at(x, TianTong, Ming) && x.branch(TianTong) == Wu; }},
    {"L4", B, taiYinInMing, [](Rx x) { return x.female() && oneOf(x.branch(TaiYin), {Yin, Shen}) && S(x).shaSum >= 3; }},
    {"L5", B, taiYinInMing, [](Rx x) { return S(x).siShaCount >= 3; },
     [](Rx x, Sentence& s) {
         // L5 adds '陷' when 太阴 is at brightness Ping or above.
         s.say();
         if (br(x, TaiYin) >= Ping) s.say("陷");
     }},
    {"L6", N, taiYinInMing, noCore},
    {"L7", G, taiYinInMing, [](Rx x) {
         // L7 needs every test: female, 太阴 at Wang or below, jiSum of 3 or more, shaSum below 2,
         // and taoHuaSum below 2.
         return x.female() && br(x, TaiYin) <= Wang && S(x).jiSum >= 3 && S(x).shaSum < 2 && S(x).taoHuaSum < 2;
     }},
    {"L8", B, taiYinInMing, [](Rx x) { return x.female() && br(x, TaiYin) >= Xian && S(x).shaSum >= 4; }},
    {"L9", B, taiYinInMing, [](Rx x) {
         // L9 needs all five, including taoHuaSum of 3 or more.
         return x.female() && br(x, TaiYin) >= Xian && S(x).shaSum >= 2 && S(x).pairChangQu && S(x).taoHuaSum >= 3;
     }},

    // Between the groups.
    {"X4", N, nullptr, [](Rx x) { return at(x, TaiYin, FuDe); }},
    {"X5", B, nullptr, [](Rx x) {
         // X5 tests the branches of 太阴 and 天梁 only, not their palaces.
         return x.female() && oneOf(x.branch(TaiYin), {Yin, Shen}) && oneOf(x.branch(TianLiang), {Si, Hai});
     }},
    {"X6", B, nullptr, [](Rx x) {
         // X6 needs 天机 or 太阴 in the 命宫, with the body palace holding either of the two.
         const int body = x.bodyRole();
         return x.female() && (at(x, TianJi, Ming) || at(x, TaiYin, Ming)) && (body == x.role(TianJi) || body == x.role(TaiYin));
     }},

    // 太阴 in 夫妻.
    {"N1", N, taiYinHere, always},
    {"N2", B, taiYinHere, [](Rx x) { return at(x, TianJi, FuQi) && F(x).pairChangQu; }},
    {"N3", B, taiYinHere, [](Rx x) { return x.star(TaiYin).singleMain && oneOf(x.branch(TaiYin), {Mao, You}); }},
    {"N4", G, taiYinHere, [](Rx x) { return x.male() && at(x, TianJi, FuQi); }},
    {"N5", G, taiYinHere, [](Rx x) { return at(x, TaiYang, FuQi); }},
    {"N6", G, taiYinHere, [](Rx x) { return x.male() && at(x, TianTong, FuQi); }},
    {"N7", G, taiYinHere, [](Rx x) { return F(x).jiSum > 3; }, bySex},
    {"N8", N, taiYinHere, [](Rx x) { return at(x, WenQu, FuQi) && !at(x, WenChang, FuQi); }},
    {"N9", G, taiYinHere, [](Rx x) { return at(x, WenQu, FuQi) && at(x, WenChang, FuQi) && F(x).jiSum >= 3 && x.male(); }},
    {"N10", B, taiYinHere, [](Rx x) { return at(x, WenQu, FuQi) && at(x, WenChang, FuQi) && F(x).shaSum > 3; }},
    {"N11", G, taiYinHere, [](Rx x) {
         // Lu may come from hua or zihua, but a 忌 from either one blocks the row.
         return (x.hua(TaiYin) == Lu || x.zihua(TaiYin) == Lu) && x.hua(TaiYin) != Ji && x.zihua(TaiYin) != Ji;
     }, bySex},
    {"N12", B, taiYinHere, [](Rx x) {
         // N12 requires 太阴 to be singleMain, plus shaSum of 3 or more or the 左右 pair.
         return x.female() && oneOf(x.branch(TaiYin), {Si, Hai}) && x.star(TaiYin).singleMain &&
                (F(x).shaSum >= 3 || F(x).pairZuoYou);
     }},

    // 贪狼 in the 命宫.
    {"T1", B, tanLangInMing, [](Rx x) { return at(x, LianZhen, Ming); }},
    {"T2", G, tanLangInMing, [](Rx x) { return x.branch(TanLang) == Si && at(x, TianFu, FuQi) && x.branch(WuQu) == You; }},
    {"T3", N, tanLangInMing, [](Rx x) { return at(x, ZiWei, FuQi) && at(x, TianFu, FuQi); }},
    {"T4", B, tanLangInMing, [](Rx x) { return x.female() && (S(x).shaSum > 3 || at(x, TianLiang, Ming)); },
     [](Rx x, Sentence& s) {
         // T4 can say both keys in turn, first '煞' and then '梁', when both tests hold.
         s.say();
         if (S(x).shaSum > 3) s.say("煞");
         if (at(x, TianLiang, Ming)) s.say("梁");
     }},

    // 贪狼 in 夫妻.
    {"G1", N, tanLangHere, [](Rx x) { return F(x).taoHuaSum >= 2 && F(x).shaSum >= 2; }},
    {"G2", B, tanLangHere, [](Rx x) { return oneOf(x.branch(TanLang), {Chen, Xu}); }},
    {"G3", B, tanLangHere, [](Rx x) { return br(x, TanLang) >= Xian && x.star(TanLang).shaCount > 0; }},
    {"G4", N, tanLangHere, [](Rx x) { return at(x, LianZhen, FuQi); }},
    {"G5", N, tanLangHere, [](Rx x) { return x.star(TanLang).jiCount > 0; }},
    {"G6", B, tanLangHere, [](Rx x) { return F(x).siShaCount + (F(x).hasTianXing != 0) >= 3; }},
    {"G7", B, tanLangHere, [](Rx x) {
         // Three star tests and a 0/1 忌 test are summed, so all four must hold to reach 4.
         return x.male() && x.sq(XianChi, FuQi) + x.sq(TianYao, FuQi) + x.sq(LianZhen, FuQi) + (F(x).huaCount[Ji] > 0) >= 4;
     }},
    {"G8", B, tanLangHere, [](Rx x) { return x.huaAny(TanLang, Ji); }},
    {"G9", B, tanLangHere, [](Rx x) { return x.female(); }},
};

}  // namespace

// MarriageTables returns both tables so WriteTopic can test for rows.
TopicTables MarriageTables() { return {kRows, kExtRows}; }

// The ext rows run right after M47 in the same TopicRun.
void ExplainMarriage(TopicRun& run) {
    run.Rows(kRows);
    ExplainMarriageExt(run);
}

// Run alone, this covers only X1–X6 and the groups Y, L, N, T and G.
void ExplainMarriageExt(TopicRun& run) { run.Rows(kExtRows); }
