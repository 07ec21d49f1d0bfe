// The main window TFrmMain: the case tree on the left, the chart, reading and script pages in the centre with
// the comment pane below them, and the input panel on the right.
#pragma once

#include <QIcon>
#include <QMainWindow>
#include <QMargins>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/CaseTree.h"
#include "app/ProgramName.h"
#include "cases/CaseSearch.h"
#include "cases/StoreStamp.h"
#include "platform/UpDown.h"
#include "chart/BirthRecord.h"
#include "app/Engine.h"
#include "entry/PerpetualCalendar.h"
#include "script/LuaMachine.h"

class QAction;
class StoreWaitView;
class TWriteResult;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSplitter;
class QTabWidget;
class QTextEdit;
class QThread;
class QTimer;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class IniFile;
class MRecordBase;
class MUiFont;
class TFrmClickXian;
class TFrmKnow;
class QtImageCanvas;
class QtReportPane;
class TChartImage;
class TFindDialog;
class TFrmMain;
class TSkinData;

// Process-wide objects. TeravProcess builds them, after the application object, in this order and
// destroys them in reverse. The script catalogue ScriptManage and the common place AppTools are
// static objects of their modules; TeravProcess gives the common place its built-in values.
extern MRecordBase* RecordBase;   // the case store
extern std::string AppDir;        // program folder with a trailing '/'
extern MTeravEx* TeravEx;         // the chart engine
extern MUiFont* UiFont;
extern IniFile* ZdInitIni;        // dat/zdinit.ini, from the first show until the window closes
extern TFrmMain* FrmMain;

class TeravProcess {
public:
    TeravProcess();
    ~TeravProcess();
    TeravProcess(const TeravProcess&) = delete;
    TeravProcess& operator=(const TeravProcess&) = delete;

private:
    std::unique_ptr<MRecordBase> recordBase_;
    std::unique_ptr<MTeravEx> teravEx_;
    std::unique_ptr<MUiFont> uiFont_;
};

// The main window's caption, put back after each long command has shown its own.
inline constexpr const char* kMainCaption = kProgramName;

constexpr int kUnknownProvince = 34;  // 未知地, the last row of ProvinceTable

// Degrees and minutes ("120 0", "-8.15", "30,-15") to degrees; "-0 30" is -0.5.
float ParseDegMin(const std::string& text);
// Rounds to n decimals; a value exactly halfway goes to the lower neighbour.
double RoundTo(double value, int n);
// Hour item text: "0时子" .. "23时子".
std::string HourItemText(int hour);
// One value of dat/address.ini, "lonDeg:lonMin*latDeg:latMin", the minutes always added. A damaged
// value reads as the default place 120:0*30:0; the result is false and error says why.
bool ParseAddressValue(const std::string& value, float* lon, float* lat, std::string* error = nullptr);

class TFrmMain : public QMainWindow, public ICalendarCaster {
    Q_OBJECT
public:
    explicit TFrmMain(QWidget* parent = nullptr);
    ~TFrmMain() override;

    // --- start-up and shutdown
    void FormCreate();
    void FormShow();
    // Returns false when the window stays open.
    bool FormClose();

    // --- settings file
    void ReadSettings();
    void WriteSettings();
    // The last steps of a close: WriteSettings into dat/zdinit.ini, which is then let go.
    void WriteSessionSettings();

    // --- input panel
    void FillDateCombos();
    // After a font step: the date lists keep room for their widest item.
    void FitInputPanel();
    void UpYearClick(TUpDown::Direction button);
    void CboProvClick();
    void CboCityClick();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SelectPlaceByNames(const std::string& prov, const std::string& city, const std::string& county);
    // Fills the panel from a record parsed from free text (fields of -30000 were not given) and casts.
    // sexNamed: whether the text named the sex; a text that did not leaves the panel's sex as it is.
    void ApplyQuickInput(const TMlInfo* rec, bool sexNamed);
    void UpDownHourChangingEx(bool& allow, int newValue, TUpDown::Direction direction);
    void StepBirthHours(int hours);
    // Year of the panel as the year spin holds it, and as shown.
    static int ShownYear(int position) { return position >= 1 ? position : position - 1; }

    // --- casting
    void BtnpaiClick();
    static bool SanitizeName(std::string* text, int maxChars);
    void SetInputFromRecord(const TMlInfo* record);
    void Button1Click();
    void AfterCast();
    // A refused cast: the chart no longer counts as valid, the picture shows greyed (it is the earlier
    // chart, not the panel's) and the flow-time picker over its grid closes.
    void CastRefused();
    // A new, unsaved case: empty reading pane and picture, the comment pane's starting text.
    void ResetCase();
    // ResetCase after the question about an edited comment of the stored shown case; false (nothing
    // reset) when the user wanted that comment kept and it could not be stored.
    bool StartNewCase();
    // The comment pane holds text in the pane's own font and nothing else: no format of an earlier
    // comment carries into it or into what is typed next.
    void SetCommentPlainText(const std::string& text);
    // Centres the picture in ChartRoom, or puts it 3 pixels from the room's edge where it is larger.
    void CenterChartImage();
    // The scroll box's area covers the box and the picture where it stands, and below the picture as
    // many rows as an open flow-time picker covers of the view, so that every part of the chart can be
    // scrolled out from under the picker.
    void FitScrollContent();
    void BuildDecadeHeadingMenu();

    // --- entry tools (EntryTools.cpp)
    void mnuT_wnlClick();
    // 本命盘 of the perpetual calendar: the year text and the month, day, hour and minute as a Gregorian date.
    void CastFromCalendar(const std::string& yearText, const TYiDate& date) override;
    void N25Click();  // copy the cast chart's birth data to the clipboard
    void N26Click();  // paste birth data from the clipboard into the panel
    // "Y M D h m [kind]" of the clipboard line: year (shown), month, day, hour, minute, kind 1..3.
    static bool ParseClipboardDate(const std::string& text, int16_t out[6]);
    void N16Click();     // reverse four-pillar search from the pillars of the chart last cast
    void BtoFastClick(); // quick entry

    // --- chart view
    void ConnectChartView();
    void BtoLiuNianClick();
    void N30Click();
    void TimeStarTimer();
    // Wipes frames a star search left inverted and stops the flashing (before anything redraws).
    void StopFlashing();
    bool ImgMouseEvent(QEvent* e);
    void ImgMouseDown(Qt::MouseButton button, int x, int y);
    void ImgMouseMove(int x, int y);
    void ImgMouseUp(Qt::MouseButton button);
    // True (with the one notice) when the picture is greyed: the panel's cast was refused.
    bool RefuseStalePicture();
    void pimgcopyClick();
    void pimgsaveClick();
    // The chosen name with the extension of the filter (1 BMP, 2 JPEG, 3 PNG) unless it has it.
    static std::string PictureFileName(const std::string& chosen, int filterIndex);
    // The folder 另存为 of the picture opens in: the one the last picture went to (empty until the first).
    std::string pictureFolder;
    void pimgprtClick();
    // Where the picture goes on a page of pw x ph printer pixels: 96 % of the width, proportions kept.
    static QRect PrintTarget(int pw, int ph, int iw, int ih);
    void Omenu_Zoom_InClick();
    void Omenu_Zoom_OutClick();
    // A zoom that ends at the size fitting would give hands the size back to fitting; any other chooses it.
    void ZoomChart(int delta);
    void N13Click();
    void BtnXianClick();
    // The picker under the chart, centred on it, as far down as the screen lets it lie whole; lowest puts
    // it at the screen's foot whatever the chart's.
    void PlaceFlowTimePicker(bool lowest = false);
    // Lays the picker out for the room under a chart of the readable size, down to the screen's foot.
    void FitFlowTimePicker();
    // Lays out and places the picker and fits the chart again when the picker's frame is not the one they
    // were placed with: a window manager's frame is known only once the window is mapped, and may change.
    void FollowPickerFrame();
    // The part of the chart view a picture of that size may take, in viewport coordinates: the view as it
    // will be with the scroll bars the picture needs, less (unless asked not to) the band an open
    // flow-time picker covers.
    QRect ChartRoom(QSize picture, bool clearOfPicker = true) const;
    // The rows at the foot of the chart view an open flow-time picker covers; 0 while it covers none.
    int ViewRowsUnderPicker() const;
    // The chart size fitting gives: the largest that shows the chart whole in ChartRoom; while the picker
    // is open no smaller than 8 points (or the size that fits the whole view where that is smaller) unless
    // a palace would then lie under the picker.
    int FittedChartSize();
    // Until the user chooses a chart size: redraws the shown chart at FittedChartSize when that differs
    // from the font it has. Then centres the chart.
    void RefitChart();
    // Reference windows: the star and transformation look-up (one, kept) and the help.
    void N15Click();
    void mnuH_helpClick();
    TFrmKnow* FrmKnow = nullptr;
    // The flow-time picker; discarded at every cast, so it always works on the chart shown.
    TFrmClickXian* FrmClickXian = nullptr;
    // bDraggingCentre (below) and where a drag of the picture started.
    int dragStartX = 0, dragStartY = 0;

    // --- case tree
    using TCusTreeItem = ::TCusTreeItem;
    // False when the cases could not be read: the tree stays as it was.
    bool FillTree(const TCaseIds& ids);
    // The newest saved cases, as many as the start shows; false when they could not be read.
    bool ShowNewestCases();
    // Shows why a write to the store failed; when it was refused (another instance replaced the file
    // or changed the case), the tree is read again from the file now at the path. shownCase: the write
    // was of the shown case, which then becomes the user's unsaved work (LoseShownCase).
    void ReportStoreWriteFailure(const TWriteResult& result, bool shownCase = false);
    // Reads the cases of ids for the tree, and treeStamp with them when it could not be read before;
    // false when that read failed (lastMessage says why).
    bool BuildTreeItems(const TCaseIds& ids, int sort, std::vector<TCusTreeItem>& entries,
                        std::vector<std::string>& categories);
    void BuildTreeNodes(const std::vector<TCusTreeItem>& entries, const std::vector<std::string>& categories);
    static std::string MakeNodeCaption(const TRecordData& record);
    void SetCaseCount(int n);
    static int GetNodeCaseId(const QTreeWidgetItem* node);
    // A case node's id and the case the row under it was when it was read or written (its name and
    // remark stem as a load reads them): the one rule by which the tree and the shown case tell
    // that a row is still the case they show.
    static void SetNodeCase(QTreeWidgetItem* node, int id, const TCaseIdentity& identity);
    static std::optional<TCaseIdentity> NodeCaseIdentity(const QTreeWidgetItem* node);
    // Reads the case of a tree node by its id: 1 read, the node showing the row as read; 0 no row
    // under the id (another instance deleted the case); -1 the read failed (said, with why), or the
    // row no longer is the node's case (NodeCaseIdentity: the file went back to an older copy of
    // itself and the id was handed out again, or another instance renamed the case): said, and the
    // tree read again, the node with it. A stamp that is not Valid is read with the row
    // (MRecordBase::StampedRead). failed: the first line of a failed read's message, the command's own
    // (a delete's "无法删除案例！"); none for an open.
    int LoadNodeCase(QTreeWidgetItem* node, int id, TRecordData* record, TStoreStamp* stamp = nullptr,
                     const char* failed = nullptr);
    // Says that the store's file is another one now (or the case another) and reads the tree again;
    // shownCase as for ReportStoreWriteFailure.
    void RefuseAsReplaced(bool shownCase = false);
    // Says that another program deleted the node's case and reads the tree again.
    void RefuseAsDeleted(bool shownCase = false);
    // Whether the node is the shown case's: its id and case, in the file the shown case was read from.
    bool ShowsCaseOf(const QTreeWidgetItem* node, int id) const;
    // The shown case can no longer be reached by its id (another program deleted it, or the file or
    // the row under the id is another now): the chart and the comment shown stay as the user's
    // unsaved work, which 存新 stores as a new case.
    void LoseShownCase();
    // The tree read again after a refusal, the categories the user unfolded and the chosen node (where
    // it is still there) kept.
    void ReadTreeAgain();
    std::vector<int> GetTreeCaseIds() const;
    int GetSelectedCaseId() const;
    // A node at the case level (level 1 by category, 0 as a list).
    bool IsCaseNode(const QTreeWidgetItem* node) const;
    QTreeWidgetItem* FindCaseNode(int id) const;
    void GetClassNodes(std::vector<std::string>& names, std::vector<QTreeWidgetItem*>& nodes) const;
    QTreeWidgetItem* AddClassNode(const std::string& name);
    QTreeWidgetItem* AddCaseNode(const TRecordData& record, bool expand);
    // Shows the case in its node: caption, icon and SetNodeCase.
    void ShowNodeCase(QTreeWidgetItem* node, int id, const TRecordData& record);
    static QIcon CaseIcon(bool male);
    void ShowStyleClick(QAction* sender);
    // Ticks the items of 显示样式 that treeStyle and treeSort name.
    void ShowTreeStyleTicks();
    void TreeMouseDown();  // rebuilds 移动到
    // Shows "请等待案例加载完毕！" and returns true while the tree is busy.
    bool TreeBusyRefused();

    // --- case loader (app/CaseLoader.cpp)
    void pop_s_fullClick();
    // From its start until its result is on the window.
    bool LoaderRunning() const;
    // Stops a running loader and waits for it; the tree keeps what it showed.
    void StopLoader();
    QThread* hLoadThread = nullptr;
    // Shows the waits of the window's commands and of the loader for another program's locks.
    StoreWaitView* storeWaits = nullptr;

    // --- saving, opening, deleting and new cases (app/CaseCommands.cpp)
    // 1 stored, 0 declined by the user, -1 refused or failed (the reason was shown).
    int SaveCase();
    // The question about an edited comment of the stored shown case; false when the user wanted it
    // kept and it could not be stored.
    bool SaveEditedComment();
    void pop_ming_paiClick();
    void pop_ming_deleteClick();
    void MoveCaseClick(QAction* sender);
    void BtoNewClick();
    std::string GetCommentText() const;
    std::string MakeCommentFileName(const TRecordData& record, std::string& stem) const;
    void ShowSaveButton(bool stored);
    bool WriteCommentFile(const std::string& path);
    // The year box checked as a cast checks it (message and focus on failure), astronomical.
    bool CheckPanelYear(int16_t* year);
    // The panel's fields into a record (the year already checked).
    void PanelToRecord(TRecordData* record, int16_t year);

    bool treeBusy = false;  // the tree is being rebuilt (commands on the store or the tree refuse)

    // --- case searches and result lists (app/CaseSearches.cpp)
    void ConnectCaseSearches();
    void pop_searchClick();  // 条件查找
    void N12Click();         // 命盘查找
    void EdtNameKeyDown(int key);
    void SearchSameName(const std::string& name);
    void N43Click();  // 模糊查找
    void N28Click();  // 表内姓名查找
    void N44Click();  // 刷新显示
    // The found cases in the found-cases list; the chosen one is merged into the tree and opened.
    void ChooseSearchResult(const std::vector<int>& found);
    // Rebuilds the tree with the shown ids (none: only the ids to add) and the ids to add; the node
    // of the chosen id, or null when the rebuilt tree does not show it.
    QTreeWidgetItem* ShowCaseIds(const std::vector<int>& shown, const std::vector<int>& add, int chosen);
    // "name Y-M-D h:m  category", the year shown without a year 0.
    static std::string SearchResultLine(const TRecordData& record);
    TSearchCondition searchCondition;

    // --- unsaved charts (app/UnsavedCharts.cpp), kept for the run, at most 30, oldest first
    static std::string UnsavedChartCaption(const TMlInfo& record);
    void AddUnsavedChart();
    void UnsavedChartClick(QAction* sender);
    void RemoveUnsavedChart(int i);
    std::vector<TMlInfo> unsavedCharts;

    // --- data menu (app/DataMenu.cpp)
    void ConnectDataMenu();
    void N37Click();  // 编辑类别
    void N1Click();   // 还原案例数据
    void N7Click();   // 备份案例数据
    void N2Click();   // 删除案例数据
    void N18Click();  // 整理数据
    void N20Click();  // 添加生日文件（单个）
    void N21Click();  // 添加生日文件（多个）
    void db1Click();  // 添加db文件
    void N23Click();  // 导出生日文件
    void db2Click();  // 导出db文件
    // Ends the program after a command changed the store under the window: no closing questions, but
    // dat/zdinit.ini is written as at a normal close.
    void TerminateProgram();
    bool bTerminating = false;
    // A progress text of the store's whole-file work, shown as the comment pane's whole text.
    void ShowProgressText(const std::string& text);
    // The export-choice dialog: the ticked categories and whether every one is ticked.
    bool ChooseExportCategories(std::vector<std::string>& names, bool& all);

    // --- skins and documents
    void BuildSkinMenu(QMenu* parent);
    void SkinMenuClick(QAction* item);
    void BuildDocMenu();

    // --- text panes (app/TextPaneMenus.cpp)
    void BuildNatalHeadingMenu();
    void HeadingMenuClick(QAction* item);
    // Writes the pane or its selection to dat/prt_temp.rtf and shows the print window; false when a
    // selection was asked for and there is none.
    bool PrintRichText(QTextEdit* pane, bool all);
    void N33Click();  // 查找
    void N34Click();  // 替换
    void DlgFindFind();
    void DlgReplaceFind();
    void DlgReplaceReplace(bool all);
    TFindDialog* DlgFind = nullptr;
    TFindDialog* DlgReplace = nullptr;
    // Shows the document in the viewer's own process (app/DocumentProcess.h), or hands a kind the
    // viewer does not show to the desktop.
    void DocMenuClick(QAction* item);
    class DocumentProcess* Documents = nullptr;

    // --- tools and options (MainWindowTools.cpp)
    void OmnusetcanClick();
    void OsetmoClick();
    void OmnusetfontClick();
    // The reading pane's font (文本字体); the script output pane follows it.
    void SetTextFont(const QFont& f);
    void OmnusetcolorClick();
    void mnu_zs_guanClick();
    // 相关知识 is enabled only while the knowledge file is in the program folder.
    void UpdateKnowledgeItem();
    void mnuT_diliClick();

    // --- script list and runs (app/ScriptList.cpp)
    void ConnectScriptList();
    void MenuItem1Click();   // 新建
    void MenuItem5Click();   // 编辑
    void MenuItem6Click();   // 调用《记事本》编辑
    void MenuItem8Click();   // 修改名称
    void MenuItem9Click();   // 删除脚本
    void MenuItem11Click();  // 导入脚本文件
    void ToolButton1Click();
    void RunScripts();
    void BtoProCanClick();
    void OpenScriptEditor(const std::string& name);
    // The selected row, or nullptr after "请先选择一个脚本！".
    QTreeWidgetItem* SelectedScriptRow() const;
    bool scriptRunning = false;

    // --- state (public: the other windows and the tests reach it, as the old form's members)
    bool bScriptCancel = false;
    MLuaMachine luaMachine;
    bool bFillingPanel = false;
    std::vector<float> cityLongs, cityLats;
    bool bChartValid = false;
    uint8_t chartCode[4] = {0, 0, 0, 0};
    std::vector<int> foundPalaces;
    int iFlashTicks = 0;
    TRecordData inputRecord;
    TRecordData storedRecord;
    int treeStyle = 0;
    int treeSort = 0;
    std::atomic<bool> bStopLoading{false};
    int savedWindowState = 0;
    int caseCount = 0;
    TChartCondition chartCondition;
    bool bCaseStored = false;
    int iCaseId = 0;
    // The store files the shown case and the tree's ids were read from: a save, delete or move by
    // such an id is refused once another file stands at the path, or the row under the id is no
    // longer the shown case (storedRecord's) or the one its node shows (cases/StoreStamp.h).
    TStoreStamp caseStamp, treeStamp;
    std::string CommentFile;
    bool bDraggingCentre = false;
    // Chart font from the settings; the chart picture takes it when it is bound.
    int chartFontSize = 9;
    std::string chartFontName = "宋体";
    // A chart size was kept in dat/zdinit.ini or the user chose one (zoom, 星盘字体, 默认); until then
    // the chart takes the size that fits the view, and the size is not written at close.
    bool chartSizeChosen = false;

    // --- controls
    QTreeWidget* Tree = nullptr;
    QSplitter* Splitter1 = nullptr;   // tree | centre
    QSplitter* Splitter2 = nullptr;   // pages / comment pane
    QTabWidget* PageMain = nullptr;
    QWidget* TabSheet1 = nullptr;
    QWidget* TabSheet2 = nullptr;
    QWidget* TabSheet3 = nullptr;
    QScrollArea* ScrollBox1 = nullptr;
    QWidget* ScrollContent = nullptr;  // the scroll box's area; the picture sits in it where it is put
    TChartImage* Img = nullptr;
    QTextEdit* Redt = nullptr;
    QTextEdit* RedtPingYu = nullptr;
    QTextEdit* RedtParser = nullptr;
    QTreeWidget* ListScript = nullptr;
    QToolBar* ToolBar1 = nullptr;
    QAction* ToolButton1 = nullptr;
    QWidget* PanProcess = nullptr;
    QProgressBar* ProgScript = nullptr;
    QPushButton* BtoProCan = nullptr;

    QWidget* Panel2 = nullptr;
    QPushButton* BtoNew = nullptr;
    QToolButton* BtoFast = nullptr;
    QLineEdit* EdtYear = nullptr;
    TUpDown* UpYear = nullptr;
    QComboBox* CboM = nullptr;
    QComboBox* CboD = nullptr;
    QComboBox* CboH = nullptr;
    QComboBox* CboMinute = nullptr;
    QRadioButton* RdoGong = nullptr;
    QRadioButton* RdoNong = nullptr;
    QCheckBox* ChkRun = nullptr;
    QToolButton* SpeedButton2 = nullptr;
    QComboBox* CboProv = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QComboBox* CboCity = nullptr;
    QRadioButton* RdoMan = nullptr;
    QRadioButton* RdoWoman = nullptr;
    QLineEdit* EdtName = nullptr;
    QComboBox* CboPanStyle = nullptr;
    QPushButton* BtoSave = nullptr;
    QComboBox* CboPanShi = nullptr;
    TUpDown* UpDownHour = nullptr;
    QPushButton* BtnPai = nullptr;
    QPushButton* BtoLiuNian = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* BtnXian = nullptr;

    // Main menu.
    QMenu* MenuFile = nullptr;
    QAction* N9 = nullptr;
    QAction* N1 = nullptr;
    QAction* N7 = nullptr;
    QAction* N2 = nullptr;
    QAction* N18 = nullptr;
    QMenu* N19 = nullptr;
    QAction* N20 = nullptr;
    QAction* N21 = nullptr;
    QAction* db1 = nullptr;
    QAction* N23 = nullptr;
    QAction* db2 = nullptr;
    QMenu* MenuForget = nullptr;
    QAction* N6 = nullptr;
    QMenu* MenuKnow = nullptr;
    QAction* mnu_zs_guan = nullptr;
    QMenu* MenuTool = nullptr;
    QAction* N16 = nullptr;
    QAction* mnuT_dili = nullptr;
    QAction* mnuT_wnl = nullptr;
    QAction* N25 = nullptr;
    QAction* N26 = nullptr;
    QAction* N15 = nullptr;
    QMenu* MenuOption = nullptr;
    QMenu* Omnuset = nullptr;
    QAction* Osetmo = nullptr;
    QAction* Omnusetfont = nullptr;
    QAction* Omnusetcolor = nullptr;
    QAction* N13 = nullptr;
    QAction* Omnusetcan = nullptr;
    QMenu* Opt_Skin = nullptr;
    QAction* Omenu_Zoom_In = nullptr;
    QAction* Omenu_Zoom_Out = nullptr;
    QMenu* MenuHelp = nullptr;
    QAction* mnuH_help = nullptr;

    // Popup menus.
    QMenu* PopMingLi = nullptr;
    QMenu* pMenuShowStyle = nullptr;
    QAction* pop_ming_pai = nullptr;
    QMenu* pop_ming_move = nullptr;
    QAction* pop_ming_delete = nullptr;
    QAction* N37 = nullptr;
    QAction* N28 = nullptr;
    QAction* pop_search = nullptr;
    QAction* N43 = nullptr;
    QAction* pop_s_full = nullptr;
    QAction* N12 = nullptr;
    QAction* N44 = nullptr;
    QAction* pMenuRecord = nullptr;
    QMenu* popimg = nullptr;
    QMenu* PopTerav = nullptr;
    QMenu* Menu_BenExplain = nullptr;
    QMenu* Menu_LiuExplain = nullptr;
    QMenu* PopPingYu = nullptr;
    QMenu* PEdtScript = nullptr;
    QMenu* PMenuScript = nullptr;

    TSkinData* SkinData = nullptr;
    QTimer* TimeStar = nullptr;
    QTimer* KeptTextsTimer = nullptr;  // copies what a reader held up of the kept remark texts

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

    // Runs an event handler; an exception it throws is shown instead of leaving the handler.
    void guarded(const std::function<void()>& handler);

private:
    void buildLayout();
    void buildInputPanel();
    void buildMenus();
    void buildPopups();
    void connectToolCommands();
    QMenu* buildEditPopup(QTextEdit* pane, const QString& objectName, bool reading);
    void applyWindowState(int state);
    // The loader's result on the window: the tree built from a complete read, or failure (why a read
    // that was not stopped failed) said.
    void LoaderFinished(bool complete, const std::vector<TCusTreeItem>& entries,
                        const std::vector<std::string>& categories, const std::string& failure);
    // Runs the loader's result once no command is under way and no modal window is open: its tree
    // and its message must not land in the middle of a question.
    void HandOverLoaderResult();
    std::function<void()> loaderResult_;  // the loader's result, held until it can be handed over
    int loaderGeneration_ = 0;
    TStoreStamp loaderStamp_;  // the file the running loader reads
    void setPanelDate(int shownYear, int month, int day, int hour, int minute);
    void runPillarSearch(class TFrmFanTui& search);  // shows it; a date taken with 排盘 is put in the panel and cast

    bool shown_ = false;
    QMargins pickerFrame_;  // the picker's frame as it was when the picker was last placed
    QSize chartViewSize_;  // the scroll box's view (without scroll bars) the picture was last centred in
    bool closeAfterRebuild_ = false;
    bool closeAfterScripts_ = false;
    int commandDepth_ = 0;     // handlers under way (guarded)
    bool closeOwed_ = false;  // a close the user asked for during a command's wait, made once it ends
    std::unique_ptr<QtReportPane> redtPane_;
    std::unique_ptr<QtImageCanvas> imgCanvas_;
};
