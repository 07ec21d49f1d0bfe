/*
 * Sets up the program's shared objects and builds the main window: its layout, input panel, menus
 * and popups, plus start-up, close, skin and document menus. TeravProcess creates the record
 * store, the chart engine with its report and the font scaler, and publishes raw pointers to them
 * in the globals defined here. Every signal handler of the window runs through guarded().
 * guarded() counts nested commands, turns an escaping exception into a message, and only when the
 * outermost command ends does it post the loader's waiting result and any close that was owed.
 * FormShow runs once, on the first show that the program itself makes: it reads settings, attaches
 * the engine to the chart canvas and report pane, opens the case store and lists the scripts.
 * closeEvent ends the document viewer and then asks FormClose, which can refuse while the loader,
 * a script run or a tree rebuild is busy.
 */
#include "app/MainWindow.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QSplitter>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QTextCursor>
#include <QTextDocument>
#include <QWindow>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <utility>

#include "app/ChartImage.h"
#include "app/FlowTimePicker.h"
#include "app/DocumentProcess.h"
#include "app/Skin.h"
#include "app/StoreWaitView.h"
#include "app/UiFontScaler.h"
#include "cases/DialogParts.h"
#include "cases/SearchDialogs.h"
#include "cases/CaseStore.h"
#include "cases/RemarkRtf.h"
#include "cases/StoreWait.h"
#include "entry/CommonPlace.h"
#include "entry/PerpetualCalendar.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/EmptySubmenus.h"
#include "platform/Format.h"
#include "platform/IniFile.h"
#include "platform/QtImageCanvas.h"
#include "platform/QtReportPane.h"
#include "platform/QtText.h"
#include "platform/ScreenFit.h"
#include "platform/StayOnTop.h"
#include "platform/SystemCause.h"
#include "platform/WholeItemsComboBox.h"
#include "platform/Text.h"
#include "platform/UiDialogs.h"
#include "script/ScriptCatalogue.h"

// Globals for the rest of the program. TeravProcess sets and clears the first four and the
// constructor and destructor of TFrmMain set and clear FrmMain. WriteSessionSettings deletes
// ZdInitIni and sets it to null, which is why its later users test it first.
MRecordBase* RecordBase = nullptr;
std::string AppDir;
MTeravEx* TeravEx = nullptr;
MUiFont* UiFont = nullptr;
IniFile* ZdInitIni = nullptr;
TFrmMain* FrmMain = nullptr;

// ---------------------------------------------------------------------------------------------
// Process-wide objects

TeravProcess::TeravProcess() {
    // Each owner is created before its raw pointer is published, so a global never points at an
    // object that is not yet built.
    recordBase_ = std::make_unique<MRecordBase>(&remark_rtf::Writer());
    RecordBase = recordBase_.get();
    AppDir.clear();
    teravEx_ = std::make_unique<MTeravEx>();
    // The report is attached before TeravEx is published, so any user of the global finds the
    // engine with its report already in place.
    teravEx_->SetReport(std::make_unique<MTeravReport>());
    TeravEx = teravEx_.get();
    uiFont_ = std::make_unique<MUiFont>();
    UiFont = uiFont_.get();
    // Every window the program shows lies wholly on the screen, whatever its size and font step, and a
    // dialog opens above the windows that stay on top.
    screen_fit::install();
    stay_on_top::install();
    // The application tools start with a default-constructed place.
    AppTools.SetPlace(MAppSpace::TPlaceInfo{});
}

// Teardown runs in the reverse order of construction: the window hooks go first, and each global
// is set to null before the object it points at is freed.
TeravProcess::~TeravProcess() {
    stay_on_top::uninstall();
    screen_fit::uninstall();
    UiFont = nullptr;
    uiFont_.reset();
    TeravEx = nullptr;
    teravEx_.reset();
    AppDir.clear();
    RecordBase = nullptr;
    recordBase_.reset();
}

// Rounds to n decimal places, and an exact half goes to the floor. Example: RoundTo(0.125, 2)
// gives v = 12.5, c = 13, f = 12; since 0.5 >= 0.5 the result is 0.12. For -0.125 the floor is
// -13, giving -0.13. A negative n rounds to tens or hundreds: RoundTo(1234, -2) gives 1200.
double RoundTo(double value, int n) {
    double p = std::pow(10.0, n);
    double v = value * p;
    double c = std::ceil(v), f = std::floor(v);
    return (c - v >= v - f) ? f / p : c / p;
}

// ---------------------------------------------------------------------------------------------
// Construction

void TFrmMain::guarded(const std::function<void()>& handler) {
    // A command waits for other programs' locks once, however many it meets.
    const store_wait::Operation op;
    // Handlers can open modal windows whose event loops run further guarded commands; the depth
    // tells the outermost call apart from the nested ones.
    ++commandDepth_;
    // No exception may leave an event handler: it is shown and the program goes on.
    try {
        handler();
    } catch (const std::exception& e) {
        dialogs().error(system_cause::OfException(e));
    } catch (...) {
        // An exception that is not a std::exception still gets an error box, with no text.
        dialogs().error("");
    }
    // A nested command returns here, so the deferred work below runs only once, after the command
    // that started it has unwound.
    if (--commandDepth_ > 0) return;
    // The loader's result is handed over on the next turn of the event loop, outside every
    // command's stack.
    if (loaderResult_) QTimer::singleShot(0, this, [this] { HandOverLoaderResult(); });
    // std::exchange clears the owed close as it reads it, so one close request is posted once.
    if (std::exchange(closeOwed_, false)) QTimer::singleShot(0, this, &QWidget::close);
}

// The global is set before any part of the window is built.
TFrmMain::TFrmMain(QWidget* parent) : QMainWindow(parent) {
    setObjectName("FrmMain");
    setWindowTitle(kMainCaption);
    FrmMain = this;
    // SkinData is owned here and deleted in the destructor.
    SkinData = new TSkinData;
    buildLayout();
    buildMenus();
    buildPopups();
    ConnectDataMenu();

    // The records start cleared; the place indices mean "none".
    inputRecord = TRecordData();
    storedRecord = TRecordData();
    chartCondition = TChartCondition();
    // The pane wraps Redt for the engine's report text; FormShow attaches both it and the canvas
    // to the engine.
    redtPane_ = std::make_unique<QtReportPane>(Redt);
    imgCanvas_ = std::make_unique<QtImageCanvas>();
    Img->SetCanvas(imgCanvas_.get());
    // Each change the engine makes to the picture repaints the image and resizes the scrolled
    // content to fit it.
    imgCanvas_->onChanged = [this] {
        Img->PictureChanged();
        FitScrollContent();
    };
    // A command waiting for another program's lock on the case file shows it; a close asked for
    // meanwhile gave the wait up, and is made once the command has ended.
    storeWaits = new StoreWaitView(this);
    // Inside a command the close is recorded in closeOwed_, and guarded posts it when the
    // outermost command ends. Outside a command it is posted at once.
    connect(storeWaits, &StoreWaitView::closeAsked, this, [this] {
        if (commandDepth_ > 0) closeOwed_ = true;
        else QTimer::singleShot(0, this, &QWidget::close);
    });
    Documents = new DocumentProcess(this);
    // FormCreate fills AppDir, which the settings, store, script, skin and document paths used
    // later all build on.
    FormCreate();
}

// The loader is stopped before the window's members are torn down.
TFrmMain::~TFrmMain() {
    StopLoader();
    // The engine must not keep writing into a pane that is gone.
    if (TeravEx && TeravEx->reportEdit == redtPane_.get()) TeravEx->AttachView(nullptr, nullptr, chartFontSize, chartFontName, 0);
    // The global is cleared only if it still points to this window.
    if (FrmMain == this) FrmMain = nullptr;
    delete FrmWnl;  // its 本命盘 casts here
    delete SkinData;
}

namespace {

// The object name lets the action be found by name; a shortcut is set only when a key sequence is
// given.
QAction* addItem(QMenu* menu, const char* objectName, const QString& caption, const QKeySequence& key = {}) {
    QAction* a = menu->addAction(caption);
    a->setObjectName(objectName);
    if (!key.isEmpty()) a->setShortcut(key);
    return a;
}

// The submenu's own action gets the name plus "Item", and the submenu is greyed while it holds no
// entries.
QMenu* addSub(QMenu* menu, const char* objectName, const QString& caption) {
    QMenu* m = menu->addMenu(caption);
    m->setObjectName(objectName);
    m->menuAction()->setObjectName(QString(objectName) + "Item");
    empty_submenus::GreyWhileEmpty(m);
    return m;
}

// A custom context menu policy lets the popups from buildEditPopup replace the default one. The
// vertical scroll bar is always on.
QTextEdit* makePane(QWidget* parent, const char* objectName) {
    auto* e = new QTextEdit(parent);
    e->setObjectName(objectName);
    e->setAcceptRichText(true);
    e->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    e->setContextMenuPolicy(Qt::CustomContextMenu);
    return e;
}

}  // namespace

// Central widget: Splitter1 holds the case tree and Splitter2, and Splitter2 holds the tabbed
// pages above the comment pane. Panel2, the input column of fixed width, sits at the right.
void TFrmMain::buildLayout() {
    auto* central = new QWidget(this);
    central->setObjectName("PanelMain");
    auto* h = new QHBoxLayout(central);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);

    Splitter1 = new QSplitter(Qt::Horizontal, central);
    Splitter1->setObjectName("Splitter1");
    Splitter1->setHandleWidth(3);
    Splitter1->setChildrenCollapsible(false);

    Tree = new QTreeWidget(Splitter1);
    Tree->setObjectName("Tree");
    Tree->setHeaderHidden(true);
    // A narrow tree scrolls sideways instead of cutting the captions' times.
    Tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    Tree->header()->setStretchLastSection(false);
    Tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Tree->setContextMenuPolicy(Qt::CustomContextMenu);
    Tree->setMinimumWidth(30);

    Splitter2 = new QSplitter(Qt::Vertical, Splitter1);
    Splitter2->setObjectName("Splitter2");
    Splitter2->setHandleWidth(3);
    Splitter2->setChildrenCollapsible(false);

    PageMain = new QTabWidget(Splitter2);
    PageMain->setObjectName("PageMain");

    TabSheet1 = new QWidget;
    TabSheet1->setObjectName("TabSheet1");
    auto* l1 = new QVBoxLayout(TabSheet1);
    l1->setContentsMargins(0, 0, 0, 0);
    ScrollBox1 = new QScrollArea(TabSheet1);
    ScrollBox1->setObjectName("ScrollBox1");
    ScrollBox1->setBackgroundRole(QPalette::Base);
    ScrollBox1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ScrollContent = new QWidget;
    ScrollContent->setObjectName("ScrollContent");
    ScrollContent->setAutoFillBackground(true);
    // The content keeps its own size, which FitScrollContent sets, so a chart larger than the view
    // scrolls instead of being squeezed.
    ScrollBox1->setWidgetResizable(false);
    ScrollBox1->setWidget(ScrollContent);
    Img = new TChartImage(ScrollContent);
    Img->setObjectName("Img");
    Img->setContextMenuPolicy(Qt::CustomContextMenu);
    Img->move(1, 1);
    // This filter feeds the viewport-resize branch of eventFilter, which refits the chart.
    ScrollBox1->viewport()->installEventFilter(this);
    l1->addWidget(ScrollBox1);
    PageMain->addTab(TabSheet1, "紫斗命盘");

    TabSheet2 = new QWidget;
    TabSheet2->setObjectName("TabSheet2");
    auto* l2 = new QVBoxLayout(TabSheet2);
    l2->setContentsMargins(0, 0, 0, 0);
    Redt = makePane(TabSheet2, "Redt");
    l2->addWidget(Redt);
    PageMain->addTab(TabSheet2, "命盘解析");

    TabSheet3 = new QWidget;
    TabSheet3->setObjectName("TabSheet3");
    auto* l3 = new QVBoxLayout(TabSheet3);
    l3->setContentsMargins(0, 0, 0, 0);
    l3->setSpacing(0);
    PanProcess = new QWidget(TabSheet3);
    PanProcess->setObjectName("PanProcess");
    auto* lp = new QHBoxLayout(PanProcess);
    lp->setContentsMargins(4, 2, 4, 2);
    ProgScript = new QProgressBar(PanProcess);
    ProgScript->setObjectName("ProgScript");
    BtoProCan = new QPushButton("取消", PanProcess);
    BtoProCan->setObjectName("BtoProCan");
    lp->addWidget(ProgScript, 1);
    lp->addWidget(BtoProCan);
    // The script progress bar and its cancel button start hidden.
    PanProcess->hide();
    l3->addWidget(PanProcess);
    auto* scriptSplit = new QSplitter(Qt::Horizontal, TabSheet3);
    scriptSplit->setObjectName("Splitter3");
    scriptSplit->setHandleWidth(3);
    auto* left = new QWidget(scriptSplit);
    left->setObjectName("PanScript");
    auto* ll = new QVBoxLayout(left);
    ll->setContentsMargins(0, 0, 0, 0);
    ll->setSpacing(0);
    ToolBar1 = new QToolBar(left);
    ToolBar1->setObjectName("ToolBar1");
    ToolButton1 = ToolBar1->addAction("开始解释");
    ToolButton1->setObjectName("ToolButton1");
    ToolButton1->setToolTip("运行");
    ll->addWidget(ToolBar1);
    ListScript = new QTreeWidget(left);
    ListScript->setObjectName("ListScript");
    ListScript->setColumnCount(2);
    ListScript->setHeaderLabels({"脚本", "ID"});
    ListScript->setRootIsDecorated(false);
    ListScript->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListScript->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListScript->setColumnWidth(0, 120);
    // The hidden ID column holds each script's index as FormShow reads it from the script store.
    ListScript->setColumnHidden(1, true);
    ListScript->setContextMenuPolicy(Qt::CustomContextMenu);
    ll->addWidget(ListScript, 1);
    RedtParser = makePane(scriptSplit, "RedtParser");
    scriptSplit->setStretchFactor(0, 0);
    scriptSplit->setStretchFactor(1, 1);
    scriptSplit->setSizes({180, 400});
    l3->addWidget(scriptSplit, 1);
    PageMain->addTab(TabSheet3, "解释程序");

    RedtPingYu = makePane(Splitter2, "RedtPingYu");
    // Tab types into the comment instead of moving the focus.
    RedtPingYu->setTabChangesFocus(false);
    {
        QFont f(QStringLiteral("宋体"));
        f.setPixelSize(14);
        RedtPingYu->setFont(f);
    }
    RedtPingYu->setPlainText("输入自己的评语：");
    // The starting text is marked as unmodified, so the comment does not count as an edit.
    RedtPingYu->document()->setModified(false);
    RedtPingYu->setMinimumHeight(20);

    Splitter2->setStretchFactor(0, 1);
    Splitter2->setStretchFactor(1, 0);
    // Extra width goes to the chart side rather than the tree, and extra height goes to the pages
    // rather than the comment pane.
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({180, 600});
    Splitter2->setSizes({500, 80});

    buildInputPanel();
    h->addWidget(Splitter1, 1);
    h->addWidget(Panel2, 0);
    setCentralWidget(central);
    // Bounds come from the settings file; a small window clips its panes rather than growing.
    central->setMinimumSize(200, 150);
    Splitter2->setMinimumWidth(50);
    PageMain->setMinimumHeight(30);

    TimeStar = new QTimer(this);
    TimeStar->setObjectName("TimeStar");
    // The timer ticks once a second but is not started here, and FormShow stops it.
    TimeStar->setInterval(1000);

    // A reader of the kept remark texts (another program, another instance's search) may hold up their
    // copy after a write, a deleted case's words among it: the store tries again, never waiting for
    // the reader. Mostly nothing is owed, and a try costs nothing.
    KeptTextsTimer = new QTimer(this);
    KeptTextsTimer->setObjectName("KeptTextsTimer");
    // The stored remark texts get another try every two seconds.
    KeptTextsTimer->setInterval(2000);
    connect(KeptTextsTimer, &QTimer::timeout, this, [this] {
        // Not while the loader reads the store on its thread, nor in the middle of a command's wait.
        if (RecordBase && !treeBusy && !LoaderRunning() && !store_wait::Pausing())
            guarded([] { RecordBase->SettleKeptTexts(); });
    });
    KeptTextsTimer->start();
}

// Each call of row() appends a horizontal row below the previous one, so the order of the blocks
// below is the order on screen from top to bottom.
void TFrmMain::buildInputPanel() {
    Panel2 = new QWidget;
    Panel2->setObjectName("Panel2");
    Panel2->setFixedWidth(120);
    auto* v = new QVBoxLayout(Panel2);
    v->setContentsMargins(3, 4, 3, 4);
    v->setSpacing(4);

    auto row = [v]() {
        auto* r = new QHBoxLayout;
        r->setSpacing(2);
        v->addLayout(r);
        return r;
    };
    auto combo = [this](const char* name, bool bold) {
        // The panel is narrow: the open lists are as wide as their items.
        auto* c = new WholeItemsComboBox(Panel2);
        c->setObjectName(name);
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        c->setMinimumContentsLength(2);
        c->setMaxVisibleItems(24);
        // The panel's width is fixed: the rows share it by their stretch, whatever the items say.
        c->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        if (bold) {
            QFont f = c->font();
            f.setBold(true);
            c->setFont(f);
        }
        return c;
    };
    auto button = [this](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, Panel2);
        b->setObjectName(name);
        b->setAutoDefault(false);
        b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        return b;
    };
    auto tool = [this](const char* name, const QString& caption, const QString& hint) {
        auto* b = new QToolButton(Panel2);
        b->setObjectName(name);
        b->setText(caption);
        b->setToolTip(hint);
        return b;
    };

    auto* r1 = row();
    BtoNew = button("BtoNew", "新建");
    BtoNew->setToolTip("新建命例");
    BtoFast = tool("BtoFast", "快速输入", "快速输入");
    BtoFast->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    r1->addWidget(BtoNew, 1);
    r1->addWidget(BtoFast, 1);

    auto* r2 = row();
    EdtYear = new QLineEdit(Panel2);
    EdtYear->setObjectName("EdtYear");
    // Five characters leave room for the earliest year, "-4713".
    EdtYear->setMaxLength(5);
    {
        QFont f = EdtYear->font();
        f.setBold(true);
        EdtYear->setFont(f);
    }
    UpYear = new TUpDown(Panel2);
    UpYear->setObjectName("UpYear");
    // The arrows count years with no year 0: a shown year -120 is position -119 (setPanelDate adds
    // one to negatives), so the lower bound -4712 corresponds to the shown year -4713.
    UpYear->setRange(-4712, 9999);
    auto* yearLabel = new QLabel("年", Panel2);
    yearLabel->setObjectName("LblYear");
    r2->addWidget(EdtYear, 1);
    r2->addWidget(UpYear);
    r2->addWidget(yearLabel);
    // The edit and its arrows get the same fixed height, so the arrows are no taller than the
    // edit.
    EdtYear->setFixedHeight(EdtYear->sizeHint().height());
    UpYear->setFixedHeight(EdtYear->sizeHint().height());

    auto* r3 = row();
    CboM = combo("CboM", true);
    CboD = combo("CboD", true);
    r3->addWidget(CboM, 1);
    r3->addWidget(CboD, 1);

    auto* r4 = row();
    CboH = combo("CboH", true);
    CboMinute = combo("CboMinute", true);
    // "23时子" needs more room than "59分".
    r4->addWidget(CboH, 3);
    r4->addWidget(CboMinute, 2);

    auto* r5 = row();
    RdoGong = new QRadioButton("公历", Panel2);
    RdoGong->setObjectName("RdoGong");
    RdoNong = new QRadioButton("农历", Panel2);
    RdoNong->setObjectName("RdoNong");
    // The groups make each pair of radio buttons exclusive.
    auto* calendarGroup = new QButtonGroup(Panel2);
    calendarGroup->addButton(RdoGong);
    calendarGroup->addButton(RdoNong);
    RdoGong->setChecked(true);
    r5->addWidget(RdoGong);
    r5->addWidget(RdoNong);

    auto* r6 = row();
    ChkRun = new QCheckBox("农历闰月", Panel2);
    ChkRun->setObjectName("ChkRun");
    r6->addWidget(ChkRun);

    auto* r7 = row();
    SpeedButton2 = tool("SpeedButton2", ">", "详细出生地");
    CboProv = combo("CboProv", false);
    r7->addWidget(SpeedButton2);
    r7->addWidget(CboProv, 1);

    auto* r8 = row();
    SpeedButton1 = tool("SpeedButton1", ">", "输入县市名");
    CboCity = combo("CboCity", false);
    CboCity->setToolTip("选择邻近城市");
    r8->addWidget(SpeedButton1);
    r8->addWidget(CboCity, 1);

    auto* r9 = row();
    RdoMan = new QRadioButton("男", Panel2);
    RdoMan->setObjectName("RdoMan");
    RdoWoman = new QRadioButton("女", Panel2);
    RdoWoman->setObjectName("RdoWoman");
    auto* sexGroup = new QButtonGroup(Panel2);
    sexGroup->addButton(RdoMan);
    sexGroup->addButton(RdoWoman);
    RdoMan->setChecked(true);
    r9->addWidget(RdoMan);
    r9->addWidget(RdoWoman);

    auto* r10 = row();
    auto* nameLabel = new QLabel("姓名", Panel2);
    nameLabel->setObjectName("LblName");
    EdtName = new QLineEdit("某人", Panel2);
    EdtName->setObjectName("EdtName");
    EdtName->setMaxLength(20);
    nameLabel->setBuddy(EdtName);
    r10->addWidget(nameLabel);
    r10->addWidget(EdtName, 1);

    auto* r11 = row();
    CboPanStyle = combo("CboPanStyle", false);
    CboPanStyle->addItems({"中州派盘式", "现代派盘式"});
    CboPanStyle->setCurrentIndex(0);
    r11->addWidget(CboPanStyle, 1);

    auto* r12 = row();
    BtoSave = button("BtoSave", "存新");
    BtoSave->setToolTip("保存命例");
    CboPanShi = combo("CboPanShi", false);
    CboPanShi->addItems({"天盘", "地盘", "人盘"});
    CboPanShi->setCurrentIndex(0);
    r12->addWidget(BtoSave, 1);
    r12->addWidget(CboPanShi, 1);

    auto* r13 = row();
    UpDownHour = new TUpDown(Panel2);
    UpDownHour->setObjectName("UpDownHour");
    // Only -1, 0 and 1 are possible positions: the arrows signal a step of the hour, and the
    // changing handler decides what that step does.
    UpDownHour->setRange(-1, 1);
    UpDownHour->setPosition(0);
    UpDownHour->setToolTip("定时");
    BtnPai = button("BtnPai", "本命盘");
    {
        QFont f = BtnPai->font();
        f.setBold(true);
        BtnPai->setFont(f);
    }
    r13->addWidget(UpDownHour);
    r13->addWidget(BtnPai, 1);
    // The arrows are held to the height of the 本命盘 button beside them.
    UpDownHour->setFixedHeight(BtnPai->sizeHint().height());

    auto* r14 = row();
    BtoLiuNian = button("BtoLiuNian", "流年");
    Button1 = button("Button1", "本命");
    r14->addWidget(BtoLiuNian, 1);
    r14->addWidget(Button1, 1);

    auto* r15 = row();
    BtnXian = button("BtnXian", "流年时间");
    r15->addWidget(BtnXian, 1);
    v->addStretch(1);
    // The lists are narrow: a slimmer arrow leaves room for "23时子" and "59分".
    Panel2->setStyleSheet("QComboBox { padding-left: 3px; padding-right: 0px; } QComboBox::drop-down { width: 13px; }");

    // Every handler in the panel runs through guarded, so an exception becomes a message and
    // deferred closes are kept.
    connect(UpYear, &TUpDown::clicked, this, [this](TUpDown::Direction d) { guarded([&] { UpYearClick(d); }); });
    connect(UpDownHour, &TUpDown::changing, this, [this](bool& allow, int value, TUpDown::Direction d) {
        // The step is refused before the handler runs, so if UpDownHourChangingEx throws, the
        // arrows' position stays where it was.
        allow = false;
        guarded([&] { UpDownHourChangingEx(allow, value, d); });
    });
    // activated fires only on the user's own pick, not on setCurrentIndex; code that sets an index
    // calls CboProvClick or CboCityClick itself, as N26Click does.
    connect(CboProv, QOverload<int>::of(&QComboBox::activated), this, [this](int) { guarded([this] { CboProvClick(); }); });
    connect(CboCity, QOverload<int>::of(&QComboBox::activated), this, [this](int) { guarded([this] { CboCityClick(); }); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { guarded([this] { SpeedButton1Click(); }); });
    connect(SpeedButton2, &QToolButton::clicked, this, [this] { guarded([this] { SpeedButton2Click(); }); });
    connect(BtnPai, &QPushButton::clicked, this, [this] { guarded([this] { BtnpaiClick(); }); });
    connect(BtoSave, &QPushButton::clicked, this, [this] { guarded([this] { SaveCase(); }); });
    connect(BtoNew, &QPushButton::clicked, this, [this] { guarded([this] { BtoNewClick(); }); });
    connect(BtoFast, &QToolButton::clicked, this, [this] { guarded([this] { BtoFastClick(); }); });
    connect(Button1, &QPushButton::clicked, this, [this] { guarded([this] { Button1Click(); }); });
}

// The menu bar's object names match the names the rest of the window uses for its actions.
void TFrmMain::buildMenus() {
    QMenuBar* bar = menuBar();
    bar->setObjectName("MainMenu1");

    MenuFile = bar->addMenu("文件(&F)");
    MenuFile->setObjectName("MenuFile");
    N9 = addItem(MenuFile, "N9", "保存命例", QKeySequence("Ctrl+S"));
    MenuFile->addSeparator();
    N1 = addItem(MenuFile, "N1", "还原案例数据");
    N7 = addItem(MenuFile, "N7", "备份案例数据");
    N2 = addItem(MenuFile, "N2", "删除案例数据");
    N18 = addItem(MenuFile, "N18", "整理数据");
    N19 = addSub(MenuFile, "N19", "导入导出");
    N20 = addItem(N19, "N20", "添加生日文件（单个）");
    N21 = addItem(N19, "N21", "添加生日文件（多个）");
    db1 = addItem(N19, "db1", "添加db文件");
    N19->addSeparator();
    N23 = addItem(N19, "N23", "导出生日文件");
    db2 = addItem(N19, "db2", "导出db文件");
    // Greyed by addSub until something fills it.
    MenuForget = addSub(MenuFile, "MenuForget", "未保存案例");
    MenuFile->addSeparator();
    N6 = addItem(MenuFile, "N6", "退出程序");

    MenuKnow = bar->addMenu("紫斗知识(&S)");
    MenuKnow->setObjectName("MenuKnow");
    mnu_zs_guan = addItem(MenuKnow, "mnu_zs_guan", "相关知识");
    MenuKnow->addSeparator();

    MenuTool = bar->addMenu("辅助工具(&T)");
    MenuTool->setObjectName("MenuTool");
    N16 = addItem(MenuTool, "N16", "反推八字");
    mnuT_dili = addItem(MenuTool, "mnuT_dili", "经纬度设置");
    mnuT_wnl = addItem(MenuTool, "mnuT_wnl", "万年历");
    MenuTool->addSeparator();
    N25 = addItem(MenuTool, "N25", "复制命理参数");
    N26 = addItem(MenuTool, "N26", "粘贴命理参数");
    MenuTool->addSeparator();
    N15 = addItem(MenuTool, "N15", "星情-四化速查");

    MenuOption = bar->addMenu("选项(&O)");
    MenuOption->setObjectName("MenuOption");
    Omnuset = addSub(MenuOption, "Omnuset", "命稿设置");
    Osetmo = addItem(Omnuset, "Osetmo", "默认");
    Omnusetfont = addItem(Omnuset, "Omnusetfont", "文本字体");
    Omnusetcolor = addItem(Omnuset, "Omnusetcolor", "文本背景色");
    Omnuset->addSeparator();
    N13 = addItem(Omnuset, "N13", "星盘字体");
    Omnusetcan = addItem(MenuOption, "Omnusetcan", "排盘设置");
    Opt_Skin = addSub(MenuOption, "Opt_Skin", "界面风格");
    MenuOption->addSeparator();
    Omenu_Zoom_In = addItem(MenuOption, "Omenu_Zoom_In", "放大星图", QKeySequence("Ctrl+D"));
    Omenu_Zoom_Out = addItem(MenuOption, "Omenu_Zoom_Out", "缩小星图", QKeySequence("Ctrl+X"));

    MenuHelp = bar->addMenu("帮助(&H)");
    MenuHelp->setObjectName("MenuHelp");
    mnuH_help = addItem(MenuHelp, "mnuH_help", "软件帮助");

    // Exit goes through close(), so closeEvent and its confirmation run exactly as they do for the
    // window's own close button.
    connect(N6, &QAction::triggered, this, [this] { close(); });
    connect(N9, &QAction::triggered, this, [this] { guarded([this] { SaveCase(); }); });
    connectToolCommands();
    connect(mnuT_wnl, &QAction::triggered, this, [this] { guarded([this] { mnuT_wnlClick(); }); });
    connect(N16, &QAction::triggered, this, [this] { guarded([this] { N16Click(); }); });
    connect(N25, &QAction::triggered, this, [this] { guarded([this] { N25Click(); }); });
    connect(N26, &QAction::triggered, this, [this] { guarded([this] { N26Click(); }); });
}

// Sets up the tree's case popup, the chart image popup, the three edit-pane popups and the script
// list popup, and connects the actions not handled elsewhere.
void TFrmMain::buildPopups() {
    PopMingLi = new QMenu(this);
    PopMingLi->setObjectName("PopMingLi");
    pMenuShowStyle = addSub(PopMingLi, "pMenuShowStyle", "显示样式");
    auto* styleGroup = new QActionGroup(pMenuShowStyle);
    for (const char* c : {"分类显示", "列表显示"}) {
        QAction* a = pMenuShowStyle->addAction(c);
        a->setCheckable(true);
        // The style items are tagged with group 0, the separator with 1 and the sort items with 2.
        a->setProperty("radioGroup", 0);
        styleGroup->addAction(a);
    }
    pMenuShowStyle->addSeparator()->setProperty("radioGroup", 1);
    auto* sortGroup = new QActionGroup(pMenuShowStyle);
    for (const char* c : {"时间降序（近-远）", "时间升序（远-近）", "姓氏升序（a-z）", "姓氏降序（z-a）", "无"}) {
        QAction* a = pMenuShowStyle->addAction(c);
        a->setCheckable(true);
        a->setProperty("radioGroup", 2);
        sortGroup->addAction(a);
    }
    pop_ming_pai = addItem(PopMingLi, "pop_ming_pai", "查看命例");
    pop_ming_move = addSub(PopMingLi, "pop_ming_move", "移动到");
    pop_ming_delete = addItem(PopMingLi, "pop_ming_delete", "删除命例");
    PopMingLi->addSeparator();
    N37 = addItem(PopMingLi, "N37", "编辑类别");
    PopMingLi->addSeparator();
    N28 = addItem(PopMingLi, "N28", "表内姓名查找");
    pop_search = addItem(PopMingLi, "pop_search", "条件查找");
    N43 = addItem(PopMingLi, "N43", "模糊查找");
    pop_s_full = addItem(PopMingLi, "pop_s_full", "显示全部命例");
    PopMingLi->addSeparator();
    N12 = addItem(PopMingLi, "N12", "命盘查找");
    N44 = addItem(PopMingLi, "N44", "刷新显示");
    pMenuRecord = addItem(PopMingLi, "pMenuRecord", "案例数量");
    // TreeMouseDown runs before the popup appears. If it throws, guarded shows the error and the
    // popup still appears.
    connect(Tree, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        guarded([this] { TreeMouseDown(); });
        PopMingLi->popup(Tree->viewport()->mapToGlobal(p));
    });
    // A double click opens a case; on a category the tree's own double click opens or closes it.
    connect(Tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        if (IsCaseNode(item))
            guarded([this] { pop_ming_paiClick(); });
    });
    connect(pop_ming_pai, &QAction::triggered, this, [this] { guarded([this] { pop_ming_paiClick(); }); });
    connect(pop_ming_delete, &QAction::triggered, this, [this] { guarded([this] { pop_ming_deleteClick(); }); });
    connect(pop_s_full, &QAction::triggered, this, [this] { guarded([this] { pop_s_fullClick(); }); });
    ConnectCaseSearches();
    for (QAction* a : pMenuShowStyle->actions())
        if (a->isCheckable())
            connect(a, &QAction::triggered, this, [this, a] { guarded([this, a] { ShowStyleClick(a); }); });

    popimg = new QMenu(this);
    popimg->setObjectName("popimg");
    addItem(popimg, "pimgcopy", "复制");
    addItem(popimg, "pimgsave", "另存为...");
    addItem(popimg, "pimgprt", "打印");
    popimg->addSeparator();
    QAction* find = addItem(popimg, "N30", "星曜落宫", QKeySequence("Ctrl+G"));
    addAction(find);  // the shortcut works without the popup open
    connect(Img, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { popimg->popup(Img->mapToGlobal(p)); });
    ConnectChartView();

    // Only the report pane's popup is built with the last argument true.
    PopTerav = buildEditPopup(Redt, "PopTerav", true);
    PopPingYu = buildEditPopup(RedtPingYu, "PopPingYu", false);
    PEdtScript = buildEditPopup(RedtParser, "PEdtScript", false);

    PMenuScript = new QMenu(this);
    PMenuScript->setObjectName("PMenuScript");
    addItem(PMenuScript, "MenuItem1", "新建");
    addItem(PMenuScript, "MenuItem5", "编辑");
    addItem(PMenuScript, "MenuItem6", "调用《记事本》编辑");
    addItem(PMenuScript, "MenuItem8", "修改名称");
    addItem(PMenuScript, "MenuItem9", "删除脚本");
    addItem(PMenuScript, "MenuItem11", "导入脚本文件");
    connect(ListScript, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PMenuScript->popup(ListScript->viewport()->mapToGlobal(p)); });
    ConnectScriptList();
}

// ---------------------------------------------------------------------------------------------
// Start-up and shutdown

void TFrmMain::FormCreate() {
    // The path always ends in "/", so "dat/", "script/", "skins/" and "doc/" can be appended:
    // "/opt/app" becomes "/opt/app/", and an empty result becomes "/".
    AppDir = app_paths::AppDir();
    if (AppDir.empty() || AppDir.back() != '/') AppDir += '/';
    Redt->clear();
    PageMain->setCurrentWidget(TabSheet1);
}

void TFrmMain::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    // A window restored from the minimised state is shown again; the start-up runs once.
    if (shown_ || e->spontaneous()) return;
    shown_ = true;
    guarded([this] { FormShow(); });
}

void TFrmMain::FormShow() {
    // The shared random generator is seeded from the current time once per start.
    appRandom().seed(static_cast<unsigned>(std::time(nullptr)));
    FillDateCombos();
    ReadSettings();

    chartFontSize = ZdInitIni->ReadInteger("panel", "fsize", 9);
    // A missing key gives 9, but a stored value outside 7–20 gives 11: fsize=30 becomes 11.
    if (chartFontSize < 7 || chartFontSize > 20) chartFontSize = 11;
    chartFontName = ZdInitIni->ReadString("panel", "fName", "宋体");
    // This records whether the size was stored at all, which separates an explicit 9 from the
    // default.
    chartSizeChosen = ZdInitIni->ValueExists("panel", "fsize");
    // From here on the engine draws on the window's canvas and writes its report to the pane,
    // using the chosen chart style.
    if (TeravEx)
        TeravEx->AttachView(imgCanvas_.get(), redtPane_.get(), chartFontSize, chartFontName, CboPanStyle->currentIndex());

    if (RecordBase) {
        // A nonzero result shows the store's message unless the user gave up the wait. A positive
        // result still fills the tree after the message; only a negative one leaves it empty.
        const int opened = RecordBase->Open(AppDir + "dat/" + kRecordBaseName + ".db", true);
        if (opened != 0) dialog_parts::sayUnlessGivenUp(RecordBase->lastMessage);
        // A store that cannot be opened has said why (unless the user gave its wait up); its tree
        // stays empty.
        const int last = RecordBase->LastId();
        if (opened >= 0) ShowNewestCases();
        // With more than 1000 cases a hint is added to the comment pane, and it is again marked
        // unmodified so the hint is not taken for the user's edit.
        if (last > 1000) {
            QTextCursor c(RedtPingYu->document());
            c.movePosition(QTextCursor::End);
            c.insertText(qs("\n\n" +
                            strfmt("案例总数大致：%d个，可以在树表上按鼠标右键，点击“条件查找”，然后再点“全部案例”！", last)));
            RedtPingYu->document()->setModified(false);
        }
    }

    applyWindowState(savedWindowState);

    ScriptManage.Open(AppDir + "script/");
    // Script entries are numbered from 1 through the count; an entry that cannot be read is
    // skipped, and each listed script starts unchecked.
    for (int i = 1, count = ScriptManage.GetCount(); i <= count; ++i) {
        TScriptEntry entry;
        if (!ScriptManage.ReadEntry(i, &entry)) continue;
        auto* item = new QTreeWidgetItem(ListScript, {qs(entry.name), QString::number(entry.index)});
        item->setCheckState(0, Qt::Unchecked);
    }

    BuildDocMenu();
    UpdateKnowledgeItem();
    // The skin is active only when SkinData's tag is 1.
    SkinData->SetActive(SkinData->Tag == 1);
    foundPalaces.clear();
    TimeStar->stop();
    BuildNatalHeadingMenu();
}

// The window filters its scroll viewport and the flow-time picker's widget and window, and refits
// or follows the chart view when they change.
bool TFrmMain::eventFilter(QObject* watched, QEvent* e) {
    if (watched == ScrollBox1->viewport() && e->type() == QEvent::Resize) {
        // A new size of the box (the window or a splitter moved) places the chart anew; scroll bars that
        // came or went only resize the scroll area, so a dragged picture stays where it was put.
        if (ScrollBox1->maximumViewportSize() != chartViewSize_) guarded([this] { RefitChart(); });
        else FitScrollContent();
    } else if (watched == FrmClickXian && e->type() == QEvent::Hide) {
        // Hiding the picker frees the band of the view it covered, so the chart is fitted again.
        guarded([this] { RefitChart(); });
    } else if (watched == FrmClickXian && (e->type() == QEvent::Move || e->type() == QEvent::Resize)) {
        // Moved, by the window manager or the user, the picker covers another band of the view. Read here,
        // where the picker knows its place: its window hears of a drag first.
        guarded([this] { FitScrollContent(); });
    } else if (FrmClickXian && watched == FrmClickXian->windowHandle() &&
               (e->type() == QEvent::Expose || e->type() == QEvent::Move || e->type() == QEvent::Resize)) {
        // The window manager's frame round the picker, known once it is mapped, may change.
        guarded([this] { FollowPickerFrame(); });
    }
    // The filter only watches: every event goes on to its target.
    return QMainWindow::eventFilter(watched, e);
}

// 2 maximises and clears the minimised flag; 1 minimises and keeps any maximised flag; any other
// value clears both.
void TFrmMain::applyWindowState(int state) {
    if (state == 2) setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
    else if (state == 1) setWindowState(windowState() | Qt::WindowMinimized);
    else setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
}

// Returns whether the window may close, testing in order: a data command's termination, the
// running loader, a script run, a tree rebuild, the user's confirmation, and then saving the
// comment.
bool TFrmMain::FormClose() {
    if (bTerminating) return true;  // a data command ended the program: nothing is asked, settings are written
    if (LoaderRunning()) {
        // A wait of the loader's is given up first, as its 取消 gives it up: nothing is asked while a
        // wait counts on behind the question, to end in a message over it.
        if (!storeWaits->GiveUpWorkerWait() &&
            dialogs().message("是否停止显示案例？", "显示案例", MsgButtons::YesNo, MsgIcon::Warning, MsgResult::Yes) !=
                MsgResult::Yes) {
            dialogs().showMessage("请等待案例加载完毕！");
            return false;
        }
        // Reached after the wait was given up or the user chose to stop; the loader is stopped
        // before the script and rebuild checks run.
        StopLoader();
    }
    if (scriptRunning) {
        // Closing during a run counts as 取消; the window closes when the run has ended.
        bScriptCancel = true;
        closeAfterScripts_ = true;
        return false;
    }
    if (treeBusy) {
        // A rebuild on this thread is handling events; close once it has finished.
        closeAfterRebuild_ = true;
        return false;
    }
    // The default answer is Yes.
    if (dialogs().message("确定要关闭软件吗？", "关闭", MsgButtons::YesNo, MsgIcon::Information, MsgResult::Yes) !=
        MsgResult::Yes)
        return false;
    // A comment the user wants kept and that could not be stored keeps the window open.
    if (!SaveEditedComment()) return false;
    WriteSessionSettings();
    return true;
}

// After the first call ZdInitIni is null, so a second call only clears the city coordinate lists.
void TFrmMain::WriteSessionSettings() {
    cityLongs.clear();
    cityLats.clear();
    if (!ZdInitIni) return;
    WriteSettings();
    delete ZdInitIni;
    ZdInitIni = nullptr;
}

void TFrmMain::closeEvent(QCloseEvent* e) {
    // The document viewer goes first, whatever is answered next: the window is the user's again.
    Documents->End();
    bool close = true;
    // close starts true, so if FormClose throws before returning, guarded reports the error and
    // the window still closes.
    guarded([&] { close = FormClose(); });
    if (close) e->accept();
    else e->ignore();
}

// ---------------------------------------------------------------------------------------------
// Skins and documents

void TFrmMain::BuildSkinMenu(QMenu* parent) {
    // Each .skn file in the skins folder becomes a checkable item, sorted by name, followed by
    // 系统默认. An empty folder adds nothing, not even 系统默认.
    QDir dir(qs(AppDir + "skins/"));
    const QFileInfoList files = dir.entryInfoList({"*.skn"}, QDir::Files, QDir::Name);
    if (files.isEmpty()) return;
    auto* group = new QActionGroup(parent);
    for (const QFileInfo& fi : files) {
        // The whole name before ".skn", so a dotted name still finds its file.
        QString name = fi.completeBaseName();
        // "&" is doubled so the caption shows it literally instead of as a shortcut mark; the data
        // keeps the real name for building the file path.
        QAction* a = parent->addAction(QString(name).replace("&", "&&"));
        a->setData(name);
        a->setCheckable(true);
        // skinTag 0 marks a file skin, and 1 marks the system default that SkinMenuClick handles
        // separately.
        a->setProperty("skinTag", 0);
        group->addAction(a);
        connect(a, &QAction::triggered, this, [this, a] { guarded([&] { SkinMenuClick(a); }); });
    }
    parent->addSeparator();
    QAction* def = parent->addAction("系统默认");
    def->setCheckable(true);
    def->setProperty("skinTag", 1);
    group->addAction(def);
    connect(def, &QAction::triggered, this, [this, def] { guarded([&] { SkinMenuClick(def); }); });
}

// The system default turns the skin off and stores skined=false. A file skin is loaded from
// AppDir/skins/<name>.skn, and only when loading succeeds are it and its name stored. A missing or
// unreadable file shows a message and leaves the active skin as it was.
void TFrmMain::SkinMenuClick(QAction* item) {
    if (!item) return;
    item->setChecked(true);
    if (item->property("skinTag").toInt() == 1) {
        SkinData->SetActive(false);
        update();
        if (ZdInitIni) ZdInitIni->WriteBool("window", "skined", false);
        return;
    }
    std::string name = ss(item->data().toString());
    std::string path = AppDir + "skins/" + name + ".skn";
    if (!QFileInfo::exists(qs(path)) || !SkinData->LoadFromFile(qs(path))) {
        dialogs().showMessage("对应的皮肤文件已经丢失，请关闭软件，再重新打开软件！");
        return;
    }
    SkinData->SetActive(true);
    if (ZdInitIni) {
        ZdInitIni->WriteString("window", "skinname", name);
        ZdInitIni->WriteBool("window", "skined", true);
    }
}

// Each folder directly under doc/ whose name has no dot becomes a submenu, greyed while empty.
// Within it, the files whose suffix, ignoring case, is one of the listed kinds become items:
// "Guide.PDF" is listed and "notes.md" is not.
void TFrmMain::BuildDocMenu() {
    static const QStringList kDocExt = {"html", "htm", "rtf", "txt", "doc", "pdf"};
    QDir doc(qs(AppDir + "doc/"));
    const QFileInfoList folders = doc.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& fi : folders) {
        if (fi.fileName().contains('.')) continue;
        QMenu* sub = MenuKnow->addMenu(QString(fi.fileName()).replace("&", "&&"));
        // A submenu made now does not follow a menu font that was scaled earlier, so it copies the
        // parent's font.
        sub->setFont(MenuKnow->font());  // a menu made later does not follow a scaled menu font
        sub->setProperty("docFolder", fi.fileName());
        empty_submenus::GreyWhileEmpty(sub);
        const QFileInfoList files = QDir(fi.filePath()).entryInfoList(QDir::Files, QDir::Name);
        for (const QFileInfo& f : files) {
            if (!kDocExt.contains(f.suffix().toLower())) continue;
            QAction* a = sub->addAction(QString(f.fileName()).replace("&", "&&"));
            // The item keeps the real file name as data, and its submenu's docFolder property
            // names the folder; the captions only show them.
            a->setData(f.fileName());
            connect(a, &QAction::triggered, this, [this, a] { guarded([&] { DocMenuClick(a); }); });
        }
    }
}
