// The palace cells of the 中州派 layout (MTeravEx): grouped star columns with brightness and the natal,
// decade and flow-year transformations this layout computes itself, the three rings, the 斗 circle,
// the flow overlay and the palace selection with its roles and stem transformations.
#include <algorithm>

#include "chart/ChartEngine.h"
#include "chart/ChartNames.h"
#include "chart/DrawStyle.h"
#include "platform/Canvas.h"
#include "platform/Format.h"
#include "platform/Text.h"

using text::floorMod;
namespace cn = chart_names;
using namespace draw_style;

namespace {

// Transformation 1..4 of a star among the four ids of a stem, 0 when it has none.
int HuaOf(int id, const int16_t hua[4]) {
    for (int t = 0; t < 4; ++t)
        if (hua[t] == id) return t + 1;
    return 0;
}

// A work list of a palace: a count, then (slot, transformation) pairs.
void ClearList(uint8_t* list) { list[0] = 0; }
void AddToList(uint8_t* list, int slot, int t) {
    if (list[0] >= 4) return;
    list[1 + 2 * list[0]] = static_cast<uint8_t>(slot);
    list[2 + 2 * list[0]] = static_cast<uint8_t>(t);
    ++list[0];
}

const char* const kMonthLabels[12] = {"正月", "二月", "三月", "四月", "五月", "六月",
                                      "七月", "八月", "九月", "十月", "十一", "十二"};

}  // namespace

// The main stars alternate about the cell's centre line (first just left of it), the six malefics run
// from the left, the eight lucky stars from the right, the others in a second row from the left.
template <class F>
void MTeravEx::PlaceCellStars(const TPalaceInfo& p, int cx, int cy, bool all, F&& at) {
    int M = 0, S = 0, G = 0, O = 0;
    for (int j = 0; j < p.starCount; ++j) {
        const int id = p.starIds[j];
        int x, y = cy + marginY;
        if (id >= 1 && id <= 14) {
            ++M;
            int c = M % 2 ? -(M - 1) / 2 - 1 : (M - 2) / 2;
            x = cx + cellWidth / 2 + c * columnStep;
        } else if (id >= 15 && id <= 20) {
            x = cx + marginX + S++ * columnStep;
        } else if (id >= 21 && id <= 28) {
            x = cx + cellWidth - ++G * columnStep - marginX;
        } else {
            if (!all) continue;
            // In the flow view on the line of the flow stars' labels, under the year's marks.
            x = cx + marginX + O++ * columnStep;
            y = cy + (castState == 2 ? ZhongZhouLabelOffset() : cellHeight - 4 * lineStep);
        }
        at(j, id, x, y, M);
    }
}

int MTeravEx::ZhongZhouRowOffset(int k) const {
    if (k <= 3) return k * lineStep;
    // A line apart, unless the flow stars' labels would then have no pixel of ground above and below
    // them (8 points): then a character and a pixel apart.
    const int h = MarkBoxHeight();
    const int labels = lineStep + charHeight;
    const int spare = cellHeight - 2 * lineStep - (marginY + 5 * lineStep - (h - charHeight) / 2 + h) - labels;
    return 3 * lineStep + (k - 3) * (spare >= 2 ? lineStep : std::min(lineStep, charHeight + 1));
}

int MTeravEx::ZhongZhouLabelOffset() const {
    const int h = MarkBoxHeight();
    const int top = marginY + ZhongZhouRowOffset(5) - (h - charHeight) / 2 + h;  // under the year's marks
    const int bottom = cellHeight - 2 * lineStep;                                  // the stem-branch's top
    return top + (bottom - top - lineStep - charHeight) / 2;
}

void MTeravEx::DrawZhongZhouMark(int x, int y, int k, int t, uint32_t colour) {
    DrawMark(x, y + ZhongZhouRowOffset(k), t, colour);
}

void MTeravEx::DrawPalaceTitle(int x, int y, const std::string& s, int sizeDelta, uint32_t colour) {
    CanvasFont f;
    f.name = fontName;
    f.size = fontSize + sizeDelta;
    f.bold = true;
    f.color = colour;
    canvas->SetFont(f);
    const int lh = static_cast<int>(1.1 * canvas->TextHeight("国"));
    const int cw = static_cast<int>(1.1 * canvas->TextWidth("国"));
    int row = 0;
    for (const std::string& ch : text::characters(s)) canvas->TextOut(x - cw, y - 2 * lh + row++ * lh, ch);
    f.size = fontSize;
    f.bold = false;
    f.color = kBlack;
    canvas->SetFont(f);
}

void MTeravEx::DrawPalacesZhongZhou() {
    ICanvas& cv = *canvas;
    const bool flowView = castState == 2;
    const int L = LifeBranch();
    const int table = options.miaoxian ? 1 : 0;
    int16_t natal[4];
    SiHuaOfStem(chart.lunarYearCycle % 10, natal);
    int boshi, jiang, sui;
    CycleStarts(!flowView, &boshi, &jiang, &sui);
    for (TPalaceInfo& p : chart.palaces)
        for (auto& list : p.columnLists) ClearList(list);
    CanvasFont base;
    base.name = fontName;
    base.size = fontSize;
    cv.SetFont(base);

    for (int r = 0; r < 12; ++r) {
        TPalaceInfo& P = chart.palaces[r];
        const TZiHuaInfo& Z = chart.ziHua[r];
        const int b = P.cycle % 12;
        int cx, cy;
        CellOrigin(b, &cx, &cy);
        if (options.bCellColor && selBranch != -1) PaintSquareCell(cx, cy, b);

        std::string name = cn::PalaceNames[r];
        uint32_t nameColour = r == 0 ? kRed : kGreen;
        if (chart.bodyCycle % 12 == b) {
            nameColour = kRed;
            name = text::characters(name)[0] + "身";
        }
        const int rightColumn = cx + cellWidth - columnStep - marginX;
        DrawPalaceTitle(rightColumn, cy + cellHeight, name, 2, nameColour);
        cv.SetFont(base);
        DrawVerticalText(rightColumn, cy + cellHeight - 2 * lineStep, StemBranch(P.cycle));

        // Growth stage on the bottom line, with the minor-limit ages after it in the natal view.
        const std::string stage = GrowthStageName(b);
        const int sw = cv.TextWidth(stage);
        const int sx = cx + (cellWidth - sw) / 2;
        cv.TextOut(sx, cy + cellHeight - lineStep, stage);
        if (!flowView)
            cv.TextOut(sx + sw + charWidth / 2, cy + cellHeight - lineStep,
                       strfmt("%d.%d.", P.xiaoXianAge, P.xiaoXianAge + 12));

        const int a = P.decadeStartAge;
        const std::string decade = a < 100 ? strfmt("%d-%d", a, a + 9) : strfmt("%d岁", a);
        int dx = cx + (cellWidth - cv.TextWidth(decade)) / 2;
        // In the flow view the two role boxes stand on this line left of the centre: keep clear of them.
        if (flowView) dx = std::max(dx, cx + 4 * columnStep + marginX + charWidth + 2);
        cv.TextOut(dx, cy + cellHeight - 2 * lineStep, decade);

        if (options.showxiao == 1) {
            const int y = cy + cellHeight - 2 * lineStep;
            DrawVerticalText(cx + marginX, y, cn::BoshiNames[boshi]);
            DrawVerticalText(cx + marginX + columnStep, y, cn::JiangXingNames[jiang]);
            DrawVerticalText(cx + marginX + 2 * columnStep, y, cn::SuiJianNames[sui]);
        }
        P.boshiPos = static_cast<uint8_t>(boshi);
        P.jiangXingPos = static_cast<uint8_t>(jiang);
        P.suiJianPos = static_cast<uint8_t>(sui);
        boshi = chart.direction == 1 ? (boshi + 11) % 12 : (boshi + 1) % 12;
        jiang = (jiang + 11) % 12;
        sui = (sui + 11) % 12;

        bool selfUsed[4] = {};
        int mainCount = 0;
        PlaceCellStars(P, cx, cy, options.showfu != 0, [&](int j, int id, int x, int y, int M) {
            mainCount = M;
            cv.SetFontColor(StarColour(id));
            DrawVerticalText(x, y, cn::StarNames[id]);
            if (id > 28) return;
            const int digit = cn::Brightness[table][id][floorMod(b - 1, 12)];
            int self = -1;
            for (int t = 0; t < 4; ++t)
                if (Z.huaSource[t] == 1 && Z.huaSlot[t] == j && !selfUsed[t]) {
                    self = t;
                    selfUsed[t] = true;
                    break;
                }
            const std::string bright = BrightnessText(digit, options.iMiaoSymbol, options.miaoxian != 0);
            if (!bright.empty()) {
                if (self >= 0 && options.bZiHua) {
                    cv.SetFontColor(kWhite);
                    cv.TextOutOpaque(x, y + 2 * lineStep, bright, kSelfColours[self]);
                } else {
                    cv.SetFontColor(kBlack);
                    cv.TextOut(x, y + 2 * lineStep, bright);
                }
            }
            if (int t = HuaOf(id, natal)) {
                AddToList(P.columnLists[0], j, t);
                DrawZhongZhouMark(x, y, 3, t, kGreen);
            }
        });

        // What this palace's stem transforms in the opposite palace, in the next main-star columns.
        if (Z.fromOpposite && Z.huaCount > 0 && options.bZiHua) {
            for (int t = 0; t < 4; ++t) {
                if (Z.huaSource[t] != 7) continue;
                ++mainCount;
                int c = mainCount % 2 ? -(mainCount - 1) / 2 - 1 : (mainCount - 2) / 2;
                int id = Z.huaStar[t];
                cv.SetFontColor(kWhite);
                cv.TextOutOpaque(cx + cellWidth / 2 + c * columnStep, cy + marginY + 2 * lineStep,
                                 id >= 1 && id <= 30 ? cn::StarShortNames[id] : "", kSelfColours[t]);
            }
        }
        cv.SetFont(base);
    }

    // The 斗 circle, moved right when the other stars of its palace fill the space under it.
    const int d = flowView ? flow.flowDouJun % 12 : chart.douJun % 12;
    const TPalaceInfo& dp = chart.palaces[floorMod(L - d, 12)];
    int m = 0;
    for (int j = 0; j < dp.starCount; ++j) m += dp.starIds[j] > 28;
    int cx, cy;
    CellOrigin(d, &cx, &cy);
    int h = static_cast<int>(0.8 * charWidth);
    int x1 = cx + cellWidth / 2 - h, y1 = cy + cellHeight - 2 * lineStep - 2 * h - marginY;
    if (m > 5) x1 += (m - 6) * columnStep + h;
    cv.SetPen({kBlack});
    cv.SetBrush({kWhite, true});
    cv.Ellipse(x1, y1, x1 + 2 * h, y1 + 2 * h);
    cv.SetFontColor(kBlack);
    cv.TextOut(x1 + (2 * h - charWidth) / 2, y1 + (2 * h - charHeight) / 2, "斗");

    if (flowView) {
        // The minor limit's box: a pixel of ground round its character, a pixel above the cell's foot, so
        // that a selected palace's name fits over it under the flow stars' labels.
        CellOrigin(flow.xiaoXianBranch % 12, &cx, &cy);
        const int side = charHeight + 2;
        x1 = static_cast<int>(cx + cellWidth / 2 + 1.6 * columnStep);
        y1 = cy + cellHeight - side - 1;
        cv.Rectangle(x1, y1, x1 + side, y1 + side);
        cv.TextOut(x1 + (side - charWidth) / 2, y1 + 1, "小");
    }
    cv.SetBrush({kWhite});
    cv.SetFont(base);
}

void MTeravEx::DrawFlowLayersZhongZhou() {
    ICanvas& cv = *canvas;
    const int L = LifeBranch();
    const int Y = flow.flowYearCycle % 12;
    TStarList yearLists[12], decadeLists[12];
    PlaceFlowStars(Y, flow.flowYearCycle, 1, yearLists);
    int m = floorMod(Y - flow.flowDouJun, 12);
    int16_t year[4], decade[4] = {-1, -1, -1, -1};
    SiHuaOfStem(flow.flowYearCycle % 10, year);
    // A flow age outside the decades has no decade layer (the flow date check should prevent it).
    const int D = DecadePalaceOfAge(chart.age);
    int dr = 0;
    if (D >= 0) {
        PlaceFlowStars(Y, chart.palaces[D].cycle, 2, decadeLists);
        SiHuaOfStem(chart.palaces[D].cycle % 10, decade);
        dr = floorMod(chart.palaces[D].cycle % 12 - Y, 12);
    }
    int nr = floorMod(L - Y, 12);
    CanvasFont base;
    base.name = fontName;
    base.size = fontSize;
    // The column of the first label after the one over the stem-branch: the first wholly left of the
    // palace's name (DrawPalaceTitle's face and place).
    CanvasFont title = base;
    title.size = fontSize + 2;
    title.bold = true;
    cv.SetFont(title);
    const int nameWidth = static_cast<int>(1.1 * cv.TextWidth("国"));
    const int nameSkip = columnStep > 0 ? (nameWidth + charWidth + columnStep - 1) / columnStep : 2;
    cv.SetFont(base);
    auto labelBox = [&](int x, int y, uint32_t colour, const std::string& s) {
        cv.SetPen({kBlack});
        cv.SetBrush({colour});
        cv.Rectangle(x, y, x + charWidth, y + 2 * lineStep);
        cv.SetFontColor(kWhite);
        DrawVerticalText(x, y, s);
    };

    for (int i = 0; i < 12; ++i) {
        const int b = floorMod(Y - i, 12);
        int cx, cy;
        CellOrigin(b, &cx, &cy);
        const int x = cx + 3 * columnStep + marginX, y = cy + cellHeight - 2 * lineStep;
        labelBox(x, y, kBlue, cn::PalaceNames[i]);
        if (D >= 0) labelBox(x + columnStep, y, kMaroon, cn::PalaceNames[dr]);
        cv.SetFontColor(kRed);
        DrawVerticalText(static_cast<int>(cx + cellWidth - 3.5 * columnStep), y, kMonthLabels[m]);

        TPalaceInfo& P = chart.palaces[nr];
        ClearList(P.columnLists[1]);
        ClearList(P.columnLists[2]);
        PlaceCellStars(P, cx, cy, true, [&](int j, int id, int sx, int sy, int) {
            if (int t = HuaOf(id, decade)) {
                AddToList(P.columnLists[1], j, t);
                DrawZhongZhouMark(sx, sy, 4, t, kMaroon);
            }
            if (int t = HuaOf(id, year)) {
                AddToList(P.columnLists[2], j, t);
                DrawZhongZhouMark(sx, sy, 5, t, kBlue);
            }
        });

        // The flow stars' labels from the right, under the year's marks; the column of the palace's name
        // (larger, and reaching higher) is left to it.
        const int rightColumn = cx + cellWidth - columnStep - marginX;
        const int fy = cy + ZhongZhouLabelOffset();
        int column = 0;
        auto label = [&](const std::string& s) {
            DrawVerticalText(rightColumn - column * columnStep, fy, s);
            column = column == 0 ? nameSkip : column + 1;
        };
        cv.SetFontColor(kBlue);
        for (int k = 0; k < yearLists[i].count; ++k)
            label(std::string("流") + cn::FlowStarShortNames[yearLists[i].ids[k] % 11]);
        cv.SetFontColor(kMaroon);
        if (D >= 0)
            for (int k = 0; k < decadeLists[i].count; ++k)
                label(std::string("限") + cn::FlowStarShortNames[(decadeLists[i].ids[k] - 50) % 11]);
        nr = (nr + 1) % 12;
        dr = (dr + 1) % 12;
        m = (m + 11) % 12;
    }
    cv.SetBrush({kWhite});
    cv.SetFont(base);
}

void MTeravEx::SelectPalaceZhongZhou(int b) {
    b = floorMod(b, 12);
    selBranch = static_cast<int16_t>(b);
    selFlags[b] = selFlags[b] ? 0 : 1;
    const int square[4] = {0, 4, 6, 8};
    for (int i = 0; i < 4; ++i) selSquare[i] = static_cast<int16_t>((b + square[i]) % 12);
    if (castState == 2)
        DrawFlowChart(b);
    else
        DrawChart(b);
    for (int i = 0; i < 12; ++i)
        if (i != b) selFlags[i] = 0;
    if (selFlags[b]) DrawZhongZhouSelection(b);
}

void MTeravEx::DrawZhongZhouSelection(int b) {
    if (!canvas) return;
    const int R = floorMod(LifeBranch() - b, 12);
    int16_t sel[4];
    SiHuaOfStem(chart.palaces[R].cycle % 10, sel);
    const bool flowView = castState == 2;
    ICanvas& cv = *canvas;
    CanvasFont base;
    base.name = fontName;
    base.size = fontSize;
    cv.SetFont(base);
    for (int i = 0; i < 12; ++i) {
        int cx, cy;
        CellOrigin(floorMod(b - i, 12), &cx, &cy);
        cv.SetPen({kBlack});
        cv.SetBrush({kOrange});
        if (!flowView) {
            const int x = cx + 3 * columnStep + marginX, y = cy + cellHeight - 2 * lineStep;
            cv.Rectangle(x, y, x + charWidth, y + 2 * lineStep);
            cv.SetFontColor(kWhite);
            DrawVerticalText(x, y, cn::PalaceNames[i]);
        } else {
            // Under the flow stars' labels (and the 斗 circle beside them), after the decade's ages and
            // over the minor limit's box.
            const int x = static_cast<int>(cx + cellWidth / 2 + 1.6 * columnStep);
            const int y = cy + ZhongZhouLabelOffset() + lineStep + charHeight + 2;
            cv.Rectangle(x, y, x + charWidth, y + charHeight);
            cv.SetFontColor(kWhite);
            cv.TextOut(x, y, cn::PalaceShortNames[i]);
        }
        TPalaceInfo& P = chart.palaces[(R + i) % 12];
        ClearList(P.columnLists[1]);
        PlaceCellStars(P, cx, cy, true, [&](int j, int id, int sx, int sy, int) {
            int t = HuaOf(id, sel);
            if (!t) return;
            if (!flowView) {
                AddToList(P.columnLists[1], j, t);
                DrawZhongZhouMark(sx, sy, 4, t, kOrange);
            } else {
                DrawZhongZhouMark(sx, sy, 2, t, kOrange);
            }
        });
    }
    cv.SetBrush({kWhite});
    cv.SetFont(base);
    cv.Changed();
    zhongZhouSelectionShown = true;
}

int MTeravEx::HitTestZhongZhou(int x, int y, int branch, std::string* text) {
    const TPalaceInfo& P = chart.palaces[floorMod(LifeBranch() - branch, 12)];
    int cx, cy;
    CellOrigin(branch, &cx, &cy);
    // A star's name takes rows 0 and 1 of its column, its marks rows 3 (natal), 4 and 5.
    int hit = -1, hitRow = 0;
    PlaceCellStars(P, cx, cy, options.showfu != 0, [&](int j, int, int sx, int sy, int) {
        if (hit >= 0 || x < sx || x >= sx + columnStep || y < sy) return;
        int t = 0;
        while (t < 6 && y - sy >= ZhongZhouRowOffset(t + 1)) ++t;
        if (t <= 1 || (t >= 3 && t <= 5)) {
            hit = j;
            hitRow = t;
        }
    });
    if (hit >= 0 && hitRow <= 1) {
        *text = StarText(P.starIds[hit]);
        if (!text->empty()) {
            hitName = chart_names::StarNames[P.starIds[hit]];
            return 0;
        }
    } else if (hit >= 0) {
        const uint8_t* list = P.columnLists[hitRow - 3];
        for (int i = 0; i < list[0] && i < 4; ++i)
            if (list[1 + 2 * i] == hit) {
                LoadInfoText("shinfo", strfmt("[%d-%d]", list[2 + 2 * i], P.starIds[hit]), text);
                if (!text->empty()) {
                    hitName = MarkName(list[2 + 2 * i], P.starIds[hit]);
                    return 0;
                }
                break;
            }
    }
    text->clear();
    SelectPalaceZhongZhou(branch);
    return 3;
}
