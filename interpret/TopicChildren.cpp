// Topic 子女后代 (the 子女 palace and its four squares): rows K1–K41 of ExplainChildren and
// K42–K72 of ExplainChildrenExt; sentences in texts/topic_children.txt.
#include "interpret/Topics.h"

using namespace rules;

namespace {

// br only forwards to x.bright. Rows compare its result with the constants Wang, Ping and Xian by
// numeric order, so a test written `br(...) <= Wang` holds for Wang and for every value below it.
int br(Rx x, int star) { return x.bright(star); }
// Z reads the square analysis for the ZiNv role. Every count the K rows test, such as jiSum,
// shaSum, siShaCount, taoHuaSum and huaCount, comes from this one analysis rather than from the
// palace alone.
const TSquareAnalysis& Z(Rx x) { return x.SA(ZiNv); }

// m of the 紫微 group: evil stars, 忌 and 天刑 around the 子女 palace.
int harm(Rx x) { return (Z(x).siShaCount >= 3) + (Z(x).huaCount[Ji] >= 2) + (Z(x).hasTianXing != 0); }

// Each gate checks x.role, the palace the star sits in, against ZiNv. The rows of a group share
// one gate, so each group is tied to one star standing in 子女.
bool ziWeiHere(Rx x) { return x.role(ZiWei) == ZiNv; }
bool tianJiHere(Rx x) { return x.role(TianJi) == ZiNv; }
bool taiYangHere(Rx x) { return x.role(TaiYang) == ZiNv; }
bool taiYinHere(Rx x) { return x.role(TaiYin) == ZiNv; }
bool tanLangHere(Rx x) { return x.role(TanLang) == ZiNv; }

// One sentence when the squares hold fewer than three good stars, another when they hold more.
void byGood(Rx x, Sentence& s) { s.say(Z(x).jiSum >= 3 ? "吉" : "平"); }

// always is a null pointer of the condition type. It fills the condition slot of rows that test
// nothing beyond their gate, such as K1, K28, K43 and K50.
constexpr bool (*always)(Rx) = nullptr;

// Each entry gives an id, a kind (N, G, B or V), a gate, a condition, and optionally a sentence
// function and the id of another row. harm adds three 0/1 tests, so it ranges from 0 to 3: K4 says
// '少' and K5 holds at 2 or more, while K15 needs all three. byGood says '吉' from jiSum 3 upward,
// so jiSum 2 gives '平' and jiSum 3 gives '吉'.
const TopicRow kRows[] = {
    // 紫微 in 子女.
    {"K1", N, ziWeiHere, always},
    {"K2", N, ziWeiHere, [](Rx x) { return x.role(TianFu) == ZiNv && Z(x).jiSum >= 3; }},
    {"K3", G, ziWeiHere, [](Rx x) { return x.role(TianFu) == ZiNv && (Z(x).pairChangQu || Z(x).pairZuoYou); }},
    {"K4", N, ziWeiHere, [](Rx x) { return x.role(TanLang) == ZiNv; },
     [](Rx x, Sentence& s) { s.say(harm(x) >= 2 ? "少" : "三"); }},
    {"K5", B, ziWeiHere, [](Rx x) { return x.role(TanLang) == ZiNv && harm(x) >= 2; }},
    {"K6", N, ziWeiHere, [](Rx x) { return x.role(QiSha) == ZiNv; }, byGood},
    {"K7", N, ziWeiHere, [](Rx x) { return x.role(PoJun) == ZiNv; }, byGood},
    {"K8", B, ziWeiHere, [](Rx x) { return x.role(PoJun) == ZiNv && Z(x).jiSum < 3 && br(x, ZiWei) <= Wang; }},
    {"K9", N, ziWeiHere, [](Rx x) { return Z(x).pairChangQu && Z(x).pairZuoYou; }},
    {"K10", N, ziWeiHere, [](Rx x) { return Z(x).siShaCount == 4; }},
    {"K11", G, ziWeiHere, [](Rx x) {
         // K11 needs all three at once: 天相 in 子女, 紫微 at brightness Wang or lower, and either the
         // 昌曲 or the 左右 pair. A dim 紫微 with both pairs present still fails.
         return x.role(TianXiang) == ZiNv && br(x, ZiWei) <= Wang && (Z(x).pairChangQu || Z(x).pairZuoYou);
     }},
    {"K12", B, ziWeiHere, [](Rx x) { return x.role(QiSha) == ZiNv && Z(x).shaSum >= 5; }},
    {"K13", B, ziWeiHere, [](Rx x) { return x.role(QingYang) == ZiNv; }},
    {"K14", B, ziWeiHere, [](Rx x) { return Z(x).shaSum + (Z(x).hasTianXing != 0) > 4; }},
    {"K15", B, ziWeiHere, [](Rx x) { return (x.role(PoJun) == ZiNv || x.role(TianXiang) == ZiNv) && harm(x) == 3; }},
    {"K16", N, ziWeiHere, [](Rx x) {
         // h is the 子女 analysis's per-transformation count array, indexed by Lu, Quan, Ke and Ji.
         const auto& h = Z(x).huaCount;
         // K16 needs at least one each of 禄, 权 and 科 in the squares, plus 破军 or 天相 in 子女. A 忌
         // count plays no part here.
         return (x.role(PoJun) == ZiNv || x.role(TianXiang) == ZiNv) && h[Lu] >= 1 && h[Quan] >= 1 && h[Ke] >= 1;
     }},
    {"K17", G, ziWeiHere, [](Rx x) { return br(x, ZiWei) <= Wang && Z(x).pairChangQu && Z(x).pairZuoYou; }},
    {"K18", N, ziWeiHere, [](Rx x) { return Z(x).pairZuoYou && Z(x).hasTianFu; }},
    {"K19", B, ziWeiHere, [](Rx x) { return Z(x).siShaCount >= 3 || Z(x).hasTianXing; }, nullptr, "K18"},
    {"K20", G, ziWeiHere, [](Rx x) { return Z(x).pairChangQu && Z(x).huaCount[Ke] >= 2; }},
    {"K21", G, ziWeiHere, [](Rx x) { return Z(x).pairZuoYou || x.PA(ZiNv).zuoYouJia; }},
    {"K22", G, ziWeiHere, [](Rx x) { return x.sq(TianKui, ZiNv) && x.sq(TianYue, ZiNv) && Z(x).huaCount[Quan] >= 1; }},
    {"K23", G, ziWeiHere, [](Rx x) { return x.has(ZiNv, LuCun) && Z(x).huaCount[Lu] >= 1; }},
    {"K24", B, ziWeiHere, [](Rx x) { return x.has(ZiNv, TianMa); }},
    {"K25", B, ziWeiHere, [](Rx x) { return Z(x).siShaCount == 4; }},
    {"K26", N, ziWeiHere, [](Rx x) { return Z(x).shaSum >= 6; }},
    {"K27", B, ziWeiHere, [](Rx x) { return Z(x).jiSum == 0 && Z(x).shaSum >= 1; }},

    // 天机 in 子女.
    {"K28", N, tianJiHere, always},
    {"K29", N, tianJiHere, [](Rx x) { return x.role(TaiYin) == ZiNv && Z(x).taoHuaSum >= 3 && Z(x).pairZuoYou; }},
    {"K30", B, tianJiHere, [](Rx x) {
         // K30 accepts 天梁 either in 子女 or in 田宅. It also needs a female chart and shaSum of 3 or
         // more.
         return x.female() && (x.role(TianLiang) == ZiNv || x.role(TianLiang) == TianZhai) && Z(x).shaSum >= 3;
     }},
    {"K31", B, tianJiHere, [](Rx x) { return Z(x).shaSum >= 4; }},
    {"K32", B, tianJiHere, [](Rx x) { return x.huaAny(TianJi, Ji) && Z(x).shaSum >= 3; }},
    {"K33", V, tianJiHere, [](Rx x) { return br(x, TianJi) <= Wang; },
     [](Rx x, Sentence& s) {
         // sq tests the squares of 子女 rather than the palace itself. K33 is a V row that sets its
         // own kind: N with '巨门' when 巨门 is around, and G with '吉' otherwise.
         const bool juMen = x.sq(JuMen, ZiNv);
         s.kind = juMen ? N : G;
         s.say(juMen ? "巨门" : "吉");
     }},
    {"K34", N, tianJiHere, [](Rx x) {
         // The three 0/1 tests for 红鸾, 天喜 and 大耗 are summed, so any two of them, together with 天机
         // on Shen, are enough.
         return x.branch(TianJi) == Shen && x.sq(HongLuan, ZiNv) + x.sq(TianXi, ZiNv) + (Z(x).hasDaHao != 0) >= 2;
     }},
    {"K35", N, tianJiHere, [](Rx x) { return x.role(TaiYin) == ZiNv; }},
    {"K36", N, tianJiHere, [](Rx x) { return x.role(TianLiang) == ZiNv && x.branch(TianJi) == Yin; }},
    {"K37", V, tianJiHere, [](Rx x) {
         // The three pair fields are added as they stand, and only hasTianXing is turned into 0 or
         // 1. The total must reach 3.
         return Z(x).pairYangTuo + Z(x).pairHuoLing + Z(x).pairJieKong + (Z(x).hasTianXing != 0) >= 3;
     },
     [](Rx x, Sentence& s) {
         // The jiSum test comes first. Below 3 good stars the result is B '煞' whatever the 忌
         // count. For example, jiSum 4 with 忌 count 1 and shaSum 3 gives B '忌', while jiSum 4 with
         // shaSum 2 gives N '解'.
         if (Z(x).jiSum < 3) {
             s.kind = B;
             s.say("煞");
         } else if (Z(x).huaCount[Ji] == 0 || Z(x).shaSum < 3) {
             s.kind = N;
             s.say("解");
         } else {
             s.kind = B;
             s.say("忌");
         }
     }},
    {"K38", N, tianJiHere, [](Rx x) { return x.role(TaiYin) == ZiNv; }, byGood},
    {"K39", V, tianJiHere, [](Rx x) { return x.role(JuMen) == ZiNv; },
     [](Rx x, Sentence& s) {
         // K39's kind follows the same threshold as byGood: jiSum 3 or more gives G with '吉', and
         // anything less gives N with '平'.
         const bool good = Z(x).jiSum >= 3;
         s.kind = good ? G : N;
         s.say(good ? "吉" : "平");
     }},
    {"K40", N, tianJiHere, [](Rx x) { return x.role(TianLiang) == ZiNv && x.branch(TianJi) == Chen; }},
    {"K41", G, tianJiHere, [](Rx x) { return x.role(TianLiang) == ZiNv && x.branch(TianJi) == Xu; }},
};

// K42 has no gate and tests 太阳 in the 命宫, not in 子女. It is the only ext row not tied to one of the
// four star groups.
const TopicRow kExtRows[] = {
    {"K42", B, nullptr, [](Rx x) { return x.role(TaiYang) == Ming; }},

    // 太阳 in 子女.
    {"K43", G, taiYangHere, always},
    {"K44", N, taiYangHere, [](Rx x) { return oneOf(x.branch(TaiYang), {Zi, Yin, Chen, Wu, Shen, Xu}); }},
    {"K45", N, taiYangHere, [](Rx x) { return x.role(TaiYin) == ZiNv && x.branch(TaiYin) == Wei; }},
    {"K46", B, taiYangHere, [](Rx x) { return x.role(JuMen) == ZiNv && br(x, TaiYang) >= Ping; },
     [](Rx x, Sentence& s) {
         // K46 first calls say() with no key. It then adds '忌' only when huaAny reports a 忌 on 太阳,
         // so that sentence is added on top of the first, not in its place.
         s.say();
         if (x.huaAny(TaiYang, Ji)) s.say("忌");
     }},
    {"K47", B, taiYangHere, [](Rx x) { return Z(x).pairYangTuo + Z(x).pairHuoLing + Z(x).pairJieKong >= 2; }},
    {"K48", G, taiYangHere, [](Rx x) { return x.role(TianLiang) == ZiNv || x.role(TianLiang) == TianZhai; }},
    {"K49", B, taiYangHere, [](Rx x) { return Z(x).shaSum >= 4 && Z(x).huaCount[Ji] >= 1; }},
    {"K50", V, taiYangHere, always,
     [](Rx x, Sentence& s) {
         // K50 picks its kind by brightness. At Wang or below it is G with '庙旺'. Otherwise it is
         // B, with '煞' when shaSum is 3 or more and '陷' below that, so shaSum 2 on a dim 太阳 gives
         // '陷'.
         if (br(x, TaiYang) <= Wang) {
             s.kind = G;
             s.say("庙旺");
         } else {
             s.kind = B;
             s.say(Z(x).shaSum >= 3 ? "煞" : "陷");
         }
     }},
    {"K51", G, taiYangHere, [](Rx x) { return x.role(TaiYin) == ZiNv; }},
    {"K52", N, taiYangHere, [](Rx x) { return x.role(JuMen) == ZiNv; }},
    {"K53", B, taiYangHere, [](Rx x) { return x.star(TaiYang).shaCount >= 1; }},
    {"K54", N, taiYangHere, [](Rx x) { return x.role(TianLiang) == ZiNv && x.branch(TianLiang) == Mao; }},
    {"K55", N, taiYangHere, [](Rx x) { return x.role(TianLiang) == ZiNv && x.branch(TianLiang) == You; }},

    // 太阴 in 子女.
    {"K56", G, taiYinHere, [](Rx x) { return br(x, TaiYin) <= Wang && Z(x).jiSum >= 4; }},
    {"K57", N, taiYinHere, [](Rx x) {
         // All four tests must hold: brightness at Xian or above, shaSum of 3 or more, 天刑 present,
         // and a 忌 count of at least 3.
         return br(x, TaiYin) >= Xian && Z(x).shaSum >= 3 && Z(x).hasTianXing && Z(x).huaCount[Ji] >= 3;
     }},
    {"K58", N, taiYinHere, [](Rx x) { return br(x, TaiYin) <= Wang; }},
    {"K59", B, taiYinHere, [](Rx x) { return br(x, TaiYin) >= Ping; }},
    {"K60", N, taiYinHere, [](Rx x) { return x.role(TianJi) == ZiNv; }},
    {"K61", G, taiYinHere, [](Rx x) { return x.star(TaiYin).changQuCount >= 1; }},
    {"K62", N, taiYinHere, [](Rx x) { return x.star(TaiYin).zuoYouCount >= 1; }},
    {"K63", B, taiYinHere, [](Rx x) { return x.star(TaiYin).shaCount >= 1; }},
    {"K64", G, taiYinHere, [](Rx x) { return x.huaAny(TaiYin, Lu) && x.role(LuCun) == ZiNv; }},

    // 贪狼 in 子女.
    {"K65", N, tanLangHere, [](Rx x) { return Z(x).taoHuaSum >= 2; }},
    {"K66", G, tanLangHere, [](Rx x) { return Z(x).jiSum >= 4; }},
    {"K67", N, tanLangHere, [](Rx x) { return x.role(ZiWei) == ZiNv; }},
    {"K68", N, tanLangHere, [](Rx x) { return x.role(WuQu) == ZiNv; }},
    {"K69", N, tanLangHere, [](Rx x) { return x.role(LianZhen) == ZiNv; }},
    {"K70", N, tanLangHere, [](Rx x) { return x.has(ZiNv, ZuoFu) || x.has(ZiNv, YouBi); }},
    {"K71", B, tanLangHere, [](Rx x) { return x.female() && Z(x).siShaCount + (Z(x).hasTianXing != 0) >= 3; }},
    {"K72", N, tanLangHere, [](Rx x) { return x.sq(TianYao, ZiNv) && x.sq(XianChi, ZiNv); }},
};

}  // namespace

// WriteTopic calls this through TopicSpec::tables to learn whether the topic has any rows before
// adding main-star and stem texts.
TopicTables ChildrenTables() { return {kRows, kExtRows}; }

// The ext rows run right after K41 in the same TopicRun, so both tables feed one filter.
void ExplainChildren(TopicRun& run) {
    run.Rows(kRows);
    ExplainChildrenExt(run);
}

// Called alone, this runs only K42–K72.
void ExplainChildrenExt(TopicRun& run) { run.Rows(kExtRows); }
