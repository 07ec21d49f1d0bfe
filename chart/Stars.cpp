// MTeravEx: star placement, four transformations, rings, growth stages, self transformations, star index and
// flow stars.
#include "chart/ChartNames.h"
#include "chart/ChartRules.h"
#include "chart/ChartEngine.h"

using text::floorMod;
using namespace chart_rules;

namespace {

// Hai is 0, Zi is 1 and so on up to Xu at 11, so every branch value here stays in 0..11 through
// floorMod.
enum Branch { Hai, Zi, Chou, Yin, Mao, Chen, Si, Wu, Wei, Shen, You, Xu };

// q starts as day/bureau rounded up, and r is how far bureau*q overshoots the day. An odd r moves
// q back by r and an even r moves it forward. Adding 14 maps q 1 to Yin. Example with bureau 3:
// day 5 gives q 2 and r 1, so q 1 and Yin (3); day 4 gives q 2 and r 2, so q 4 and Si (6). The
// bureau must be nonzero.
int ZiWeiBranch(int day, int bureau) {
    int q;
    if (day % bureau == 0) {
        q = day / bureau;
    } else {
        q = day / bureau + 1;
        int r = bureau * q - day;
        q = r % 2 ? q - r : q + r;
    }
    return floorMod(q + 14, 12);
}

// Stage 0..11 of a branch, counted from the 长生 branch of the bureau's element.
int GrowthStage(int bureau, bool forward, int branch) {
    // Bureaus 3, 4 and 6 have their own start, and any other value starts at Shen. With bureau 3
    // going forward, Zi (1) is stage 1 and Xu (11) is stage 11.
    const int start = bureau == 3 ? Hai : bureau == 4 ? Si : bureau == 6 ? Yin : Shen;
    return forward ? floorMod(branch - start, 12) : floorMod(start - branch, 12);
}

}  // namespace

// ---- star placement -----------------------------------------------------------------------------

void MTeravEx::PlaceStars() {
    // Rebuilds every palace star list from the branches b[1..64] computed for star ids 1..64. It
    // then renumbers the palace cycles, the decade start ages, the xiaoXian ages and the body
    // role. A star goes into the palace whose role is L minus its branch, so with L at Yin (3) a
    // star at Zi (1) lands in role 2.
    TChartData& c = chart;
    for (TPalaceInfo& p : c.palaces) p.starCount = 0;

    const int L = LifeBranch();
    const int yearStem = c.lunarYearCycle % 10;
    const int yb = c.lunarYearCycle % 12;
    // y and h are offsets from Zi: a Zi year or Zi hour (1) gives 0.
    const int y = floorMod(yb - 1, 12);
    const int m = chartMonth;
    const int d = lunarDate.day;
    const int h = floorMod(c.hourCycle % 12 - 1, 12);
    const int body = c.bodyCycle % 12;
    // An unset bureau falls back to 2, which keeps ZiWeiBranch from dividing by zero.
    const int n = c.bureau > 0 ? c.bureau : 2;
    auto at = [](int b) { return floorMod(b, 12); };
    auto add = [&](int branch, int id) {
        TPalaceInfo& p = c.palaces[floorMod(L - branch, 12)];
        // A palace holds at most 19 ids and later ones are dropped, so adding in id order gives
        // the lower ids priority.
        if (p.starCount >= 19) return;
        p.starIds[p.starCount++] = static_cast<uint8_t>(id);
    };

    static const int fireStart[4] = {You, Yin, Mao, Chou};
    static const int tianYue[12] = {Xu, Si, Chen, Yin, Wei, Mao, Hai, Wei, Yin, Wu, Xu, Yin};
    static const int yinSha[6] = {Yin, Zi, Xu, Shen, Wu, Chen};
    static const int jieShen[6] = {Shen, Xu, Zi, Yin, Chen, Wu};
    static const int tianWu[4] = {Si, Shen, Yin, Hai};
    static const int maByMonth[4] = {Shen, Si, Yin, Hai};
    static const int tianGuan[10] = {Wu, Wei, Chen, Si, Yin, Mao, You, Hai, You, Xu};
    static const int tianFu[10] = {Si, You, Shen, Zi, Hai, Mao, Yin, Wu, Si, Wu};
    static const int guChen[4] = {Yin, Si, Shen, Hai};
    static const int guaSu[4] = {Xu, Chou, Chen, Wei};
    static const int feiLian[12] = {Chou, Shen, You, Xu, Si, Wu, Wei, Yin, Mao, Chen, Hai, Zi};
    static const int poSui[3] = {You, Si, Chou};
    static const int jieKong[10] = {Chou, Shen, Wu, Chen, Yin, Zi, You, Wei, Si, Mao};
    static const int xunKong[6][2] = {{Xu, Hai}, {Shen, You}, {Wu, Wei}, {Chen, Si}, {Yin, Mao}, {Zi, Chou}};
    static const int tianChu[10] = {Hai, Si, Wu, Zi, Si, Wu, Shen, Yin, Wu, You};
    static const int daHao[12] = {Chen, Wei, Wu, You, Shen, Hai, Xu, Chou, Zi, Mao, Yin, Si};
    static const int xianChi[4] = {Zi, You, Wu, Mao};

    const int ziwei = ZiWeiBranch(d, n);
    // tianfu mirrors ziwei: ziwei at Mao (4) puts tianfu at Chou (2), and ziwei at Yin (3) gives
    // Yin.
    const int tianfu = at(6 - ziwei);
    const int lucun = LuCunBranch(yearStem);
    const int wenchang = at(Xu - h);
    const int wenqu = at(Chen + h);
    const int zuofu = at(Chen + (m - 1));
    const int youbi = at(Xu - (m - 1));
    const int hongluan = at(Mao - y);
    // Cycle 0 counts as 60, so the xunKong row (cyc-1)/10 stays within 0..5. Cycle 60 is even,
    // giving row 5, column 1, Chou; cycle 1 gives row 0, column 0, Xu.
    const int cyc = c.lunarYearCycle == 0 ? 60 : c.lunarYearCycle;

    int b[65];
    b[1] = ziwei;
    b[2] = at(ziwei - 1);
    b[3] = at(ziwei - 3);
    b[4] = at(ziwei - 4);
    b[5] = at(ziwei - 5);
    b[6] = at(ziwei - 8);
    b[7] = tianfu;
    b[8] = at(tianfu + 1);
    b[9] = at(tianfu + 2);
    b[10] = at(tianfu + 3);
    b[11] = at(tianfu + 4);
    b[12] = at(tianfu + 5);
    b[13] = at(tianfu + 6);
    b[14] = at(tianfu + 10);
    b[15] = at(lucun + 1);
    b[16] = at(lucun - 1);
    b[17] = at(fireStart[Triad(yb)] + h);
    b[18] = at((Triad(yb) == 3 ? Mao : Xu) + h);
    b[19] = at(Hai + h);
    b[20] = at(Hai - h);
    b[21] = lucun;
    b[22] = wenchang;
    b[23] = wenqu;
    b[24] = KuiBranch(yearStem);
    b[25] = YueBranch(yearStem);
    // With option tm 0 the branch comes from the month; otherwise it comes from the year branch.
    b[26] = options.tm == 0 ? maByMonth[(m - 1) % 4] : MaBranchOfYear(yb);
    b[27] = zuofu;
    b[28] = youbi;
    b[29] = hongluan;
    b[30] = at(Chou + (m - 1));
    b[31] = at(Wu - y);
    b[32] = at(Wu + y);
    b[33] = at(hongluan + 6);
    b[34] = at(Wu + h);
    b[35] = at(Yin + h);
    // The month tables require m in 1..12. jieShen pairs months (1-2, 3-4, ...), tianWu and
    // maByMonth repeat every four months, and yinSha repeats every six.
    b[36] = jieShen[(m - 1) / 2];
    b[37] = tianWu[(m - 1) % 4];
    b[38] = tianYue[m - 1];
    b[39] = yinSha[(m - 1) % 6];
    b[40] = at(zuofu + (d - 1));
    b[41] = at(youbi - (d - 1));
    b[42] = at(wenchang + (d - 2));
    b[43] = at(wenqu + (d - 2));
    b[44] = tianGuan[yearStem];
    b[45] = tianFu[yearStem];
    b[46] = at(Chen + y);
    b[47] = at(Xu - y);
    // Three consecutive year branches share an entry: Hai, Zi and Chou (0..2) use entry 0.
    b[48] = guChen[yb / 3];
    b[49] = guaSu[yb / 3];
    b[50] = feiLian[yb];
    b[51] = poSui[yb % 3];
    b[52] = at(L + y);
    b[53] = at(body + y);
    b[54] = jieKong[yearStem];
    // The direction swaps the offsets 5 and 7 between the two stars.
    b[55] = at(L + (c.direction == 1 ? 5 : 7));
    b[56] = at(L + (c.direction == 1 ? 7 : 5));
    b[57] = xunKong[(cyc - 1) / 10][cyc % 2 ? 0 : 1];
    b[58] = at(You + (m - 1));
    b[59] = at(yb + 1);
    b[60] = tianChu[yearStem];
    b[61] = at(c.lunarMonthCycle % 12 + 3);
    b[62] = at(yb + 6);
    b[63] = daHao[yb];
    b[64] = xianChi[Triad(yb)];
    for (int id = 1; id <= 64; ++id) add(b[id], id);

    // Completion: the ring is renumbered from the (possibly moved) life palace.
    for (int k = 1; k < 12; ++k) {
        int br = floorMod(L - k, 12);
        // Role k sits at branch L-k, and its cycle pairs that branch with the stem from
        // PalaceStem. Role 0 keeps its cycle.
        c.palaces[k].cycle = static_cast<int16_t>(CycleOfBranchStem(PalaceStem(br), br));
    }
    // Decades start at the bureau age in the life palace and run backward through the roles when
    // direction is 1. Example with bureau 3 forward: role 11 starts at 13, role 10 at 23, and role
    // 1 at 113.
    c.palaces[0].decadeStartAge = c.bureau;
    bool forward = c.direction == 1;
    for (int i = 1; i < 12; ++i) {
        int role = forward ? 12 - i : i;
        c.palaces[role].decadeStartAge = static_cast<int16_t>(c.bureau + 10 * i);
    }
    c.age = 1;
    // Ages 1..12 go round from the role of branch x. For a male the role index falls, which means
    // the branch rises; otherwise the role index rises.
    int x = XiaoXianPalace();
    int r = floorMod(L - x, 12);
    for (int k = 1; k <= 12; ++k) {
        c.palaces[r].xiaoXianAge = static_cast<int16_t>(k);
        r = floorMod(person.bMale ? r - 1 : r + 1, 12);
    }
    // The first palace on the body branch becomes bodyRole. If no palace is on it, bodyRole keeps
    // its old value.
    for (int k = 0; k < 12; ++k)
        if (c.palaces[k].cycle % 12 == body) {
            c.bodyRole = static_cast<uint8_t>(k);
            break;
        }
}

// ---- four transformations -----------------------------------------------------------------------

void MTeravEx::SiHuaOfStem(int stem, int16_t out[4]) const {
    // The three options choose among variant transformation tables for the stems they name.
    chart_rules::FourHuaStars(stem, options.tg5, options.tg7, options.tg9, out);
}

// Appends a mark of kind 4*layer+1+t for each palace star equal to s[t], so layer 0 uses kinds
// 1..4 and layer 1 uses kinds 5..8. The per-palace list holds up to 28 marks and ends at the first
// kind 0. The new mark's order is one more than the last existing mark on the same star slot. When
// the list is full the mark is skipped. A terminator is written only if there is room for it.
void MTeravEx::ApplySiHua(int layer, const int16_t s[4]) {
    for (TPalaceInfo& p : chart.palaces) {
        for (int j = 0; j < p.starCount; ++j) {
            int id = p.starIds[j];
            int t = 0;
            while (t < 4 && s[t] != id) ++t;
            if (t == 4) continue;
            int n = 0, o = 0;
            while (n < 28 && p.marks[n].kind != 0) {
                if (p.marks[n].starSlot == j) o = p.marks[n].order + 1;
                ++n;
            }
            if (n >= 28) continue;
            p.marks[n] = {static_cast<uint8_t>(4 * layer + 1 + t), static_cast<uint8_t>(id), static_cast<uint8_t>(o),
                          static_cast<uint8_t>(j)};
            if (n + 1 < 28) p.marks[n + 1].kind = 0;
        }
    }
}

// Removes every mark of this layer's four kinds and shifts later marks down. Later marks on the
// same slot then lose one order: orders 0, 1 and 2 on a slot become 0 and 1 after the order-1
// layer is cleared. i does not advance after a removal, so the mark shifted into its place is
// checked next.
void MTeravEx::ClearSiHua(int layer) {
    const int lo = 4 * layer + 1, hi = 4 * layer + 4;
    for (TPalaceInfo& p : chart.palaces) {
        int i = 0;
        while (i < 28 && p.marks[i].kind != 0) {
            if (p.marks[i].kind < lo || p.marks[i].kind > hi) {
                ++i;
                continue;
            }
            int slot = p.marks[i].starSlot;
            for (int k = i; k < 27; ++k) p.marks[k] = p.marks[k + 1];
            p.marks[27] = TSiHuaMark{};
            for (int k = i; k < 28 && p.marks[k].kind != 0; ++k)
                if (p.marks[k].starSlot == slot && p.marks[k].order > 0) --p.marks[k].order;
        }
    }
}

// ---- rings and growth stages --------------------------------------------------------------------

void MTeravEx::CycleStarts(bool natal, int* boshi, int* jiangxing, int* suijian) const {
    const int L = LifeBranch();
    const int c = natal ? chart.lunarYearCycle : flow.flowYearCycle;
    // r is the role holding the LuCun branch of the year stem. boshi starts there when direction
    // is 1 and mirrored otherwise; jiangxing and suijian start at the roles of their branches.
    int r = floorMod(L - LuCunBranch(c % 10), 12);
    *boshi = chart.direction == 1 ? r : floorMod(12 - r, 12);
    *jiangxing = floorMod(L - JiangXingBranch(c % 12), 12);
    *suijian = floorMod(L - c % 12, 12);
}

int MTeravEx::GrowthStageStart(int branch) const {
    return GrowthStage(chart.bureau, chart.direction == 1, branch);
}

// Unlike GrowthStageStart, the direction here comes from RunsForward on sex and natal year rather
// than from chart.direction.
std::string MTeravEx::GrowthStageName(int branch) const {
    const bool forward = RunsForward(person.bMale, chart.lunarYearCycle);
    return chart_names::GrowthStageNames[GrowthStage(chart.bureau, forward, branch)];
}

// Sets each palace's growth stage and ring positions, stepping the rings in role order. It then
// empties every palace's mark list, so all layers are lost, and applies only the natal year stem's
// transformations. Any other layer must be applied again afterwards.
void MTeravEx::ComputeNatalCycles() {
    int b, j, s;
    CycleStarts(true, &b, &j, &s);
    for (int k = 0; k < 12; ++k) {
        TPalaceInfo& p = chart.palaces[k];
        p.growthStage = static_cast<uint8_t>(GrowthStageStart(p.cycle % 12));
        p.boshiPos = static_cast<uint8_t>(b);
        p.jiangXingPos = static_cast<uint8_t>(j);
        p.suiJianPos = static_cast<uint8_t>(s);
        b = floorMod(chart.direction == -1 ? b + 1 : b - 1, 12);
        j = floorMod(j - 1, 12);
        s = floorMod(s - 1, 12);
    }
    for (TPalaceInfo& p : chart.palaces) p.marks[0].kind = 0;
    int16_t hua[4];
    SiHuaOfStem(chart.lunarYearCycle % 10, hua);
    ApplySiHua(kLayerNatal, hua);
}

// ---- self transformations and the star index ----------------------------------------------------

void MTeravEx::ComputeSelfTransforms() {
    // For each palace, looks for its own stem's four transformed stars, first in the palace itself
    // (source 1) and then in the opposite palace (source 7). The opposite palace is scanned
    // second, so a star found in both places keeps the opposite's slot and source. huaCount counts
    // matches from both. Only ids below 29 in the palace's own list set hasMajorStar.
    for (int k = 0; k < 12; ++k) {
        TZiHuaInfo& z = chart.ziHua[k];
        z = TZiHuaInfo{};
        for (int t = 0; t < 4; ++t) z.huaSlot[t] = z.huaStar[t] = -1;
        int16_t s[4];
        SiHuaOfStem(chart.palaces[k].cycle % 10, s);
        auto scan = [&](const TPalaceInfo& p, int source, bool own) {
            for (int j = 0; j < p.starCount; ++j) {
                int id = p.starIds[j];
                if (own && id < 29) z.hasMajorStar = 1;
                for (int t = 0; t < 4; ++t)
                    if (s[t] == id) {
                        ++z.huaCount;
                        z.huaSlot[t] = static_cast<int16_t>(j);
                        z.huaStar[t] = static_cast<int16_t>(id);
                        z.huaSource[t] = static_cast<int16_t>(source);
                        break;
                    }
            }
        };
        scan(chart.palaces[k], 1, true);
        scan(chart.palaces[(k + 6) % 12], 7, false);
        for (int t = 0; t < 4; ++t)
            if (z.huaSource[t] == 7) z.fromOpposite = 1;
    }
}

// Rebuilds stars[id] for ids 1..30 from the palace lists: role, branch, brightness, natal
// transformation index and, from ziHua, the self-transformation index. Only a self-transformation
// found in the palace's own list (source 1) counts. A second pass derives branch groupings and
// counts from the records of the other stars.
void MTeravEx::BuildStarIndex() {
    int16_t natal[4];
    SiHuaOfStem(chart.lunarYearCycle % 10, natal);
    const int table = options.miaoxian ? 1 : 0;
    for (int role = 0; role < 12; ++role) {
        const TPalaceInfo& p = chart.palaces[role];
        const TZiHuaInfo& z = chart.ziHua[role];
        int branch = p.cycle % 12;
        for (int j = 0; j < p.starCount; ++j) {
            int id = p.starIds[j];
            if (id < 1 || id > 30) continue;
            TStarInfo& r = stars[id];
            r = TStarInfo{};
            r.starId = static_cast<uint8_t>(id);
            r.role = static_cast<uint8_t>(role);
            r.branch = static_cast<uint8_t>(branch);
            // Column branch-1, so Zi (1) reads column 0. options.miaoxian chooses the table.
            r.brightness = chart_names::Brightness[table][id][floorMod(branch - 1, 12)];
            for (int t = 0; t < 4; ++t)
                if (natal[t] == id) {
                    r.natalHuaIndex = static_cast<int16_t>(t);
                    break;
                }
            if (z.huaCount > 0)
                for (int t = 0; t < 4; ++t)
                    if (z.huaSlot[t] == j && z.huaSource[t] == 1) {
                        r.ziHuaIndex = static_cast<int16_t>(t);
                        break;
                    }
        }
    }
    for (int id = 1; id <= 30; ++id) {
        TStarInfo& r = stars[id];
        for (int i = 0; i < 6; ++i) r.withSha[i] = stars[15 + i].branch == r.branch ? 1 : 0;
        // squareBranch holds branch+4, +6 and +8. squareRole holds the role itself followed by
        // role+4, +6 and +8, so role 0 gives 0, 4, 6, 8.
        for (int i = 0; i < 3; ++i) r.squareBranch[i] = static_cast<uint8_t>((r.branch + 4 + 2 * i) % 12);
        r.squareRole[0] = r.role;
        for (int i = 1; i < 4; ++i) r.squareRole[i] = static_cast<uint8_t>((r.role + 2 + 2 * i) % 12);
        r.jiCount = r.shaCount = r.siShaCount = r.kongJieCount = 0;
        r.kuiYueChangQuCount = r.changQuCount = r.zuoYouCount = 0;
        static const int counted[14] = {21, 22, 23, 24, 25, 26, 15, 16, 17, 18, 19, 20, 27, 28};
        for (int other : counted) {
            if (stars[other].branch != r.branch) continue;
            if (other >= 21 && other <= 26) ++r.jiCount;
            if (other >= 22 && other <= 25) ++r.kuiYueChangQuCount;
            if (other == 22 || other == 23) ++r.changQuCount;
            if (other >= 15 && other <= 18) ++r.siShaCount;
            if (other == 19 || other == 20) ++r.kongJieCount;
            if (other == 27 || other == 28) ++r.zuoYouCount;
        }
        // shaCount is the sum of the ids 15..18 and the ids 19..20 on the same branch.
        r.shaCount = static_cast<uint8_t>(r.siShaCount + r.kongJieCount);
        r.singleMain = 0;
        // Only ids 1..14 can be singleMain, and only when none of the other ids 1..14 shares their
        // role.
        if (id <= 14) {
            r.singleMain = 1;
            for (int o = 1; o <= 14; ++o)
                if (o != id && stars[o].role == r.role) r.singleMain = 0;
        }
    }
}

// ---- flow stars ---------------------------------------------------------------------------------

void MTeravEx::AddFlowStar(int lifeBranch, int branch, int code, TStarList lists[12]) {
    chart_rules::AddFlowStar(lifeBranch, branch, code, flowStarMode, lists);
}

// Files the code under the list of role lifeBranch-branch. Each list is capped at 19 ids. Kind 2
// stores code+50, which keeps decade codes 51..60 apart from year codes 1..10.
void chart_rules::AddFlowStar(int lifeBranch, int branch, int code, int kind, TStarList lists[12]) {
    TStarList& l = lists[floorMod(lifeBranch - branch, 12)];
    if (l.count >= 19) return;
    l.ids[l.count++] = static_cast<uint8_t>(kind == 2 ? code + 50 : code);
}

// Empties all twelve lists and then places codes 1..7 and 10 from the cycle's stem (mod 10) and
// branch (mod 12). Codes 8 and 9 are placed only for kind 1.
void chart_rules::PlaceFlowStarLists(int lifeBranch, int cycle, int kind, TStarList lists[12]) {
    static const int wenChang[10] = {Mao, Si, Wu, Shen, You, Shen, You, Hai, Zi, Yin};
    static const int wenQu[10] = {Hai, You, Shen, Wu, Si, Wu, Si, Mao, Yin, Zi};
    for (int i = 0; i < 12; ++i) lists[i] = TStarList{};
    auto add = [&](int branch, int code) { AddFlowStar(lifeBranch, branch, code, kind, lists); };
    int s = floorMod(cycle, 10), b = floorMod(cycle, 12);
    int lucun = LuCunBranch(s);
    add(KuiBranch(s), 1);
    add(YueBranch(s), 2);
    add(lucun, 3);
    add(floorMod(lucun + 1, 12), 4);
    add(floorMod(lucun - 1, 12), 5);
    add(wenChang[s], 6);
    add(wenQu[s], 7);
    if (kind == 1) {
        add(LuanBranch(b), 8);
        add(floorMod(LuanBranch(b) + 6, 12), 9);
    }
    add(MaBranchOfYear(b), 10);
}

void MTeravEx::PlaceFlowStars(int lifeBranch, int cycle, int kind, TStarList lists[12]) {
    // The kind is kept so that MTeravEx::AddFlowStar files later single stars under the same kind.
    flowStarMode = static_cast<int16_t>(kind);
    PlaceFlowStarLists(lifeBranch, cycle, kind, lists);
}

// Below the bureau age, ages 1..6 map to fixed roles (index 0 is unused), and any other age gives
// -1. From the bureau age on, the result is the first role whose ten-year span holds the age.
// Example with bureau 4 forward: age 15 lies in role 11's span 14..23.
int MTeravEx::DecadePalaceOfAge(int age) const {
    static const int childRoles[7] = {0, 0, 4, 5, 2, 10, 8};  // ages 1..6: 命 财 疾 夫 福 官
    if (age < chart.bureau) return age >= 1 && age <= 6 ? childRoles[age] : -1;
    for (int r = 0; r < 12; ++r)
        if (chart.palaces[r].decadeStartAge <= age && age < chart.palaces[r].decadeStartAge + 10) return r;
    return -1;
}

bool MTeravEx::LunarMonthStartJd(int lunarYear, int lunarMonth, bool leap, double* jd) {
    // Years outside -4713..9999 are rejected. jd is written only on success.
    if (lunarYear < -4713 || lunarYear > 9999) return false;
    TYiDate solar{};
    if (!calendar.LunarMonthStart(lunarYear, lunarMonth, leap, &solar)) return false;
    *jd = calendar.DateToJd(&solar);
    return true;
}
