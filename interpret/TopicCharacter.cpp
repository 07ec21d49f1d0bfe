// Topic 性格特征 (the 命宫 and the 福德 palace): rows C1–C71 of ExplainCharacter and E1–E95 of
// ExplainCharacterExt; sentences in texts/topic_character.txt.
#include "chart/ChartNames.h"
#include "interpret/Topics.h"

using namespace rules;

namespace {

// Rows read br(x, star) <= Wang as bright and >= Ping or >= Xian as dim, as sunOmens' comment and
// its callers E8–E11 show, so every brightness test depends on the order of the brightness
// constants.
int br(Rx x, int star) { return x.bright(star); }
// S reads the 命宫's square analysis and F below reads the 福德 palace's; rows query both through the
// same fields (jiSum, shaSum, huaCount, the pair flags), so a row can be moved between palaces by
// swapping the letter.
const TSquareAnalysis& S(Rx x) { return x.SA(Ming); }
const TSquareAnalysis& F(Rx x) { return x.SA(FuDe); }

// Squares of R holding either of two stars, a square with both counted once.
int squaresHolding(Rx x, int r, int a, int b) {
    // Counts squares, not stars: each square adds at most 1, so the result runs from 0 to 4.
    // Example: 左辅 and 右弼 both in R give 1; 左辅 in R and 右弼 at R+4 give 2.
    int n = 0;
    // The offsets are added to R without wrapping here, so r + off can pass the last branch index
    // and x.in must accept such values.
    for (int off : {0, 4, 6, 8})
        if (x.in(a, r + off) || x.in(b, r + off)) ++n;
    return n;
}

// Where the 官禄 palace's own stem sends k: to the 父母 palace?
bool guanToFu(Rx x, int k) { return x.PA(GuanLu).stemHuaRoles[k] == FuMu; }

// The good omens of a bright 太阳 in the 命宫 (E8–E10).
int sunOmens(Rx x) {
    // Bound once so the five terms below read one analysis.
    const auto& s = S(x);
    // Each comparison adds 0 or 1 and pairZuoYou adds its own value. Example: jiSum 4,
    // huaCount[Lu] 3, huaCount[Ke] 1 and no 左右 pair give 2, below the 3 that E8 and E9 need; E10
    // takes that case instead.
    return (s.jiSum >= 3) + s.pairZuoYou + (s.huaCount[Lu] >= 3) + (s.huaCount[Quan] >= 3) + (s.huaCount[Ke] >= 3);
}

// 太阴 with the four evil stars, split between the 命宫 and the body palace (E73).
bool moonWithShaInLifeAndBody(Rx x) {
    // life and body count the five stars by where they stand. A star in neither palace ends the
    // check at once.
    int life = 0, body = 0;
    // 太阴 is in the list with the four evil stars, so it too must stand in the 命宫 or the body
    // palace.
    for (int star : {TaiYin, QingYang, TuoLuo, HuoXing, LingXing}) {
        int r = x.role(star);
        // The 命宫 is tested first. If the body palace is the 命宫, every star counts as life, body
        // stays 0 and the result is false.
        if (r == Ming)
            ++life;
        else if (r == x.bodyRole())
            ++body;
        else
            return false;
    }
    // Both palaces must hold at least one of the five. Example: 太阴 and 擎羊 in the 命宫 with 陀罗, 火星
    // and 铃星 in the body palace give life 2 and body 3, so true.
    return life > 0 && body > 0;
}

// The branch of 贪狼 that makes 风流彩杖 for the year pillar's branch (E85).
int caiZhangBranch(Rx x) {
    // The slot order follows the numbering of the branch constants. Branches whose values differ
    // by 4 share a slot and so get the same 贪狼 branch.
    static const int byTriad[4] = {Mao, Zi, Chou, Wu};  // 亥卯未, 申子辰, 巳酉丑, 寅午戌
    // yearPillarBranch() must be non-negative, or the index leaves 0..3.
    return byTriad[x.yearPillarBranch() % 4];
}

// Guards, the third field of a row. Each compares the palace role where one star stands with one
// palace, so a row under a guard applies only when that star is placed there.
bool ziWeiInFuDe(Rx x) { return x.role(ZiWei) == FuDe; }
bool tianJiInMing(Rx x) { return x.role(TianJi) == Ming; }
bool tianJiInFuDe(Rx x) { return x.role(TianJi) == FuDe; }
bool taiYangInMing(Rx x) { return x.role(TaiYang) == Ming; }
bool taiYangInFuDe(Rx x) { return x.role(TaiYang) == FuDe; }
bool taiYinInMing(Rx x) { return x.role(TaiYin) == Ming; }
bool taiYinInFuDe(Rx x) { return x.role(TaiYin) == FuDe; }
bool tanLangInMing(Rx x) { return x.role(TanLang) == Ming; }
bool tanLangInFuDe(Rx x) { return x.role(TanLang) == FuDe; }

// A named null pointer of the condition's type. C28, C58, E1, E2, E18, E30, E31, E72 and E74 put
// it in the condition slot, the same value general rows put in the guard slot.
constexpr bool (*always)(Rx) = nullptr;

// Each row gives an id, a kind (G, B, N or V), a guard or nullptr, a condition, and then
// optionally a function that adds words to the Sentence, the id of another row, and a trailing
// number (1 in C2–C8). Rows are listed in id order.
const TopicRow kRows[] = {
    // General rows.
    {"C1", G, nullptr, [](Rx x) { return oneOf(x.branch(TianJi), {Zi, Wu}) && x.hua(TianJi) == Quan; }},
    {"C2", G, nullptr, [](Rx x) { return guanToFu(x, Lu) && guanToFu(x, Quan); }, nullptr, nullptr, 1},
    {"C3", G, nullptr, [](Rx x) { return guanToFu(x, Quan) && guanToFu(x, Ke); }, nullptr, nullptr, 1},
    {"C4", G, nullptr, [](Rx x) { return guanToFu(x, Lu) && guanToFu(x, Ke); }, nullptr, nullptr, 1},
    {"C5", B, nullptr, [](Rx x) { return guanToFu(x, Ji); }, nullptr, nullptr, 1},
    {"C6", N, nullptr, [](Rx x) { return guanToFu(x, Ke); }, nullptr, nullptr, 1},
    {"C7", G, nullptr, [](Rx x) { return guanToFu(x, Quan); }, nullptr, nullptr, 1},
    {"C8", G, nullptr, [](Rx x) { return guanToFu(x, Lu); }, nullptr, nullptr, 1},
    {"C9", B, nullptr, [](Rx x) { return x.PA(FuMu).stemHuaRoles[Ji] == FuMu; }},
    {"C10", B, nullptr, [](Rx x) { return !x.hasCoreStar(Ming); }},
    {"C11", G, nullptr, [](Rx x) { return oneOf(x.branchOf(Ming), {Zi, Mao, Wu, You}); }},
    {"C12", N, nullptr, [](Rx x) { return oneOf(x.bodyRole(), {Ming, FuQi, CaiBo, QianYi, GuanLu, FuDe}); },
     [](Rx x, Sentence& s) { s.say(chart_names::PalaceNames[x.bodyRole()]); }},

    // 紫微 in 福德.
    {"C13", N, ziWeiInFuDe, [](Rx x) { return br(x, ZiWei) <= Wang; }},
    {"C14", G, ziWeiInFuDe, [](Rx x) { return F(x).shaSum <= 1 && F(x).jiSum >= 3 && squaresHolding(x, FuDe, ZuoFu, YouBi) >= 1; }},
    {"C15", B, ziWeiInFuDe, [](Rx x) { return F(x).shaSum >= 3 && F(x).jiSum <= 1 && squaresHolding(x, FuDe, ZuoFu, YouBi) == 0; }},
    {"C16", N, ziWeiInFuDe, [](Rx x) { return x.role(PoJun) == FuDe; }},
    {"C17", B, ziWeiInFuDe, [](Rx x) { return x.in(TianXu, FuDe) || x.in(DaHao, FuDe); }, nullptr, "C16"},
    {"C18", G, ziWeiInFuDe, [](Rx x) { return x.role(TianFu) == FuDe || x.role(TianXiang) == FuDe; }},
    {"C19", G, ziWeiInFuDe, [](Rx x) { return x.role(TianFu) == FuDe && oneOf(x.branch(ZiWei), {Yin, Shen}); }},
    {"C20", N, ziWeiInFuDe, [](Rx x) { return x.role(TanLang) == FuDe; }},
    {"C21", G, ziWeiInFuDe, [](Rx x) { return x.role(TianXiang) == FuDe; }},
    {"C22", N, ziWeiInFuDe, [](Rx x) { return x.role(QiSha) == FuDe; }},
    {"C23", B, ziWeiInFuDe, [](Rx x) { return x.PA(FuDe).shaCount >= 1; }},
    {"C24", N, ziWeiInFuDe, [](Rx x) { return x.role(HuoXing) == FuDe; }},
    {"C25", B, ziWeiInFuDe, [](Rx x) { return x.sq(TuoLuo, FuDe); }},
    {"C26", B, ziWeiInFuDe, [](Rx x) { return F(x).shaSum + squaresHolding(x, FuDe, TianXing, DaHao) > 3; }},
    {"C27", B, ziWeiInFuDe, [](Rx x) { return F(x).huaCount[Ji] >= 2; }},

    // 天机 in the 命宫.
    {"C28", N, tianJiInMing, always},
    {"C29", N, tianJiInMing, [](Rx x) { return br(x, TianJi) <= Wang; }},
    {"C30", N, tianJiInMing, [](Rx x) { return x.role(TianLiang) == Ming; }},
    {"C31", N, tianJiInMing, [](Rx x) { return S(x).jiSum >= 3; }, nullptr, "C30"},
    {"C32", B, tianJiInMing, [](Rx x) { return oneOf(x.branchOf(Ming), {Chen, Xu}) && x.PA(Ming).kongCount >= 1; }, nullptr, "C30"},
    {"C33", G, tianJiInMing, [](Rx x) { return x.sq(TianLiang, Ming) && S(x).pairChangQu && S(x).pairZuoYou; }},
    {"C34", B, tianJiInMing, [](Rx x) {
         // All four evil stars must be in the squares, exactly 4 and not 3. A natal 化忌 in either
         // the 命宫 or the 迁移 palace completes the row.
         return x.sq(TianLiang, Ming) && S(x).siShaCount == 4 && (x.PA(Ming).natalHua[Ji] || x.PA(QianYi).natalHua[Ji]);
     }},
    {"C35", B, tianJiInMing, [](Rx x) { return oneOf(x.branch(TianJi), {Si, Hai}) && x.PA(Ming).shaCount >= 2; }},
    {"C36", B, tianJiInMing, [](Rx x) { return x.sq(TianLiang, Ming) && x.sq(TaiYin, Ming) && x.role(TanLang) == x.bodyRole(); }},
    {"C37", N, tianJiInMing, [](Rx x) { return x.role(JuMen) == Ming; }},
    {"C38", B, tianJiInMing, [](Rx x) { return x.PA(Ming).shaCount >= 2; }, nullptr, "C37"},
    {"C39", G, tianJiInMing, [](Rx x) { return S(x).pairChangQu != 0; }},
    {"C40", B, tianJiInMing, [](Rx x) { return S(x).huaCount[Ji] >= 2; }},
    {"C41", G, tianJiInMing, [](Rx x) { return x.role(WenChang) == Ming && x.role(WenQu) == Ming && x.role(LuCun) == Ming; }},
    {"C42", N, tianJiInMing, [](Rx x) { return x.female(); }},
    {"C43", G, tianJiInMing, [](Rx x) { return x.female() && x.role(TaiYin) == Ming; }},
    {"C44", B, tianJiInMing, [](Rx x) { return x.female() && x.sq(JuMen, Ming); }},
    {"C45", B, tianJiInMing, [](Rx x) {
         // 天梁, 太阴 and 巨门 must all be in the 命宫's squares together with all four evil stars. This
         // is a stricter form of C44's 巨门 test for women.
         return x.female() && x.sq(TianLiang, Ming) && x.sq(TaiYin, Ming) && x.sq(JuMen, Ming) && S(x).siShaCount == 4;
     }},
    {"C46", G, tianJiInMing, [](Rx x) {
         // Bound once because the row reads three of its entries twice.
         const auto& h = S(x).huaCount;
         // Each of 禄, 权 and 科 must appear, and there must be at least four in total. Example: 2,
         // 1, 1 passes; 3, 1, 0 fails because 科 is missing, though it also totals 4.
         return x.female() && h[Lu] >= 1 && h[Quan] >= 1 && h[Ke] >= 1 && h[Lu] + h[Quan] + h[Ke] >= 4;
     }},
    {"C47", G, tianJiInMing, [](Rx x) { return oneOf(x.branch(TianJi), {Zi, Wu}) && oneOf(x.hua(JuMen), {Lu, Quan}); }},
    {"C48", B, tianJiInMing, [](Rx x) { return oneOf(x.branch(TianJi), {Zi, Wu}) && S(x).jiSum <= 1; }},
    {"C49", N, tianJiInMing, [](Rx x) { return oneOf(x.branch(TianJi), {Yin, Shen}); }},
    {"C50", B, tianJiInMing, [](Rx x) { return S(x).pairChangQu != 0; }, nullptr, "C49"},
    {"C51", N, tianJiInMing, [](Rx x) { return x.sq(TianLiang, Ming) && x.sq(TianTong, Ming); }, nullptr, "C49"},
    {"C52", N, tianJiInMing, [](Rx x) { return oneOf(x.branch(TianJi), {Chen, Xu}); }},
    {"C53", N, tianJiInMing, [](Rx x) { return S(x).pairYangTuo && S(x).kongSum >= 1; }, nullptr, "C52"},
    {"C54", B, tianJiInMing, [](Rx x) { return x.huaAny(TianJi, Ji) && x.huaAny(TianLiang, Lu); }, nullptr, "C52"},
    {"C55", N, tianJiInMing, [](Rx x) { return oneOf(x.branch(TianJi), {Si, Hai}); }},
    {"C56", B, tianJiInMing, [](Rx x) { return x.role(HuoXing) == Ming; }, nullptr, "C55"},
    {"C57", B, tianJiInMing, [](Rx x) { return S(x).shaSum >= 4 && S(x).huaCount[Ji] >= 2; }, nullptr, "C55"},

    // 天机 in 福德.
    {"C58", N, tianJiInFuDe, always},
    {"C59", B, tianJiInFuDe, [](Rx x) { return x.PA(FuDe).shaCount >= 2; }},
    {"C60", N, tianJiInFuDe, [](Rx x) { return x.role(TaiYin) == FuDe; }},
    {"C61", B, tianJiInFuDe, [](Rx x) { return x.branch(TianJi) == Yin; }, nullptr, "C60"},
    {"C62", G, tianJiInFuDe, [](Rx x) { return x.branch(TianJi) == Shen; }, nullptr, "C60"},
    {"C63", N, tianJiInFuDe, [](Rx x) { return x.PA(FuDe).shaCount == 0; }, nullptr, "C60"},
    {"C64", N, tianJiInFuDe, [](Rx x) { return x.role(JuMen) == FuDe; }},
    {"C65", N, tianJiInFuDe, [](Rx x) { return x.role(TianLiang) == FuDe; }},
    {"C66", B, tianJiInFuDe, [](Rx x) { return x.PA(FuDe).shaCount >= 1; }},
    {"C67", B, tianJiInFuDe, [](Rx x) { return F(x).pairYangTuo != 0; }},
    {"C68", B, tianJiInFuDe, [](Rx x) { return F(x).pairHuoLing + F(x).pairJieKong + F(x).hasTianXing + F(x).hasDaHao >= 3; }},
    {"C69", N, tianJiInFuDe, [](Rx x) { return x.huaAny(TianJi, Ke) && x.role(WenQu) == FuDe && x.PA(FuDe).huaGai; }},
    {"C70", B, tianJiInFuDe, [](Rx x) { return x.huaAny(TianJi, Ji) && x.PA(JiE).shaCount >= 2; }},
    {"C71", B, tianJiInFuDe, [](Rx x) { return x.PA(FuDe).kongCount >= 1 && x.PA(FuDe).huaGai; }},
};

// Same row layout as kRows, with ids E1–E95. ExplainCharacter runs this table right after kRows.
const TopicRow kExtRows[] = {
    // 太阳 in the 命宫.
    {"E1", N, taiYangInMing, always, [](Rx x, Sentence& s) { s.say(chart_names::BranchNames[x.branch(TaiYang)]); }},
    {"E2", N, taiYangInMing, always},
    {"E3", N, taiYangInMing, [](Rx x) { return br(x, TaiYang) <= Wang && x.huaAny(TaiYang, Ji); }},
    {"E4", N, taiYangInMing, [](Rx x) { return x.role(TaiYin) == Ming; }},
    {"E5", N, taiYangInMing, [](Rx x) { return x.role(JuMen) == Ming; }},
    {"E6", G, taiYangInMing, [](Rx x) { return x.role(TianLiang) == Ming; }},
    {"E7", B, taiYangInMing, [](Rx x) {
         // n adds four 0-or-1 tests: 天虚 in the squares, 阴煞 in the squares, 天刑, and at least two
         // 化忌. Example: 天虚 plus two 化忌 give 2.
         int n = x.sq(TianXu, Ming) + x.sq(YinSha, Ming) + S(x).hasTianXing + (S(x).huaCount[Ji] >= 2);
         // n >= 2 counts only when 太阳 is at Xian or dimmer, so a bright 太阳 never matches this row.
         return br(x, TaiYang) >= Xian && n >= 2;
     }},
    {"E8", G, taiYangInMing, [](Rx x) { return x.male() && br(x, TaiYang) <= Wang && sunOmens(x) >= 3; }},
    {"E9", N, taiYangInMing, [](Rx x) { return x.female() && br(x, TaiYang) <= Wang && sunOmens(x) >= 3; }},
    {"E10", N, taiYangInMing, [](Rx x) {
         // sunOmens(x) < 3 is the exact complement of E9's >= 3. A bright 太阳 for a woman therefore
         // takes E9 or, on 戌, 亥 or 子, E10, never both.
         return x.female() && br(x, TaiYang) <= Wang && sunOmens(x) < 3 && oneOf(x.branch(TaiYang), {Xu, Hai, Zi});
     }},
    {"E11", G, taiYangInMing, [](Rx x) { return x.female() && br(x, TaiYang) <= Wang; }},
    {"E12", B, taiYangInMing, [](Rx x) { return x.female() && br(x, TaiYang) >= Ping; }},
    {"E13", N, taiYangInMing, [](Rx x) { return x.female() && x.role(HuoXing) == Ming; }},
    {"E14", B, taiYangInMing, [](Rx x) { return x.female() && x.hua(TaiYang) == Ji; }},
    {"E15", N, taiYangInMing, [](Rx x) {
         // A sum over four sources with a threshold of 4. Example: three evil stars plus 天刑 reach
         // 4 with no 空 stars at all.
         return x.female() && S(x).siShaCount + S(x).kongSum + S(x).hasTianXing + S(x).pairJieKong >= 4;
     }},
    {"E16", B, taiYangInMing, [](Rx x) { return br(x, TaiYang) >= Ping; }, nullptr, "E15"},
    {"E17", B, taiYangInMing, [](Rx x) { return x.sq(PoJun, Ming); }, nullptr, "E15"},

    // 太阳 in 福德.
    {"E18", N, taiYangInFuDe, always},
    {"E19", N, taiYangInFuDe, [](Rx x) { return x.sq(QingYang, FuDe) && x.sq(HuoXing, FuDe); }},
    {"E20", N, taiYangInFuDe, [](Rx x) { return x.role(TaiYin) == FuDe; }},
    {"E21", N, taiYangInFuDe, [](Rx x) { return x.role(JuMen) == FuDe; },
     [](Rx x, Sentence& s) { s.say(F(x).shaSum >= 2 && F(x).huaCount[Ji] >= 2 ? "煞忌" : "平"); }},
    {"E22", N, taiYangInFuDe, [](Rx x) { return x.sq(JuMen, FuDe); }},
    {"E23", N, taiYangInFuDe, [](Rx x) { return x.role(TianLiang) == FuDe; },
     [](Rx x, Sentence& s) { s.say(br(x, TaiYang) <= Wang ? "庙旺" : "平"); }},
    {"E24", B, taiYangInFuDe, [](Rx x) { return F(x).siShaCount + F(x).kongSum + 2 * F(x).pairJieKong > 4; }},
    {"E25", B, taiYangInFuDe, [](Rx x) {
         // Reads the analysis attached to 太阳 itself, not to a palace. It needs at least one evil
         // or 空劫 star on the star, any 化忌 on it, and 大耗 standing in 福德.
         return x.star(TaiYang).siShaCount + x.star(TaiYang).kongJieCount >= 1 && x.huaAny(TaiYang, Ji) && x.in(DaHao, FuDe);
     }},

    // 太阳 and 太阴 wherever they stand.
    {"E26", B, nullptr, [](Rx x) {
         // Two mirror cases joined by ||, each requiring the star in the 命宫 itself (not just its
         // squares), at Ping or dimmer, and carrying any 化忌.
         return (x.role(TaiYang) == Ming && br(x, TaiYang) >= Ping && x.huaAny(TaiYang, Ji)) ||
                (x.role(TaiYin) == Ming && br(x, TaiYin) >= Ping && x.huaAny(TaiYin, Ji));
     }},
    {"E27", B, nullptr, [](Rx x) { return x.branch(TaiYang) == Zi; }},
    {"E28", B, nullptr, [](Rx x) { return x.branch(TaiYang) == Wu; }},
    {"E29", B, nullptr, [](Rx x) { return x.role(TaiYang) == PuYi; },
     [](Rx x, Sentence& s) { s.say(x.SA(PuYi).shaSum >= 2 && x.SA(PuYi).huaCount[Ji] >= 2 ? "煞忌" : "平"); }},

    // 太阴 in the 命宫.
    {"E30", N, taiYinInMing, always, [](Rx x, Sentence& s) { s.say(chart_names::BranchNames[x.branch(TaiYin)]); }},
    {"E31", N, taiYinInMing, always},
    {"E32", B, taiYinInMing, [](Rx x) { return oneOf(x.role(TianJi), {Ming, QianYi}) && br(x, TaiYin) >= Xian; }},
    {"E33", V, taiYinInMing, [](Rx x) { return S(x).pairChangQu && x.sq(TaiYang, Ming); },
     [](Rx x, Sentence& s) {
         // fallen asks for 太阳 in the 命宫 itself, though the condition only asked for it in the
         // squares; both lights at Xian or brighter by the constant order; and three or more 化忌.
         bool fallen = x.role(TaiYang) == Ming && br(x, TaiYin) <= Xian && br(x, TaiYang) <= Xian && S(x).huaCount[Ji] >= 3;
         // A V row gets its kind from this filler. B or G is chosen here together with the
         // matching word, so the two stay in step.
         s.kind = fallen ? B : G;
         s.say(fallen ? "凶" : "吉");
     }},
    {"E34", N, taiYinInMing, [](Rx x) { return x.role(TianTong) == Ming && x.branch(TaiYin) == Wu; },
     [](Rx x, Sentence& s) { s.say(x.male() ? "男" : "女"); }},
    {"E35", G, taiYinInMing, [](Rx x) { return br(x, TaiYin) <= Wang && x.role(LuCun) == Ming && S(x).jiSum >= 3; }},
    {"E36", B, taiYinInMing, [](Rx x) {
         return br(x, TaiYin) <= Xian && S(x).shaSum >= 3 && S(x).taoHuaSum >= 2 && (S(x).hasTianXing || S(x).huaCount[Ji] >= 2);
     }},
    {"E37", B, taiYinInMing, [](Rx x) { return x.zihua(TaiYin) == Ji; },
     [](Rx x, Sentence& s) { s.say(S(x).siShaCount >= 3 ? "煞" : "平"); }},
    {"E38", N, taiYinInMing, [](Rx x) { return x.role(TianTong) == Ming; }},
    {"E39", N, taiYinInMing, [](Rx x) { return x.role(TianTong) == Ming && x.branch(TianTong) == Wu; }},
    {"E40", G, taiYinInMing, [](Rx x) { return S(x).pairChangQu && S(x).pairZuoYou; }, nullptr, "E39"},
    {"E41", B, taiYinInMing, [](Rx x) { return S(x).shaSum >= 3; }, nullptr, "E39"},
    {"E42", V, taiYinInMing, [](Rx x) { return x.role(TaiYang) == Ming && x.branch(TaiYang) == Chou; },
     [](Rx x, Sentence& s) {
         // Same V pattern as E33. Fewer than 3 in jiSum makes the row B; 3 or more makes it G.
         bool lacking = S(x).jiSum < 3;
         s.kind = lacking ? B : G;
         s.say(lacking ? "凶" : "吉");
     }},
    {"E43", N, taiYinInMing, [](Rx x) { return oneOf(x.branch(TaiYin), {Yin, Shen}) && S(x).pairChangQu; },
     [](Rx x, Sentence& s) { s.say(x.male() ? "男" : "女"); }},
    {"E44", N, taiYinInMing, [](Rx x) { return oneOf(x.branch(TaiYin), {Yin, Shen}) && x.sq(TianTong, Ming) && x.sq(TianLiang, Ming); }},
    {"E45", G, taiYinInMing, [](Rx x) {
         // Six year stems are accepted; Ji6 is used as it stands. E46 repeats the same branch, sex
         // and stem test with a different tail.
         return oneOf(x.branch(TaiYin), {Yin, Shen}) && x.male() && oneOf(x.yearStem(), {Jia, Bing, Ding, Ji6, Geng, Gui}) &&
                S(x).pairZuoYou && (x.sq(TianKui, Ming) || x.sq(TianYue, Ming));
     }},
    {"E46", N, taiYinInMing, [](Rx x) {
         return oneOf(x.branch(TaiYin), {Yin, Shen}) && x.male() && oneOf(x.yearStem(), {Jia, Bing, Ding, Ji6, Geng, Gui}) &&
                S(x).pairChangQu && S(x).taoHuaSum >= 3;
     }},
    {"E47", N, taiYinInMing, [](Rx x) { return x.branch(TaiYin) == Mao; }},
    {"E48", N, taiYinInMing, [](Rx x) { return x.role(WenChang) == Ming && x.role(WenQu) == Ming; }, nullptr, "E47"},
    {"E49", B, taiYinInMing, [](Rx x) { return S(x).siShaCount >= 3; }, nullptr, "E47"},
    {"E50", N, taiYinInMing, [](Rx x) { return x.branch(TaiYin) == You && x.role(TaiYang) == CaiBo && S(x).shaSum <= 1; }},
    {"E51", G, taiYinInMing, [](Rx x) {
         // Bound once for the four reads below.
         const auto& s = S(x);
         // Each pair is weighted 2 and 禄存 in the 命宫 1. Example: the 昌曲 pair plus the 左右 pair give
         // 4 and pass; one pair plus 禄存 gives 3 and fails.
         return x.branch(TaiYin) == You && 2 * s.pairChangQu + 2 * s.pairKuiYue + x.has(Ming, LuCun) + 2 * s.pairZuoYou >= 4;
     }},
    {"E52", N, taiYinInMing, [](Rx x) { return x.branch(TaiYin) == You && S(x).shaSum >= 4; }},
    {"E53", B, taiYinInMing, [](Rx x) { return x.branch(TaiYin) == Chen && S(x).siShaCount >= 3; }},
    {"E54", N, taiYinInMing, [](Rx x) { return x.branch(TaiYin) == Chen && S(x).pairChangQu; }},
    {"E55", G, taiYinInMing, [](Rx x) { return x.branch(TaiYin) == Chen && (S(x).pairZuoYou || S(x).pairKuiYue); }},
    {"E56", N, taiYinInMing, [](Rx x) { return x.branch(TaiYin) == Xu; }},
    {"E57", G, taiYinInMing, [](Rx x) { return S(x).shaSum >= 3; }, nullptr, "E56"},
    {"E58", N, taiYinInMing, [](Rx x) { return x.branch(TaiYin) == Si; }},
    {"E59", G, taiYinInMing, [](Rx x) { return x.branch(TaiYin) == Hai && S(x).shaSum <= 1 && x.star(TaiYin).shaCount == 0; }},
    {"E60", G, taiYinInMing, [](Rx x) { return x.branch(TaiYin) == Hai && S(x).pairChangQu; }},
    {"E61", G, taiYinInMing, [](Rx x) { return x.branch(TaiYin) == Hai && S(x).pairKuiYue; }},
    {"E62", B, taiYinInMing, [](Rx x) { return x.branch(TaiYin) == Hai && x.star(TaiYin).shaCount >= 2; }},

    // 太阴 in 福德.
    {"E63", G, taiYinInFuDe, [](Rx x) { return br(x, TaiYin) <= Wang; },
     [](Rx x, Sentence& s) { s.say(x.role(TaiYang) == FuDe ? "日月" : "独"); }},
    {"E64", B, taiYinInFuDe, [](Rx x) { return br(x, TaiYin) >= Ping && F(x).shaSum >= 3; }},
    {"E65", B, taiYinInFuDe, [](Rx x) { return x.zihua(TaiYin) == Ji; },
     [](Rx x, Sentence& s) { s.say(F(x).siShaCount >= 3 ? "煞" : "平"); }},
    {"E66", B, taiYinInFuDe, [](Rx x) { return F(x).shaSum >= 4; }},
    {"E67", B, taiYinInFuDe, [](Rx x) { return x.role(TianJi) == FuDe && x.sq(HuoXing, FuDe) && x.sq(TuoLuo, FuDe); }},
    {"E68", G, taiYinInFuDe, [](Rx x) { return F(x).pairChangQu != 0; }},
    {"E69", B, taiYinInFuDe, [](Rx x) { return F(x).shaSum >= 3; }},
    {"E70", B, taiYinInFuDe, [](Rx x) { return x.sq(QingYang, FuDe) && x.sq(LingXing, FuDe); }},
    {"E71", B, taiYinInFuDe, [](Rx x) {
         // Two routes to 化忌 on 太阴: its self-transformation when 福德's stem is Yi, or the birth-year
         // transformation when the year stem is Yi. Either one must also come with the 劫空 pair in
         // 福德.
         return ((x.zihua(TaiYin) == Ji && x.stemOf(FuDe) == Yi) || (x.hua(TaiYin) == Ji && x.yearStem() == Yi)) && F(x).pairJieKong;
     }},
    {"E72", N, taiYinInFuDe, always},

    // Wherever 太阴 stands.
    {"E73", B, nullptr, moonWithShaInLifeAndBody},

    // 贪狼 in the 命宫.
    {"E74", N, tanLangInMing, always},
    {"E75", G, tanLangInMing, [](Rx x) { return oneOf(x.branch(TanLang), {Zi, Mao, Wu, You}); }},
    {"E76", N, tanLangInMing, [](Rx x) { return x.branch(TanLang) == Xu && x.in(TianKong, Ming); }},
    {"E77", B, tanLangInMing, [](Rx x) { return x.role(ZiWei) == Ming; }},
    {"E78", B, tanLangInMing, [](Rx x) { return x.role(WuQu) == Ming; }},
    {"E79", B, tanLangInMing, [](Rx x) { return x.branch(QiSha) == x.bodyBranch() && S(x).shaSum >= 3; }},
    {"E80", B, tanLangInMing, [](Rx x) { return x.branch(PoJun) == x.bodyBranch() && S(x).shaSum >= 3; },
     [](Rx x, Sentence& s) {
         // The argument-less say() comes first, so the gender word is the second piece handed to
         // the sentence.
         s.say();
         // Picks the word from x.male(), so every chart that is not male gets 女.
         s.say(x.male() ? "男" : "女");
     }},
    {"E81", B, tanLangInMing, [](Rx x) { return x.star(TanLang).changQuCount >= 1; }},
    {"E82", B, tanLangInMing, [](Rx x) { return x.role(WenChang) == Ming && x.huaAny(WenChang, Ji); }},
    {"E83", N, tanLangInMing, [](Rx x) { return x.in(TianYao, Ming); }},
    {"E84", N, tanLangInMing, [](Rx x) { return x.female(); }},
    {"E85", N, tanLangInMing, [](Rx x) { return x.branch(TanLang) == caiZhangBranch(x); },
     [](Rx x, Sentence& s) {
         // Same argument-less opening as E80.
         s.say();
         // 吉 is added only at jiSum 3 or more, so this row's sentence gets one or two pieces.
         if (S(x).jiSum >= 3) s.say("吉");
     }},
    {"E86", N, tanLangInMing, [](Rx x) {
         // 贪狼 must stand alone as main star on 子 or 午, be at Wang or brighter, and face 紫微 placed
         // in the 迁移 palace.
         return oneOf(x.branch(TanLang), {Zi, Wu}) && x.star(TanLang).singleMain && br(x, TanLang) <= Wang &&
                x.role(ZiWei) == QianYi;
     }},
    {"E87", N, tanLangInMing, [](Rx x) { return oneOf(x.branch(TanLang), {Yin, Shen}) && x.role(LianZhen) == QianYi; }},
    {"E88", B, tanLangInMing, [](Rx x) {
         // Either test alone is enough. 火星 in the 命宫 matches on any branch; the second test needs
         // 寅, the 羊陀 pair and 天刑 together.
         return x.role(HuoXing) == Ming || (x.branch(TanLang) == Yin && S(x).pairYangTuo && S(x).hasTianXing);
     }},
    {"E89", N, tanLangInMing, [](Rx x) { return oneOf(x.branch(TanLang), {Mao, You}); },
     [](Rx x, Sentence& s) {
         // Argument-less first piece, as in E80 and E85.
         s.say();
         // Because 贪狼 holds one branch, at most one of these two lines adds a word. 卯 needs year
         // stem Jia, 酉 needs Geng; otherwise only the first piece is said.
         if (x.branch(TanLang) == Mao && x.yearPillarStem() == Jia) s.say("卯");
         if (x.branch(TanLang) == You && x.yearPillarStem() == Geng) s.say("酉");
     }},
    {"E90", N, tanLangInMing, [](Rx x) { return oneOf(x.branch(TanLang), {Chou, Wei}) && br(x, TanLang) <= Wang && x.role(WuQu) == Ming; }},

    // 贪狼 in 福德 (read the 命宫's squares).
    {"E91", N, tanLangInFuDe, [](Rx x) { return S(x).jiSum >= 3 || S(x).huaCount[Lu] + S(x).huaCount[Quan] >= 3; }},
    {"E92", B, tanLangInFuDe, [](Rx x) {
         // withSha is indexed by position. This row adds slots 0, 1, 4 and 5, and E93 reads slots
         // 2 and 3.
         const auto& w = x.star(TanLang).withSha;
         // Example: slots 0 and 4 set plus 大耗 in 福德 give 3, so the row matches; 天刑 and 大耗 each add
         // at most 1.
         return w[0] + w[1] + w[4] + w[5] + x.in(TianXing, FuDe) + x.in(DaHao, FuDe) >= 3;
     }},
    {"E93", N, tanLangInFuDe, [](Rx x) { return x.star(TanLang).withSha[2] || x.star(TanLang).withSha[3]; }},
    {"E94", N, tanLangInFuDe, [](Rx x) {
         // Four 0-or-1 tests on 福德's squares; any two of the four stars are enough.
         return x.sq(HongLuan, FuDe) + x.sq(TianXi, FuDe) + x.sq(TianYao, FuDe) + x.sq(XianChi, FuDe) >= 2;
     }},
    {"E95", N, tanLangInFuDe, [](Rx x) {
         // Needs 贪狼 on 辰 or 戌, jiSum 2 or more, 禄存 in the 命宫 or any 化禄, and 火星 or 铃星 in 福德's
         // squares. The first three read the 命宫 and the last reads 福德.
         return oneOf(x.branch(TanLang), {Chen, Xu}) && S(x).jiSum >= 2 && (x.has(Ming, LuCun) || S(x).huaCount[Lu] >= 1) &&
                (x.sq(HuoXing, FuDe) || x.sq(LingXing, FuDe));
     }},
};

}  // namespace

// Returns both tables, kRows first, without running them.
TopicTables CharacterTables() { return {kRows, kExtRows}; }

// kRows runs before the E rows, so C rows are handed to the run first.
void ExplainCharacter(TopicRun& run) {
    run.Rows(kRows);
    // ExplainCharacter already includes the E rows. Calling ExplainCharacterExt again on the same
    // run would hand kExtRows over a second time.
    ExplainCharacterExt(run);
}

void ExplainCharacterExt(TopicRun& run) { run.Rows(kExtRows); }
