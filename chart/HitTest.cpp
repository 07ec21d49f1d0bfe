// Clicks on the chart picture (MTeravEx::HitTest): star and transformation texts, the palace selection
// of the modern layout, the flow-layer selector under the grid and its drawing.
#include "chart/ChartEngine.h"
#include "chart/ChartNames.h"
#include "chart/DrawStyle.h"
#include "platform/Canvas.h"
#include "platform/Format.h"
#include "platform/Text.h"

using text::floorMod;
using namespace draw_style;

namespace {

// Each name is exactly two characters, which DrawLayerSelector stacks in one column.
const char* const kLayerNames[5] = {"大限", "流年", "流月", "流日", "流时"};

}  // namespace

void MTeravEx::LoadInfoText(const std::string& resName, const std::string& key, std::string* text) const {
    text->clear();
    if (report_) *text = report_->InfoText(resName, key);
}

// Ids 1 to 28 read numbered text 700+id, so id 5 reads 705. Any other id is looked up in zdinfo
// under a key such as "[40]".
std::string MTeravEx::StarText(int id) const {
    std::string text;
    if (id >= 1 && id <= 28) {
        if (report_) text = report_->NumberedText(700 + id);
    } else {
        LoadInfoText("zdinfo", strfmt("[%d]", id), &text);
    }
    return text;
}

// Gives an empty name outside stars 1 to 64 or transformations 1 to 4. hua 1 reads HuaNames[0].
std::string MTeravEx::MarkName(int hua, int starId) {
    if (starId < 1 || starId > 64 || hua < 1 || hua > 4) return {};
    return std::string(chart_names::StarNames[starId]) + "化" + chart_names::HuaNames[hua - 1];
}

// Return codes are: 2 when there is nothing to pick or after a layer toggle; 1 for the centre,
// below-grid or negative clicks; 0 when a text was found and hitName was set; 4 for a star without
// text; 3 when the palace was selected.
int MTeravEx::HitTest(int x, int y, std::string* text) {
    text->clear();
    hitName.clear();
    if (castState == 0 || chart.palaces[0].cycle < 0) return 2;
    // The centre block spans one cell width and height on each side of the centre point.
    if (centreX - cellWidth <= x && x < centreX + cellWidth && centreY - cellHeight <= y && y < centreY + cellHeight)
        return 1;
    if (y > gridHeight) {
        const int32_t* r = layerRect;
        if (castState == 2 && person.iPanStyle == 1 && r[0] <= x && x < r[2] && r[1] <= y && y < r[3]) {
            const int w = std::max((r[2] - r[0]) / 5, 1);
            // Columns are fifths of the selector. For example, a width of 70 gives w 14, and
            // x−left 30 picks k 2 (流月). The %5 keeps the rounding leftover in the last column.
            const int k = ((x - r[0]) / w) % 5;
            options.bShowLayer[k] = options.bShowLayer[k] ? 0 : 1;
            const int cycles[5] = {flow.decadeCycle, flow.flowYearCycle, flow.flowMonthCycle, flow.flowDayCycle,
                                   flow.flowHourCycle};
            if (options.bShowLayer[k]) {
                int16_t hua[4];
                SiHuaOfStem(cycles[k] % 10, hua);
                // Layer number k+1 matches the one BuildFlowLayers uses for the same layer.
                ApplySiHua(k + 1, hua);
            } else {
                ClearSiHua(k + 1);
            }
            DrawFlowChart(flow.flowYearCycle % 12);
            return 2;
        }
        return 1;
    }
    if (x < 0 || y < 0) return 1;

    // The picture is a 4×4 grid. Column 0 runs from branch 6 at the top down to 3, and column 3
    // from 9 down to 0. The inner columns give 7 and 8 in the top row and 2 and 1 otherwise, since
    // their middle rows were taken as the centre above.
    const int c = (x / std::max(cellWidth, 1)) % 4, row = (y / std::max(cellHeight, 1)) % 4;
    int branch;
    if (c == 0)
        branch = 6 - row;
    else if (c == 1)
        branch = row == 0 ? 7 : 2;
    else if (c == 2)
        branch = row == 0 ? 8 : 1;
    else
        branch = (row + 9) % 12;
    // Palaces are stored by role, counting back from the life branch, so the role of a branch is
    // the life branch minus it.
    const int role = floorMod(LifeBranch() - branch, 12);
    const TPalaceInfo& P = chart.palaces[role];
    int cx, cy;
    CellOrigin(branch, &cx, &cy);

    if (person.iPanStyle == 0) return HitTestZhongZhou(x, y, branch, text);

    // The steps are measured from the font, which may measure nothing.
    const int s = (x - cx - marginX) / std::max(columnStep, 1);
    const int t = (y - cy - marginY) / std::max(lineStep, 1);
    // Only the drawn columns count: at most twelve stars, and none above 28 without showfu.
    int drawn = 0;
    for (int j = 0; j < P.starCount && j <= 11; ++j)
        if (options.showfu || P.starIds[j] <= 28) ++drawn;
    // s is the star column. Text rows 0 and 1 carry the star names, and rows 3 and on carry the
    // marks, with order t−3.
    if (x >= cx + marginX && y >= cy + marginY && s < drawn) {
        if (t <= 1) {
            *text = StarText(P.starIds[s]);
            if (text->empty()) return 4;
            hitName = chart_names::StarNames[P.starIds[s]];
            return 0;
        }
        if (t >= 3) {
            // The mark list ends at the first kind 0, with at most 28 entries.
            for (int i = 0; i < 28 && P.marks[i].kind != 0; ++i) {
                const TSiHuaMark& m = P.marks[i];
                if (m.order != t - 3 || m.starSlot != s) continue;
                // kind is folded into 1..4: kind 5 gives 1 and kind 8 gives 4.
                int n = m.kind % 4 == 0 ? 4 : m.kind % 4;
                LoadInfoText("shinfo", strfmt("[%d-%d]", n, m.starId), text);
                if (text->empty()) break;
                hitName = MarkName(n, m.starId);
                return 0;
                break;
            }
        }
    }
    // A click that hits no text selects the palace.
    SelectPalace(branch);
    return 3;
}

// Clicking the same branch twice turns its selection off, and the flags of every other branch are
// cleared. The square is the branch plus 0, 4, 6 and 8, so branch 10 gives 10, 2, 4 and 6.
void MTeravEx::SelectPalace(int branch) {
    branch = floorMod(branch, 12);
    selBranch = static_cast<int16_t>(branch);
    selFlags[branch] = selFlags[branch] ? 0 : 1;
    const int square[4] = {0, 4, 6, 8};
    for (int i = 0; i < 4; ++i) selSquare[i] = static_cast<int16_t>((branch + square[i]) % 12);
    ClearSiHua(kLayerSelected);
    if (selFlags[branch]) {
        int16_t hua[4];
        // Applies the transformations of the selected palace's stem, looked up by its role.
        SiHuaOfStem(chart.palaces[floorMod(LifeBranch() - branch, 12)].cycle % 10, hua);
        ApplySiHua(kLayerSelected, hua);
    }
    for (int b = 0; b < 12; ++b)
        if (b != branch) selFlags[b] = 0;
    if (castState == 2)
        DrawFlowChart(branch);
    else
        DrawChart(branch);
}

// Stores layerRect for HitTest. The box is 2.1 lines high, centred in the space below top, and
// seven characters wide, split into five columns. A charWidth of 20 gives a width of 140 and
// columns of 28.
void MTeravEx::DrawLayerSelector(int left, int top) {
    ICanvas& cv = *canvas;
    const int h = static_cast<int>(2.1 * lineStep);
    const int t = top + (cv.Height() - top - h) / 2;
    layerRect[0] = left;
    layerRect[1] = t;
    layerRect[2] = left + 7 * charWidth;
    layerRect[3] = t + h;
    const int w = (layerRect[2] - left) / 5;
    cv.SetPen({kBlack});
    cv.SetBrush({kWhite, true});
    cv.Rectangle(left, t, layerRect[2], layerRect[3]);
    for (int k = 1; k <= 4; ++k) cv.Line(left + k * w, t, left + k * w, layerRect[3]);
    for (int k = 0; k < 5; ++k) {
        const int x = left + k * w;
        if (options.bShowLayer[k]) {
            cv.SetBrush({kMarkColours[k + 1]});
            // The extra pixel covers the divider on the right.
            cv.Rectangle(x, t, x + w + 1, layerRect[3]);
            cv.SetFontColor(kWhite);
        } else {
            cv.SetFontColor(kBlack);
        }
        std::vector<std::string> ch = text::characters(kLayerNames[k]);
        const int tx = x + (w - charWidth) / 2;
        // Each character is centred in its half of the column height.
        cv.TextOut(tx, t + (h / 2 - charHeight) / 2, ch[0]);
        cv.TextOut(tx, t + (h / 2 - charHeight) / 2 + h / 2, ch[1]);
    }
    // Leaves the canvas with a white brush and black text for whatever draws next.
    cv.SetBrush({kWhite});
    cv.SetFontColor(kBlack);
}
