// The chart picture of MTeravEx: layout, grid, selection, the modern-layout cells, the centre panel and the
// legend. Everything draws through the canvas interface; the summary text is composed apart from
// the drawing so that a chart cast without a picture still has it.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "chart/ChartNames.h"
#include "chart/ChartRules.h"
#include "chart/ChartEngine.h"
#include "chart/DrawStyle.h"
#include "platform/Canvas.h"
#include "platform/Format.h"
#include "platform/Text.h"

using text::floorMod;
namespace cn = chart_names;
using namespace draw_style;

namespace {

// Legend labels for the four self-transformation colours; DrawLegend splits each into its two
// characters and stacks them in two rows.
const char* const kSelfNames[4] = {"自禄", "自权", "自科", "自忌"};

// Cell offset, in whole cells from the grid's centre, indexed by p = floorMod(10 - branch, 12), so
// p counts branches backward from 酉. Example: 酉 (10) gives p 0 and an origin one cell right and
// one up of the centre, the right column's second row; 申 (9) gives p 1 and the top-right cell.
const int kCellDx[12] = {1, 1, 0, -1, -2, -2, -2, -2, -1, 0, 1, 1};
const int kCellDy[12] = {-1, -2, -2, -2, -2, -1, 0, 1, 1, 1, 1, 0};
// Same indexing as the cell offsets, but in fractions of a cell: each branch's point on the edge
// of the central 2×2 block, where DrawSelection's lines meet. Example: 酉 gives (1, -0.5), the
// middle of its cell's inner edge.
const double kAnchorFx[12] = {1, 1, 0.5, -0.5, -1, -1, -1, -1, -0.5, 0.5, 1, 1};
const double kAnchorFy[12] = {-0.5, -1, -1, -1, -1, -0.5, 0.5, 1, 1, 1, 1, 0.5};

// Years before 1 AD are shown without a year 0.
int DisplayYear(int y) { return y <= 0 ? y - 1 : y; }

// Keeps the first n UTF-8 characters, not bytes, so a multi-byte name is never cut inside a
// character; a shorter string comes back whole.
std::string FirstCharacters(const std::string& s, int n) {
    std::string out;
    int k = 0;
    for (const std::string& ch : text::characters(s)) {
        if (k++ >= n) break;
        out += ch;
    }
    return out;
}

// Month 1 is written 正, every other month by its Chinese number; a leap month gets the 闰 prefix.
std::string LunarMonthText(int month, bool leap) {
    std::string m = month == 1 ? std::string("正") : MYiDateEx::ChineseNumber(month);
    return (leap ? "闰" : "") + m + "月";
}

// Days 1..10 take the 初 prefix; later days are the bare Chinese number.
std::string LunarDayText(int day) { return (day <= 10 ? "初" : "") + MYiDateEx::ChineseNumber(day); }

// HourBranch counts 0 = 子, while BranchNames counts 0 = 亥, hence the +1. Example: 23:00 gives
// HourBranch 0, index 1, 子.
std::string HourBranchName(int hour) { return cn::BranchNames[(chart_rules::HourBranch(hour) + 1) % 12]; }

// The year goes through DisplayYear, so year 0 shows as -1.
std::string DateTimeText(const TYiDate& d) {
    return strfmt("%d年%d月%d日%d时%d分", DisplayYear(d.year), d.month, d.day, d.hour, d.minute);
}

// Joins the four pillars, each followed by its unit, with sep between them but not after the hour.
std::string PillarsText(const TChartData& c, const char* sep, const char* const unit[4]) {
    const int16_t p[4] = {c.yearPillar, c.monthPillar, c.dayPillar, c.hourPillar};
    std::string out;
    for (int i = 0; i < 4; ++i) out += StemBranch(p[i]) + unit[i] + (i < 3 ? sep : "");
    return out;
}

}  // namespace

// ---- texts of the centre panel ------------------------------------------------------------------

MTeravEx::TCenterTexts MTeravEx::ComposeCenterTexts() const {
    // Builds the title, the panel lines and the longer summary together: every panel line goes
    // into the summary too, and a few extra parts go into the summary only.
    TCenterTexts t;
    const TChartData& c = chart;
    // castState 2 is the flow view; it switches the title and adds the flow-only lines.
    const bool flowView = castState == 2;
    t.flowView = flowView;
    static const char* const titles[3] = {"【本命盘-天盘】", "【本命盘-地盘】", "【本命盘-人盘】"};
    // An iPanShi above 2 falls back to the 天盘 title.
    t.title = flowView ? strfmt("【%d岁流年命盘】", c.age) : titles[person.iPanShi <= 2 ? person.iPanShi : 0];

    // With longitude shown (idate set) the place is cut to 15 characters to leave room for it,
    // otherwise to 20; the summary keeps the full addrName.
    std::string place = FirstCharacters(person.addrName, options.idate ? 15 : 20);
    std::string& s = t.summary;
    s = "命局简介:\r\n姓名:" + person.name + "," + person.addrName;
    std::string line = "姓名:" + person.name + "," + place;
    if (options.idate) {
        // Minutes that round to 60 carry into the degrees; a west longitude shows its own degrees.
        double a = std::fabs(static_cast<double>(person.fLong));
        int deg = static_cast<int>(std::floor(a));
        // Example: 116.9995° gives deg 116 and min round(59.97) = 60, which carries to 117:0.
        int min = static_cast<int>(MYiDateEx::RoundTo((a - deg) * 60.0, 0));
        if (min >= 60) ++deg, min -= 60;
        std::string lon = strfmt("(经度%s%d:%d)", person.fLong < 0 ? "-" : "", deg, min);
        line += lon;
        s += lon;
    }
    s += "\r\n";
    t.lines.push_back(line);

    // With a correction on, the summary first gives the entered Beijing-time moment; the panel
    // shows only the corrected one.
    if (options.idate) s += "公历:" + DateTimeText(enteredDate) + "(北京时间)\r\n";
    static const char* const basis[3] = {"(北京时间)", "(真太阳时)", "(地方时)"};
    // An idate above 2 labels the date with the first basis.
    line = "公历:" + DateTimeText(solarDate) + "-星期" + cn::WeekDayNames[floorMod(calendar.WeekDay(&solarDate), 7)] +
           basis[options.idate <= 2 ? options.idate : 0];
    s += line + "\r\n";
    t.lines.push_back(line);

    line = "农历:" + MYiDateEx::ChineseNumber(DisplayYear(lunarDate.year)) + "年" +
           LunarMonthText(lunarDate.month, person.bLeap) + LunarDayText(lunarDate.day) + "日" +
           HourBranchName(lunarDate.hour) + "时";
    s += line + "\r\n";
    t.lines.push_back(line);

    static const char* const units[4] = {"年", "月", "日", "时"};
    s += "四柱:" + PillarsText(c, " ", units) + "\r\n";

    // Cycle of 命宫; its 纳音 is shown beside the bureau, and its branch chooses the 命主.
    int lc = c.palaces[0].cycle;
    line = std::string("命局:") + (c.lunarYearCycle % 2 ? "阳" : "阴") + (person.bMale ? "男" : "女") + "(" +
           StemBranch(c.lunarYearCycle) + ")　　" + cn::BureauNames[c.bureauIndex % 5] + "(" +
           cn::NayinNames[cn::NayinIndex(lc)] + ")";
    s += line + "\r\n";
    t.lines.push_back(line);

    line = std::string("命宫:") + cn::BranchNames[lc % 12] + "(" + cn::MingZhuNames[lc % 12] + ")　　　身宫:" +
           cn::BranchNames[c.bodyCycle % 12] + "(" + cn::ShenZhuNames[c.lunarYearCycle % 12] + ")";
    s += line + "\r\n";
    t.lines.push_back(line);

    line = std::string("子年斗君:") + cn::BranchNames[c.douJun % 12];
    // Extra items are appended only in the flow view, so the panel line count stays the same in
    // both views.
    if (flowView)
        line += std::string("  流年斗君:") + cn::BranchNames[flow.flowDouJun % 12] + "  小限:" +
                cn::BranchNames[flow.xiaoXianBranch % 12] + strfmt(" (%d岁)", c.age);
    s += line + "\r\n";
    t.lines.push_back(line);

    if (flowView) {
        const TYiDate& f = flow.flowDate;
        line = strfmt("%d-%d-%d %d:%d ", f.year, f.month, f.day, f.hour, f.minute) +
               LunarMonthText(flow.flowLunar.month, flow.flowLeap) + LunarDayText(flow.flowLunar.day) + " " +
               StemBranch(flow.flowYearCycle) + "年 " + StemBranch(flow.flowMonthCycle) + "月 " +
               StemBranch(flow.flowDayCycle) + "日 " + StemBranch(flow.flowHourCycle) + "时";
        s += line + "\r\n";
        t.lines.push_back(line);
    }

    // A second, full-width-spaced pillar row for the summary only.
    s += "\r\n四柱：" + PillarsText(c, "　", units) + "\r\n";

    // The month pillar's branch picks its opening 节. Example: a 寅 month (branch 3) gives (3 + 10)
    // % 12 = 1, so k = 2 (立春), and the closing term k + 2 is 惊蛰.
    int k = floorMod(c.monthPillar % 12 + 10, 12) * 2;
    TYiDate prev{}, next{};
    MYiDateEx::JdToDate(prevJieJd, &prev);
    MYiDateEx::JdToDate(nextJieJd, &next);
    s += std::string(cn::SolarTermNames[k]) + ":" + DateTimeText(prev) + "，" + cn::SolarTermNames[(k + 2) % 24] +
         ":" + DateTimeText(next) + "。\r\n";
    // luckMinutes counts 4320 units a year, 360 a month and 12 a day. Example: 5000 gives 1 year,
    // rest 680, 1 month and (680 - 360) / 12 = 26 days. floorMod and floorDiv keep the parts
    // consistent when the value is negative.
    int m = luckMinutes;
    // iYunLi 0 and 1 give the exact start age, with a solar or lunar date; 3 names a fixed yearly
    // point chosen by nayin[0] % 5; any other value starts at 立春.
    if (options.iYunLi <= 1) {
        int rest = floorMod(m, 4320);
        int months = rest / 360;
        s += strfmt("起大运周岁：%d岁 %d个月 %d天，", text::floorDiv(m, 4320), months, (rest - months * 360) / 12);
        s += strfmt("每一交大运年 %d月 %d日起运", c.luckStartDate[1], c.luckStartDate[2]);
        s += options.iYunLi == 0 ? "(公历)。" : "(农历)。";
    } else if (options.iYunLi == 3) {
        static const char* const points[5] = {"(冬至前三天亥时)", "(大寒当日寅时)", "(清明前三天午时)",
                                              "(芒种后九天辰时)", "(处暑当日申时)"};
        s += strfmt("起大运岁数：%d岁，每一交运年%d月%d日", c.luckStartAge, c.luckStartDate[1], c.luckStartDate[2]);
        s += points[c.nayin[0] % 5];
    } else {
        s += strfmt("起大运岁数：%d岁，每一交运年%d月%d日(立春)后开始起运。", c.luckStartAge, c.luckStartDate[1],
                    c.luckStartDate[2]);
    }
    return t;
}

// ---- the view and the layout --------------------------------------------------------------------

void MTeravEx::AttachView(ICanvas* picture, ReportPane* pane, int size, const std::string& name, int panStyle) {
    // The canvas and pane pointers are stored, not owned; a null canvas leaves every draw
    // composing the summary only.
    canvas = picture;
    reportEdit = pane;
    // The layout is sized for panStyle, then iPanStyle goes back to 0 once SetFontAndLayout has
    // run.
    person.iPanStyle = static_cast<uint8_t>(panStyle);
    SetFontAndLayout(size, name);
    chart.palaces[0].cycle = -1;
    // castState 0 stops ZoomFont and DrawShownViewOn from drawing until a chart is cast.
    castState = 0;
    person.iPanStyle = 0;
    if (report_) report_->LoadMingXian(*this);
}

bool MTeravEx::SetFontSize(int size, const std::string& name) {
    // Without a canvas, or for sizes outside 7..20, nothing changes and the call reports false.
    if (!canvas || size < 7 || size > 20) return false;
    SetFontAndLayout(size, name);
    return true;
}

void MTeravEx::ZoomFont(int delta) {
    // With no cast chart there is nothing to redraw, and the size is left alone too.
    if (castState == 0 || !canvas) return;
    int size = fontSize + delta;
    if (size < 7) size = 7;
    if (size > 20) size = 20;
    SetFontAndLayout(size, fontName);
    // The redraw keeps the selected branch; with none, the natal view marks 命宫's branch and the
    // flow view the flow year's branch.
    if (castState == 1)
        DrawChart(selBranch != -1 ? selBranch : LifeBranch());
    else
        DrawFlowChart(selBranch != -1 ? selBranch : flow.flowYearCycle % 12);
}

namespace {
// The picture is 60 characters wide and 0.85 of that high (59 and 0.8 in the modern layout).
int PictureWidth(int charWidth, bool modern) { return (modern ? 59 : 60) * charWidth; }
// Example: a 16-pixel 国 gives a 960×816 picture, or 944×755 in the modern layout.
int PictureHeight(int width, bool modern) { return static_cast<int32_t>(width * (modern ? 0.8 : 0.85)); }
}  // namespace

// Tries sizes 8..20 upward and stops at the first that overflows, taking for granted that the
// picture grows with the size; 7 is returned when even 8 overflows or there is no canvas.
// palacesOnly checks the grid height, without the legend band.
int MTeravEx::FontSizeToFit(int width, int height, int panStyle, bool palacesOnly) {
    if (!canvas) return 7;
    int best = 7;
    for (int size = 8; size <= 20; ++size) {
        int w = 0, h = 0, grid = 0;
        PictureSizeAt(size, panStyle, &w, &h, &grid);
        if (w > width || (palacesOnly ? grid : h) > height) break;
        best = size;
    }
    return best;
}

// Measures on the real canvas with the trial font, then restores the font that was set, so nothing
// drawn later is affected.
void MTeravEx::PictureSizeAt(int size, int panStyle, int* width, int* height, int* gridHeight) {
    *width = *height = *gridHeight = 0;
    if (!canvas) return;
    const CanvasFont kept = canvas->Font();
    CanvasFont f;
    f.name = fontName;
    f.size = size;
    canvas->SetFont(f);
    *width = PictureWidth(canvas->TextWidth("国"), panStyle == 1);
    *height = PictureHeight(*width, panStyle == 1);
    *gridHeight = static_cast<int32_t>(*height - 3.5 * canvas->TextHeight("国"));
    canvas->SetFont(kept);
}

// Stores the font even without a canvas, so a later attach can use it.
void MTeravEx::SetFontAndLayout(int size, const std::string& name) {
    fontSize = size;
    fontName = name;
    if (!canvas) return;
    CanvasFont f;
    f.name = name;
    f.size = size;
    canvas->SetFont(f);
    charWidth = canvas->TextWidth("国");
    charHeight = canvas->TextHeight("国");
    const bool modern = person.iPanStyle == 1;
    chartWidth = PictureWidth(charWidth, modern);
    chartHeight = PictureHeight(chartWidth, modern);
    // After the resize the font is set again and the glyph measured again; the width follows the
    // new measure, while the height keeps the size just given to Resize.
    canvas->Resize(chartWidth, chartHeight);
    canvas->SetFont(f);
    charWidth = canvas->TextWidth("国");
    charHeight = canvas->TextHeight("国");
    chartWidth = PictureWidth(charWidth, modern);
    gridHeight = static_cast<int32_t>(chartHeight - 3.5 * charHeight);
    // The grid is 4×4 cells; the centre is that of the grid, not of the whole picture, so cell
    // offsets ignore the legend band.
    cellWidth = chartWidth / 4;
    cellHeight = gridHeight / 4;
    centreX = chartWidth / 2;
    centreY = gridHeight / 2;
    // Columns and rows of text step 1.2 glyphs, leaving a gap between vertical names and between
    // lines.
    columnStep = static_cast<int32_t>(1.2 * charWidth);
    lineStep = static_cast<int32_t>(1.2 * charHeight);
    marginX = marginY = 3;
}

void MTeravEx::CellOrigin(int branch, int* x, int* y) const {
    // Top-left corner of a branch's cell; see the offset tables for the indexing.
    int p = floorMod(10 - branch, 12);
    *x = centreX + kCellDx[p] * cellWidth;
    *y = centreY + kCellDy[p] * cellHeight;
}

void MTeravEx::SquareAnchor(int branch, int* x, int* y) const {
    int p = floorMod(10 - branch, 12);
    *x = static_cast<int>(centreX + cellWidth * kAnchorFx[p]);
    *y = static_cast<int>(centreY + cellHeight * kAnchorFy[p]);
}

// ---- views --------------------------------------------------------------------------------------

void MTeravEx::DrawChart(int branch) {
    // Remembered so that DrawShownViewOn and a zoom can redraw the same selection.
    drawnBranch = static_cast<int16_t>(branch);
    zhongZhouSelectionShown = false;
    // Without a picture only the summary is refreshed, so a cast without a view still has its
    // text.
    if (!canvas) {
        summaryText = ComposeCenterTexts().summary;
        return;
    }
    // Order matters: DrawGrid clears the whole picture, the palaces go over the grid, and the
    // selection lines go on top of everything.
    DrawGrid();
    DrawCenterPanel();
    if (person.iPanStyle == 1)
        DrawPalaces();
    else
        DrawPalacesZhongZhou();
    DrawSelection(branch);
    canvas->Changed();
}

void MTeravEx::DrawFlowChart(int branch) {
    drawnBranch = static_cast<int16_t>(branch);
    zhongZhouSelectionShown = false;
    if (!canvas) {
        summaryText = ComposeCenterTexts().summary;
        return;
    }
    DrawGrid();
    DrawCenterPanel();
    if (person.iPanStyle == 1) {
        DrawPalaces();
        DrawFlowLayers();
    } else {
        DrawPalacesZhongZhou();
        DrawFlowLayersZhongZhou();
    }
    DrawSelection(branch);
    canvas->Changed();
}

void MTeravEx::DrawShownViewOn(ICanvas* target) {
    // Draws the current view a second time onto another canvas, such as a printer or an image;
    // nothing happens before a cast.
    if (!canvas || !target || castState == 0) return;
    ICanvas* const picture = canvas;
    // Every element sets what it needs but the face, which the picture's font carries.
    target->SetFont(picture->Font());
    target->SetPen(picture->Pen());
    target->SetBrush(picture->Brush());
    // The drawing steps draw on canvas: it is the target until this returns, however it returns.
    struct Restore {
        MTeravEx& e;
        ICanvas* picture;
        bool selection;
        ~Restore() {
            e.canvas = picture;
            e.zhongZhouSelectionShown = selection;
        }
    } restore{*this, picture, zhongZhouSelectionShown};
    // DrawChart and DrawFlowChart clear zhongZhouSelectionShown, so the flag saved in restore
    // decides whether the selection is drawn again on the target.
    canvas = target;
    if (castState == 1)
        DrawChart(drawnBranch);
    else
        DrawFlowChart(drawnBranch);
    if (restore.selection) DrawZhongZhouSelection(drawnBranch);
}

// Paints the whole canvas white, then the 4×4 grid outline.
void MTeravEx::DrawGrid() {
    ICanvas& cv = *canvas;
    cv.SetBrush({kWhite});
    cv.SetPen({kWhite});
    cv.Rectangle(0, 0, cv.Width(), cv.Height());
    cv.SetPen({kBlack});
    cv.Rectangle(0, 0, chartWidth, gridHeight);
    for (int i = 1; i <= 3; ++i) {
        int y = i * cellHeight, x = i * cellWidth;
        // The middle lines are drawn only across the outer ring, which leaves the central 2×2
        // block open for the centre panel.
        if (i != 2) {
            cv.Line(0, y, chartWidth, y);
            cv.Line(x, 0, x, gridHeight);
        } else {
            cv.Line(0, y, cellWidth, y);
            cv.Line(3 * cellWidth, y, chartWidth, y);
            cv.Line(x, 0, x, cellHeight);
            cv.Line(x, 3 * cellHeight, x, gridHeight);
        }
    }
}

// Draws the string downward one row per lineStep, starting at (x, y).
void MTeravEx::DrawVerticalText(int x, int y, const std::string& s) {
    // One character a row; two ASCII characters share a row as they shared two bytes, and a lone
    // trailing ASCII character is dropped as an odd last byte was.
    std::vector<std::string> pieces;
    for (const std::string& ch : text::characters(s)) {
        bool ascii = ch.size() == 1;
        if (ascii && !pieces.empty() && pieces.back().size() == 1 && static_cast<unsigned char>(pieces.back()[0]) < 0x80)
            pieces.back() += ch;
        else
            pieces.push_back(ch);
    }
    // An ASCII character that is last on its own is dropped, as the comment above describes.
    if (!pieces.empty() && pieces.back().size() == 1) pieces.pop_back();
    for (size_t i = 0; i < pieces.size(); ++i) canvas->TextOut(x, y + static_cast<int>(i) * lineStep, pieces[i]);
}

void MTeravEx::PaintSquareCell(int x, int y, int branch) {
    // Tints a cell only while the selection's square is switched on and the branch is in
    // selSquare; the fill starts one pixel inside so the grid lines remain.
    if (selBranch < 0 || !selFlags[selBranch]) return;
    for (int b : selSquare)
        if (b == branch) {
            canvas->FillRect(x + 1, y + 1, x + cellWidth, y + cellHeight, kSquareBlue);
            return;
        }
}

// Dotted red lines join the branch's anchor to the anchors 4, 6 and 8 branches back: its opposite
// and the rest of its triad. Example: 子 (1) joins 申 (9), 午 (7) and 辰 (5), so 子–午 and the 申子辰
// triangle.
void MTeravEx::DrawSelection(int branch) {
    CanvasPoint p[4];
    const int offsets[4] = {0, -4, -6, -8};
    for (int i = 0; i < 4; ++i) SquareAnchor(floorMod(branch + offsets[i], 12), &p[i].x, &p[i].y);
    canvas->SetPen({kRed, 1, PenStyle::Dot});
    canvas->Line(p[0].x, p[0].y, p[2].x, p[2].y);
    canvas->Line(p[0].x, p[0].y, p[1].x, p[1].y);
    canvas->Line(p[1].x, p[1].y, p[3].x, p[3].y);
    canvas->Line(p[3].x, p[3].y, p[0].x, p[0].y);
    // The pen goes back to solid red for whatever is drawn next.
    canvas->SetPen({kRed});
}

// ---- modern-layout cells ------------------------------------------------------------------------

int MTeravEx::MarkBoxHeight() const { return lineStep - 1 >= charHeight + 2 ? lineStep - 1 : std::max(lineStep, charHeight); }

// t runs 1..4 (禄 权 科 忌) and indexes HuaNames from 0; x and y are where a plain character of the
// column would be drawn.
void MTeravEx::DrawMark(int x, int y, int t, uint32_t colour) {
    ICanvas& cv = *canvas;
    const CanvasFont kept = cv.Font();
    // The character keeps the size of the star names: marks are what a reader looks for first. A box
    // of one character cell would touch its strokes, so the box takes the column's and the row's whole
    // pitch but the pixel that parts it from the next mark, and it has no outline to eat into it. Where
    // the row's pitch leaves no pixel of ground above and below the character, the box takes the whole
    // pitch (the marks stacked in a column are of different layers, so of different colours).
    const int w = std::max(columnStep - 1, charWidth);
    // Example: charHeight 16 and lineStep 19 give 18, which leaves a pixel above and below; with
    // lineStep 17 the height is 17.
    const int h = MarkBoxHeight();
    const int x1 = x - (w - charWidth) / 2, y1 = y - (h - charHeight) / 2;
    cv.FillRect(x1, y1, x1 + w, y1 + h, colour);
    CanvasFont f;
    f.name = fontName;
    f.size = fontSize;
    f.color = TextColourOn(colour);
    // Where the box is narrower than the character and a pixel of ground on either side, the character
    // is condensed just to that width: its strokes fill nearly its whole advance in these faces, so no
    // further, or it would be drawn narrower than a star name of its size. A face that measures no width
    // (a size of 0 or below) has nothing to condense.
    if (charWidth > 0 && charWidth + 2 > w) f.stretch = std::max(50, 100 * (w - 2) / charWidth);
    cv.SetFont(f);
    const std::string glyph = cn::HuaNames[t - 1];
    cv.TextOut(x1 + (w - cv.TextWidth(glyph)) / 2, y1 + (h - cv.TextHeight(glyph)) / 2, glyph);
    // The saved font is put back so the star names that follow keep their colour and width.
    cv.SetFont(kept);
}

// Modern layout: each role's palace is drawn in its branch's cell. Star names run from the top
// left, the palace name and ages sit at the bottom, and the rings and the relative role sit at the
// bottom right.
void MTeravEx::DrawPalaces() {
    ICanvas& cv = *canvas;
    CanvasFont base;
    base.name = fontName;
    base.size = fontSize;
    cv.SetFont(base);
    const bool selOn = selBranch != -1 && selFlags[selBranch];
    const bool flowView = castState == 2;
    // miaoxian chooses the second brightness table.
    const int table = options.miaoxian ? 1 : 0;
    auto setColor = [&](uint32_t c) { cv.SetFontColor(c); };
    auto filledBox = [&](int x1, int y1, int x2, int y2, uint32_t color) {
        cv.SetPen({kBlack});
        cv.SetBrush({color});
        cv.Rectangle(x1, y1, x2, y2);
    };

    for (int r = 0; r < 12; ++r) {
        const TPalaceInfo& P = chart.palaces[r];
        const TZiHuaInfo& Z = chart.ziHua[r];
        // cycle % 12 is the branch (0 = 亥), as in the rest of the chart.
        const int b = P.cycle % 12;
        int cx, cy;
        CellOrigin(b, &cx, &cy);
        if (options.bCellColor && selBranch != -1) PaintSquareCell(cx, cy, b);

        // Palace name.
        std::string name = cn::PalaceNames[r];
        uint32_t nameColor = r == 0 ? kRed : kGreen;
        // The palace that also holds 身宫 keeps the first character of its name with 身 added, in
        // red.
        if (chart.bodyCycle % 12 == b) {
            nameColor = kRed;
            name = text::characters(name)[0] + "身";
        }
        CanvasFont big = base;
        big.size = fontSize + 2;
        big.bold = true;
        big.color = nameColor;
        cv.SetFont(big);
        int w = cv.TextWidth(name), h = cv.TextHeight(name);
        cv.TextOut(cx + (cellWidth - w) / 2, cy + cellHeight - lineStep - h - marginY, name);
        cv.SetFont(base);

        // Decade ages, and the first minor-limit age in the natal view.
        const int y1 = cy + cellHeight - lineStep;
        int a = P.decadeStartAge;
        // Decades starting at 100 or later show only their start age, to keep the text narrow.
        std::string decade = a < 100 ? strfmt("%d-%d", a, a + 9) : strfmt("%d岁", a);
        int dw = cv.TextWidth(decade);
        int dx = cx + (cellWidth - dw) / 2;
        cv.TextOut(dx, y1, decade);
        // In the natal view the first minor-limit age follows the decade, half a character to its
        // right.
        if (castState == 1) cv.TextOut(dx + dw + charWidth / 2, y1, strfmt("%d.", P.xiaoXianAge));

        // Stem and branch, growth stage.
        const int y2 = y1 - lineStep;
        DrawVerticalText(cx + marginX, y2, StemBranch(P.cycle));
        std::string stage = cn::GrowthStageNames[P.growthStage % 12];
        int gx = cx + marginX + columnStep;
        // A two-character stage is written vertically; a single character is centred across the
        // two rows.
        if (text::charCount(stage) >= 2)
            DrawVerticalText(gx, y2, stage);
        else
            cv.TextOut(gx, y2 + lineStep / 2, stage);

        // Stars with their brightness; a self transformation colours the brightness ground.
        bool selfUsed[4] = {};
        int k = 0;
        // At most twelve stars are read from a palace; with showfu off, ids above 28 are skipped
        // without taking a column, so k counts only the shown columns.
        for (int j = 0; j < P.starCount && j <= 11; ++j) {
            int id = P.starIds[j];
            if (!options.showfu && id > 28) continue;
            int x = cx + marginX + k * columnStep, y = cy + marginY;
            setColor(StarColour(id));
            DrawVerticalText(x, y, cn::StarNames[id]);
            if (id <= 32) {
                // Brightness columns count from 子 with 亥 last, so the branch is shifted down one:
                // 亥 (0) reads column 11 and 子 (1) reads column 0.
                int digit = cn::Brightness[table][id][floorMod(b - 1, 12)];
                int self = -1;
                // The first unused transformation of source 1 on this star slot wins; selfUsed
                // keeps one transformation from colouring two stars.
                for (int t = 0; t < 4; ++t)
                    if (Z.huaSource[t] == 1 && Z.huaSlot[t] == j && !selfUsed[t]) {
                        self = t;
                        selfUsed[t] = true;
                        break;
                    }
                if (digit > 0) {
                    std::string bright = BrightnessText(digit, options.iMiaoSymbol, options.miaoxian != 0);
                    if (self >= 0 && options.bZiHua) {
                        setColor(kWhite);
                        cv.TextOutOpaque(x, y + 2 * lineStep, bright, kSelfColours[self]);
                    } else {
                        setColor(kBlack);
                        cv.TextOut(x, y + 2 * lineStep, bright);
                    }
                }
            }
            ++k;
        }

        // Transformation marks, stacked under each star, at most four a star.
        int perSlot[20] = {};
        // Marks end at the first kind of 0. Once any star slot reaches a fifth mark, drawing stops
        // for the remaining marks of the palace.
        for (int i = 0; i < 28 && P.marks[i].kind != 0; ++i) {
            const TSiHuaMark& m = P.marks[i];
            if (++perSlot[m.starSlot % 20] > 4) break;
            // kind packs layer and transformation: t = kind % 4 with 0 read as 4, and layer =
            // (kind - 1) / 4. Example: kind 6 is 权 (t 2) of layer 1.
            int t = m.kind % 4 == 0 ? 4 : m.kind % 4;
            int layer = (m.kind - 1) / 4;
            DrawMark(cx + marginX + m.starSlot * columnStep, cy + marginY + (3 + m.order) * lineStep, t,
                     kMarkColours[layer % 7]);
        }

        // Transformations this palace's stem gives to the opposite palace.
        if (Z.fromOpposite && Z.huaCount > 0 && options.bZiHua) {
            int x = cx + cellWidth - columnStep - marginX;
            for (int t = 0; t < 4; ++t) {
                if (Z.huaSource[t] != 7 || Z.huaSlot[t] == -1) continue;
                int id = Z.huaStar[t];
                setColor(kWhite);
                cv.TextOutOpaque(x, cy + marginY + 2 * lineStep, id >= 1 && id <= 30 ? cn::StarShortNames[id] : "",
                                 kSelfColours[t]);
                x -= columnStep;
            }
        }

        // The three twelve-god rings.
        if (options.showxiao == 1) {
            setColor(kBlack);
            int y = cy + cellHeight - 2 * lineStep;
            int x = cx + cellWidth - columnStep - marginX;
            DrawVerticalText(x, y, cn::BoshiNames[P.boshiPos % 12]);
            DrawVerticalText(x - columnStep, y, cn::JiangXingNames[P.jiangXingPos % 12]);
            DrawVerticalText(x - 2 * columnStep, y, cn::SuiJianNames[P.suiJianPos % 12]);
        }

        // This palace seen from the selected one.
        if (selOn) {
            // Role of this palace counted from the selected one, backward by branch. Example:
            // selBranch 3 and b 2 give rel 1, 兄弟.
            int rel = floorMod(selBranch - b, 12);
            setColor(kWhite);
            if (!flowView) {
                int x = cx + 2 * columnStep + marginX, y = cy + cellHeight - 2 * lineStep;
                filledBox(x, y, x + charWidth, y + 2 * lineStep, kOrange);
                setColor(kWhite);
                DrawVerticalText(x, y, cn::PalaceNames[rel]);
            } else {
                int x = cx + cellWidth / 2 - charWidth / 2, y = cy + 5 * lineStep;
                filledBox(x, y, x + charWidth, y + charHeight, kOrange);
                setColor(kWhite);
                cv.TextOut(x, y, cn::PalaceShortNames[rel]);
            }
        }
        cv.SetFont(base);
    }
}

// Flow view, modern layout: for each shown layer, every cell gets that layer's role box and its
// flow stars, then the 小 box marks the minor-limit branch.
void MTeravEx::DrawFlowLayers() {
    ICanvas& cv = *canvas;
    CanvasFont base;
    base.name = fontName;
    base.size = fontSize;
    cv.SetFont(base);
    // Label columns by the number of shown layers, in the order year, decade, month, day, hour.
    static const int order[5] = {1, 0, 2, 3, 4};
    // Row n gives the column of each of n shown layers: a positive f counts columns from the
    // cell's left, a negative one from six columns in from its right edge.
    static const double offsets[6][5] = {{0},
                                         {2.0},
                                         {2.0, -1.5},
                                         {1.5, 2.5, -1.5},
                                         {1.5, 2.5, -1.0, -2.0},
                                         {1.0, 2.0, 3.0, -1.0, -2.0}};
    int n = 0;
    for (uint8_t on : options.bShowLayer) n += on ? 1 : 0;
    // With fewer than three layers there is room for full names; otherwise each label is the
    // layer's short name with a short role or star name.
    const bool full = n < 3;
    // Per-branch count of flow stars, shared by all layers, so stars of later layers continue
    // leftward from the right edge rather than overlapping.
    int counters[12] = {};
    int k = 0;
    for (int L : order) {
        if (!options.bShowLayer[L]) continue;
        const double f = offsets[n][k++];
        // Layer L takes mark colour L + 1, the colour its marks get in the palaces.
        const uint32_t colour = kMarkColours[L + 1];
        const TFlowLayer& layer = layers[L];
        for (int b = 0; b < 12; ++b) {
            int cx, cy;
            CellOrigin(b, &cx, &cy);
            const int rel = floorMod(layer.lifeBranch - b, 12);
            const int x = f > 0 ? static_cast<int>(cx + columnStep * (f + 1) + marginX)
                                : static_cast<int>(columnStep * -f + cx + cellWidth - marginX - 6 * columnStep);
            const int y = cy + cellHeight - 2 * lineStep;
            cv.SetPen({kBlack});
            cv.SetBrush({colour});
            cv.Rectangle(x, y, x + charWidth, y + 2 * lineStep);
            cv.SetFontColor(kWhite);
            DrawVerticalText(x, y, full ? std::string(cn::PalaceNames[rel])
                                        : std::string(cn::LayerShortNames[L]) + cn::PalaceShortNames[rel]);
            cv.SetFontColor(colour);
            const TFlowPalace& slot = layer.palaces[rel];
            for (int c = 0; c < slot.count; ++c) {
                // Decade-layer codes carry +50; removing it gives the 1..10 FlowStarNames index,
                // and anything else out of range is skipped.
                int code = slot.codes[c] > 50 ? slot.codes[c] - 50 : slot.codes[c];
                if (code < 1 || code > 10) continue;
                int& counter = counters[b];
                ++counter;
                DrawVerticalText(cx + cellWidth - counter * columnStep, cy + cellHeight - 4 * lineStep - 3,
                                 full ? std::string(cn::FlowStarNames[code])
                                      : std::string(cn::LayerShortNames[L]) + cn::FlowStarShortNames[code]);
            }
        }
    }
    // The minor-limit box.
    int cx, cy;
    CellOrigin(flow.xiaoXianBranch % 12, &cx, &cy);
    // The 小 box is a square 1.4 glyphs wide, placed at the cell's right edge above the flow stars.
    const int r = static_cast<int>(0.7 * charWidth);
    const int x1 = cx + cellWidth - 2 * r - marginX;
    const int y1 = static_cast<int>(cy + cellHeight - 5.5 * lineStep - marginY);
    cv.SetPen({kBlack});
    cv.SetBrush({kWhite, true});
    cv.Rectangle(x1, y1, x1 + 2 * r, y1 + 2 * r);
    cv.SetFontColor(kBlack);
    cv.TextOut(x1 + (2 * r - charWidth) / 2, y1 + (2 * r - charHeight) / 2, "小");
    // The brush goes back to plain white after the box.
    cv.SetBrush({kWhite});
    cv.SetFont(base);
}

// ---- centre panel -------------------------------------------------------------------------------

void MTeravEx::DrawCenterPanel() {
    ICanvas& cv = *canvas;
    // The summary is stored whenever the panel is drawn, so summaryText always matches the
    // picture.
    TCenterTexts t = ComposeCenterTexts();
    summaryText = t.summary;

    // Rows of the panel are spaced a third of a character height apart.
    const int g = charHeight + charHeight / 3;
    const int x0 = centreX - cellWidth + marginX;
    int y = centreY - cellHeight + marginY;
    CanvasFont f;
    f.name = fontName;
    f.size = fontSize;
    f.color = t.flowView ? kGreen : kBlack;
    cv.SetFont(f);
    // A long name or place is cut at the block's edge rather than run into the cells beside it.
    const int room = 2 * cellWidth - 2 * marginX;
    // Cuts by measured width, character by character, so the cut never splits a UTF-8 character.
    auto fit = [&](const std::string& s) {
        if (cv.TextWidth(s) <= room) return s;
        std::vector<std::string> chars = text::characters(s);
        std::string out;
        for (const std::string& ch : chars) {
            if (cv.TextWidth(out + ch) > room) break;
            out += ch;
        }
        return out;
    };
    const std::string title = fit(t.title);
    cv.TextOut(x0 + (2 * cellWidth - cv.TextWidth(title)) / 2, y, title);
    cv.SetFontColor(kBlack);
    for (size_t i = 0; i < t.lines.size(); ++i) {
        y += g;
        if (i == 6) cv.SetFontColor(kGreen);  // the flow moment
        cv.TextOut(x0, y, fit(t.lines[i]));
    }
    cv.SetFontColor(kBlack);
    y += g;
    DrawPillarStrip(x0, y);
    DrawLegend();
}

void MTeravEx::DrawPillarStrip(int x, int y) {
    ICanvas& cv = *canvas;
    const TChartData& c = chart;
    CanvasFont f;
    f.name = fontName;
    f.size = fontSize;
    cv.SetFont(f);

    // The pillar strip splits the 2-cell width into four columns; the luck strip below uses eight.
    const int c4 = 2 * cellWidth / 4;
    int w = cv.TextWidth("国"), h = cv.TextHeight("国");
    static const char* const heads[4] = {"年", "月", "日", "时"};
    for (int i = 0; i < 4; ++i) cv.TextOut(x + i * c4 + (c4 - w) / 2, y, heads[i]);
    y = static_cast<int>(y + 1.2 * h);

    CanvasFont big = f;
    big.size = fontSize + 4;
    big.bold = true;
    big.color = kRed;
    cv.SetFont(big);
    w = cv.TextWidth("国");
    h = cv.TextHeight("国");
    const int16_t pillars[4] = {c.yearPillar, c.monthPillar, c.dayPillar, c.hourPillar};
    for (int i = 0; i < 4; ++i) {
        int px = x + i * c4 + (c4 - w) / 2;
        cv.TextOut(px, y, cn::StemNames[pillars[i] % 10]);
        cv.TextOut(px, static_cast<int>(y + 1.2 * h), cn::BranchNames[pillars[i] % 12]);
    }
    y = static_cast<int>(y + 2.4 * h);

    // Luck direction follows the year pillar, not the lunar year that sets the chart's direction.
    const int dir = chart_rules::RunsForward(person.bMale, c.yearPillar) ? 1 : -1;
    const int s = c.luckStartAge;
    // cur is -1 before luck starts, 0..7 for the decade holding the current age, and 100 past the
    // eighth; the flow-year pillar is drawn beside that spot.
    int cur = -2;  // natal view: no current period
    // Example: luckStartAge 3 and age 25 give cur 2, since 23 ≤ 25 < 33, so the flow pillar goes
    // right of the third luck pillar.
    if (castState == 2) {
        int a = c.age;
        if (a < s) {
            cur = -1;
        } else {
            cur = 100;
            for (int i = 0; i < 8; ++i)
                if (s + 10 * i <= a && a < s + 10 * i + 10) {
                    cur = i;
                    break;
                }
        }
    }

    cv.SetFont(f);
    const int c8 = 2 * cellWidth / 8;
    w = cv.TextWidth("国");
    const int L = static_cast<int>(1.2 * cv.TextHeight("国"));
    auto flowPillar = [&](int px) {
        cv.SetFontColor(kBlue);
        cv.TextOut(px, y, cn::StemNames[flow.flowYearCycle % 10]);
        cv.TextOut(px, y + L, cn::BranchNames[flow.flowYearCycle % 12]);
    };
    if (cur == -1) flowPillar(static_cast<int>(x + (c8 - w) / 2 - 1.2 * w));
    if (cur == 100) flowPillar(static_cast<int>(x + 7 * c8 + (c8 - w) / 2 + 1.2 * w));
    // Age 1 falls in termYear, so the first luck pillar's year is termYear + s - 1. Example:
    // termYear 1990 and s 3 give 1992, then 2002 and so on.
    int Y = c.termYear + s - 1, A = s;
    for (int i = 1; i <= 8; ++i) {
        int xl = x + (i - 1) * c8;
        // Luck pillars step from the month pillar by one cycle each, forward or backward. Example:
        // month pillar 15 with dir -1 gives 14, 13 and so on, wrapping within 0..59.
        int p = floorMod(c.monthPillar + dir * i, 60);
        cv.SetFontColor(kMaroon);
        cv.TextOut(xl + (c8 - w) / 2, y, cn::StemNames[p % 10]);
        cv.TextOut(xl + (c8 - w) / 2, y + L, cn::BranchNames[p % 12]);
        if (i == cur + 1) flowPillar(static_cast<int>(xl + (c8 - w) / 2 + 1.2 * w));
        cv.SetFontColor(kBlack);
        std::string year = strfmt("%d", DisplayYear(Y)), age = strfmt("%d", A);
        cv.TextOut(xl + (c8 - cv.TextWidth(year)) / 2, y + 2 * L, year);
        cv.TextOut(xl + (c8 - cv.TextWidth(age)) / 2, y + 3 * L, age);
        Y += 10;
        A += 10;
    }
    cv.SetFont(f);
}

// ---- legend under the grid ----------------------------------------------------------------------

void MTeravEx::DrawLegend() {
    ICanvas& cv = *canvas;
    CanvasFont f;
    f.name = fontName;
    f.size = fontSize;
    cv.SetFont(f);
    std::string lines[2];
    // Stem 10 is read as stem 0 (癸); 甲 to 戊 fill the first legend line and 己 to 癸 the second.
    for (int stem = 1; stem <= 10; ++stem) {
        int16_t s[4];
        SiHuaOfStem(stem % 10, s);
        std::string entry = std::string(cn::StemNames[stem % 10]) + ":";
        for (int t = 0; t < 4; ++t) entry += std::string(t ? "-" : "") + cn::StarShortNames[s[t]];
        lines[stem <= 5 ? 0 : 1] += entry + "  ";
    }
    cv.TextOut(2, gridHeight + charHeight / 2, lines[0]);
    cv.TextOut(2, gridHeight + charHeight + charHeight / 2, lines[1]);
    // The width of the second line, without its trailing spaces, sets where the keys begin.
    int w = cv.TextWidth(text::trim(lines[1]));

    // The two key rows are centred vertically in the band under the grid.
    const int keyY = gridHeight + (cv.Height() - gridHeight - 2 * lineStep) / 2;
    int x;
    // The ZhongZhou layout lists its three colour keys stacked at the band's top and then the
    // brightness symbols; the modern layout puts the layer selector there in the flow view.
    if (person.iPanStyle == 0) {
        x = w + 2 * charWidth;
        static const char* const keys[3] = {"★先天", "★大限", "★流年"};
        static const uint32_t colours[3] = {kGreen, kMaroon, kBlue};
        for (int i = 0; i < 3; ++i) {
            cv.SetFontColor(colours[i]);
            cv.TextOut(x, gridHeight + 2 + i * (charHeight + 1), keys[i]);
        }
        x += cv.TextWidth("★流年") + 2 * charWidth;
        cv.SetFontColor(kBlack);
        cv.TextOut(x, keyY, "☆ ◎ ○ △ Ｘ");
        cv.TextOut(x, keyY + lineStep, "庙 旺 闲 平 陷");
    } else {
        x = w + charWidth / 2;
        if (castState == 2) {
            DrawLayerSelector(x, gridHeight);
            cv.SetFont(f);
            // The symbols start from layerRect[2], the value DrawLayerSelector has just set, so
            // they follow the selector.
            x = layerRect[2];
        } else {
            x += 3 * charWidth;
        }
        x += charWidth / 2;
        cv.SetFontColor(kBlack);
        cv.TextOut(x, keyY, "☆◎○△Ｘ");
        cv.TextOut(x, keyY + lineStep, "庙旺闲平陷");
    }
    // The four self-transformation colours go at the right edge, each label's two characters one
    // above the other.
    if (options.bZiHua) {
        int u = static_cast<int>(1.2 * charWidth);
        x = chartWidth - 4 * u - charWidth / 2;
        for (int t = 0; t < 4; ++t) {
            cv.SetFontColor(kSelfColours[t]);
            std::vector<std::string> ch = text::characters(kSelfNames[t]);
            cv.TextOut(x, keyY, ch[0]);
            cv.TextOut(x, keyY + lineStep, ch[1]);
            x += u;
        }
    }
    cv.SetFont(f);
}
