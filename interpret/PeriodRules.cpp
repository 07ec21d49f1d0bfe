// The decade and year sentences of the period report: rows D1–D12 and TD1–TD2 (ExplainDecade,
// ExplainTanLangDecade), Y1–Y36 and TY1–TY11 (ExplainYear, ExplainTanLangYear), read on the period
// tables of the age; the five stars' period paragraphs from the "mingxian" texts.
#include "chart/ChartNames.h"
#include "interpret/ExplainFilter.h"
#include "interpret/PeriodReport.h"
#include "interpret/ReportTexts.h"
#include "platform/Format.h"
#include "platform/Text.h"

using namespace rules;

namespace {

// Text section passed to each TopicRun that ExplainDecade and ExplainYear make, so every row's
// sentence is looked up under this one name.
constexpr const char* kTexts = "period";

// Every helper below goes through T, which dereferences x.period, so x.period must be set before
// any row predicate or sayer runs.
const TPeriodTables& T(Rx x) { return *x.period; }
// starPeriodFlags is indexed by star id and holds ids 1..30 as filled by BuildStarPeriodFlags, so
// s must be in that range.
const TStarPeriodFlag& F(Rx x, int s) { return T(x).starPeriodFlags[s]; }
// Decade role of the star's palace, (decadeBranch - star branch) mod 12, so 0..11.
int d(Rx x, int s) { return F(x, s).decadeOffset; }      // X.d
int y(Rx x, int s) { return F(x, s).yearOffset; }        // X.y
// -1 when the decade stem turns the star into none of the four, so a comparison with Lu, Ke or Ji
// is then false.
int dhua(Rx x, int s) { return F(x, s).decadeHua; }      // X.dhua
int yhua(Rx x, int s) { return F(x, s).yearHua; }        // X.yhua
// 0..3: how many of the natal, decade and year layers turn the star into k; "> 0" means any layer,
// ">= 2" at least two.
int n(Rx x, int s, int k) { return F(x, s).huaLayers[k]; }  // X.n[k]
// Grid entries are indexed by the grid's own layer role: DG(x, 0) is the decade's life palace,
// YG(x, 0) the flow year's, and natalRole on an entry leads back to the natal chart.
const TGridPalace& DG(Rx x, int r) { return T(x).decadeGrid.palaces[RuleContext::wrap(r)]; }
const TGridPalace& YG(Rx x, int r) { return T(x).yearGrid.palaces[RuleContext::wrap(r)]; }
const TGridPalace& NG(Rx x, int r) { return T(x).natalGrid.palaces[RuleContext::wrap(r)]; }
const TGridSquare& DQ(Rx x, int r) { return T(x).decadeGrid.squares[RuleContext::wrap(r)]; }
const TGridSquare& YQ(Rx x, int r) { return T(x).yearGrid.squares[RuleContext::wrap(r)]; }
// The nominal age that SetPeriodAge wrote into the chart.
int age(Rx x) { return x.e.chart.age; }
// Branch of the chart's own lunarYearCycle; the flow year's branch is T(x).flowYearBranch.
int yearBranch(Rx x) { return x.e.chart.lunarYearCycle % 12; }
// Layers 0..2 compare a ring position of the year role, 10 and 11 search the decade and year
// flow-star codes; a role outside 0..11 gives false.
bool layer(Rx x, int v, int r, int l) { return StarInPeriodLayer(T(x), v, r, l); }
// hasCode keeps code c at index c - 1 and only for codes 1..7, so c must be in that range; 白虎 (8)
// is tested through layer instead.
bool hasCode(const TGridSquare& q, int code) { return q.hasCode[code - 1] != 0; }
// Only the decade and flow-year stems count here; a natal 忌 alone does not make this true.
bool yearJi(Rx x, int s) { return yhua(x, s) == Ji || dhua(x, s) == Ji; }

// Code numbers of the flow stars in the grids.
enum FlowCode { FlowYang = 4, FlowTuo = 5, FlowChang = 6, FlowQu = 7, BaiHu = 8 /* 岁建 ring */ };

// D11/D12 and Y30/Y31: a counts 刑 with the evil stars, b 空劫 with 大耗, in the natal squares of the
// layer's life palace.
int aCount(const TSquareAnalysis& S, const TGridSquare& Q) {
    // Each term is a bool, so a is 0..2; siShaCount 2 with 天刑 and yangTuoSum 2 gives 2.
    return (S.siShaCount >= 2 && S.hasTianXing) + (Q.yangTuoSum == 2 && S.hasTianXing);
}
// 0 or 1: both 空劫 and 大耗 must be present.
int bCount(const TSquareAnalysis& S) { return S.pairJieKong && S.hasDaHao; }
// The square analysis is taken at the natal role under the layer's life palace, while the
// flow-star square Q comes from the layer's grid at role 0.
int aDecade(Rx x) { return aCount(x.SA(DG(x, 0).natalRole), DQ(x, 0)); }
int bDecade(Rx x) { return bCount(x.SA(DG(x, 0).natalRole)); }
int aYear(Rx x) { return aCount(x.SA(YG(x, 0).natalRole), YQ(x, 0)); }
int bYear(Rx x) { return bCount(x.SA(YG(x, 0).natalRole)); }

// Row Y10, and also the exclusion in Y11 and Y12, so those two only fire when Y10 does not.
bool y10(Rx x) { return y(x, TaiYang) == FuMu && n(x, TaiYang, Ji) > 0; }

// 天刑 in the flow year's 父母 palace, or 白虎 of the 岁建 ring there (Y16, Y19).
bool mourning(Rx x) { return x.in(TianXing, YG(x, FuMu).natalRole) || layer(x, BaiHu, FuMu, 2); }

// A main star of 田宅 or 福德 turned 禄 by the decade stem (D10).
bool decadeLuAtHome(Rx x) {
    // x.P is read at the natal roles 田宅 and 福德.
    for (int r : {TianZhai, FuDe}) {
        const TPalaceInfo& p = x.P(r);
        // Only star ids 1..14 are counted as main stars here.
        for (int j = 0; j < p.starCount; ++j)
            if (p.starIds[j] >= 1 && p.starIds[j] <= 14 && dhua(x, p.starIds[j]) == Lu) return true;
    }
    return false;
}

// Y32: the flow 擎羊 and 陀罗 of each layer in year role 0 or 6.
int goatsFacing(Rx x) {
    // Layer 10 is the decade flow-star codes and 11 the year codes; each of the 2 × 2 pairs adds 1
    // when found in year role 命 or 迁移, so m is 0..4 and Y32 needs 3.
    int m = 0;
    for (int l : {10, 11})
        for (int code : {FlowYang, FlowTuo}) m += layer(x, code, Ming, l) || layer(x, code, QianYi, l);
    return m;
}

// Calls say() once without a variant, then say(variant) for each part whose flag is true, in the
// listed order; in D12, a > 0 and b == 0 says the base, then "a".
void clauses(Sentence& s, std::initializer_list<std::pair<const char*, bool>> parts) {
    s.say();
    for (auto [variant, on] : parts)
        if (on) s.say(variant);
}

// Rows D1–D5; ExplainDecade runs them before adding the stars' period paragraphs, then runs
// kDecadeRowsAfter, so the paragraphs fall between D5 and D6.
const TopicRow kDecadeRows[] = {
    {"D1", N, nullptr, [](Rx x) { return d(x, TianJi) == Ming; }},
    {"D2", N, nullptr, [](Rx x) { return d(x, TianJi) == GuanLu; }},
    {"D3", B, nullptr, [](Rx x) { return d(x, TaiYang) == Ming && n(x, TaiYang, Ji) > 0; }},
    {"D4", G, nullptr, [](Rx x) {
         // 太阳 at Chou in the decade life palace with 太阴 in the same palace, and a 禄 in at least
         // one layer of the natal 田宅 or 福德 palace.
         return d(x, TaiYang) == Ming && x.branch(TaiYang) == Chou && x.role(TaiYang) == x.role(TaiYin) &&
                (NG(x, TianZhai).huaLayers[Lu] > 0 || NG(x, FuDe).huaLayers[Lu] > 0);
     }},
    {"D5", G, nullptr, [](Rx x) {
         // The decade stem must be Geng and must turn 太阳 into 禄, with 巨门 in 太阳's palace.
         return d(x, TaiYang) == Ming && T(x).decadeStem == Geng && dhua(x, TaiYang) == Lu &&
                x.role(TaiYang) == x.role(JuMen);
     }},
};

const TopicRow kDecadeRowsAfter[] = {
    {"D6", G, nullptr, [](Rx x) {
         // S is the natal square analysis around 太阳's palace, joined below with the decade grid's
         // flow-star square at role 0.
         const TSquareAnalysis& S = x.SA(x.role(TaiYang));
         return d(x, TaiYang) == Ming && x.bright(TaiYang) <= Wang && S.jiSum >= 3 && S.shaSum <= 2 &&
                DQ(x, 0).flowJiSum > 2 && DQ(x, 0).yangTuoSum <= 1;
     }},
    {"D7", B, nullptr, [](Rx x) {
         const TSquareAnalysis& S = x.SA(x.role(TaiYang));
         return d(x, TaiYang) == Ming && x.bright(TaiYang) >= Ping && S.jiSum < 2 && S.shaSum >= 3 &&
                DQ(x, 0).flowJiSum < 2 && DQ(x, 0).yangTuoSum > 0;
     }},
    {"D8", N, nullptr, [](Rx x) { return d(x, TaiYin) == Ming; }},
    {"D9", B, nullptr, [](Rx x) { return d(x, TaiYin) == Ming && n(x, TaiYin, Ji) > 0; }},
    {"D10", G, nullptr, [](Rx x) {
         // Both 太阴 and 太阳 stand in the decade life palace, which is only possible when they share
         // a natal palace.
         return d(x, TaiYin) == Ming && d(x, TaiYang) == Ming && x.branch(TaiYin) == Chou && decadeLuAtHome(x);
     }},
    {"D11", G, nullptr, [](Rx x) {
         // Requires a == 0, b == 0 and no 忌 on 太阴 in any layer; D12 is the case where a or b is
         // positive.
         return d(x, TaiYin) == Ming && x.bright(TaiYin) <= Xian && aDecade(x) == 0 && bDecade(x) == 0 &&
                n(x, TaiYin, Ji) == 0;
     }},
    {"D12", N, nullptr, [](Rx x) { return d(x, TaiYin) == Ming && x.bright(TaiYin) >= Ping && (aDecade(x) > 0 || bDecade(x) > 0); },
     [](Rx x, Sentence& s) { clauses(s, {{"a", aDecade(x) > 0}, {"b", bDecade(x) > 0}}); }},
};

// Both rows need nominal age 16 or more.
const TopicRow kTanLangDecadeRows[] = {
    {"TD1", G, nullptr, [](Rx x) { return age(x) >= 16 && d(x, TanLang) == Ming; }},
    {"TD2", G, nullptr, [](Rx x) {
         return age(x) >= 16 && d(x, TanLang) == Ming && d(x, WuQu) == Ming && oneOf(x.branch(TanLang), {Chou, Wei});
     }},
};

// Rows Y1–Y9, run before the flow-year star paragraphs; kYearRowsAfter follows them.
const TopicRow kYearRows[] = {
    {"Y1", N, nullptr, [](Rx x) { return y(x, TianJi) == Ming; }},
    {"Y2", N, nullptr, [](Rx x) { return y(x, TianJi) == TianZhai && yearJi(x, TianJi); }},
    {"Y3", G, nullptr, [](Rx x) { return y(x, TianJi) == Ming && x.has(x.role(TianJi), TianMa); }},
    {"Y4", N, nullptr, [](Rx x) { return y(x, TianJi) == GuanLu; }},
    {"Y5", N, nullptr, [](Rx x) { return y(x, TianJi) == TianZhai; }},
    {"Y6", B, nullptr, [](Rx x) { return yhua(x, TianJi) == Ji && T(x).flowYearStem == Wu4; }},
    {"Y7", B, nullptr, [](Rx x) {
         // m counts the natal, decade and flow-year layers whose stem is Wu4 and which turn 天机
         // into 忌, so 0..3; a Wu4 birth year with natal 忌 plus a Wu4 flow year gives 2.
         const int m = (x.yearStem() == Wu4 && x.hua(TianJi) == Ji) + (T(x).decadeStem == Wu4 && dhua(x, TianJi) == Ji) +
                       (T(x).flowYearStem == Wu4 && yhua(x, TianJi) == Ji);
         // 天机 may be in 仆役 by natal role or by year role.
         return (x.role(TianJi) == PuYi || y(x, TianJi) == PuYi) && m >= 2;
     }},
    {"Y8", B, nullptr, [](Rx x) { return y(x, TaiYang) == Ming && n(x, TaiYang, Ji) > 0; }},
    {"Y9", G, nullptr, [](Rx x) {
         return y(x, TaiYang) == Ming && T(x).flowYearStem == Geng && yhua(x, TaiYang) == Lu &&
                x.role(TaiYang) == x.role(JuMen);
     }},
};

const TopicRow kYearRowsAfter[] = {
    {"Y10", B, nullptr, y10},
    {"Y11", N, nullptr, [](Rx x) {
         // r is 太阳's natal role, used for the 天马 and 禄存 tests.
         const int r = x.role(TaiYang);
         return y(x, TaiYang) == FuMu && !y10(x) && x.bright(TaiYang) <= Wang && x.has(r, TianMa) && x.has(r, LuCun);
     }},
    {"Y12", B, nullptr, [](Rx x) {
         const TSquareAnalysis& S = x.SA(x.role(TaiYang));
         // Natal sha of 太阳's square plus the flow 羊陀 of the year's 父母 square must reach 3, while
         // the matching 忌 totals stay under 3.
         return y(x, TaiYang) == FuMu && !y10(x) && S.shaSum + YQ(x, FuMu).yangTuoSum >= 3 &&
                S.jiSum + YQ(x, FuMu).flowJiSum < 3;
     }},
    {"Y13", N, nullptr, [](Rx x) {
         // Y13 and Y14 exclude each other: only one of 太阳 and 太阴 may be in the year's 子女 palace.
         return age(x) >= 20 && age(x) < 50 && y(x, TaiYang) == ZiNv && y(x, TaiYin) != ZiNv;
     }},
    {"Y14", N, nullptr, [](Rx x) {
         return age(x) >= 20 && age(x) < 50 && y(x, TaiYin) == ZiNv && y(x, TaiYang) != ZiNv;
     }},
    {"Y15", B, nullptr, [](Rx x) {
         // Mixes layers: 太阳 by decade role, the flow year's life palace by its natal role, 天机 by
         // natal role.
         return d(x, TaiYang) == GuanLu && n(x, TaiYang, Ji) > 0 && YG(x, 0).natalRole == CaiBo &&
                n(x, TianJi, Ji) > 0 && x.role(TianJi) == CaiBo;
     }},
    {"Y16", B, nullptr, [](Rx x) { return y(x, TaiYin) == TianZhai && yearJi(x, TaiYin); },
     [](Rx x, Sentence& s) {
         // The 孝 clause is added when the natal palace under the year's 田宅 has sha stars, or
         // mourning(x) holds.
         clauses(s, {{"孝", x.PA(YG(x, TianZhai).natalRole).shaCount > 0 || mourning(x)}});
     }},
    {"Y17", B, nullptr, [](Rx x) {
         const TSquareAnalysis& S = x.SA(x.role(TaiYin));
         const TGridSquare& Q = YQ(x, TianZhai);
         // Female charts only; x.sq(TaiYang, role of 太阴) needs 太阳 in 太阴's square, and either the
         // natal 桃花 with 昌曲 or the flow 鸾喜 with both flow 昌 and 曲.
         return x.female() && y(x, TaiYin) == TianZhai && yearJi(x, TaiYin) && x.sq(TaiYang, x.role(TaiYin)) &&
                n(x, TaiYang, Ji) > 0 && S.shaSum >= 1 &&
                ((S.taoHuaSum > 0 && S.pairChangQu) ||
                 (Q.luanXiSum > 0 && hasCode(Q, FlowChang) && hasCode(Q, FlowQu)));
     }},
    {"Y18", N, nullptr, [](Rx x) { return y(x, TaiYin) == TianZhai && yearJi(x, TaiYin); }},
    {"Y19", B, nullptr, [](Rx x) {
         // Needs flow 羊陀 in the year's 父母 entry or natal sha below it, together with mourning(x).
         return y(x, TaiYin) == FuMu &&
                (YG(x, FuMu).yangTuoCount > 0 || x.PA(YG(x, FuMu).natalRole).shaCount > 0) && mourning(x);
     }},
    {"Y20", N, nullptr, [](Rx x) { return y(x, TaiYin) == FuDe && (dhua(x, TaiYin) == Ke || yhua(x, TaiYin) == Ke); }},
    {"Y21", B, nullptr, [](Rx x) { return y(x, TaiYin) == QianYi && n(x, TaiYin, Ji) >= 2; }},
    {"Y22", N, nullptr, [](Rx x) { return age(x) >= 18 && age(x) <= 55 && y(x, TaiYin) == ZiNv; }},
    {"Y23", B, nullptr, [](Rx x) {
         // Flow 擎羊 and 陀罗 together in the year's 兄弟 square, or a natal 羊陀 pair in 太阴's square.
         const TGridSquare& Q = YQ(x, XiongDi);
         return y(x, TaiYin) == XiongDi && x.bright(TaiYin) >= Ping &&
                ((hasCode(Q, FlowYang) && hasCode(Q, FlowTuo)) || x.SA(x.role(TaiYin)).pairYangTuo);
     }},
    {"Y24", G, nullptr, [](Rx x) {
         // The branch tested against Chen and Xu is the chart's lunarYearCycle branch, not the
         // flow year's.
         return y(x, TaiYin) == Ming && oneOf(x.branch(TaiYin), {Chou, Wei}) && oneOf(yearBranch(x), {Chen, Xu}) &&
                YG(x, 0).yangTuoCount == 0 && n(x, TaiYin, Ji) == 0;
     }},
    {"Y25", V, nullptr, [](Rx x) { return (y(x, TaiYin) == Ming || y(x, TianTong) == Ming) && oneOf(yearBranch(x), {Hai, Mao, Wei}); },
     [](Rx x, Sentence& s) {
         // Stems Yi, Bing, Ding and Ji6 say "吉" with kind 1; any other stem says "凶" with kind -1.
         const bool good = oneOf(x.yearStem(), {Yi, Bing, Ding, Ji6});
         s.say();
         s.say(good ? "吉" : "凶");
         s.kind = good ? 1 : -1;
     }},
    {"Y26", N, nullptr, [](Rx x) { return y(x, TaiYin) == Ming; }},
    {"Y27", B, nullptr, [](Rx x) { return y(x, TaiYin) == Ming && n(x, TaiYin, Ji) > 0; }},
    {"Y28", B, nullptr, [](Rx x) { return x.role(TaiYin) == Ming && n(x, TaiYin, Ji) >= 2 && yhua(x, TaiYin) == Ji; }},
    {"Y29", N, nullptr, [](Rx x) { return y(x, TaiYin) == Ming && (yhua(x, TaiYin) == Ke || dhua(x, TaiYin) == Ke); }},
    {"Y30", G, nullptr, [](Rx x) {
         return y(x, TaiYin) == Ming && x.bright(TaiYin) <= Xian && aYear(x) == 0 && bYear(x) == 0 && n(x, TaiYin, Ji) == 0;
     }},
    {"Y31", B, nullptr, [](Rx x) { return y(x, TaiYin) == Ming && x.bright(TaiYin) >= Ping && (aYear(x) > 0 || bYear(x) > 0); },
     [](Rx x, Sentence& s) { clauses(s, {{"a", aYear(x) > 0}, {"b", bYear(x) > 0}}); }},
    {"Y32", B, nullptr, [](Rx x) {
         // 火星 shares 太阳's natal role r; 擎羊 and 陀罗 each stand in r or its opposite (r + 6) % 12.
         const int r = x.role(TaiYang);
         return r == x.role(HuoXing) && oneOf(x.role(QingYang), {r, (r + 6) % 12}) &&
                oneOf(x.role(TuoLuo), {r, (r + 6) % 12}) && oneOf(y(x, TaiYang), {Ming, QianYi}) && goatsFacing(x) >= 3;
     }},
    {"Y33", B, nullptr, [](Rx x) {
         // YQ is taken at 天机's own year role, which the first test limits to 命 or 迁移.
         return oneOf(y(x, TianJi), {Ming, QianYi}) && yearJi(x, TianJi) &&
                x.SA(x.role(TianJi)).shaSum + YQ(x, y(x, TianJi)).yangTuoSum >= 6;
     }},
    {"Y34", B, nullptr, [](Rx x) { return y(x, TaiYang) == Ming && x.branch(TaiYang) == Mao && x.branch(QingYang) == You; }},
    {"Y35", B, nullptr, [](Rx x) {
         // All three of natal role 命, 天刑 in the square and year role 命 are needed.
         return x.bright(TaiYang) >= Ping && x.role(TaiYang) == Ming && x.SA(x.role(TaiYang)).hasTianXing &&
                y(x, TaiYang) == Ming;
     }},
    {"Y36", B, nullptr, [](Rx x) {
         // 白虎 of the 岁建 ring must be in year role 命 or 迁移.
         return n(x, TaiYang, Ji) > 0 && x.SA(x.role(TaiYang)).hasTianXing && oneOf(y(x, TaiYang), {Ming, QianYi}) &&
                (layer(x, BaiHu, Ming, 2) || layer(x, BaiHu, QianYi, 2));
     }},
};

// TY1 has no age limit: ExplainTanLangYear runs it before its age-16 check.
const TopicRow kTanLangYearFirst[] = {
    {"TY1", B, nullptr, [](Rx x) { return y(x, TanLang) == QianYi && n(x, TanLang, Ji) > 0; }},
};

// Shared by TY2–TY9 and TY11: nominal age 16 or more and 贪狼 in the given year role.
bool tanLangIn(Rx x, int r) { return age(x) >= 16 && y(x, TanLang) == r; }

const TopicRow kTanLangYearRows[] = {
    {"TY2", B, nullptr, [](Rx x) {
         // Both flow 擎羊 and 陀罗 must be present in the flow year's life square.
         return tanLangIn(x, Ming) && hasCode(YQ(x, 0), FlowYang) && hasCode(YQ(x, 0), FlowTuo);
     }},
    {"TY3", B, nullptr, [](Rx x) { return tanLangIn(x, Ming) && y(x, LianZhen) == Ming; }},
    {"TY4", N, nullptr, [](Rx x) {
         // The sayer always adds "末" last, after "女" for female charts.
         return tanLangIn(x, Ming) && y(x, LianZhen) == Ming && oneOf(x.branch(TanLang), {Si, Hai});
     },
     [](Rx x, Sentence& s) { clauses(s, {{"女", x.female()}, {"末", true}}); }},
    {"TY5", B, nullptr, [](Rx x) { return tanLangIn(x, ZiNv) && n(x, TanLang, Ji) > 0; }},
    {"TY6", B, nullptr, [](Rx x) {
         // 仆役 by year role; suiJianPos 3 or 8 there counts, and so does a flow 羊陀 total of 3 or
         // more.
         return tanLangIn(x, PuYi) && n(x, TanLang, Ji) > 0 &&
                (YQ(x, PuYi).yangTuoSum >= 3 || oneOf(T(x).yearRings[PuYi].suiJianPos, {3, 8}));
     },
     [](Rx x, Sentence& s) {
         // The two clause flags repeat the two alternatives of the predicate, so at least one is
         // added.
         clauses(s, {{"煞", YQ(x, PuYi).yangTuoSum >= 3}, {"讼", oneOf(T(x).yearRings[PuYi].suiJianPos, {3, 8})}});
     }},
    {"TY7", B, nullptr, [](Rx x) {
         // 火星 or 铃星 in the year's 田宅 palace, or 大耗 in 贪狼's natal palace.
         return tanLangIn(x, TianZhai) && x.bright(TanLang) >= Ping &&
                (y(x, HuoXing) == TianZhai || y(x, LingXing) == TianZhai || x.in(DaHao, x.role(TanLang)));
     }},
    {"TY8", N, nullptr, [](Rx x) { return tanLangIn(x, TianZhai) && (n(x, TanLang, Lu) > 0 || n(x, TanLang, Ji) > 0); },
     [](Rx x, Sentence& s) { clauses(s, {{"禄", n(x, TanLang, Lu) > 0}, {"忌", n(x, TanLang, Ji) > 0}}); }},
    {"TY9", B, nullptr, [](Rx x) {
         // 贪狼 at Yin with 火星 in its palace and 忌 from at least two layers.
         return tanLangIn(x, TianZhai) && x.branch(TanLang) == Yin && x.has(x.role(TanLang), HuoXing) &&
                n(x, TanLang, Ji) >= 2;
     }},
    {"TY10", G, nullptr, [](Rx x) { return age(x) >= 16 && (y(x, TanLang) == Ming || y(x, WuQu) == Ming); }},
    {"TY11", V, nullptr, [](Rx x) { return tanLangIn(x, Ming); },
     [](Rx x, Sentence& s) {
         // kind starts at 0 and each later match overwrites it, so "色" decides last; with both 火铃
         // and 色 present, kind ends at -1.
         const TGridSquare& Q = YQ(x, 0);
         s.say();
         s.kind = 0;
         if (Q.yangTuoSum >= 3 && Q.huaSum[Ji] > 0) {
             s.say("凶"), s.kind = -1;
         } else if (Q.flowJiSum >= 3 && Q.huaSum[Lu] > 0 && Q.huaSum[Quan] > 0 && Q.huaSum[Ke] > 0) {
             s.say("吉"), s.kind = 1;
         }
         const int r = x.role(TanLang);
         if (x.sq(HuoXing, r) && x.sq(LingXing, r)) s.say("火铃"), s.kind = 1;
         if (x.sq(XianChi, r) && x.sq(TianYao, r)) s.say("色"), s.kind = -1;
     }},
};

}  // namespace

// Below nominal age 16, no TD row is tried.
void ExplainTanLangDecade(TopicRun& run) {
    if (age(run.x) < 16) return;
    run.Rows(kTanLangDecadeRows);
}

// TY1 runs at every age; TY2–TY11 only from 16.
void ExplainTanLangYear(TopicRun& run) {
    run.Rows(kTanLangYearFirst);
    if (age(run.x) >= 16) run.Rows(kTanLangYearRows);
}

// Only stars at role 0 of the chosen layer yield a paragraph, each prefixed by a heading with the
// branch pair and star name.
std::string ExplainStarInPeriodPalace(Rx x, const std::vector<std::string>& mingXian, int mode) {
    static const struct {
        int star;
        const char* key;
    } stars[5] = {{ZiWei, "Terav"}, {TianJi, "TianJi"}, {TaiYang, "TaiYang"}, {TaiYin, "TaiYin"}, {TanLang, "TanLang"}};
    // Stem 0 is read as 10, so s runs 1..10.
    int s = x.yearStem();
    if (s == 0) s = 10;
    std::string out;
    for (const auto& st : stars) {
        // Mode 0 reads the decade role, any other mode the year role; stars outside role 0 are
        // skipped.
        if ((mode == 0 ? d(x, st.star) : y(x, st.star)) != 0) continue;
        const int branch = x.branch(st.star);
        // Branch and its opposite share p (1..6); with branch 8 and s = 3, p = 2 and the line read
        // is 1 * 11 + 3 = 14.
        int p = branch % 6;
        if (p == 0) p = 6;
        const std::string line = ReadMingxianLine(mingXian, st.key, (p - 1) * 11 + s);
        // Lines shorter than 10 GBK units give no paragraph.
        if (text::gbkLength(line) < 10) continue;
        // Paragraphs are joined by CRLF.
        if (!out.empty()) out += "\r\n";
        out += strfmt("%s位于%s、%s，%s入此二宫，则在此期间：", mode == 0 ? "大限宫" : "流年宫",
                      chart_names::BranchNames[branch], chart_names::BranchNames[(branch + 6) % 12],
                      chart_names::StarNames[st.star]);
        out += line;
    }
    return out;
}

std::string ExplainDecade(Rx x, MExplainFilter& filter, const std::vector<std::string>& mingXian,
                          std::vector<FiredRow>* trace) {
    // The filter is reused between ages, so it is cleared before any row adds to it.
    filter.Clear();
    TopicRun run(x, filter, kTexts, trace);
    run.Rows(kDecadeRows);
    // The paragraphs enter the filter as one neutral item, placed between the two row groups.
    std::string stars = ExplainStarInPeriodPalace(x, mingXian, 0);
    if (!stars.empty()) filter.AddNeutral(std::move(stars));
    run.Rows(kDecadeRowsAfter);
    ExplainTanLangDecade(run);
    // Compose builds the result from everything added since Clear.
    return filter.Compose();
}

std::string ExplainYear(Rx x, MExplainFilter& filter, const std::vector<std::string>& mingXian,
                        std::vector<FiredRow>* trace) {
    // Cleared first for the same reason as in ExplainDecade.
    filter.Clear();
    TopicRun run(x, filter, kTexts, trace);
    run.Rows(kYearRows);
    std::string stars = ExplainStarInPeriodPalace(x, mingXian, 1);
    if (!stars.empty()) filter.AddNeutral(std::move(stars));
    run.Rows(kYearRowsAfter);
    ExplainTanLangYear(run);
    return filter.Compose();
}

// The vectors are built once and kept static, so the returned spans stay valid for the program's
// lifetime.
PeriodRowTables PeriodRows() {
    static const std::vector<TopicRow> decade = [] {
        std::vector<TopicRow> v(std::begin(kDecadeRows), std::end(kDecadeRows));
        v.insert(v.end(), std::begin(kDecadeRowsAfter), std::end(kDecadeRowsAfter));
        return v;
    }();
    static const std::vector<TopicRow> year = [] {
        std::vector<TopicRow> v(std::begin(kYearRows), std::end(kYearRows));
        v.insert(v.end(), std::begin(kYearRowsAfter), std::end(kYearRowsAfter));
        // TY1 is listed with the year rows, since it runs outside the age-16 check.
        v.insert(v.end(), std::begin(kTanLangYearFirst), std::end(kTanLangYearFirst));
        return v;
    }();
    // The TD rows and TY2–TY11 are returned as their own tables.
    return {decade, kTanLangDecadeRows, year, kTanLangYearRows};
}
