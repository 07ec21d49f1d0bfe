/*
 * Tests the chart against numbered patterns (格局) and collects the ones that hold. Each pattern is
 * one case of the switch in test. A case combines small predicates on the 命宫's branch, the stars
 * standing in it, their brightness, the transformation they carry and counts of helper or evil
 * stars in the 命宫's squares. HeldPatterns runs every case in order from 1 to kPatternCount.
 * PatternText joins the paragraphs that the "patterns" text table keys by those numbers, and
 * AnalysePatterns writes a heading and that text into a pane. Every predicate only reads from x.
 */
#include "interpret/PatternAnalysis.h"

#include "interpret/NatalReport.h"
#include "interpret/ReportTexts.h"
#include "platform/Text.h"

using namespace rules;

namespace {

const char kTexts[] = "patterns";

// True for 禄, 权 or 科 and false for 忌, so a star turned 忌 never satisfies the "transformed" part of
// a pattern.
bool hua3(Rx x, int star) { return oneOf(x.hua(star), {Lu, Quan, Ke}); }
bool bright(Rx x, int star) { return x.bright(star) <= Wang; }  // 0, 庙 or 旺
bool inMing(Rx x, int star) { return x.role(star) == Ming; }
int lifeBranch(Rx x) { return x.branchOf(Ming); }

// Adds up x.sq(s, Ming) over the listed stars. The thresholds used below (>= 2 or >= 3) are
// compared with this sum, so the order of the list does not matter.
int countAround(Rx x, std::initializer_list<int> stars) {
    int n = 0;
    for (int s : stars) n += x.sq(s, Ming);
    return n;
}
// 吉: three of the good helpers around the 命宫.
bool good(Rx x) { return countAround(x, {LuCun, ZuoFu, YouBi, WenChang, WenQu, TianKui, TianYue}) >= 3; }
// 煞: three of the six evil stars around the 命宫.
bool bad(Rx x) { return countAround(x, {QingYang, TuoLuo, HuoXing, LingXing, DiJie, DiKong}) >= 3; }
// A main star in the 命宫.
bool mainStar(Rx x) {
    // Ids 1..14 count as main stars. Only the 命宫's own star list is scanned, not its squares;
    // pattern 39 is exactly "no main star".
    const TPalaceInfo& p = x.P(Ming);
    for (int j = 0; j < p.starCount; ++j)
        if (p.starIds[j] >= 1 && p.starIds[j] <= 14) return true;
    return false;
}
bool dayHour(Rx x) {
    // The hour branch is the hour pillar modulo 12. It counts as daytime when it lies in the
    // closed range Mao..Shen of the branch numbering; patterns 11, 14 and 54 read it.
    int h = x.e.chart.hourPillar % 12;
    return h >= Mao && h <= Shen;
}
// The 命宫 holds the birth year's 禄, 权 or 科 star.
bool lifeHua3(Rx x) { return x.PA(Ming).natalHua[Lu] || x.PA(Ming).natalHua[Quan] || x.PA(Ming).natalHua[Ke]; }
// Two stars, or a star and a role of a transformation, on the two sides of the 命宫.
bool flankRoles(int a, int b) { return (a == XiongDi && b == FuMu) || (a == FuMu && b == XiongDi); }
// The palace on the branch that forms a 六合 with the 命宫's branch (子丑 寅亥 卯戌 辰酉 巳申 午未).
int sixHarmonyRole(Rx x) {
    // A worked example: lb = 5 gives partner (3 − 5) mod 12 = 10, and the result is (5 − 10) mod
    // 12 = 7. Pattern 37 uses the result as a role index into PA and compares it with x.role.
    int partner = text::floorMod(3 - lifeBranch(x), 12);
    return text::floorMod(lifeBranch(x) - partner, 12);
}
// Both stars of a pair in r, for 左右同宫 and 文桂文华: the 命宫 first, then the body palace.
bool pairAtEnds(Rx x, int a, int b) {
    // Each of the two palaces must sit on Chou or Wei and hold both stars. good(x) always counts
    // around the 命宫, even when r is the body palace.
    for (int r : {static_cast<int>(Ming), x.bodyRole()})
        if (oneOf(x.branchOf(r), {Chou, Wei}) && x.role(a) == r && x.role(b) == r && good(x)) return true;
    return false;
}

// lb and ys are read once for all cases. An n outside the cases reaches default and gives false.
bool test(Rx x, int n) {
    const int lb = lifeBranch(x);
    const int ys = x.yearPillarStem();
    switch (n) {
        case 1: return oneOf(lb, {Yin, Shen}) && inMing(x, ZiWei) && inMing(x, TianFu) && (hua3(x, ZiWei) || hua3(x, TianFu)) && good(x);
        case 2:
            return oneOf(x.bright(ZiWei), {Miao, Wang}) && oneOf(x.bright(TianFu), {Miao, Wang}) && inMing(x, ZiWei) &&
                   inMing(x, TianFu) && (hua3(x, ZiWei) || hua3(x, TianFu)) && good(x);
        case 3: return lb == Xu && inMing(x, LianZhen) && inMing(x, TianFu) && (hua3(x, ZiWei) || hua3(x, TianFu)) && good(x);
        case 4: return inMing(x, ZiWei) && good(x);
        case 5: {
            int f = x.role(TianFu), s = x.role(TianXiang);
            return ((f == CaiBo && s == GuanLu) || (f == GuanLu && s == CaiBo)) && (hua3(x, TianXiang) || hua3(x, TianFu)) && good(x);
        }
        case 6: {
            if (!oneOf(lb, {Yin, Shen})) return false;
            // a stays 0 when neither star pair sits together in the 命宫, and the a && test then
            // rejects the pattern. 天机/太阴 is tried before 天同/天梁.
            int a = 0, b = 0;
            if (inMing(x, TianJi) && inMing(x, TaiYin))
                a = TianJi, b = TaiYin;
            else if (inMing(x, TianTong) && inMing(x, TianLiang))
                a = TianTong, b = TianLiang;
            return a && (hua3(x, a) || hua3(x, b)) && good(x);
        }
        case 7: return oneOf(lb, {Chen, Xu}) && inMing(x, TianJi) && inMing(x, TianLiang) && (hua3(x, TianJi) || hua3(x, TianLiang)) && good(x);
        case 8: {
            // Both stars must be in the 命宫 and both must be 庙 or 旺. WenQu is tried before
            // WenChang, so the transformation test below uses the first one that fits.
            auto fits = [&](int s) {
                return oneOf(x.bright(s), {Miao, Wang}) && oneOf(x.bright(TianLiang), {Miao, Wang}) && inMing(x, s) && inMing(x, TianLiang);
            };
            int s = fits(WenQu) ? WenQu : fits(WenChang) ? WenChang : 0;
            return s && (hua3(x, s) || hua3(x, TianLiang)) && countAround(x, {ZuoFu, YouBi, TianKui, TianYue}) >= 2;
        }
        case 9:
            return lb == Yin && inMing(x, JuMen) && inMing(x, TaiYang) && (hua3(x, JuMen) || hua3(x, TaiYang)) &&
                   countAround(x, {ZuoFu, YouBi, WenChang, WenQu, TianKui, TianYue}) >= 3;
        case 10: return lb == Wu && inMing(x, TaiYang) && hua3(x, TaiYang) && good(x);
        case 11:
            return lb == Mao && dayHour(x) && inMing(x, TianLiang) && inMing(x, TaiYang) && (hua3(x, TianLiang) || hua3(x, TaiYang)) &&
                   countAround(x, {ZuoFu, YouBi, WenChang, WenQu}) >= 2;
        // ys == Yi ties this pattern to the year stem, and 禄存 has to stand in the 命宫 itself rather
        // than only in its squares.
        case 12: return lb == Mao && ys == Yi && inMing(x, TianLiang) && inMing(x, TaiYang) && inMing(x, LuCun) && x.sq(WenChang, Ming);
        case 13:
            // The 命宫 on Wei holds no core star. 太阳 and 天梁 sit at Mao and 太阴 at Hai, and all three
            // must still be found in the 命宫's squares.
            return lb == Wei && !x.hasCoreStar(Ming) && x.branch(TaiYang) == Mao && x.branch(TianLiang) == Mao &&
                   x.branch(TaiYin) == Hai && x.sq(TaiYang, Ming) && x.sq(TianLiang, Ming) && x.sq(TaiYin, Ming) && good(x);
        case 14: return lb == Hai && !dayHour(x) && inMing(x, TaiYin) && hua3(x, TaiYin) && good(x);
        case 15: return lb == Wu && inMing(x, TianLiang) && hua3(x, TianLiang) && good(x);
        case 16: return oneOf(lb, {Zi, Wu}) && inMing(x, JuMen) && oneOf(ys, {Xin, Gui}) && hua3(x, JuMen) && good(x);
        // No stem turns 七杀, so the pattern is read without a transformation of its own.
        case 17: return oneOf(lb, {Zi, Wu, Yin, Shen}) && inMing(x, QiSha) && good(x);
        case 18:
            return lb == Wu && inMing(x, QingYang) && oneOf(ys, {Bing, Wu4}) && good(x) &&
                   (inMing(x, TianTong) || inMing(x, TaiYin) || inMing(x, TanLang));
        case 19: return lb == Mao && inMing(x, JuMen) && inMing(x, TianJi) && (hua3(x, JuMen) || hua3(x, TianJi)) && good(x);
        case 20: {
            // Counts the four squares in squareRoles, which include the 命宫 itself, whose natal
            // list holds 禄, 权 or 科. A square holding two of them adds only 1. Exactly 3 is
            // required, so all four squares carrying one fails.
            int n3 = 0;
            for (int q : x.PA(Ming).squareRoles) n3 += x.PA(q).natalHua[Lu] || x.PA(q).natalHua[Quan] || x.PA(q).natalHua[Ke];
            return n3 == 3;
        }
        // 禄存 and the birth year's 禄 have to stand on the two neighbouring roles, one on each side.
        case 21: return flankRoles(x.role(LuCun), x.natalHuaRole(Lu));
        case 22: return pairAtEnds(x, ZuoFu, YouBi);
        case 23: return pairAtEnds(x, WenChang, WenQu);
        case 24: return x.sq(LingXing, Ming) && hua3(x, TanLang) && inMing(x, TanLang) && good(x);
        case 25: return x.sq(HuoXing, Ming) && hua3(x, TanLang) && inMing(x, TanLang) && good(x);
        case 26: return oneOf(lb, {Yin, Shen}) && inMing(x, LianZhen) && bright(x, LianZhen) && x.sq(WenChang, Ming) && x.sq(WenQu, Ming);
        case 27: return oneOf(lb, {Wei, Shen}) && inMing(x, LianZhen) && !bad(x);
        case 28: return inMing(x, WenChang) && bright(x, WenChang) && x.sq(ZuoFu, Ming);
        case 29: return inMing(x, LuCun) && bright(x, LuCun) && x.sq(WenChang, Ming) && x.sq(WenQu, Ming);
        // Pattern 30 needs both conditions. Pattern 31 needs either condition plus 天马 in the
        // squares.
        case 30: return x.sq(LuCun, Ming) && oneOf(x.natalHuaRole(Lu), {Ming, CaiBo, QianYi, GuanLu});
        case 31: return (x.sq(LuCun, Ming) || oneOf(x.natalHuaRole(Lu), {Ming, CaiBo, QianYi, GuanLu})) && x.sq(TianMa, Ming);
        case 32:
            return ((lb == Chou && x.branch(TaiYang) == Wei && x.branch(TaiYin) == Wei) ||
                    (lb == Wei && x.branch(TaiYang) == Chou && x.branch(TaiYin) == Chou)) &&
                   good(x) && lifeHua3(x);
        // Either light bright in its own place: 太阳 at 辰 or 巳, 太阴 at 酉 or 戌 (both at once
        // cannot be).
        case 33:
            return (inMing(x, TaiYang) && bright(x, TaiYang) && oneOf(lb, {Chen, Si})) ||
                   (inMing(x, TaiYin) && bright(x, TaiYin) && oneOf(lb, {You, Xu}));
        case 34: return inMing(x, ZiWei) && x.branch(ZiWei) == Wu && bright(x, ZiWei) && !bad(x);
        case 35: return inMing(x, WuQu) && bright(x, WuQu) && hua3(x, WuQu) && good(x);
        case 36:
            return (inMing(x, TianTong) && x.branch(TianTong) == Xu && ys == Ding) ||
                   (inMing(x, JuMen) && x.branch(JuMen) == Chen && ys == Xin);
        case 37: {
            const int h = sixHarmonyRole(x);
            // A 禄 (禄存 or the natal 禄) is needed in the 命宫 and another in the 六合 palace h.
            return (inMing(x, LuCun) || x.PA(Ming).natalHua[Lu]) && (x.role(LuCun) == h || x.PA(h).natalHua[Lu]);
        }
        case 38: return oneOf(lb, {Mao, You}) && inMing(x, ZiWei) && inMing(x, TanLang) && bad(x);
        case 39: return !mainStar(x);
        case 40: {
            // Compares branches rather than roles: the 命宫 and the body branch must hold 廉贞 and 七杀
            // crosswise, or one of the listed 命宫 placements must apply, always together with
            // bad(x).
            const int body = x.bodyBranch();
            return bad(x) && ((lb == x.branch(LianZhen) && body == x.branch(QiSha)) ||
                              (body == x.branch(LianZhen) && lb == x.branch(QiSha)) ||
                              (oneOf(lb, {Chou, Wei}) && inMing(x, LianZhen) && inMing(x, QiSha)) ||
                              (oneOf(lb, {Mao, You}) && inMing(x, QiSha) && oneOf(x.role(LianZhen), {CaiBo, QianYi, GuanLu})));
        }
        case 41:
            // bright(x, …) means <= Wang, so >= Ping selects the dimmer end of the brightness
            // scale for 巨门 here.
            return inMing(x, JuMen) && x.bright(JuMen) >= Ping && x.sq(QingYang, Ming) && x.sq(TuoLuo, Ming) &&
                   x.sq(HuoXing, Ming) && x.sq(LingXing, Ming);
        case 42: return oneOf(lb, {Zi, Mao, Wu, You}) && inMing(x, QingYang) && !mainStar(x);
        case 43: return oneOf(lb, {Si, Hai}) && !mainStar(x) && (x.in(DiJie, Ming) || x.in(TianKong, Ming));
        case 44:
            return !good(x) && bad(x) &&
                   ((inMing(x, TianLiang) && oneOf(x.branch(TianLiang), {Si, Hai, Shen}) && x.sq(TaiYin, Ming)) ||
                    (inMing(x, TaiYin) && oneOf(x.branch(TaiYin), {Mao, Chen, Si, Wu, Wei}) && x.sq(TianLiang, Ming)));
        case 45: return flankRoles(x.role(DiJie), x.role(DiKong)) && (inMing(x, WenChang) || inMing(x, WenQu)) && !good(x);
        case 46:
            return bad(x) && ((inMing(x, WenChang) && (x.bright(WenChang) >= Ping || x.hua(WenChang) == Ji)) ||
                              (inMing(x, WenQu) && (x.bright(WenQu) >= Ping || x.hua(WenQu) == Ji)));
        case 47:
            // Each of 天魁 and 天钺 may sit either in the 命宫 or on the body branch.
            return bad(x) && (inMing(x, TianKui) || x.branch(TianKui) == x.bodyBranch()) &&
                   (inMing(x, TianYue) || x.branch(TianYue) == x.bodyBranch());
        case 48:
            // 武曲 and 贪狼 must share the body palace. The hour branch is tested for Mao or You
            // directly, not through dayHour.
            return !mainStar(x) && x.role(WuQu) == x.bodyRole() && x.role(TanLang) == x.bodyRole() && bad(x) &&
                   oneOf(x.e.chart.hourPillar % 12, {Mao, You});
        case 49: return lb == You && inMing(x, JuMen) && inMing(x, TianJi) && (x.hua(JuMen) == Ji || x.hua(TianJi) == Ji);
        case 50: return lb == Wu && inMing(x, TaiYin) && inMing(x, TianTong) && bad(x);
        case 51: return inMing(x, TianMa) && inMing(x, DiJie) && inMing(x, DiKong) && x.role(LuCun) == QianYi && bad(x);
        case 52: return oneOf(lb, {Si, Hai}) && inMing(x, TianLiang) && bad(x) && !good(x) && oneOf(x.role(TianMa), {Ming, QianYi});
        case 53: {
            int voids = 0;
            const TPalaceInfo& p = x.P(Ming);
            // Each 命宫 star in the list adds 1; DiJie is counted with the three 空 stars, and two
            // hits are enough.
            for (int j = 0; j < p.starCount; ++j) voids += oneOf(p.starIds[j], {XunKong, JieKong, TianKong, DiJie});
            return (inMing(x, LuCun) || x.PA(Ming).natalHua[Lu]) && voids >= 2 && bad(x);
        }
        case 54:
            return !good(x) && bad(x) &&
                   ((oneOf(lb, {You, Xu, Hai, Zi}) && inMing(x, TaiYang) && !dayHour(x)) ||
                    (oneOf(lb, {Mao, Chen, Si, Wu}) && inMing(x, TaiYin) && dayHour(x)));
        case 55: {
            const int body = x.bodyBranch();
            return (lb == x.branch(WuQu) && body == x.branch(LianZhen)) || (body == x.branch(WuQu) && lb == x.branch(LianZhen));
        }
        case 56: return inMing(x, LuCun) && x.PA(Ming).natalHua[Lu] && bad(x);
        case 57:
            // The natal 忌 may stand in the 命宫 or in 迁移.
            return flankRoles(x.role(QingYang), x.role(TuoLuo)) && inMing(x, LuCun) &&
                   (x.PA(Ming).natalHua[Ji] || x.PA(QianYi).natalHua[Ji]);
        case 58: return flankRoles(x.role(HuoXing), x.role(LingXing)) && oneOf(x.yearPillarBranch(), {Yin, Wu, Xu});
        case 59: {
            // 天空 has no row in the star index: looked for in 父母 first, then in 兄弟.
            int kong = x.in(TianKong, FuMu) ? FuMu : x.in(TianKong, XiongDi) ? XiongDi : -1;
            return kong >= 0 && flankRoles(kong, x.role(DiJie)) && oneOf(lb, {Zi, Si});
        }
        default: return false;
    }
}

}  // namespace

// n is not checked against 1..kPatternCount; any other value falls to default and gives false.
bool PatternHolds(Rx x, int n) { return test(x, n); }

std::vector<int> HeldPatterns(Rx x) {
    std::vector<int> out;
    // Every test runs, so the result is in ascending pattern number, with no repeats.
    for (int n = 1; n <= kPatternCount; ++n)
        if (test(x, n)) out.push_back(n);
    return out;
}

std::string PatternText(Rx x) {
    std::string body;
    // Each held paragraph ends with a blank line. When nothing holds, the "none" text with a
    // single line break is returned instead.
    for (int n : HeldPatterns(x)) body += KeyedText(kTexts, std::to_string(n)) + "\r\n\r\n";
    return body.empty() ? KeyedText(kTexts, "none") + "\r\n" : body;
}

void AnalysePatterns(Rx x, ReportPane& pane) {
    // Colour and bold are set before the heading is added.
    pane.setInsertColor(report_color::Red);
    pane.setInsertBold(true);
    pane.addLine("格局分析");
    pane.addLine(PatternText(x));
}
