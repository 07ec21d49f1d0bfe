// Topic 父母家人 (the 父母 palace, the 兄弟 palace for brothers and sisters, and for 太阳 and 太阴
// the 命宫): rows F1–F53 of ExplainParents and F54–F109 of ExplainParentsExt; sentences in
// texts/topic_parents.txt.
#include "interpret/Topics.h"

using namespace rules;

namespace {

// Brightness level of a star; rows compare it with <= and >= against Wang, Ping, Xian and LuoXian,
// so they rely on those levels being ordered by number, e.g. <= Wang takes Wang and every level
// numbered below it.
int br(Rx x, int star) { return x.bright(star); }
// Shorthands for the three-square analysis of the 兄弟 and 父母 palaces, which most rows below read
// for their sums and counts.
const TSquareAnalysis& Sib(Rx x) { return x.SA(XiongDi); }
const TSquareAnalysis& Par(Rx x) { return x.SA(FuMu); }
bool inSib(Rx x, int star) { return x.in(star, XiongDi); }
bool inPar(Rx x, int star) { return x.in(star, FuMu); }
// F78 and F79 pass the returned key to say as their sentence variant, so the variant follows the
// chart's sex.
const char* sexVariant(Rx x) { return x.male() ? "男" : "女"; }

// Born between the 戌 and the 寅 hour.
bool nightBirth(Rx x) { return oneOf(x.e.chart.hourCycle % 12, {Xu, Hai, Zi, Chou, Yin}); }

// [tests] in a sum.
int count(std::initializer_list<bool> tests) {
    // Each true test adds one, so count({a, b, c}) >= 2 means at least two of the tests hold; an
    // empty list gives 0.
    int n = 0;
    for (bool t : tests) n += t;
    return n;
}

// n of the 太阳 in 父母 group.
int sunHarm(Rx x) { return (Par(x).hasTianXing != 0) + Par(x).huaCount[Ji] + Par(x).shaSum; }

// Guards for the star groups: each checks that the star sits in the given palace, and every row in
// a group repeats its guard.
bool ziWeiInSib(Rx x) { return inSib(x, ZiWei); }
bool ziWeiInPar(Rx x) { return inPar(x, ZiWei); }
bool tianJiInSib(Rx x) { return inSib(x, TianJi); }
bool tianJiInPar(Rx x) { return inPar(x, TianJi); }
// The 命宫 guards call x.in directly because the Sib and Par helpers cover only 兄弟 and 父母.
bool taiYangInMing(Rx x) { return x.in(TaiYang, Ming); }
bool taiYangInPar(Rx x) { return inPar(x, TaiYang); }
bool taiYangInSib(Rx x) { return inSib(x, TaiYang); }
bool taiYinInMing(Rx x) { return x.in(TaiYin, Ming); }
bool taiYinInSib(Rx x) { return inSib(x, TaiYin); }
bool taiYinInPar(Rx x) { return inPar(x, TaiYin); }
bool tanLangInSib(Rx x) { return inSib(x, TanLang); }
bool tanLangInPar(Rx x) { return inPar(x, TanLang); }

// A null function pointer named always; rows that put it in the test slot leave the verdict to
// their guard and to how TopicRun::Rows handles a null test.
constexpr bool (*always)(Rx) = nullptr;

// Each row gives an id, a kind, a guard and a test, then optionally a sentence callback and a
// linked row id; rows with a null guard belong to no star group.
const TopicRow kRows[] = {
    // General rows.
    {"F1", B, nullptr, [](Rx x) {
         return oneOf(x.branch(TianJi), {Zi, Wu}) &&
                (x.branch(HuoXing) == x.branch(TianJi) || x.branch(LingXing) == x.branch(TianJi));
     }},
    {"F2", B, nullptr, [](Rx x) { return x.ji(XiongDi) && x.PA(XiongDi).shaCount >= 1; }},
    {"F3", N, nullptr, [](Rx x) {
         // Any single 化禄, 化权 or 化科 among the 兄弟 squares is enough, but it must be combined with a
         // jiCount of at least one from PA.
         const auto& h = Sib(x).huaCount;
         return (h[Lu] >= 1 || h[Quan] >= 1 || h[Ke] >= 1) && x.PA(XiongDi).jiCount >= 1;
     }},

    // 紫微 in 兄弟.
    {"F4", N, ziWeiInSib, always},
    {"F5", G, ziWeiInSib, [](Rx x) { return Sib(x).jiSum >= 3; }},
    {"F6", G, ziWeiInSib, [](Rx x) { return x.sq(TianFu, XiongDi); }},
    {"F7", N, ziWeiInSib, [](Rx x) { return inSib(x, TanLang); },
     [](Rx x, Sentence& s) { s.say(Sib(x).shaSum < 3 || Sib(x).huaCount[Ji] < 2 ? "三" : "二"); }},
    {"F8", G, ziWeiInSib, [](Rx x) { return inSib(x, TianXiang); }},
    {"F9", V, ziWeiInSib, [](Rx x) { return inSib(x, QiSha); },
     [](Rx x, Sentence& s) {
         // The row stays mild unless the sha sum reaches 3 and the 化忌 count also reaches 2. For
         // example, shaSum 4 with one 化忌 still gives 平 and kind N. F7 uses the same split to
         // choose 三 or 二.
         const bool mild = Sib(x).shaSum < 3 || Sib(x).huaCount[Ji] < 2;
         s.kind = mild ? N : B;
         s.say(mild ? "平" : "煞");
     }},
    {"F10", N, ziWeiInSib, [](Rx x) { return Sib(x).siShaCount == 4; }},
    {"F11", N, ziWeiInSib, [](Rx x) { return inSib(x, PoJun); }},
    {"F12", N, ziWeiInSib, [](Rx x) { return inSib(x, ZuoFu) && inSib(x, YouBi); }},
    {"F13", G, ziWeiInSib, [](Rx x) { return x.PA(XiongDi).jiCount >= 1; }},
    {"F14", B, ziWeiInSib, [](Rx x) { return Sib(x).shaSum + (Sib(x).hasTianXing != 0) > 3; }},
    {"F15", G, ziWeiInSib, [](Rx x) { return inSib(x, LuCun); }},
    {"F16", N, ziWeiInSib, [](Rx x) { return x.has(XiongDi, TianMa); }},

    // 紫微 in 父母.
    {"F17", N, ziWeiInPar, always},
    {"F18", G, ziWeiInPar, [](Rx x) { return inPar(x, TianFu); }},
    {"F19", B, ziWeiInPar, [](Rx x) { return inPar(x, TanLang); },
     [](Rx x, Sentence& s) { s.say(Par(x).siShaCount < 2 ? "平" : "煞"); }},
    {"F20", G, ziWeiInPar, [](Rx x) { return inPar(x, TianXiang); }},
    {"F21", V, ziWeiInPar, [](Rx x) { return inPar(x, QiSha); },
     [](Rx x, Sentence& s) {
         // 吉 takes priority, so jiSum 2 with shaSum 5 still gives G; only when neither threshold
         // is met is s.none() called instead of say.
         if (Par(x).jiSum >= 2) {
             s.kind = G;
             s.say("吉");
         } else if (Par(x).shaSum >= 3) {
             s.kind = B;
             s.say("煞");
         } else {
             s.none();
         }
     }},
    {"F22", B, ziWeiInPar, [](Rx x) { return inPar(x, PoJun); }},
    {"F23", B, ziWeiInPar, [](Rx x) { return Par(x).shaSum >= 4; }},
    {"F24", B, ziWeiInPar, [](Rx x) { return Par(x).pairYangTuo != 0; }},

    // 天机 in 兄弟.
    {"F25", B, tianJiInSib, always},
    {"F26", N, tianJiInSib, [](Rx x) {
         // Passes when 天机 is at Wang or a lower-numbered level, or when 巨门, 天梁 or 太阴 appears
         // anywhere in the 兄弟 squares.
         return br(x, TianJi) <= Wang || x.sq(JuMen, XiongDi) || x.sq(TianLiang, XiongDi) || x.sq(TaiYin, XiongDi);
     }},
    {"F27", B, tianJiInSib, [](Rx x) { return br(x, TianJi) >= Ping; }},
    {"F28", B, tianJiInSib, [](Rx x) {
         // Four kinds of harm, each counted once: a 羊陀 pair plus 天马 gives 2 and fires, while 羊陀
         // alone gives 1 and does not.
         return count({Sib(x).pairYangTuo != 0, Sib(x).pairHuoLing != 0, Sib(x).hasTianXing != 0, x.has(XiongDi, TianMa)}) >= 2;
     }},
    {"F29", B, tianJiInSib, [](Rx x) { return x.branch(TianLiang) == x.branch(TianJi) && oneOf(x.branch(TianJi), {Chen, Xu}); }},
    {"F30", B, tianJiInSib, [](Rx x) { return inSib(x, TianLiang) && inSib(x, TianXing); }},
    {"F31", B, tianJiInSib, [](Rx x) { return inSib(x, JuMen) && x.ji(XiongDi); }},
    {"F32", B, tianJiInSib, [](Rx x) { return inSib(x, TaiYin) && x.has(XiongDi, LuCun) && x.sq(TianWu, XiongDi); }},
    {"F33", N, tianJiInSib, [](Rx x) { return x.huaAny(TianJi, Ji) && Sib(x).pairZuoYou; }},
    {"F34", G, tianJiInSib, [](Rx x) { return inSib(x, LuCun); }},
    {"F35", G, tianJiInSib, [](Rx x) { return x.PA(XiongDi).jiCount >= 1; }},
    {"F36", N, tianJiInSib, [](Rx x) { return br(x, TianJi) >= Ping; }},
    {"F37", G, tianJiInSib, [](Rx x) { return inSib(x, TaiYin) && x.PA(XiongDi).shaCount == 0; }},
    {"F38", B, tianJiInSib, [](Rx x) { return inSib(x, JuMen) && br(x, TianJi) <= Wang && x.PA(XiongDi).shaCount == 0; }},
    {"F39", G, tianJiInSib, [](Rx x) { return inSib(x, TianLiang) && x.PA(XiongDi).shaCount == 0; }},
    {"F40", B, tianJiInSib, [](Rx x) { return x.PA(XiongDi).shaCount >= 2; }},

    // 天机 in 父母.
    {"F41", N, tianJiInPar, always},
    {"F42", V, tianJiInPar, always,
     [](Rx x, Sentence& s) {
         // Levels from Xian upward pick the 陷 variant with kind B, and anything below picks 庙 with
         // kind G.
         const bool dim = br(x, TianJi) >= Xian;
         s.kind = dim ? B : G;
         s.say(dim ? "陷" : "庙");
     }},
    {"F43", N, tianJiInPar, [](Rx x) { return inPar(x, TianLiang) && x.huaAny(TianLiang, Ke) && Par(x).jiSum >= 2; }},
    {"F44", B, tianJiInPar, [](Rx x) { return oneOf(x.branch(TianJi), {Chou, Wei}) && oneOf(x.branch(PoJun), {Zi, Wu}); }},
    {"F45", G, tianJiInPar, [](Rx x) { return inPar(x, TaiYin); }},
    {"F46", G, tianJiInPar, [](Rx x) { return x.sq(TaiYin, FuMu) && x.sq(TianLiang, FuMu); }},
    {"F47", N, tianJiInPar, [](Rx x) { return inPar(x, JuMen); }},
    {"F48", B, tianJiInPar, [](Rx x) { return br(x, TianJi) >= Ping && Par(x).shaSum >= 2; }, nullptr, "F47"},
    {"F49", B, tianJiInPar, [](Rx x) { return inPar(x, TianMa); }},
    {"F50", B, tianJiInPar, [](Rx x) { return Par(x).taoHuaSum >= 2 && x.has(FuMu, TianMa); }},
    {"F51", B, tianJiInPar, [](Rx x) {
         // Like F28 around 父母, but counts the 劫空 pair in place of 天马.
         return count({Par(x).pairYangTuo != 0, Par(x).pairHuoLing != 0, Par(x).pairJieKong != 0, Par(x).hasTianXing != 0}) >= 2;
     }},

    // After the 天机 groups.
    {"F52", B, nullptr, [](Rx x) {
         // Has no guard; any two of 天刑, 羊陀 or at least two 化忌 around 父母 fire it.
         return count({Par(x).hasTianXing != 0, Par(x).pairYangTuo != 0, Par(x).huaCount[Ji] >= 2}) >= 2;
     }},
    {"F53", B, nullptr, [](Rx x) {
         // Reads the squares of whichever palace holds 天机, so unlike F28 and F51 it can look
         // outside 兄弟 and 父母. Three of the five harms are needed.
         const int r = x.role(TianJi);
         const TSquareAnalysis& q = x.SA(r);
         return count({q.pairYangTuo != 0, q.pairHuoLing != 0, q.pairJieKong != 0, q.huaCount[Ji] >= 1, x.sq(JuMen, r)}) >= 3;
     }},
};

const TopicRow kExtRows[] = {
    // 太阳 in the 命宫.
    {"F54", N, taiYangInMing, always},
    {"F55", B, taiYangInMing, [](Rx x) { return br(x, TaiYang) == LuoXian; }},
    {"F56", B, taiYangInMing, [](Rx x) {
         const TSquareAnalysis& m = x.SA(Ming);
         return x.branch(TaiYang) == Hai && x.has(Ming, LuCun) && x.has(Ming, TianMa) && m.huaCount[Lu] >= 1;
     }},

    {"F57", B, nullptr, [](Rx x) {
         // Fires when 太阳 and 太阴 share a palace and 擎羊 or 陀罗 sits in that same palace.
         const int r = x.role(TaiYang);
         return x.role(TaiYin) == r && (x.in(QingYang, r) || x.in(TuoLuo, r));
     }},

    // 太阳 in 父母.
    {"F58", V, taiYangInPar, [](Rx x) { return sunHarm(x) >= 4 || br(x, TaiYang) <= Wang; },
     [](Rx x, Sentence& s) {
         // The test lets a bright sun through even with heavy harm, so this callback decides. A
         // sunHarm of 4 or more gives 煞 and B before brightness is looked at. sunHarm adds 1 for a
         // 天刑 to the 化忌 count and the sha sum, so a 天刑, two 化忌 and shaSum 1 make 4.
         const bool harmed = sunHarm(x) >= 4;
         s.kind = harmed ? B : G;
         s.say(harmed ? "煞" : "吉");
     }},
    {"F59", G, taiYangInPar, [](Rx x) {
         // The G counterpart of F58's good case, narrowed to 太阳 in 午 with a bright 天梁 in 子.
         return sunHarm(x) < 4 && br(x, TaiYang) <= Wang && x.branch(TaiYang) == Wu && x.branch(TianLiang) == Zi &&
                br(x, TianLiang) <= Wang;
     }},
    {"F60", B, taiYangInPar, [](Rx x) { return inPar(x, JuMen); },
     [](Rx x, Sentence& s) { s.say(Par(x).shaSum >= 3 ? "煞" : "平"); }},
    {"F61", B, taiYangInPar, [](Rx x) { return x.star(TaiYang).shaCount >= 1; }},
    {"F62", B, taiYangInPar, [](Rx x) { return inPar(x, TianLiang) && x.branch(TianLiang) == You && Par(x).shaSum >= 3; }},
    {"F63", B, taiYangInPar, [](Rx x) { return inPar(x, TaiYin) && x.star(TaiYang).shaCount >= 1; }},
    {"F64", B, taiYangInPar, [](Rx x) { return inPar(x, TaiYin) && x.huaAny(TaiYang, Ji); }},

    // 太阳 in 兄弟.
    {"F65", V, taiYangInSib, [](Rx x) { return inSib(x, TaiYin); },
     [](Rx x, Sentence& s) {
         // say() first takes the base sentence. A 太阳 at Xian or any lower-numbered level keeps it
         // under G, and only levels above Xian add the 陷 variant under N. F70 repeats this.
         s.say();
         if (br(x, TaiYang) <= Xian) {
             s.kind = G;
         } else {
             s.kind = N;
             s.say("陷");
         }
     }},
    {"F66", B, taiYangInSib, [](Rx x) { return x.branch(TaiYang) == Chou; }},
    {"F67", B, taiYangInSib, [](Rx x) { return x.branch(TaiYang) == Wei; }},
    {"F68", N, taiYangInSib, [](Rx x) { return inSib(x, JuMen) && x.star(JuMen).shaCount == 0; }},
    {"F69", V, taiYangInSib, [](Rx x) { return x.sq(JuMen, XiongDi); },
     [](Rx x, Sentence& s) {
         // All three parts must hold: few 吉 or two or more 煞, a night hour, and 太阳 at Ping or
         // beyond. For example, jiSum 4 with shaSum 1 makes the first part false and gives 平.
         // nightBirth takes hourCycle modulo 12, so it assumes the branch constants equal those
         // remainders.
         const bool dark = (Sib(x).jiSum < 3 || Sib(x).shaSum >= 2) && nightBirth(x) && br(x, TaiYang) >= Ping;
         s.kind = dark ? B : N;
         s.say(dark ? "夜" : "平");
     }},
    {"F70", V, taiYangInSib, [](Rx x) { return inSib(x, TianLiang); },
     [](Rx x, Sentence& s) {
         s.say();
         if (br(x, TaiYang) <= Xian) {
             s.kind = G;
         } else {
             s.kind = N;
             s.say("陷");
         }
     }},
    {"F71", G, taiYangInSib, [](Rx x) { return x.star(TaiYang).jiCount >= 2; }},
    {"F72", B, taiYangInSib, [](Rx x) { return x.star(TaiYang).shaCount >= 2; }},
    {"F73", B, taiYangInSib, [](Rx x) {
         // Same four kinds of harm as F51, here counted around 兄弟.
         return count({Sib(x).hasTianXing != 0, Sib(x).pairYangTuo != 0, Sib(x).pairHuoLing != 0, Sib(x).pairJieKong != 0}) >= 2;
     }},
    {"F74", G, taiYangInSib, [](Rx x) { return inSib(x, LuCun); }},
    {"F75", B, taiYangInSib, [](Rx x) { return x.hua(TaiYang) == Ji; }},
    {"F76", B, taiYangInSib, [](Rx x) { return br(x, TaiYang) >= Xian && x.star(TaiYang).shaCount >= 1; }},
    {"F77", G, taiYangInSib, [](Rx x) { return br(x, TaiYang) <= Wang && x.star(TaiYang).shaCount == 0; }},

    // 太阴 in the 命宫.
    {"F78", B, taiYinInMing, [](Rx x) { return x.branch(TaiYin) == Chen; },
     [](Rx x, Sentence& s) { s.say(sexVariant(x)); }},
    {"F79", B, taiYinInMing, always, [](Rx x, Sentence& s) { s.say(sexVariant(x)); }},

    // 太阴 in 兄弟.
    {"F80", V, taiYinInSib, always,
     [](Rx x, Sentence& s) {
         // Same split as F42, applied to 太阴.
         const bool dim = br(x, TaiYin) >= Xian;
         s.kind = dim ? B : G;
         s.say(dim ? "陷" : "庙");
     }},
    {"F81", B, taiYinInSib, [](Rx x) { return inSib(x, TianJi); }},
    {"F82", G, taiYinInSib, [](Rx x) { return inSib(x, TianTong); }},
    {"F83", G, taiYinInSib, [](Rx x) { return x.star(TaiYin).kuiYueChangQuCount >= 1; }},
    {"F84", G, taiYinInSib, [](Rx x) { return x.star(TaiYin).zuoYouCount >= 1; }},
    {"F85", G, taiYinInSib, [](Rx x) { return x.has(XiongDi, LuCun); }},
    {"F86", N, taiYinInSib, [](Rx x) {
         // Needs each of 化禄, 化权 and 化科 at least twice, so having only one of any of them fails.
         const auto& h = Sib(x).huaCount;
         return h[Lu] >= 2 && h[Quan] >= 2 && h[Ke] >= 2;
     }},
    {"F87", G, taiYinInSib, [](Rx x) { return x.huaAny(TaiYin, Ji); }},
    {"F88", B, taiYinInSib, [](Rx x) { return x.star(TaiYin).shaCount >= 1; }},
    {"F89", B, taiYinInSib, [](Rx x) { return br(x, TaiYin) >= Ping && Sib(x).pairYangTuo; }},

    // 太阴 in 父母.
    {"F90", B, taiYinInPar, always, [](Rx x, Sentence& s) { s.say(br(x, TaiYin) >= Xian ? "陷" : "庙"); }},
    {"F91", B, taiYinInPar, [](Rx x) { return Par(x).siShaCount >= 2 && Par(x).pairJieKong; }},
    {"F92", B, taiYinInPar, [](Rx x) { return inPar(x, TaiYang) && x.branch(TaiYin) == Chou; }},
    {"F93", B, taiYinInPar, [](Rx x) { return inPar(x, TaiYang) && x.branch(TaiYin) == Wei; }},
    {"F94", G, taiYinInPar, [](Rx x) { return x.star(TaiYin).shaCount == 0 && x.star(TaiYin).changQuCount >= 1; }},
    {"F95", B, taiYinInPar, [](Rx x) { return Par(x).hasTianXing && Par(x).shaSum >= 4; }},
    {"F96", V, taiYinInPar, [](Rx x) { return (inPar(x, TianShou) && inPar(x, TianLiang)) || x.huaAny(TaiYin, Ji); },
     [](Rx x, Sentence& s) {
         // When both parts of the test hold, the 寿 case wins and the kind is N; only a 化忌 on its
         // own gives 忌 and B.
         const bool long_life = inPar(x, TianShou) && inPar(x, TianLiang);
         s.kind = long_life ? N : B;
         s.say(long_life ? "寿" : "忌");
     }},
    {"F97", B, taiYinInPar, [](Rx x) { return x.huaAny(TaiYin, Ji) && Par(x).pairYangTuo; },
     [](Rx x, Sentence& s) {
         // The base sentence comes first, and 文曲 in 父母 appends the 曲 fragment after it; F108 and
         // F109 follow the same pattern.
         s.say();
         if (inPar(x, WenQu)) s.say("曲");
     }},

    // 贪狼 in 兄弟.
    {"F98", N, tanLangInSib, always,
     [](Rx x, Sentence& s) {
         // Two say calls: the base sentence, then the 陷 or 庙 variant. The split at Xian is as in
         // F42, but the kind stays N.
         s.say();
         s.say(br(x, TanLang) >= Xian ? "陷" : "庙");
     }},
    {"F99", N, tanLangInSib, always},
    {"F100", N, tanLangInSib, [](Rx x) { return br(x, TanLang) >= Xian; }},
    {"F101", N, tanLangInSib, [](Rx x) { return br(x, TanLang) <= Wang && inSib(x, ZiWei); }},
    {"F102", N, tanLangInSib, [](Rx x) { return br(x, TanLang) <= Wang && inSib(x, WuQu); }},
    {"F103", G, tanLangInSib, [](Rx x) { return x.has(XiongDi, LuCun); }},
    {"F104", B, tanLangInSib, [](Rx x) { return Sib(x).siShaCount + (Sib(x).hasTianXing != 0) >= 3; }},
    {"F105", B, tanLangInSib, [](Rx x) {
         // Checks withSha slots 0, 2, 4 and 5 and skips 1 and 3, so a star in either skipped slot
         // alone does not fire this row.
         const auto& w = x.star(TanLang).withSha;  // 擎羊 陀罗 火星 铃星 地劫 地空
         return w[0] || w[2] || w[4] || w[5];
     }},

    // 贪狼 in 父母.
    {"F106", N, tanLangInPar, always},
    {"F107", N, tanLangInPar, [](Rx x) {
         // Needs a 化忌 on 贪狼 and at least three of the five items around 父母; for example, 红鸾, 咸池
         // and 天刑 together pass.
         return x.huaAny(TanLang, Ji) && count({x.sq(HongLuan, FuMu), x.sq(TianXi, FuMu), x.sq(LianZhen, FuMu),
                                                 x.sq(XianChi, FuMu), Par(x).hasTianXing != 0}) >= 3;
     }},
    {"F108", B, tanLangInPar, [](Rx x) { return inPar(x, ZiWei); },
     [](Rx x, Sentence& s) {
         s.say();
         if (inPar(x, HuoXing)) s.say("火");
     }},
    {"F109", B, tanLangInPar, [](Rx x) { return br(x, TanLang) >= Ping; },
     [](Rx x, Sentence& s) {
         s.say();
         // The 煞 fragment needs both a sha sum of 3 and at least one 化忌; otherwise only the base
         // sentence is said.
         if (Par(x).shaSum >= 3 && Par(x).huaCount[Ji] >= 1) s.say("煞");
     }},
};

}  // namespace

// Returns the two arrays in the same order ExplainParents runs them.
TopicTables ParentsTables() { return {kRows, kExtRows}; }

void ExplainParents(TopicRun& run) {
    // kRows run first and ExplainParentsExt follows, so rows come out F1 to F109;
    // ExplainParentsExt can also be called alone for F54 onward.
    run.Rows(kRows);
    ExplainParentsExt(run);
}

void ExplainParentsExt(TopicRun& run) { run.Rows(kExtRows); }
