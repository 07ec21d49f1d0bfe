// Topic 人际交往 (friends and subordinates in the 仆役 palace, going out in the 迁移 palace):
// rows R1–R52 of ExplainRelations and R53–R113 of ExplainRelationsExt; sentences in
// texts/topic_relations.txt.
#include "interpret/Topics.h"

using namespace rules;

namespace {

// Thin wrapper over the context's brightness lookup. In the rows below, the bright tests use <=
// Wang and the dim tests use >= Ping or >= Xian, so a lower value sits on the brighter side.
int br(Rx x, int star) { return x.bright(star); }
// Py and Qy fetch the three-square analysis of 仆役 and 迁移. Rows call them repeatedly rather than
// caching the result, so every use goes back through x.SA.
const TSquareAnalysis& Py(Rx x) { return x.SA(PuYi); }
const TSquareAnalysis& Qy(Rx x) { return x.SA(QianYi); }
// True only when 禄, 权 and 科 each appear at least once among the square's transformations. R98 and
// R109 use it.
bool threeGood(const TSquareAnalysis& s) { return s.huaCount[Lu] >= 1 && s.huaCount[Quan] >= 1 && s.huaCount[Ke] >= 1; }
// For each listed star, adds whether that star is in the squares of role r. Note that sq takes the
// star first and the role second. The result counts stars: two of five listed present gives 2.
int countAround(Rx x, int r, std::initializer_list<int> stars) {
    int n = 0;
    for (int s : stars) n += x.sq(s, r);
    return n;
}
// Same tally, but through has, whose arguments run role first and star second. R106 and R108 add
// both kinds of tally together.
int countHas(Rx x, int r, std::initializer_list<int> stars) {
    int n = 0;
    for (int s : stars) n += x.has(r, s);
    return n;
}
// Role of 太阳. R58, R67 and R69–R72 read the square analysis of whatever palace the sun occupies,
// not a fixed palace.
int sunRole(Rx x) { return x.role(TaiYang); }

// 巨门 in one of the three squares of 天机's palace other than that palace (R1).
bool juMenFacesTianJi(Rx x) {
    // Accepts offsets 4, 6 and 8 from 天机's role. With r = 2, 巨门 must sit at role 6, 8 or 10.
    const int r = x.role(TianJi), j = x.role(JuMen);
    return j == RuleContext::wrap(r + 4) || j == RuleContext::wrap(r + 6) || j == RuleContext::wrap(r + 8);
}
// n of the 紫微 group in 仆役: evil stars, 忌, 天刑 and 大耗 around it.
int servantHarm(Rx x) {
    // Each of the four checks adds 0 or 1, so the result runs 0–4. R3 treats a value above 2,
    // meaning at least three of the four, as bad.
    return (Py(x).shaSum >= 2) + (Py(x).huaCount[Ji] >= 1) + (Py(x).hasTianXing != 0) + (Py(x).hasDaHao != 0);
}
// 太阳 and 巨门 in one palace at 寅 or 申, or facing each other at 巳 and 亥 (R68–R72).
bool sunWithJuMen(Rx x) {
    // Works on branches, not roles. The 寅/申 case also needs a shared palace. The 巳/亥 cases only
    // need the two stars on those branches, in either order. R53 is the 亥/巳 case alone.
    const int s = x.branch(TaiYang), j = x.branch(JuMen);
    return (x.role(TaiYang) == x.role(JuMen) && oneOf(s, {Yin, Shen})) || (s == Si && j == Hai) || (s == Hai && j == Si);
}
// 太阳 and 天梁 in one palace at 卯 or 酉, or facing each other at 子 and 午, with 文昌 or 文曲
// around (R67).
bool sunWithLiangAndScholars(Rx x) {
    // Same shape as sunWithJuMen: a shared palace at 卯 or 酉, or 子 and 午 split between the two
    // stars in either order.
    const int s = x.branch(TaiYang), l = x.branch(TianLiang);
    const bool placed = (x.role(TaiYang) == x.role(TianLiang) && oneOf(s, {Mao, You})) || (s == Zi && l == Wu) ||
                        (s == Wu && l == Zi);
    // 文昌 or 文曲 is looked for in the squares of the sun's palace, not those of 天梁.
    return placed && (x.sq(WenChang, sunRole(x)) || x.sq(WenQu, sunRole(x)));
}

// Gates for the row groups below. Each tests one star's role against one palace, and the rows
// under one group comment pass the same gate.
bool ziWeiInPuYi(Rx x) { return x.role(ZiWei) == PuYi; }
bool ziWeiInQianYi(Rx x) { return x.role(ZiWei) == QianYi; }
bool tianJiInQianYi(Rx x) { return x.role(TianJi) == QianYi; }
bool tianJiInPuYi(Rx x) { return x.role(TianJi) == PuYi; }
bool taiYangInQianYi(Rx x) { return x.role(TaiYang) == QianYi; }
bool taiYangInPuYi(Rx x) { return x.role(TaiYang) == PuYi; }
bool taiYinInQianYi(Rx x) { return x.role(TaiYin) == QianYi; }
bool taiYinInPuYi(Rx x) { return x.role(TaiYin) == PuYi; }
bool tanLangInQianYi(Rx x) { return x.role(TanLang) == QianYi; }
bool tanLangInPuYi(Rx x) { return x.role(TanLang) == PuYi; }

// ☆ with one sentence when the star is dim (闲, 平, 陷), ★ with another when bright.
template <int star>
void byBrightness(Rx x, Sentence& s) {
    // Cut at Xian: values at or past Xian give kind B with key 陷, and brighter values give G with
    // key 庙旺. V rows leave their final kind to a writer like this one.
    const bool dim = br(x, star) >= Xian;
    s.kind = dim ? B : G;
    s.say(dim ? "陷" : "庙旺");
}

// Null pointer of the row-test type. Rows that put it in the test slot supply no test of their own
// beyond their gate.
constexpr bool (*always)(Rx) = nullptr;

// Each row holds an id, a kind, an optional gate, an optional test, an optional sentence writer
// and, in a few rows, the id of an earlier row. General rows pass nullptr as their gate.
const TopicRow kRows[] = {
    // General rows.
    {"R1", B, nullptr, [](Rx x) {
         // withSha flags on 天机. This row reads only the first two entries.
         const auto& w = x.star(TianJi).withSha;
         // All four conditions are required: 天机 at 丑 or 未, one of the two flags set, 巨门 placed per
         // juMenFacesTianJi, and 巨门's own hua equal to 忌.
         return oneOf(x.branch(TianJi), {Chou, Wei}) && (w[0] || w[1]) && juMenFacesTianJi(x) && x.hua(JuMen) == Ji;
     }},
    {"R2", B, nullptr, [](Rx x) { return oneOf(x.stemOf(TianZhai), {Bing, Ding, Ji6, Xin, Ren}); }},

    // 紫微 in 仆役.
    {"R3", V, ziWeiInPuYi, [](Rx x) { return servantHarm(x) > 2 || br(x, ZiWei) <= Wang; },
     [](Rx x, Sentence& s) {
         // Repeats the test's servantHarm threshold, so 恶 with kind B is chosen exactly when the
         // harm count passed. Otherwise the row matched on brightness and gets 吉 with G.
         const bool bad = servantHarm(x) > 2;
         s.kind = bad ? B : G;
         s.say(bad ? "恶" : "吉");
     }},
    {"R4", G, ziWeiInPuYi, [](Rx x) { return x.role(TianFu) == PuYi; }},
    {"R5", G, ziWeiInPuYi, [](Rx x) { return x.role(TanLang) == PuYi && Py(x).jiSum >= 2; }},
    {"R6", G, ziWeiInPuYi, [](Rx x) { return x.role(TianXiang) == PuYi && Py(x).jiSum >= 2; }},
    {"R7", N, ziWeiInPuYi, [](Rx x) { return x.role(QiSha) == PuYi && Py(x).jiSum >= 2; }},
    {"R8", B, ziWeiInPuYi, [](Rx x) { return x.role(PoJun) == PuYi && Py(x).pairJieKong; }},
    {"R9", B, ziWeiInPuYi, [](Rx x) { return x.role(PoJun) == PuYi && Py(x).siShaCount == 4; }},
    {"R10", B, ziWeiInPuYi, [](Rx x) { return x.role(QingYang) == PuYi && x.ji(PuYi); }},
    {"R11", B, ziWeiInPuYi, [](Rx x) { return x.role(TuoLuo) == PuYi; }},
    {"R12", B, ziWeiInPuYi, [](Rx x) { return Py(x).pairJieKong && x.ji(PuYi); }},

    // 紫微 in 迁移.
    {"R13", G, ziWeiInQianYi, always},
    {"R14", G, ziWeiInQianYi, [](Rx x) { return Qy(x).pairZuoYou != 0; }},
    {"R15", G, ziWeiInQianYi, [](Rx x) { return x.role(TianFu) == QianYi && Qy(x).jiSum >= 3; }},
    {"R16", G, ziWeiInQianYi, [](Rx x) { return x.role(TanLang) == QianYi && Qy(x).jiSum >= 2; }},
    {"R17", G, ziWeiInQianYi, [](Rx x) { return x.role(TianXiang) == QianYi && Qy(x).jiSum >= 3 && Qy(x).shaSum < 2; }},
    {"R18", G, ziWeiInQianYi, [](Rx x) { return x.role(QiSha) == QianYi && Qy(x).shaSum < 2; }},
    {"R19", N, ziWeiInQianYi, [](Rx x) {
         // Mixes palaces: 破军 must be in 迁移, while 天相 and the jiCount are taken from the 命宫, read
         // through PA rather than the square analysis.
         return x.role(PoJun) == QianYi && x.role(TianXiang) == Ming && x.PA(Ming).jiCount >= 1;
     }},
    {"R20", G, ziWeiInQianYi, [](Rx x) { return Qy(x).pairZuoYou && Qy(x).jiSum >= 2; }},
    {"R21", B, ziWeiInQianYi, [](Rx x) { return Qy(x).shaSum >= 4; }},
    {"R22", B, ziWeiInQianYi, [](Rx x) { return Qy(x).pairYangTuo && Qy(x).shaSum >= 3; }},
    {"R23", B, ziWeiInQianYi, [](Rx x) {
         // Sums four 0/1 flags and needs three. For example, a 火铃 pair, 大耗 and 天刑 with no 劫空 pair
         // gives 3 and fires.
         return (Qy(x).pairHuoLing != 0) + (Qy(x).hasDaHao != 0) + (Qy(x).hasTianXing != 0) + (Qy(x).pairJieKong != 0) >= 3;
     }},
    {"R24", B, ziWeiInQianYi, [](Rx x) { return x.role(LuCun) == QianYi; }},
    {"R25", G, ziWeiInQianYi, [](Rx x) {
         // All three are needed: 禄存 and 天马 both found by has on 迁移, plus at least one 禄 among the
         // square's transformations.
         return x.has(QianYi, LuCun) && x.has(QianYi, TianMa) && Qy(x).huaCount[Lu] >= 1;
     }},

    // 天机 in the 命宫.
    {"R26", N, nullptr, [](Rx x) { return x.role(TianJi) == Ming && x.role(TanLang) == x.bodyRole(); }},
    {"R27", N, nullptr, [](Rx x) {
         // Comparing 太阴's role with 天机's puts both in the 命宫, with 天机 at 寅 or 申.
         return x.role(TianJi) == Ming && oneOf(x.branch(TianJi), {Yin, Shen}) && x.role(TaiYin) == x.role(TianJi);
     }},

    // 天机 in 迁移.
    {"R28", N, tianJiInQianYi, always},
    {"R29", G, tianJiInQianYi, [](Rx x) {
         // 太阴 is looked up with sq and 禄存 with has, two different lookups.
         return x.sq(TaiYin, QianYi) && x.has(QianYi, LuCun) && Qy(x).huaCount[Lu] >= 1;
     }},
    {"R30", G, tianJiInQianYi, [](Rx x) { return x.sq(JuMen, QianYi) && Qy(x).siShaCount == 0; }},
    {"R31", N, tianJiInQianYi, [](Rx x) {
         // 巨门 must be in the 命宫 at 子 or 午, while 太阳 is in 迁移's squares and itself carries 忌.
         return x.role(JuMen) == Ming && oneOf(x.branch(JuMen), {Zi, Wu}) && x.sq(TaiYang, QianYi) && x.hua(TaiYang) == Ji;
     }},
    {"R32", N, tianJiInQianYi, [](Rx x) { return x.sq(TianLiang, QianYi); }},
    {"R33", G, tianJiInQianYi, [](Rx x) {
         // The last slot names R32, an earlier row of the same 天机 group.
         return Qy(x).jiSum >= 3 && x.has(QianYi, LuCun) && x.has(QianYi, TianMa);
     }, nullptr, "R32"},
    {"R34", B, tianJiInQianYi, [](Rx x) { return Qy(x).siShaCount >= 3; }},
    {"R35", B, tianJiInQianYi, [](Rx x) { return Qy(x).pairYangTuo + Qy(x).pairHuoLing + Qy(x).pairJieKong >= 2; }},
    {"R36", B, tianJiInQianYi, [](Rx x) { return x.role(TianMa) == QianYi && x.PA(QianYi).shaCount >= 1; }},
    {"R37", B, tianJiInQianYi, [](Rx x) { return Qy(x).siShaCount == 4; }},

    // 天机 in 仆役.
    {"R38", N, tianJiInPuYi, always},
    {"R39", V, tianJiInPuYi, always, byBrightness<TianJi>},
    {"R40", G, tianJiInPuYi, [](Rx x) { return x.role(TaiYin) == PuYi && br(x, TianJi) <= Wang; }},
    {"R41", N, tianJiInPuYi, [](Rx x) { return x.role(TaiYin) == PuYi && br(x, TianJi) >= Ping && Py(x).shaSum >= 3; }},
    {"R42", B, tianJiInPuYi, [](Rx x) {
         // Five terms are summed, and > 5 means at least 6. For example, 太阴 around (1), two 桃花
         // stars, one 忌, 天刑 and one 四煞 reach exactly 6.
         return x.sq(TaiYin, PuYi) + Py(x).taoHuaSum + Py(x).huaCount[Ji] + (Py(x).hasTianXing != 0) + Py(x).siShaCount > 5;
     }},
    {"R43", B, tianJiInPuYi, [](Rx x) { return x.role(JuMen) == PuYi; }},
    {"R44", B, tianJiInPuYi, [](Rx x) { return x.role(JuMen) == XiongDi; }},
    {"R45", B, tianJiInPuYi, [](Rx x) { return x.role(TianLiang) == PuYi && br(x, TianJi) <= Wang; }},
    {"R46", B, tianJiInPuYi, [](Rx x) { return x.role(TianLiang) == PuYi && Py(x).pairYangTuo; }},
    {"R47", G, tianJiInPuYi, [](Rx x) { return x.role(TianLiang) == XiongDi && x.PA(XiongDi).jiCount >= 1; }},
    {"R48", B, tianJiInPuYi, [](Rx x) { return Py(x).siShaCount == 4; }},
    {"R49", B, tianJiInPuYi, [](Rx x) { return Py(x).pairJieKong != 0; }},
    {"R50", B, tianJiInPuYi, [](Rx x) { return Py(x).hasDaHao != 0; }, nullptr, "R49"},
    {"R51", B, tianJiInPuYi, [](Rx x) { return Py(x).pairHuoLing != 0; }},
    {"R52", G, tianJiInPuYi, [](Rx x) { return Py(x).pairZuoYou || x.sq(SanTai, PuYi) || x.sq(BaZuo, PuYi); },
     [](Rx x, Sentence& s) {
         // k counts the three helpers, 0–3. Only all three gives 全. Because the test needs at
         // least one, k of 1 or 2 gives 少.
         const int k = (Py(x).pairZuoYou != 0) + x.sq(SanTai, PuYi) + x.sq(BaZuo, PuYi);
         s.say(k == 3 ? "全" : "少");
     }},
};

// Second table, run by ExplainRelationsExt with the same row layout as kRows.
const TopicRow kExtRows[] = {
    {"R53", B, nullptr, [](Rx x) { return x.branch(TaiYang) == Hai && x.branch(JuMen) == Si; }},

    // 太阳 in 迁移.
    {"R54", G, taiYangInQianYi, always},
    {"R55", N, taiYangInQianYi, [](Rx x) { return br(x, TaiYang) >= Ping; }},
    {"R56", B, taiYangInQianYi, [](Rx x) { return x.huaAny(TaiYang, Ji); }},
    {"R57", B, taiYangInQianYi, [](Rx x) { return x.role(JuMen) == QianYi; }},

    {"R58", B, nullptr, [](Rx x) {
         // Branch gap through wrap: 0 when 太阳 and 太阴 share a branch, 6 when they sit opposite. Any
         // other gap fails the row.
         const int d = RuleContext::wrap(x.branch(TaiYang) - x.branch(TaiYin));
         // Square analysis of the sun's palace, wherever the sun stands.
         const auto& s = x.SA(sunRole(x));
         // Needs the sun on one of the four listed branches, the pairing above, and either three
         // or more 煞 or two or more 忌 around it.
         return oneOf(x.branch(TaiYang), {Chou, Chen, Wei, Xu}) && (d == 0 || d == 6) &&
                (s.shaSum >= 3 || s.huaCount[Ji] >= 2);
     }},

    // 太阳 in 仆役.
    {"R59", G, taiYangInPuYi, [](Rx x) { return br(x, TaiYang) <= Wang || x.role(TaiYin) == PuYi; }},
    {"R60", G, taiYangInPuYi, [](Rx x) { return x.sq(TaiYin, PuYi) && Py(x).jiSum >= 3; }},
    {"R61", B, taiYangInPuYi, [](Rx x) { return Py(x).shaSum + 2 * (Py(x).pairJieKong != 0) >= 4 && br(x, TaiYang) >= Ping; }},
    {"R62", B, taiYangInPuYi, [](Rx x) { return x.sq(JuMen, PuYi); },
     [](Rx x, Sentence& s) {
         // The keyless say comes first. The 禄权 key is added after it only when 太阳 carries 禄 or 权
         // by huaAny.
         s.say();
         if (x.huaAny(TaiYang, Lu) || x.huaAny(TaiYang, Quan)) s.say("禄权");
     }},
    {"R63", B, taiYangInPuYi, [](Rx x) { return x.sq(TianLiang, PuYi) && x.branch(TaiYang) == You && Py(x).shaSum >= 2; }},
    {"R64", G, taiYangInPuYi, [](Rx x) { return x.sq(TianLiang, PuYi) && x.branch(TaiYang) == Mao && Py(x).jiSum >= 2; }},
    {"R65", B, taiYangInPuYi, [](Rx x) { return x.star(TaiYang).shaCount >= 1; }},
    {"R66", B, taiYangInPuYi, [](Rx x) { return x.role(DiKong) == PuYi && x.role(DiJie) == PuYi; }},

    {"R67", G, nullptr, sunWithLiangAndScholars},

    // 太阳 with 巨门.
    {"R68", G, sunWithJuMen, always},
    {"R69", G, sunWithJuMen, [](Rx x) { return x.SA(sunRole(x)).jiSum >= 3 && x.SA(sunRole(x)).huaCount[Lu] >= 1; }},
    {"R70", B, sunWithJuMen, [](Rx x) { return x.SA(sunRole(x)).huaCount[Ji] >= 2; }},
    {"R71", G, sunWithJuMen, [](Rx x) { return x.role(TianLiang) == sunRole(x) && br(x, TaiYang) <= Wang; }},
    {"R72", B, sunWithJuMen, [](Rx x) { return x.SA(sunRole(x)).shaSum >= 4; }},

    // 太阴 in 迁移.
    {"R73", N, taiYinInQianYi, always},
    {"R74", G, taiYinInQianYi, [](Rx x) { return br(x, TaiYin) <= Wang && Qy(x).jiSum >= 3; }},
    {"R75", B, taiYinInQianYi, [](Rx x) { return br(x, TaiYin) >= Xian && Qy(x).shaSum >= 4; }},
    {"R76", N, taiYinInQianYi, [](Rx x) { return x.role(TianJi) == QianYi; }},
    {"R77", G, taiYinInQianYi, [](Rx x) { return x.role(TianTong) == QianYi && Qy(x).jiSum >= 3; },
     [](Rx x, Sentence& s) {
         // Same pattern: the keyless sentence first, then the 子 key only when 太阴 sits at 子.
         s.say();
         if (x.branch(TaiYin) == Zi) s.say("子");
     }},
    {"R78", N, taiYinInQianYi, [](Rx x) { return x.role(HuoXing) == QianYi || x.role(QingYang) == QianYi; }},
    {"R79", B, taiYinInQianYi, [](Rx x) { return x.star(TaiYin).kongJieCount + x.in(DaHao, QianYi) >= 2; }},
    {"R80", B, taiYinInQianYi, [](Rx x) { return x.huaAny(TaiYin, Ji); }},
    {"R81", N, taiYinInQianYi, [](Rx x) { return x.bodyRole() == QianYi; }},

    // 太阴 in 仆役.
    {"R82", V, taiYinInPuYi, always, byBrightness<TaiYin>},
    {"R83", G, taiYinInPuYi, [](Rx x) { return x.role(TianJi) == PuYi; }},
    {"R84", N, taiYinInPuYi, [](Rx x) { return x.role(TaiYang) == PuYi; },
     [](Rx x, Sentence& s) {
         // Adds the 昌曲 key only when the 仆役 squares hold the 文昌/文曲 pair.
         s.say();
         if (Py(x).pairChangQu) s.say("昌曲");
     }},
    {"R85", G, taiYinInPuYi, [](Rx x) { return x.star(TaiYin).zuoYouCount >= 1; }},
    {"R86", B, taiYinInPuYi, [](Rx x) { return x.star(TaiYin).siShaCount >= 1; }},
    {"R87", B, taiYinInPuYi, [](Rx x) { return x.role(QingYang) == PuYi || x.role(TuoLuo) == PuYi; }, nullptr, "R86"},
    {"R88", N, taiYinInPuYi, [](Rx x) { return x.role(HuoXing) == PuYi || x.role(LingXing) == PuYi; }, nullptr, "R86"},
    {"R89", B, taiYinInPuYi, [](Rx x) { return x.star(TaiYin).kongJieCount >= 1; }},
    {"R90", B, taiYinInPuYi, [](Rx x) { return x.star(TaiYin).kongJieCount + x.in(DaHao, PuYi) >= 2; }},
    {"R91", B, taiYinInPuYi, [](Rx x) { return x.in(TianXing, PuYi); }},
    {"R92", B, taiYinInPuYi, [](Rx x) { return x.huaAny(TaiYin, Ji); }},

    {"R93", G, nullptr, [](Rx x) { return x.role(TanLang) == Ming; }},

    // 贪狼 in 迁移.
    {"R94", G, tanLangInQianYi, [](Rx x) {
         // Needs a jiSum of three or more plus both 禄 and 权 in the squares. 科 is not required,
         // unlike threeGood.
         return Qy(x).jiSum >= 3 && Qy(x).huaCount[Lu] >= 1 && Qy(x).huaCount[Quan] >= 1;
     }},
    {"R95", G, tanLangInQianYi, [](Rx x) { return x.role(WuQu) == QianYi; }},
    {"R96", N, tanLangInQianYi, [](Rx x) { return x.role(LianZhen) == QianYi; }},
    {"R97", G, tanLangInQianYi, [](Rx x) { return x.star(TanLang).jiCount >= 1; }},
    {"R98", G, tanLangInQianYi, [](Rx x) { return Qy(x).pairZuoYou || threeGood(Qy(x)); }},
    {"R99", B, tanLangInQianYi, [](Rx x) {
         // Any one of three is enough: a 煞 counted on 贪狼, 天刑 in 迁移, or 贪狼 carrying 忌.
         return x.star(TanLang).shaCount >= 1 || x.in(TianXing, QianYi) || x.huaAny(TanLang, Ji);
     }},
    {"R100", B, tanLangInQianYi, [](Rx x) {
         // Four stars through has plus the 大耗 flag give a range of 0–5, with a threshold of 3.
         return countHas(x, QianYi, {QingYang, TuoLuo, DiKong, DiJie}) + (Qy(x).hasDaHao != 0) >= 3;
     }},
    {"R101", B, tanLangInQianYi, [](Rx x) {
         // Either 咸池 and 天姚 are both around, or 廉贞 is in 迁移 on its own.
         return (x.sq(XianChi, QianYi) && x.sq(TianYao, QianYi)) || x.role(LianZhen) == QianYi;
     }},
    // ★ bare; ● with the 忌 clause; ☆ once the 煞 clause is joined.
    {"R102", V, tanLangInQianYi, [](Rx x) {
         // Needs branch 子 or 午, a jiSum of three or more, and either 禄 or 权 around.
         return oneOf(x.branch(TanLang), {Zi, Wu}) && Qy(x).jiSum >= 3 && (Qy(x).huaCount[Lu] >= 1 || Qy(x).huaCount[Quan] >= 1);
     },
     [](Rx x, Sentence& s) {
         // Kind starts at G and each later clause overwrites it. With both 忌 and 煞 the final kind
         // is B, and both keys follow the base sentence.
         s.kind = G;
         s.say();
         if (x.huaAny(TanLang, Ji)) {
             s.say("忌");
             s.kind = N;
         }
         // Checked after 忌, so 煞 decides the kind when both apply.
         if (Qy(x).shaSum >= 3) {
             s.say("煞");
             s.kind = B;
         }
     }},
    {"R103", B, tanLangInQianYi, [](Rx x) {
         // Both counts are needed: three 煞 and two 桃花.
         return oneOf(x.branch(TanLang), {Yin, Shen}) && Qy(x).shaSum >= 3 && Qy(x).taoHuaSum >= 2;
     }},
    {"R104", B, tanLangInQianYi, [](Rx x) { return oneOf(x.branch(TanLang), {Chen, Xu}) && Qy(x).jiSum < 2; }},

    // 贪狼 in 仆役.
    {"R105", B, tanLangInPuYi, [](Rx x) {
         // Needs 武曲 in 仆役, 擎羊 and 火星 found there by has, and a 忌 in the squares.
         return x.role(WuQu) == PuYi && x.has(PuYi, QingYang) && x.has(PuYi, HuoXing) && Py(x).huaCount[Ji] >= 1;
     }},
    {"R106", G, tanLangInPuYi, [](Rx x) {
         // Needs a bright 贪狼 and a tally of at least 4. For example, 左辅 and 右弼 both found by has
         // (2) plus 天魁 and 恩光 around (2) reach 4.
         return br(x, TanLang) <= Wang &&
                countHas(x, PuYi, {ZuoFu, YouBi}) + countAround(x, PuYi, {TianKui, TianYue, TianWu, TianFuStar, EnGuang}) >= 4;
     }},
    {"R107", B, tanLangInPuYi, [](Rx x) {
         // 陀罗 (0/1), 大耗 (0/1) and three stars around (0–3), needing 3 in total.
         return x.has(PuYi, TuoLuo) + (Py(x).hasDaHao != 0) + countAround(x, PuYi, {HongLuan, TianYao, YinSha}) >= 3;
     }},
    {"R108", B, tanLangInPuYi, [](Rx x) {
         // Same scheme with 地空/地劫 by has, 大耗, and TianYueStar and 阴煞 around.
         return countHas(x, PuYi, {DiKong, DiJie}) + (Py(x).hasDaHao != 0) + countAround(x, PuYi, {TianYueStar, YinSha}) >= 3;
     }},
    {"R109", G, tanLangInPuYi, [](Rx x) { return threeGood(Py(x)); }},
    {"R110", N, tanLangInPuYi, [](Rx x) { return oneOf(x.branch(TanLang), {Zi, Wu}); },
     [](Rx x, Sentence& s) {
         // The base sentence is always said. The 吉 key needs any jiSum and the 桃花 key two or more;
         // both can be added.
         s.say();
         if (Py(x).jiSum >= 1) s.say("吉");
         if (Py(x).taoHuaSum >= 2) s.say("桃花");
     }},
    {"R111", B, tanLangInPuYi, [](Rx x) { return oneOf(x.branch(TanLang), {Yin, Shen}) && Py(x).jiSum < 2; },
     [](Rx x, Sentence& s) {
         // The 忌 key needs both two 煞 and a 忌 in the squares.
         s.say();
         if (Py(x).shaSum >= 2 && Py(x).huaCount[Ji] >= 1) s.say("忌");
     }},
    {"R112", V, tanLangInPuYi, [](Rx x) { return oneOf(x.branch(TanLang), {Chen, Xu}); },
     [](Rx x, Sentence& s) {
         // Kind follows jiSum: 2 or more gives G with 吉, and fewer gives B with 凶.
         const bool good = Py(x).jiSum >= 2;
         s.kind = good ? G : B;
         s.say();
         s.say(good ? "吉" : "凶");
     }},

    {"R113", N, nullptr, [](Rx x) {
         // Looks at 福德 and 财帛 instead of either topic palace, with jiSum read from the 福德 squares.
         return x.role(TanLang) == FuDe && x.role(LianZhen) == CaiBo && x.SA(FuDe).jiSum >= 2;
     }},
};

}  // namespace

// Hands out both tables without running them.
TopicTables RelationsTables() { return {kRows, kExtRows}; }

// Full run: kRows first, then the extension rows.
void ExplainRelations(TopicRun& run) {
    run.Rows(kRows);
    ExplainRelationsExt(run);
}

// Runs the extension rows only.
void ExplainRelationsExt(TopicRun& run) { run.Rows(kExtRows); }
