/*
 * Builds and runs the two case-search dialogs. TFrmSearch fills its controls from the shared
 * condition record on each show the program makes, writes them back in RunSearch, and hands the
 * record to the store's Search with its buttons disabled and a busy bar shown. TFrmSearchEx reads
 * its five tick lists into a chart condition in CheckSelection, then streams every record through
 * ReadRecords in one store session, casting each on the engine and collecting the matching ids.
 * Both set Tag 1 and accept only when ids were found; without condition and store set beforehand,
 * a search returns without running.
 */
#include "cases/SearchDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <memory>

#include "cases/CaseStore.h"
#include "cases/StoreWait.h"
#include "chart/ChartEngine.h"
#include "chart/ChartNames.h"
#include "entry/GbkLimit.h"
#include "entry/PlaceFiles.h"
#include "cases/DialogParts.h"
#include "platform/FormScaler.h"
#include "platform/Format.h"
#include "platform/QtText.h"
#include "platform/TextTone.h"
#include "platform/RadioGroup.h"
#include "platform/Text.h"
#include "platform/UiDialogs.h"

namespace {

using dialog_parts::button;
using dialog_parts::dialogFrame;
using dialog_parts::scaleOnce;

QLineEdit* edit(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    return e;
}

// Years are typed without a year 0 (1 BC is -1) and stored astronomically (1 BC is 0).
int shownYear(int stored) { return stored < 1 ? stored - 1 : stored; }

// Shared by both dialogs for a complete search that matched nothing.
const char* const kNothingFound = "没有找到符合条件的命例。";

}  // namespace

// ---------------------------------------------------------------------------------------------
// Condition search

TFrmSearch::TFrmSearch(QWidget* parent, IFormScaler* scaler) : QDialog(parent), scaler_(scaler) {
    dialogFrame(this, "FrmSearch", "查找命例");
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(14);
    setFont(f);

    auto* grid = new QGridLayout(this);
    auto label = [&](const char* t, int row) {
        auto* l = new QLabel(t, this);
        l->setContentsMargins(0, 0, 6, 0);
        grid->addWidget(l, row, 0);
        return l;
    };
    EdtName = edit(this, "EdtName");
    // The validator limits typing; RunSearch still cuts the stored name to
    // case_search::kNameBytes.
    EdtName->setValidator(new GbkLengthValidator(20, EdtName));
    label("姓名", 0)->setBuddy(EdtName);
    ChkName = new QCheckBox("全字匹配", this);
    ChkName->setObjectName("ChkName");
    grid->addWidget(EdtName, 0, 1, 1, 3);
    grid->addWidget(ChkName, 0, 4);

    CboClass = new QComboBox(this);
    CboClass->setObjectName("CboClass");
    CboClass->setEditable(true);
    CboClass->setInsertPolicy(QComboBox::NoInsert);
    CboClass->setMaxVisibleItems(16);
    // The validator sits on the combo's line edit, since the typed text, not a chosen item, is the
    // filter.
    CboClass->lineEdit()->setValidator(new GbkLengthValidator(20, CboClass));
    label("类别", 1)->setBuddy(CboClass);
    ChkClass = new QCheckBox("全字匹配", this);
    ChkClass->setObjectName("ChkClass");
    grid->addWidget(CboClass, 1, 1, 1, 3);
    grid->addWidget(ChkClass, 1, 4);

    EdtComment = edit(this, "EdtComment");
    EdtComment->setValidator(new GbkLengthValidator(40, EdtComment));
    label("评语", 2)->setBuddy(EdtComment);
    grid->addWidget(EdtComment, 2, 1, 1, 4);

    LedtY1 = edit(this, "LedtY1");
    // Four characters hold a minus sign and three digits, so -850 fits, as does 2100.
    LedtY1->setMaxLength(4);
    LedtY2 = edit(this, "LedtY2");
    LedtY2->setMaxLength(4);
    label("出生年从", 3)->setBuddy(LedtY1);
    grid->addWidget(LedtY1, 3, 1);
    auto* to = new QLabel("到", this);
    to->setContentsMargins(6, 0, 6, 0);
    to->setBuddy(LedtY2);
    grid->addWidget(to, 3, 2, Qt::AlignRight);
    grid->addWidget(LedtY2, 3, 3);

    CboProv = new QComboBox(this);
    CboProv->setObjectName("CboProv");
    CboProv->setMaxVisibleItems(25);
    label("出生地", 4)->setBuddy(CboProv);
    grid->addWidget(CboProv, 4, 1, 1, 3);

    // Index 0 means no sex filter, 1 male, 2 female; FormShow and RunSearch both rely on this
    // order.
    RdoSex = new RadioGroup("性别", {"无", "男", "女"}, 3, RadioGroup::Caption::Boxed, this);
    RdoSex->setObjectName("RdoSex");
    grid->addWidget(RdoSex, 5, 0, 1, 5);

    Animate1 = new QProgressBar(this);
    Animate1->setObjectName("Animate1");
    // A range of 0 to 0 makes the bar a busy indicator without a value.
    Animate1->setRange(0, 0);
    Animate1->setTextVisible(false);
    Animate1->hide();
    grid->addWidget(Animate1, 6, 0, 1, 5);

    auto* buttons = new QHBoxLayout;
    BtoAll = button(this, "BtoAll", "清空");
    BtnSearch = button(this, "BtnSearch", "查找");
    BtnSearch->setDefault(true);
    BtoCancel = button(this, "BtoCancel", "关闭");
    buttons->addWidget(BtoAll);
    buttons->addStretch(1);
    buttons->addWidget(BtnSearch);
    buttons->addWidget(BtoCancel);
    grid->addLayout(buttons, 7, 0, 1, 5);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    connect(BtoAll, &QPushButton::clicked, this, [this] { BtoAllClick(); });
    connect(BtnSearch, &QPushButton::clicked, this, [this] { BtnSearchClick(); });
    connect(BtoCancel, &QPushButton::clicked, this, [this] { BtoCancelClick(); });
}

void TFrmSearch::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Only a show the program makes reloads the form; a spontaneous one from the window system
    // keeps what the user typed.
    if (!e->spontaneous()) FormShow();
}

void TFrmSearch::reject() {
    if (running_) return;  // the run ends first
    Tag = 0;
    QDialog::reject();
}

void TFrmSearch::FormShow() {
    std::vector<std::string> classes;
    // Without a store the category list stays empty.
    if (store) store->ReadCategories(classes);
    // The user gave the wait for the list up: the dialog closes as it opens.
    if (store_wait::GivenUp()) QMetaObject::invokeMethod(this, [this] { BtoCancelClick(); }, Qt::QueuedConnection);
    CboClass->clear();
    for (const std::string& c : classes) CboClass->addItem(qs(c));
    // No item selected and a blank edit: the class filter starts empty unless the saved condition
    // fills it below.
    CboClass->setCurrentIndex(-1);
    CboClass->setEditText(QString());

    CboProv->clear();
    CboProv->addItem("全部省份");
    // Item 0 is 全部省份, so province i sits at item i + 1; RunSearch subtracts the 1 again, giving -1
    // for all provinces.
    for (const char* p : ProvinceTable) CboProv->addItem(qs(p));
    if (condition) {
        const TSearchCondition& c = *condition;
        // A stored province outside 0 to ProvinceCount - 1, e.g. -1, shows item 0.
        CboProv->setCurrentIndex(c.iProv >= 0 && c.iProv < places::ProvinceCount ? c.iProv + 1 : 0);
        RdoSex->setItemIndex(!c.bSex ? 0 : (c.bMale ? 1 : 2));
        if (c.bYear) {
            // A stored yearFrom of -119 shows as -120; 1990 shows as 1990.
            LedtY1->setText(QString::number(shownYear(c.yearFrom)));
            LedtY2->setText(QString::number(shownYear(c.yearTo)));
        } else {
            LedtY1->clear();
            LedtY2->clear();
        }
        // nameMode 2 is whole-word matching, 1 partial, 0 no filter, as RunSearch writes them; the
        // text is restored only when a mode is set.
        ChkName->setChecked(c.nameMode == 2);
        if (!c.name.empty() && c.nameMode != 0) EdtName->setText(qs(c.name));
        ChkClass->setChecked(c.classMode == 2);
        if (!c.className.empty() && c.classMode != 0) CboClass->setEditText(qs(c.className));
        EdtComment->setText(c.bRemark ? qs(c.remark) : QString());
    }
    Tag = 0;
    scaleOnce(this, scaler_);
}

void TFrmSearch::BtoAllClick() {
    if (dialogs().message("这将清除所有输入的条件参数，确定吗？", "提示", MsgButtons::YesNo, MsgIcon::Information,
                          MsgResult::Yes) == MsgResult::No)
        return;
    // Only the controls are reset; the condition record keeps its values until the next search
    // writes them.
    RdoSex->setItemIndex(0);
    LedtY1->clear();
    LedtY2->clear();
    ChkName->setChecked(false);
    EdtName->clear();
    ChkClass->setChecked(false);
    CboClass->setEditText(QString());
    CboProv->setCurrentIndex(0);
    EdtComment->clear();
}

void TFrmSearch::BtnSearchClick() {
    // A search of its own, not one of the command that showed the dialog.
    const store_wait::Operation op(store_wait::Operation::Own);
    if (!RunSearch()) return;
    // Tag 1 tells the caller that foundIds holds the matches.
    Tag = 1;
    accept();
}

void TFrmSearch::BtoCancelClick() {
    Tag = 0;
    QDialog::reject();
}

bool TFrmSearch::RunSearch() {
    if (!condition || !store) return false;
    TSearchCondition& c = *condition;
    // The record is written step by step: a refused year leaves the steps before it done.
    c.iProv = static_cast<int16_t>(CboProv->currentIndex() - 1);
    const int sex = RdoSex->itemIndex();
    if (sex <= 0) {
        c.bSex = 0;
    } else {
        c.bSex = 1;
        // bMale is written only when a sex is chosen; with no sex filter it keeps its previous
        // value.
        c.bMale = sex == 1 ? 1 : 0;
    }
    const std::string y1 = ss(LedtY1->text()), y2 = ss(LedtY2->text());
    if (y1.empty() && y2.empty()) {
        c.bYear = 0;
    } else {
        c.bYear = 1;
        // -1000 lies below the range checked next, so a box whose value falls back to it is
        // refused.
        int a = text::toDecimalDef(y1, -1000), b = text::toDecimalDef(y2, -1000);
        if (a < -850 || a > 2100 || b < -850 || b > 2100 || a == 0 || b == 0) {
            dialogs().message("年份必须在-850到2100年之间，并且没有公元0年\r\n注意：公元前用负数，比如公元前120年，就输入-120",
                              "年份错误", MsgButtons::Ok, MsgIcon::Warning);
            return false;
        }
        // Compared as typed: -120 to -100 passes, 1990 to 1980 is refused.
        if (b < a) {
            dialogs().message("结束年必须大于或等于起始年", "年份错误", MsgButtons::Ok, MsgIcon::Warning);
            return false;
        }
        // Typed BC years move up by one to the stored count: -120 becomes -119, -1 becomes 0; AD
        // years are unchanged.
        if (a < 0) ++a;
        if (b < 0) ++b;
        c.yearFrom = static_cast<int16_t>(a);
        c.yearTo = static_cast<int16_t>(b);
    }
    // Control characters are stripped before emptiness is judged, so a name of only control
    // characters sets no name filter.
    const std::string name = text::trimControls(ss(EdtName->text()));
    if (!name.empty()) {
        c.nameMode = ChkName->isChecked() ? 2 : 1;
        c.name = text::cutGbk(name, case_search::kNameBytes);
    } else {
        c.nameMode = 0;
    }
    // currentText of an editable combo is its edit text, so a typed class not in the list still
    // filters.
    const std::string cls = text::trimControls(ss(CboClass->currentText()));
    if (!cls.empty()) {
        c.classMode = ChkClass->isChecked() ? 2 : 1;
        c.className = text::cutGbk(cls, case_search::kClassBytes);
    } else {
        c.classMode = 0;
    }
    c.remark = text::cutGbk(text::trimControls(ss(EdtComment->text())), case_search::kRemarkBytes);
    // The remark filter is on exactly when some text survives trimming and cutting.
    c.bRemark = c.remark.empty() ? 0 : 1;

    // running_ makes reject ignore closing until the store returns; the three buttons are disabled
    // for the same span.
    running_ = true;
    for (QPushButton* b : {BtoAll, BtnSearch, BtoCancel}) b->setEnabled(false);
    Animate1->show();
    // One pass over pending non-input events lets the busy bar appear before the store call holds
    // this thread; clicks and keys wait.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    foundIds.clear();
    const bool complete = store->Search(c, foundIds);
    Animate1->hide();
    for (QPushButton* b : {BtoAll, BtnSearch, BtoCancel}) b->setEnabled(true);
    running_ = false;
    // The user has already left the wait, so no message follows and the dialog stays open.
    if (!complete && store_wait::GivenUp()) return false;
    // A search that could not read every case says so, and still gives what the rest gave.
    if (!complete) dialogs().showMessage(store->lastMessage);
    // Found ids count even from an incomplete search: the dialog closes with Tag 1 after the read
    // message.
    if (!foundIds.empty()) return true;
    // An incomplete search with no hits adds nothing, since lastMessage was already shown.
    if (!complete) return false;
    // The search read the file's last id with its cases.
    if (store->LastId() == 0) dialogs().showMessage("没有记录，无从查找。");
    else dialogs().message(kNothingFound, "信息", MsgButtons::Ok, MsgIcon::Information);
    return false;
}

// ---------------------------------------------------------------------------------------------
// Chart-feature search

TTickList::TTickList(const std::vector<std::string>& items, int columns, QWidget* parent) : QWidget(parent) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 2, 4, 2);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(0);
    const int n = static_cast<int>(items.size());
    // Rows are n / columns rounded up, and item i goes to row i % rows, column i / rows, filling
    // downward: 10 items in 5 columns give 2 rows, with items 0 and 1 in the first column.
    const int rows = (n + columns - 1) / columns;
    for (int i = 0; i < n; ++i) {
        auto* b = new QCheckBox(qs(items[static_cast<size_t>(i)]), this);
        boxes_.push_back(b);
        grid->addWidget(b, i % rows, i / rows);
    }
}

void TTickList::clearTicks() {
    for (QCheckBox* b : boxes_) b->setChecked(false);
}

namespace {

std::vector<std::string> stemItems() {
    std::vector<std::string> v;
    // Tick i shows StemNames[(i + 1) % 10], so the tenth tick shows StemNames[0]; CheckSelection
    // stores the tick index, not the name index.
    for (int i = 0; i < 10; ++i) v.push_back(strfmt("%s年", chart_names::StemNames[(i + 1) % 10]));
    return v;
}
std::vector<std::string> branchItems(const char* fmt) {
    std::vector<std::string> v;
    // Twelve ticks, tick i showing BranchNames[(i + 1) % 12], so tick 11 shows BranchNames[0]; fmt
    // wraps each name through its one %s.
    for (int i = 0; i < 12; ++i) v.push_back(strfmt(fmt, chart_names::BranchNames[(i + 1) % 12]));
    return v;
}
std::vector<std::string> palaceItems() {
    // Every palace name, then 身宫 as the last tick.
    std::vector<std::string> v(std::begin(chart_names::PalaceNames), std::end(chart_names::PalaceNames));
    v.push_back("身宫");
    return v;
}
std::vector<std::string> starItems() {
    std::vector<std::string> v;
    // Tick i shows the star of id i + 1, from 1 to 32.
    for (int id = 1; id <= 32; ++id) v.push_back(chart_names::StarNames[id]);
    return v;
}

TTickList* tickList(QWidget* parent, const char* name, const std::vector<std::string>& items, int columns) {
    auto* t = new TTickList(items, columns, parent);
    t->setObjectName(name);
    return t;
}

}  // namespace

TFrmSearchEx::TFrmSearchEx(QWidget* parent, IFormScaler* scaler) : QDialog(parent), scaler_(scaler) {
    dialogFrame(this, "FrmSearchEx", "命盘查找");
    auto* v = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto boxed = [&](const char* title, TTickList* list) {
        auto* box = new QGroupBox(title, this);
        auto* l = new QVBoxLayout(box);
        l->setContentsMargins(2, 2, 2, 2);
        l->addWidget(list);
        return box;
    };
    // Wider rows than the old form's, so the window fits a 768-pixel screen at every font step.
    ChkNianGan = tickList(this, "ChkNianGan", stemItems(), 5);
    ChkShiChen = tickList(this, "ChkShiChen", branchItems("%s时"), 6);
    top->addWidget(boxed("年干", ChkNianGan));
    top->addWidget(boxed("时辰", ChkShiChen));
    top->addStretch(1);
    v->addLayout(top);

    GroupBox1 = new QGroupBox("宫位、星曜、落宫", this);
    GroupBox1->setObjectName("GroupBox1");
    auto* g = new QVBoxLayout(GroupBox1);
    ChkGongWei = tickList(GroupBox1, "ChkGongWei", palaceItems(), 7);
    ChkXing = tickList(GroupBox1, "ChkXing", starItems(), 8);
    text_tone::Set(ChkXing, text_tone::kBlue);
    ChkLuoGong = tickList(GroupBox1, "ChkLuoGong", branchItems("落%s宫"), 6);
    for (QWidget* w : {static_cast<QWidget*>(ChkGongWei), static_cast<QWidget*>(ChkXing),
                       static_cast<QWidget*>(ChkLuoGong)}) {
        auto* line = new QFrame(GroupBox1);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        // A sunken line goes between lists but not above the first: the one made for ChkGongWei is
        // deleted unused.
        if (w != ChkGongWei) g->addWidget(line);
        else delete line;
        g->addWidget(w);
    }
    v->addWidget(GroupBox1);

    ProgSearch = new QProgressBar(this);
    ProgSearch->setObjectName("ProgSearch");
    // Shows value over maximum; the maximum becomes the last id at the first case, and the value
    // is the id of the latest case reported.
    ProgSearch->setFormat("%v / %m");
    ProgSearch->hide();
    v->addWidget(ProgSearch);

    auto* buttons = new QHBoxLayout;
    BtnSearch = button(this, "BtnSearch", "查找");
    BtnSearch->setDefault(true);
    BitBtn2 = button(this, "BitBtn2", "取消");
    buttons->addStretch(1);
    buttons->addWidget(BtnSearch);
    buttons->addWidget(BitBtn2);
    v->addLayout(buttons);
    connect(BtnSearch, &QPushButton::clicked, this, [this] { BtnSearchClick(); });
    // 取消 goes through reject, so during a search it stops the run instead of closing.
    connect(BitBtn2, &QPushButton::clicked, this, [this] { reject(); });
}

void TFrmSearchEx::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (!e->spontaneous()) FormShow();
}

void TFrmSearchEx::reject() {
    // While a search runs, 取消 and closing stop it; the dialog stays.
    if (running_) {
        // The read callback sees the flag at its next case and returns false from then on.
        stopRequested = true;
        return;
    }
    Tag = 0;
    QDialog::reject();
}

void TFrmSearchEx::FormShow() {
    scaleOnce(this, scaler_);
    // Ticks are cleared first, so a condition value that maps to no tick leaves its list blank.
    for (TTickList* l : {ChkNianGan, ChkShiChen, ChkGongWei, ChkXing, ChkLuoGong}) l->clearTicks();
    if (condition) {
        const int16_t values[5] = {condition->yearStem, condition->hourBranch, condition->palace, condition->star,
                                   condition->palaceBranch};
        TTickList* lists[5] = {ChkNianGan, ChkShiChen, ChkGongWei, ChkXing, ChkLuoGong};
        // 100 is what CheckSelection writes for no tick; it and any other out-of-range value leave
        // the list unticked.
        for (int k = 0; k < 5; ++k)
            if (values[k] != 100 && values[k] >= 0 && values[k] < lists[k]->count())
                lists[k]->item(values[k])->setChecked(true);
    }
    Tag = 0;
}

bool TFrmSearchEx::CheckSelection() {
    if (!condition) return false;
    struct Step {
        TTickList* list;
        int16_t* field;
        const char* message;
    };
    const Step steps[5] = {
        {ChkNianGan, &condition->yearStem, "年干一次只能选择一个，或者不选。"},
        {ChkShiChen, &condition->hourBranch, "时辰一次只能选择一个，或者不选。"},
        {ChkGongWei, &condition->palace, "宫位一次只能选择一个，或者不选。"},
        {ChkXing, &condition->star, "星曜一次只能选择一个，或者不选。"},
        {ChkLuoGong, &condition->palaceBranch, "落宫一次只能选择一个，或者不选。"},
    };
    // Each list's choice is stored as it passes, so a refusal leaves the lists before it taken.
    for (const Step& s : steps) {
        // index starts at 100, the value written when nothing in the list is ticked.
        int ticked = 0, index = 100;
        for (int i = 0; i < s.list->count(); ++i)
            if (s.list->item(i)->isChecked()) {
                ++ticked;
                index = i;
            }
        // Two ticks in one list are refused; lists already passed keep their new values in
        // condition.
        if (ticked > 1) {
            dialogs().showMessage(s.message);
            return false;
        }
        *s.field = static_cast<int16_t>(index);
    }
    // Palace and star must both be chosen or both left at 100; this is checked only after all five
    // fields are written.
    if ((condition->palace == 100) != (condition->star == 100)) {
        dialogs().showMessage("宫位、星曜要么都选，要么都不选，不能一次只使用一个！");
        return false;
    }
    return true;
}

void TFrmSearchEx::BtnSearchClick() {
    // A click while running is ignored; a refused selection has already shown its message.
    if (running_ || !CheckSelection() || !store) return;
    // A search of its own, not one of the command that showed the dialog.
    const store_wait::Operation op(store_wait::Operation::Own);
    // Without a shared engine one is made for this run and freed when the function returns.
    std::unique_ptr<MTeravEx> own;
    MTeravEx* e = engine;
    if (!e) {
        own = std::make_unique<MTeravEx>();
        e = own.get();
    }
    running_ = true;
    stopRequested = false;
    BtnSearch->setEnabled(false);
    // A busy bar until the first case sets the real range.
    ProgSearch->setRange(0, 0);
    ProgSearch->setValue(0);
    ProgSearch->show();
    foundIds.clear();
    // A copy, so changes to condition while events are processed do not reach the test.
    const TChartCondition cond = *condition;
    int tested = 0;
    // Every case up to the file's last id, read with them.
    int last = 0;
    // Paired with CloseSession below, which runs after the read whatever it returned; the store
    // fills last, and the first callback takes the bar's maximum from it.
    store->OpenSession();
    const bool read = store->ReadRecords(TCaseIds::Oldest(), [&](const TRecordData& r) {
        if (tested == 0) ProgSearch->setRange(0, last);
        // Every case is tested on its 天盘 in the modern style, whatever it was stored with.
        TMlInfo person = r;
        person.iPanShi = 0;
        person.iPanStyle = 1;
        if (e->CastAndMatch(&person, &cond)) foundIds.push_back(r.id);
        // Every 32nd case (tested 32, 64, ...) moves the bar to its id and processes events, so 取消
        // is seen within 32 cases.
        if (++tested % 32 == 0) {
            ProgSearch->setValue(r.id);
            QApplication::processEvents();
        }
        return !stopRequested;
    }, nullptr, &last);
    store->CloseSession();
    ProgSearch->hide();
    BtnSearch->setEnabled(true);
    running_ = false;
    // Checked before the read result, so a stopped run never shows a read error.
    if (stopRequested) {
        // A stopped search finds nothing; the ticks stay for another run.
        stopRequested = false;
        foundIds.clear();
        return;
    }
    // A read that failed found nothing it could vouch for: it says why instead.
    if (!read) {
        foundIds.clear();
        dialog_parts::sayUnlessGivenUp(store->lastMessage);
        return;
    }
    // A last id below 1 means the file holds no cases, which gets its own message instead of
    // 'nothing found'.
    if (last < 1) {
        dialogs().showMessage("没有命例记录，无法查找！");
        return;
    }
    if (foundIds.empty()) {
        dialogs().message(kNothingFound, "信息", MsgButtons::Ok, MsgIcon::Information);
        return;
    }
    // Tag 1 with foundIds filled tells the caller which cases matched.
    Tag = 1;
    accept();
}
