// The rule engine of the natal topics: a topic is data, rows of (group guard, condition, kind,
// text), walked in order by TopicRun; code appears only where a row's notation needs it (a chosen
// variant, a clause, a computed kind). The engine records every row whose condition held, so a
// test can say why a sentence appeared.
//
// Adding a topic's rules: write its rows in interpret/Topic<Name>.cpp (the file exists with its
// Explain<Name>/Explain<Name>Ext entry points and empty tables) and its sentences, keyed by row id,
// in interpret/texts/topic_<name>.txt beside the intro already there. The frame (heading, intro,
// empty-palace sentences, star and stem texts) is in TopicFrame.cpp and needs no change.
//
// Sentence keys: a row's text is keyed by its id ("C13"); a row with variants or clauses keys them
// "<id>.<variant>" ("E1.亥", "C12.命宫", "E85.吉") and says which in its compose hook.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "chart/ChartEngine.h"
#include "interpret/PalaceAnalysis.h"

class MExplainFilter;
struct TPeriodTables;

// Names of the rule notation: stars by id, roles, branches (0 = 亥), brightness digits, k.
namespace rules {
enum Star : int {
    ZiWei = 1, TianJi, TaiYang, WuQu, TianTong, LianZhen, TianFu, TaiYin, TanLang, JuMen, TianXiang,
    TianLiang, QiSha, PoJun, QingYang, TuoLuo, HuoXing, LingXing, DiJie, DiKong, LuCun, WenChang,
    WenQu, TianKui, TianYue, TianMa, ZuoFu, YouBi, HongLuan, TianYao, TianKu, TianXu, TianXi,
    TaiFu, FengGao, JieShen, TianWu, TianYueStar, YinSha, SanTai, BaZuo, EnGuang, TianGui, TianGuan,
    TianFuStar, LongChi, FengGe, GuChen, GuaSu, FeiLian, PoSui, TianCai, TianShou, JieKong,
    TianShang, TianShi, XunKong, TianXing, TianKong, TianChu, YueDe, SuiPo, DaHao, XianChi
};
enum Role : int { Ming, XiongDi, FuQi, ZiNv, CaiBo, JiE, QianYi, PuYi, GuanLu, TianZhai, FuDe, FuMu };
enum Branch : int { Hai, Zi, Chou, Yin, Mao, Chen, Si, Wu, Wei, Shen, You, Xu };
enum Stem : int { Gui, Jia, Yi, Bing, Ding, Wu4, Ji6, Geng, Xin, Ren };
enum Bright : int { Miao = 1, Wang, Xian, Ping, LuoXian };
enum Hua : int { Lu, Quan, Ke, Ji };
// Kinds of a row: ● ★ ☆, or decided by its compose hook.
enum Kind : int8_t { N = 0, G = 1, B = 2, V = 3 };

// v ∈ {…}
inline bool oneOf(int v, std::initializer_list<int> set) {
    for (int s : set)
        if (s == v) return true;
    return false;
}
}  // namespace rules

// The chart facts a rule reads, in the words of the notation.
class RuleContext {
public:
    RuleContext(const MTeravEx& e, const TNatalAnalysis& a) : e(e), a(a) {}

    const MTeravEx& e;
    const TNatalAnalysis& a;
    // The period tables of the age the period rules read; null for the natal topics.
    const TPeriodTables* period = nullptr;

    const TStarInfo& star(int x) const { return e.stars[x]; }
    int role(int x) const { return e.stars[x].role; }
    int branch(int x) const { return e.stars[x].branch; }
    int bright(int x) const { return e.stars[x].brightness; }
    int hua(int x) const { return e.stars[x].natalHuaIndex; }
    int zihua(int x) const { return e.stars[x].ziHuaIndex; }
    // X.hua* = k
    bool huaAny(int x, int k) const { return hua(x) == k || zihua(x) == k; }
    bool in(int x, int r) const { return StarInPalace(e.chart, x, r); }         // X∈R
    bool sq(int x, int r) const { return StarInFourSquares(e.chart, x, r); }    // X~R
    const TPalaceAnalysis& PA(int r) const { return a.palaceAnalysis[wrap(r)]; }
    const TSquareAnalysis& SA(int r) const { return a.squareAnalysis[wrap(r)]; }
    bool has(int r, int x) const { return SA(r).has[x - 15] != 0; }             // SA(R).has[X]
    const TPalaceInfo& P(int r) const { return e.chart.palaces[wrap(r)]; }
    int stemOf(int r) const { return P(r).cycle % 10; }
    int branchOf(int r) const { return P(r).cycle % 12; }
    bool hasCoreStar(int r) const { return e.chart.ziHua[wrap(r)].hasMajorStar != 0; }
    bool huaIn(int r, int k) const { return PA(r).natalHua[k] || PA(r).stemHuaRoles[k] == wrap(r); }
    bool ji(int r) const { return huaIn(r, rules::Ji); }
    bool flank(int r, int x, int y) const {
        return (role(x) == wrap(r + 1) && role(y) == wrap(r + 11)) || (role(x) == wrap(r + 11) && role(y) == wrap(r + 1));
    }
    int natalHuaRole(int k) const { return a.natalHuaRoles[k]; }
    int yearStem() const { return e.chart.lunarYearCycle % 10; }
    int yearPillarStem() const { return e.chart.yearPillar % 10; }
    int yearPillarBranch() const { return e.chart.yearPillar % 12; }
    int bodyRole() const { return e.chart.bodyRole; }
    int bodyBranch() const { return e.chart.bodyPalace.cycle % 12; }
    bool male() const { return e.person.bMale != 0; }
    bool female() const { return !male(); }

    static int wrap(int r) { return ((r % 12) + 12) % 12; }
};
using Rx = const RuleContext&;

// What a row hands to the filter: its compose hook sets the text from the row's keyed sentences
// and may change the kind or say nothing.
class Sentence {
public:
    Sentence(std::string_view texts, std::string_view id, int kind) : kind(kind), texts_(texts), id_(id) {}
    // Appends the sentence keyed "<id>" (empty variant) or "<id>.<variant>".
    void say(std::string_view variant = {});
    void none() { silent = true; }

    std::string text;
    int kind;
    bool silent = false;

private:
    std::string_view texts_, id_;
};

struct TopicRow {
    const char* id;
    rules::Kind kind;
    bool (*guard)(Rx) = nullptr;        // the row's group: skipped with it when this is false
    bool (*when)(Rx) = nullptr;         // null: always
    void (*compose)(Rx, Sentence&) = nullptr;  // null: the row's own sentence with its kind
    const char* after = nullptr;        // tried only when that row's condition held
    int chain = 0;                      // rows of one chain: only the first that holds is tried
};

// A row whose condition held, with the kind it was added with.
struct FiredRow {
    std::string id;
    int kind;
};

// One topic's paragraph in the making: the filter in use, the keyed sentences, the trace.
class TopicRun {
public:
    TopicRun(Rx x, MExplainFilter& filter, std::string_view texts, std::vector<FiredRow>* trace)
        : x(x), filter(filter), texts(texts), trace(trace) {}
    // Tries the rows in order and adds the sentence of each that holds.
    void Rows(std::span<const TopicRow> rows);

    Rx x;
    MExplainFilter& filter;
    std::string_view texts;  // resource holding the topic's sentences
    std::vector<FiredRow>* trace;

private:
    std::vector<std::string_view> held_;
    std::vector<int> chainsDone_;
};
