// The chart engine MTeravEx: one object that validates a birth record, casts its chart, draws it and hands
// it to the report, the scripts and the case search.
//
// Numbering used throughout: stems 0..9 with 0 = 癸, 1 = 甲; branches 0..11 with 0 = 亥, 1 = 子;
// sexagenary (cycle) indices 0..59 with 1 = 甲子, 0 = 癸亥 (stem = index mod 10, branch = index
// mod 12); palace roles 0..11 命宫 兄弟 夫妻 子女 财帛 疾厄 迁移 仆役 官禄 田宅 福德 父母, role k on
// branch (life branch - k) mod 12; star ids 1..64 (0 = none); transformations 禄 权 科 忌 = 0..3.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "calendar/CalendarDate.h"
#include "chart/BirthRecord.h"

class ICanvas;
class ReportPane;
class MTeravEx;

// One transformation mark on a star of a palace.
struct TSiHuaMark {
    uint8_t kind = 0;      // 4 * layer + 1 + transformation (1..28); 0 ends the list
    uint8_t starId = 0;
    uint8_t order = 0;     // stacking position among the marks of the same star slot
    uint8_t starSlot = 0;  // index of the star in the palace's starIds
    bool operator==(const TSiHuaMark&) const = default;
};

// Layers of the marks: 0 natal, 1..5 decade, year, month, day, hour, 6 the selected palace's stem.
enum { kLayerNatal = 0, kLayerSelected = 6 };

struct TPalaceInfo {
    int16_t cycle = 0;           // branch = position, stem from the lunar-year stem
    int16_t decadeStartAge = 0;
    uint8_t starIds[20] = {};    // natal stars in placement order (ascending id); at most 19 used
    uint8_t starCount = 0;
    uint8_t columnLists[3][18] = {};  // work lists of the 中州派 drawing
    int16_t xiaoXianAge = 0;     // first minor-limit age 1..12, recurring every 12 years
    uint8_t boshiPos = 0;        // position 0..11 in the 博士 ring
    uint8_t jiangXingPos = 0;    // position 0..11 in the 将星 ring
    uint8_t suiJianPos = 0;      // position 0..11 in the 岁建 ring
    TSiHuaMark marks[28] = {};   // a mark of kind 0 ends the list
    uint8_t growthStage = 0;     // 0 长生 .. 11 养
    bool operator==(const TPalaceInfo&) const = default;
};

// Self transformations of one palace: its own stem's 禄权科忌 falling in it or in the opposite palace.
struct TZiHuaInfo {
    uint8_t fromOpposite = 0;
    int16_t huaSource[4] = {};   // 0 not found, 1 in this palace, 7 in the opposite palace
    int16_t huaSlot[4] = {};     // slot in the holding palace's star list, -1 none
    int16_t huaStar[4] = {};     // star id, -1 none
    int16_t huaCount = 0;
    uint8_t hasMajorStar = 0;    // a star with id below 29 stands in this palace
    bool operator==(const TZiHuaInfo&) const = default;
};

// The computed chart. Plain data: a cast clears it as a whole, the scripts get copies of it.
struct TChartData {
    int16_t yearPillar = 0;      // solar-term year (立春 boundary)
    int16_t monthPillar = 0;     // from the jie
    int16_t dayPillar = 0;       // after the 23-hour rule
    int16_t hourPillar = 0;
    int16_t lunarYearCycle = 0;  // drives the stars, transformations and rings
    int16_t lunarMonthCycle = 0;
    int16_t dayCycle = 0;
    int16_t hourCycle = 0;       // its branch is the birth hour of every rule
    int16_t bodyCycle = 0;
    uint8_t bodyRole = 0;
    int16_t bureau = 0;          // 2..6
    int16_t bureauIndex = 0;     // 0 金四局, 1 水二局, 2 火六局, 3 土五局, 4 木三局
    int16_t age = 0;             // nominal age of the flow year; 1 after the star placement
    int16_t douJun = 0;          // branch of 子年斗君
    int16_t direction = 0;       // +1 forward, -1 backward
    TPalaceInfo palaces[12];     // by role from 命宫
    TPalaceInfo bodyPalace;      // copy of the palace holding the body palace
    TZiHuaInfo ziHua[12];        // by role
    uint8_t luckStartAge = 0;
    int16_t termYear = 0;
    int16_t luckStartDate[3] = {};  // year, month, day (lunar under iYunLi 1, solar otherwise)
    int16_t nayin[4] = {};       // 纳音 element of the four pillars: 0 水 1 木 2 火 3 土 4 金
    bool operator==(const TChartData&) const = default;
};

static_assert(std::is_trivially_copyable_v<TChartData>, "the chart block is copied as a whole");

// Chart options from dat/set.ini (section terav unless noted); the defaults are the engine's.
struct TChartOptions {
    uint8_t tg5 = 0;        // 戊 化科: 0 右弼, else 太阳
    uint8_t tg7 = 0;        // 庚: 0 阳武同阴, 1 阳武阴同, else 阳武府同
    uint8_t tg9 = 0;        // 壬 化科: 0 左辅, else 天府
    uint8_t tm = 0;         // 天马 by the chart month (0) or by the year branch
    uint8_t run = 0;        // leap birth month: 0 next month, 1 same month, else split at day 15
    uint8_t showfu = 1;     // draw the B- and C-grade stars
    uint8_t showxiao = 1;   // exactly 1: draw the twelve-god rings
    uint8_t idate = 0;      // 0 Beijing time, 1 true solar time, 2 local mean time
    uint8_t save = 0;       // store the case after each cast
    int32_t ileft = 0;      // first-line indent of the report, points
    uint8_t miaoxian = 0;   // brightness table: 0 起法一, else 起法二
    uint8_t iYunLi = 0;     // luck start: 0 公历精算, 1 农历精算, 2 民间简算, 3 盲派起运
    uint8_t zishi = 0;      // 23-hour rule: 0 明日明时, 1 明日今时, 2 今日明时, 3 今日今时
    uint8_t bZiHua = 1;     // draw the self transformations
    uint8_t iMiaoSymbol = 0;  // brightness as 庙旺闲平陷 (0) or ☆◎○△Ｘ (1)
    uint8_t bCellColor = 1;   // section "set": four-square of the selection on a blue ground
    uint8_t bShowLayer[5] = {1, 1, 0, 0, 0};  // decade, year, month, day, hour; never stored
    uint8_t bPreSymbol = 1;
    uint8_t bExplainNeutral = 1;
    uint8_t bExplainGood = 1;
    uint8_t bExplainBad = 1;
};

// One row of the star index (rows 1..30 by star id).
struct TStarInfo {
    uint8_t starId = 0;
    uint8_t role = 0;
    int16_t ziHuaIndex = -1;     // own palace's stem transforms it (0..3), -1 none
    int16_t natalHuaIndex = -1;  // birth-year stem transforms it (0..3), -1 none
    uint8_t brightness = 0;      // 0 none, 1 庙, 2 旺, 3 闲, 4 平, 5 陷
    uint8_t branch = 0;
    uint8_t squareBranch[3] = {};  // branch + 4, + 6, + 8
    uint8_t squareRole[4] = {};    // role, + 4, + 6, + 8
    uint8_t withSha[6] = {};     // 擎羊 陀罗 火星 铃星 地劫 地空 in the same palace
    uint8_t jiCount = 0;         // 禄存 文昌 文曲 天魁 天钺 天马 in the palace
    uint8_t shaCount = 0;        // siShaCount + kongJieCount
    uint8_t siShaCount = 0;      // 擎羊 陀罗 火星 铃星
    uint8_t kongJieCount = 0;    // 地劫 地空
    uint8_t singleMain = 0;      // main star without another main star in its palace
    uint8_t kuiYueChangQuCount = 0;
    uint8_t changQuCount = 0;
    uint8_t zuoYouCount = 0;
    uint8_t spare = 0;
    bool operator==(const TStarInfo&) const = default;
};

// The chart-feature search record; each field is a list index of the search dialog, 100 = not set.
struct TChartCondition {
    int16_t yearStem = 100;      // 0 甲 .. 9 癸
    int16_t hourBranch = 100;    // 0 子 .. 11 亥
    int16_t palace = 100;        // role 0..11; 12 or more: the body palace
    int16_t star = 100;          // star id - 1
    int16_t palaceBranch = 100;  // 0 子 .. 11 亥
};

// Flow-star codes: 1 天魁 2 天钺 3 禄存 4 擎羊 5 陀罗 6 文昌 7 文曲 8 红鸾 9 天喜 10 天马; the decade
// layer stores code + 50.
struct TStarList {
    uint8_t ids[20] = {};
    uint8_t count = 0;
};

struct TFlowPalace {
    uint8_t natalCycle = 0;
    uint16_t count = 0;
    uint16_t codes[20] = {};
};

struct TFlowLayer {
    uint8_t lifeBranch = 0;
    TFlowPalace palaces[12];  // layer role j on branch (lifeBranch - j) mod 12 (Qt reserves "slots")
};

// The current flow time and what follows from it.
struct TFlowInfo {
    TYiDate flowDate{};        // clock time as given, then corrected to the time basis
    TYiDate flowLunar{};
    int16_t flowMonthNo = 0;
    int16_t flowYearCycle = 0;
    int16_t flowMonthCycle = 0;
    int16_t flowDayCycle = 0;
    int16_t flowHourCycle = 0;
    uint8_t flowLeap = 0;
    double flowJd = 0;         // before the time-basis correction
    int16_t xiaoXianBranch = 0;
    int16_t flowDouJun = 0;
    int16_t decadeCycle = 0;
};

// Period grid of the flow-time picker.
struct TPeriodCell {
    uint8_t kind = 0;          // 0 童限, 1 decade, 2 year, 3 month, 4 day, 5 hour
    std::string label;
    int16_t cycle = 0;
    double startJd = 0;
    double endJd = 0;          // equals the next cell's startJd
    int32_t lunarYear = 0;
    uint8_t span = 0;
    int16_t startAge = 0;
    int16_t endAge = 0;
    int16_t cellAge = 0;
    TYiDate solarStart{};
    TYiDate lunarStart{};
    int16_t leap = 0;
};

struct TPeriodLevel {
    uint8_t scrolls = 0;
    int16_t cellCount = 0;
    int16_t visibleCount = 0;
    TPeriodCell cells[35];
};

struct TPeriodRow {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    int16_t selected = 0;
    int16_t firstVisible = 0;
};

// The report half of a cast, written by the interpretation module: the engine owns one (SetReport)
// and calls it in the cast's fixed order. Without one a cast draws the chart and writes no report.
class IChartReport {
public:
    virtual ~IChartReport() = default;
    // The view is bound (the report's text lines are loaded here).
    virtual void LoadMingXian(MTeravEx& engine) {}
    // The sentence filter takes the option block of this cast.
    virtual void SetOptions(const TChartOptions& options) {}
    virtual void BuildPalaceAnalysis(MTeravEx& engine) {}
    virtual void ExplainNatal(MTeravEx& engine) {}
    virtual void ExplainPeriods(MTeravEx& engine) {}
    // After the engine has laid out its decade row.
    virtual void BuildDecadeTimeline(MTeravEx& engine) {}
    // The reference texts the chart shows on a click: a numbered text, a section of a text resource.
    virtual std::string NumberedText(int id) const { return {}; }
    virtual std::string InfoText(const std::string& resName, const std::string& key) const { return {}; }
};

class MTeravEx {
public:
    MTeravEx();
    ~MTeravEx();
    MTeravEx(const MTeravEx&) = delete;
    MTeravEx& operator=(const MTeravEx&) = delete;

    // ---- the cast -------------------------------------------------------------------------------
    // The whole natal cast: validated, computed, drawn (when a view is bound) and reported. A refused
    // date returns false with lastError set and leaves the previous chart as it was.
    bool Cast(const TMlInfo* person);
    // Back to the natal view of the current chart with freshly read options.
    void Recast();
    // Casts a stored record on a computation-only engine of its own and tests it against the
    // condition; the chart of this engine is not touched.
    bool CastAndMatch(const TMlInfo* person, const TChartCondition* condition);

    void SetReport(std::unique_ptr<IChartReport> report);
    IChartReport* Report() const { return report_.get(); }

    // ---- read-outs -------------------------------------------------------------------------------
    bool IsAutoSave() const { return options.save != 0; }
    // Null pointers are skipped.
    void ExportChart(TMlInfo* outPerson, TChartData* outChart, TYiDate* solar, TYiDate* lunar) const;
    void ExportOptions(TChartOptions* out) const { if (out) *out = options; }
    void GetFourPillars(uint8_t out[4]) const;
    // Ids of the 禄 权 科 忌 stars of a stem under the current school options.
    void SiHuaOfStem(int stem, int16_t out[4]) const;
    // Branch of the minor-limit palace for chart.age.
    int16_t XiaoXianPalace() const;
    // Flow stars of a stem-branch into twelve lists (list i = branch lifeBranch - i); kind 2 is the
    // decade layer (codes + 50, no 红鸾 天喜).
    void PlaceFlowStars(int lifeBranch, int cycle, int kind, TStarList lists[12]);
    // Julian day of 00:00 on day 1 of a lunar month; false (jd untouched) when it does not exist.
    bool LunarMonthStartJd(int lunarYear, int lunarMonth, bool leap, double* jd);
    // The child limit and the first ten decades as menu lines ("童限：1-5岁", "第一步大限：6-15岁" ...).
    void ListDecades(std::vector<std::string>& out) const;
    // The birth moment of the cast chart moved by some hours, in the calendar it was entered in
    // (date, bLunar and bLeap of out; the rest is the caller's).
    void ShiftBirthHours(TMlInfo* out, int hours) const;

    // ---- clicks on the picture ----------------------------------------------------------------------
    // 0 a star or mark with its text in text, 1 the centre or below the grid, 2 no chart or a layer
    // switch toggled, 3 a palace selected or unselected, 4 a star without a text.
    int HitTest(int x, int y, std::string* text);
    // The name of the star ("天机") or mark ("天机化禄") whose text the last HitTest gave; empty otherwise.
    std::string hitName;
    static std::string MarkName(int hua, int starId);  // hua 1..4: 禄 权 科 忌
    void SelectPalace(int branch);
    // Body of the section key of a built-in text resource ("zdinfo", "shinfo", "mingxian").
    void LoadInfoText(const std::string& resName, const std::string& key, std::string* text) const;
    // The text of a star: the numbered text 700 + id for ids up to 28, its "zdinfo" section above.
    std::string StarText(int id) const;

    // ---- flows ------------------------------------------------------------------------------------
    // The flow view of the moment jd (clock time): false with lastError, and nothing changed but the
    // re-read options, when no chart is cast or the moment lies outside the birth and the decades.
    bool SetFlowDate(double jd);
    bool ValidateFlowDate(TFlowInfo& f);
    void ComputeFlowPillars(TFlowInfo& f, int age);
    // Flow-year rings, the five layers with their stars and the marks of the shown layers.
    void BuildFlowLayers();
    // Branches of the palaces holding a star of that name (rings and, in the flow view, 流x and 限x).
    void FindStarPalaces(const std::string& starName, std::vector<int>* branches);
    // Inverts a frame about each palace; a second call with the same list restores the picture.
    void FlashPalaces(const std::vector<int>* branches);

    // ---- the period grid ------------------------------------------------------------------------
    // The decade row of periodGrid, rebuilt at every cast; the picker state is reset with it.
    void BuildDecadeTimeline();
    // Levels below rebuildFrom from the selected cells.
    void BuildPeriodGrid();
    bool SelectCellsAt(const TYiDate* date);
    // A flow time given as a date: false with lastError when it lies before the birth or past a level.
    bool SetFlowFromGrid(const TYiDate* date);
    // The present moment (by the clock seam), or the birth + 1 minute when it lies outside the
    // first eleven decades.
    void SetFlowNow();
    double GetFlowJd() const { return pickedFlowJd; }
    // -1 not on a row, 0 a flow time was chosen (pickedFlowJd), 1 an empty cell (lastError).
    int ClickPeriodGrid(int x, int y);
    // Draws the five levels on the picker's picture in its current font, the first row at top.
    void DrawPeriodGrid(ICanvas* picture, int top);
    // The 23-hour rule moves solar to the next day first; returns the leap flag.
    bool LunarDateOfMoment(TYiDate* solar, TYiDate* lunar);
    void PillarsOfMoment(const TYiDate& date, int* dayCycle, int* hourCycle);
    void SetLevelCount(TPeriodLevel* level, int count);
    // One hour before the lunar new year; the calendar's last moment for years past its end.
    double LunarNewYearEve(int lunarYear);
    double CalendarEndJd();

    // ---- the view --------------------------------------------------------------------------------
    // Binds the picture and the reading pane (either may be null) and lays out for the font.
    void AttachView(ICanvas* picture, ReportPane* pane, int fontSize, const std::string& fontName, int panStyle);
    bool SetFontSize(int size, const std::string& fontName);
    void ZoomFont(int delta);
    // The largest chart font size (7..20) whose picture, in the current font face and the layout of
    // panStyle, fits within width x height; 7 when none does. With palacesOnly, only the palace grid
    // need fit in the height (the legend under it may not). Changes no layout.
    int FontSizeToFit(int width, int height, int panStyle, bool palacesOnly = false);
    // The picture's width and height and the palace grid's height at a chart font size, in the current
    // face and the layout of panStyle, as SetFontAndLayout lays them out. Changes no layout.
    void PictureSizeAt(int size, int panStyle, int* width, int* height, int* gridHeight);

    // ---- steps of a cast (also used by the flows, the report and the tests) ----------------------
    // The options of dat/set.ini as the file stands: read again only when its identity changed since
    // the last read, so an edit by any program applies at the next cast.
    void LoadSettings();
    bool ValidateBirthDate();
    void ComputePillars();
    void ComputeLuckStart(int minutes);
    void ComputeDayLuckStart(double nextJie, double prevJie);
    int PalaceStem(int branch) const;
    void ComputeLifePalace();
    void PlaceStars();
    bool AgeWithinDecades(int age) const;
    void ApplySiHua(int layer, const int16_t stars[4]);
    void ClearSiHua(int layer);
    void CycleStarts(bool natal, int* boshi, int* jiangxing, int* suijian) const;
    void ComputeNatalCycles();
    int GrowthStageStart(int branch) const;
    std::string GrowthStageName(int branch) const;
    void ComputeSelfTransforms();
    void BuildStarIndex();
    void AddFlowStar(int lifeBranch, int branch, int code, TStarList lists[12]);
    int DecadePalaceOfAge(int age) const;
    int LifeBranch() const { return chart.palaces[0].cycle >= 0 ? chart.palaces[0].cycle % 12 : 0; }

    // Report steps, forwarded to the installed report.
    void BuildPalaceAnalysis();
    void ExplainNatal();
    void ExplainPeriods();

    // ---- drawing ---------------------------------------------------------------------------------
    void SetFontAndLayout(int size, const std::string& fontName);
    void DrawChart(int branch);
    void DrawFlowChart(int branch);
    // Draws the view the picture shows again on another canvas of the picture's size (a printer's
    // page), with the picture's layout; the picture is left as it is. Nothing when none is shown.
    void DrawShownViewOn(ICanvas* target);
    void DrawGrid();
    void DrawVerticalText(int x, int y, const std::string& text);
    void PaintSquareCell(int x, int y, int branch);
    void DrawSelection(int branch);
    void DrawPalaces();
    void DrawFlowLayers();
    // The 中州派 layout: its natal cells, its flow overlay and its palace selection.
    void DrawPalacesZhongZhou();
    void DrawFlowLayersZhongZhou();
    void SelectPalaceZhongZhou(int branch);
    // The selection's palace names and transformation marks drawn over the 中州派 view.
    void DrawZhongZhouSelection(int branch);
    void DrawPalaceTitle(int x, int y, const std::string& text, int sizeDelta, uint32_t colour);
    void DrawCenterPanel();
    void DrawPillarStrip(int x, int y);
    void DrawLegend();
    void DrawLayerSelector(int left, int top);
    // Texts of the centre panel and the summary the report starts with; draws and changes nothing.
    struct TCenterTexts {
        std::string title;
        bool flowView = false;
        std::vector<std::string> lines;  // the drawn lines under the title
        std::string summary;
    };
    TCenterTexts ComposeCenterTexts() const;
    // Top-left corner of the cell of a branch.
    void CellOrigin(int branch, int* x, int* y) const;
    void SquareAnchor(int branch, int* x, int* y) const;

    // ---- state (read directly by the windows, the report and the scripts) ------------------------
    ReportPane* reportEdit = nullptr;
    ICanvas* canvas = nullptr;
    TMlInfo person;
    double birthJd = 0;          // the birth time as entered (Beijing time)
    int16_t flowStarMode = 0;
    TYiDate lunarDate{};         // chart's lunar date: day after the 23-hour rule, corrected hour
    TYiDate solarDate{};         // birth corrected to the time basis idate
    int16_t chartMonth = 0;      // lunar month 1..12 after the leap rule
    TYiDate enteredDate{};       // birth as entered (Beijing time)
    int16_t luckAge = 0;
    double middleTermJd = 0, prevJieJd = 0, nextJieJd = 0;
    int32_t luckMinutes = 0;
    int32_t birthTermYear = 0;

    // Drawing metrics.
    int32_t chartWidth = 0, chartHeight = 0, gridHeight = 0, cellWidth = 0, cellHeight = 0;
    int32_t charWidth = 0, charHeight = 0, centreX = 0, centreY = 0;
    int32_t fontSize = 0;
    std::string fontName;
    int32_t columnStep = 0, lineStep = 0, marginX = 3, marginY = 3;

    int16_t castState = 0;       // 0 nothing, 1 natal chart shown, 2 with flow layers
    int16_t selBranch = -1;
    int16_t drawnBranch = -1;    // the branch whose selection lines the shown view has
    bool zhongZhouSelectionShown = false;  // the shown view carries the 中州派 selection over it
    uint8_t selFlags[12] = {};
    int16_t selSquare[4] = {};
    std::string summaryText;
    std::string reportHeader;
    TChartData chart;
    TFlowInfo flow;
    TFlowLayer layers[5];
    int32_t layerRect[4] = {};  // left, top, right, bottom of the layer selector as last drawn
    TChartOptions options;
    TPeriodLevel periodGrid[5];
    uint8_t rebuildFrom = 0;
    uint8_t gridColumns = 0;
    TPeriodRow gridRows[5];
    double pickedFlowJd = 0;
    TStarInfo stars[31];
    mutable MYiDateEx calendar;  // keeps only work state between the steps of a call
    std::string lastError;

private:
    void DrawScrollArrow(ICanvas* picture, int x1, int y1, int x2, int y2, bool right);
    void DrawPeriodCell(ICanvas* picture, int x1, int y1, int x2, int y2, const TPeriodCell& cell);
    // 中州派: the stars of one cell at their grouped places; each calls back with (slot, id, x, y).
    template <class F> void PlaceCellStars(const TPalaceInfo& p, int cx, int cy, bool all, F&& at);
    // 中州派: the offset from a star's first line to its row k: rows 0..2 a line apart (the name, its
    // brightness), then the mark rows 3 (natal), 4 (decade) and 5 (year), closer where the flow stars'
    // labels would not fit under them.
    int ZhongZhouRowOffset(int k) const;
    // 中州派 flow view: the offset from a cell's top to its flow stars' labels, two lines in the middle of
    // the band between the year's marks and the stem-branch and month.
    int ZhongZhouLabelOffset() const;
    // The height of a mark's box (DrawMark).
    int MarkBoxHeight() const;
    void DrawZhongZhouMark(int x, int y, int k, int t, uint32_t colour);
    // Transformation t (1..4) of a star whose column's text line starts at (x, y): a box of the layer's
    // colour as wide as the column allows, the character at the chart's size centred in it.
    void DrawMark(int x, int y, int t, uint32_t colour);
    int HitTestZhongZhou(int x, int y, int branch, std::string* text);
    std::unique_ptr<IChartReport> report_;
    std::unique_ptr<MTeravEx> matcher_;  // computation-only engine of CastAndMatch
    // dat/set.ini as last read, and its identity then; settled once any later change is sure to alter it.
    struct SettingsRead;
    std::unique_ptr<SettingsRead> settingsRead_;
};
