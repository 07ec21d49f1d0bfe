// The case searches of the main window, their dialogs, the found-cases list and the unsaved-chart list.
#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include "app/UiFontScaler.h"
#include "cases/CaseDialogs.h"
#include "platform/FormScaler.h"
#include "platform/IniFile.h"
#include "cases/SearchDialogs.h"
#include "platform/QtText.h"
#include "platform/RadioGroup.h"
#include "tests/app/MainWindowFixture.h"

namespace {

// The found-cases list: records its lines, then picks a row (or cancels with row -1).
struct ResultList {
    QStringList lines;
    int pick = -1;
    bool showAll = false, clear = false;
    void install() {
        modal::setHook("FrmSameName", [this](QDialog* d) {
            auto* s = static_cast<TFrmSameName*>(d);
            lines.clear();
            for (int i = 0; i < s->LstRecord->count(); ++i) lines << s->LstRecord->item(i)->text();
            if (pick < 0) return int(QDialog::Rejected);
            s->LstRecord->setCurrentRow(pick);
            s->ChkShow->setChecked(showAll);
            s->ChkClear->setChecked(clear);
            s->BitBtn1Click();
            return s->result();
        });
    }
};

std::vector<std::string> menuTexts(QMenu* m) {
    std::vector<std::string> out;
    for (QAction* a : m->actions()) out.push_back(ss(a->text()));
    return out;
}

}  // namespace

TEST_F(MainWindowTest, SearchResultLineAndUnsavedCaption) {
    TRecordData r;
    r.name = "甲";
    r.date[0] = 1990;
    r.date[1] = 5;
    r.date[2] = 1;
    r.date[3] = 8;
    r.date[4] = 5;
    r.className = "家人";
    EXPECT_EQ(TFrmMain::SearchResultLine(r), "甲 1990-5-1 8:5  家人");
    EXPECT_EQ(TFrmMain::UnsavedChartCaption(r), "甲(男)　1990-05-01 08:05(公历)");
    r.date[0] = 0;
    EXPECT_EQ(TFrmMain::SearchResultLine(r), "甲 -1-5-1 8:5  家人");
    r.date[0] = -50;
    r.bMale = 0;
    r.bLunar = 1;
    EXPECT_EQ(TFrmMain::UnsavedChartCaption(r), "甲(女)　-050-05-01 08:05(农历)");
}

// A found id whose record does not load gets no line, and the lines after it still open their own case;
// the two ticks decide what the tree shows afterwards.
TEST_F(MainWindowTest, FoundCasesListOpensTheChosenCase) {
    seedCases(6, 6, {3}, [](int, TRecordData&) {});
    TFrmMain& w = start();
    ResultList list;
    list.install();
    // A valid chart never stored goes to the unsaved list when a case is opened over it.
    w.EdtName->setText("甲");
    w.BtnpaiClick();
    ASSERT_TRUE(w.bChartValid);

    list.pick = 1;
    list.clear = true;
    w.ChooseSearchResult({1, 3, 5});
    ASSERT_EQ(list.lines.size(), 2);
    EXPECT_TRUE(list.lines[1].startsWith("人5 1980-"));
    EXPECT_EQ(w.iCaseId, 5);
    EXPECT_TRUE(w.bChartValid);
    EXPECT_EQ(w.GetTreeCaseIds(), std::vector<int>{5});

    // Neither tick: the chosen case joins the cases shown.
    list.clear = false;
    list.pick = 0;
    w.ChooseSearchResult({2});
    std::vector<int> shown = w.GetTreeCaseIds();
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (std::vector<int>{2, 5}));
    EXPECT_EQ(w.iCaseId, 2);
    ASSERT_EQ(w.unsavedCharts.size(), 1u) << "a stored case opened over a stored one adds nothing";
    EXPECT_EQ(w.unsavedCharts[0].name, "甲");

    // 全部显示到列表: every found case joins.
    list.showAll = true;
    w.ChooseSearchResult({4, 6});
    shown = w.GetTreeCaseIds();
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (std::vector<int>{2, 4, 5, 6}));
    EXPECT_EQ(w.iCaseId, 4);

    // 返回 changes nothing.
    list.pick = -1;
    w.ChooseSearchResult({1});
    EXPECT_EQ(w.iCaseId, 4);
    EXPECT_EQ(w.GetTreeCaseIds().size(), 4u);
}

TEST_F(MainWindowTest, KeywordSameNameAndTreeSearches) {
    const char* names[] = {"", "张", "张三丰", "三张", "李四", "人5"};
    seedCases(5, 5, {}, [&](int i, TRecordData& r) { r.name = names[i]; });
    TFrmMain& w = start();
    ResultList list;
    list.install();

    // Keywords: blanks before, between and after.
    fake->inputAnswers.push_back(std::string("  张  1980 "));
    w.N43Click();
    EXPECT_EQ(list.lines.size(), 3);
    fake->calls.clear();
    fake->inputAnswers.push_back(std::string("王 1980"));
    w.N43Click();
    EXPECT_EQ(fake->texts(), std::vector<std::string>{"没有符合的案例！"});
    fake->calls.clear();
    fake->inputAnswers.push_back(std::string("   "));
    w.N43Click();
    EXPECT_TRUE(fake->texts().empty());

    // The name box: Enter with the trimmed name finds equal names only; another key does nothing.
    list.lines.clear();
    w.EdtName->setText(" 张 ");
    w.EdtNameKeyDown(Qt::Key_A);
    EXPECT_TRUE(list.lines.isEmpty());
    w.EdtNameKeyDown(Qt::Key_Return);
    ASSERT_EQ(list.lines.size(), 1);
    EXPECT_TRUE(list.lines[0].startsWith("张 1980"));
    list.lines.clear();
    w.EdtName->setText("  ");
    w.EdtNameKeyDown(Qt::Key_Return);
    EXPECT_TRUE(list.lines.isEmpty());

    // In the tree: at most one character longer than the text; the first match in tree order opens.
    fake->inputAnswers.push_back(std::string("李"));
    w.N28Click();
    EXPECT_EQ(w.iCaseId, 4);
    fake->inputAnswers.push_back(std::string("张"));
    w.N28Click();
    EXPECT_TRUE(w.iCaseId == 1 || w.iCaseId == 3) << w.iCaseId;
    fake->inputAnswers.push_back(std::string("张三"));
    w.N28Click();
    EXPECT_EQ(w.iCaseId, 2);
    fake->calls.clear();
    fake->inputAnswers.push_back(std::string("丰"));
    w.N28Click();
    EXPECT_EQ(fake->texts(), std::vector<std::string>{"没有找到！"}) << "张三丰 is two characters longer";
}

// The condition dialog: the run writes the record step by step; the next showing shows it again.
TEST_F(MainWindowTest, ConditionSearchDialog) {
    TFrmMain& w = start();
    TFrmSearch dlg;
    dlg.condition = &w.searchCondition;
    dlg.store = RecordBase;
    dlg.FormShow();
    EXPECT_EQ(dlg.CboProv->count(), 36);
    EXPECT_EQ(dlg.CboProv->currentText(), "全部省份");

    dlg.RdoSex->setItemIndex(2);
    dlg.LedtY1->setText("0");
    dlg.LedtY2->setText("1");
    EXPECT_FALSE(dlg.RunSearch());
    EXPECT_EQ(fake->calls.back().caption, "年份错误");
    EXPECT_EQ(w.searchCondition.bSex, 1);
    EXPECT_EQ(w.searchCondition.bMale, 0);
    EXPECT_EQ(w.searchCondition.bYear, 1);
    EXPECT_EQ(w.searchCondition.yearFrom, 0);

    dlg.LedtY1->setText("2000");
    dlg.LedtY2->setText("");
    EXPECT_FALSE(dlg.RunSearch());
    EXPECT_EQ(fake->calls.back().text.substr(0, 12), "年份必须");
    dlg.LedtY2->setText("1990");
    EXPECT_FALSE(dlg.RunSearch());
    EXPECT_EQ(fake->calls.back().text, "结束年必须大于或等于起始年");

    dlg.LedtY1->setText("-1");
    dlg.LedtY2->setText("1");
    dlg.EdtName->setText("  ");
    w.searchCondition.name = "旧名";
    EXPECT_FALSE(dlg.RunSearch());
    EXPECT_EQ(fake->texts().back(), "没有记录，无从查找。");
    EXPECT_EQ(w.searchCondition.yearFrom, 0);
    EXPECT_EQ(w.searchCondition.yearTo, 1);
    EXPECT_EQ(w.searchCondition.nameMode, 0);
    EXPECT_EQ(w.searchCondition.name, "旧名");

    TFrmSearch again;
    again.condition = &w.searchCondition;
    again.store = RecordBase;
    again.FormShow();
    EXPECT_EQ(again.LedtY1->text(), "-1");
    EXPECT_EQ(again.LedtY2->text(), "1");
    EXPECT_EQ(again.RdoSex->itemIndex(), 2);
    EXPECT_TRUE(again.EdtName->text().isEmpty());
}

// 条件查找 from the tree menu to the opened case.
TEST_F(MainWindowTest, ConditionSearchCommand) {
    seedCases(4, 4, {}, [](int i, TRecordData& r) { r.className = i == 3 ? "同学" : "家人"; });
    TFrmMain& w = start();
    ResultList list;
    list.install();
    list.pick = 0;
    modal::setHook("FrmSearch", [](QDialog* d) {
        auto* s = static_cast<TFrmSearch*>(d);
        s->FormShow();
        s->CboClass->setEditText("同学");
        s->ChkClass->setChecked(true);
        s->BtnSearchClick();
        return s->result();
    });
    w.pop_searchClick();
    ASSERT_EQ(list.lines.size(), 1);
    EXPECT_EQ(w.iCaseId, 3);
    EXPECT_EQ(w.searchCondition.classMode, 2);
    EXPECT_EQ(w.searchCondition.className, "同学");
}

// The chart-feature search: its checks, its run on the engine's own matcher (the shown chart stays),
// and a stop.
TEST_F(MainWindowTest, ChartFeatureSearch) {
    seedCases(70, 70, {}, [](int i, TRecordData& r) {
        r.iPanShi = static_cast<uint8_t>(i % 3);
        if (i == 70) r.date[0] = 20000;  // a date the engine refuses
    });
    TFrmMain& w = start();
    w.EdtName->setText("甲");
    w.EdtYear->setText("1990");
    w.BtnpaiClick();
    ASSERT_TRUE(w.bChartValid);
    const TChartData before = TeravEx->chart;

    TFrmSearchEx dlg;
    dlg.condition = &w.chartCondition;
    dlg.store = RecordBase;
    dlg.engine = TeravEx;
    dlg.FormShow();
    EXPECT_EQ(dlg.ChkNianGan->item(0)->text(), "甲年");
    EXPECT_EQ(dlg.ChkShiChen->item(11)->text(), "亥时");
    EXPECT_EQ(dlg.ChkGongWei->item(12)->text(), "身宫");
    EXPECT_EQ(dlg.ChkXing->item(31)->text(), "天虚");
    EXPECT_EQ(dlg.ChkLuoGong->item(0)->text(), "落子宫");

    dlg.ChkNianGan->item(0)->setChecked(true);
    dlg.ChkShiChen->item(1)->setChecked(true);
    dlg.ChkShiChen->item(2)->setChecked(true);
    EXPECT_FALSE(dlg.CheckSelection());
    EXPECT_EQ(fake->texts().back(), "时辰一次只能选择一个，或者不选。");
    EXPECT_EQ(w.chartCondition.yearStem, 0);
    EXPECT_EQ(w.chartCondition.hourBranch, 100);
    dlg.ChkShiChen->clearTicks();
    dlg.ChkGongWei->item(0)->setChecked(true);
    EXPECT_FALSE(dlg.CheckSelection());
    EXPECT_EQ(fake->texts().back(), "宫位、星曜要么都选，要么都不选，不能一次只使用一个！");

    // No tick but 落子宫: every case whose date the engine accepts.
    dlg.ChkNianGan->clearTicks();
    dlg.ChkGongWei->clearTicks();
    dlg.ChkLuoGong->item(0)->setChecked(true);
    dlg.BtnSearchClick();
    EXPECT_EQ(dlg.Tag, 1);
    EXPECT_EQ(dlg.foundIds.size(), 69u);
    EXPECT_EQ(dlg.foundIds.back(), 69);
    // The chart shown before is the engine's chart still.
    EXPECT_EQ(TeravEx->person.name, "甲");
    EXPECT_TRUE(TeravEx->chart == before);

    // Closing while it runs stops the run; the dialog stays with nothing found.
    TFrmSearchEx stopped;
    stopped.condition = &w.chartCondition;
    stopped.store = RecordBase;
    stopped.FormShow();
    QTimer::singleShot(0, &stopped, [&] { stopped.reject(); });
    stopped.BtnSearchClick();
    EXPECT_EQ(stopped.Tag, 0);
    EXPECT_TRUE(stopped.foundIds.empty());
    EXPECT_FALSE(stopped.Running());
    EXPECT_TRUE(stopped.BtnSearch->isEnabled());

    // 流年 after a search through the command acts on the shown chart.
    ResultList list;
    list.install();
    modal::setHook("FrmSearchEx", [](QDialog* d) {
        auto* s = static_cast<TFrmSearchEx*>(d);
        s->FormShow();
        s->BtnSearchClick();
        return s->result();
    });
    w.N12Click();
    EXPECT_EQ(list.lines.size(), 69);
    w.BtoLiuNianClick();
    EXPECT_EQ(TeravEx->person.name, "甲");
    EXPECT_EQ(TeravEx->castState, 2);
}

TEST_F(MainWindowTest, UnsavedCharts) {
    TFrmMain& w = start();
    auto add = [&](int k) {
        w.inputRecord.name = strfmt("人%d", k);
        w.inputRecord.date[0] = static_cast<int16_t>(1980 + k);
        w.inputRecord.date[1] = 5;
        w.inputRecord.date[2] = 1;
        w.inputRecord.date[3] = 8;
        w.AddUnsavedChart();
    };
    for (int k = 1; k <= 31; ++k) add(k);
    ASSERT_EQ(w.unsavedCharts.size(), 30u);
    const std::vector<std::string> items = menuTexts(w.MenuForget);
    ASSERT_EQ(items.size(), 30u);
    EXPECT_EQ(items.front().substr(0, 4), "人2");
    EXPECT_EQ(items.back().substr(0, 5), "人31");
    EXPECT_EQ(w.unsavedCharts.front().name, "人2");
    EXPECT_EQ(w.MenuForget->actions().back()->property("tag").toInt(), 29);

    TFrmMain& v = w;
    v.unsavedCharts.clear();
    for (QAction* a : v.MenuForget->actions()) delete a;
    for (int k = 1; k <= 5; ++k) add(k);
    // No: nothing changes.
    fake->messageAnswers.push_back(MsgResult::No);
    v.UnsavedChartClick(v.MenuForget->actions()[2]);
    EXPECT_EQ(v.unsavedCharts.size(), 5u);

    fake->messageAnswers.push_back(MsgResult::Yes);
    v.UnsavedChartClick(v.MenuForget->actions()[2]);
    EXPECT_EQ(v.EdtName->text(), "人3");
    EXPECT_TRUE(v.bChartValid);
    EXPECT_EQ(TeravEx->person.name, "人3");
    ASSERT_EQ(v.unsavedCharts.size(), 4u);
    std::vector<std::string> names;
    for (const TMlInfo& r : v.unsavedCharts) names.push_back(r.name);
    EXPECT_EQ(names, (std::vector<std::string>{"人1", "人2", "人4", "人5"}));
    QApplication::processEvents();
    const std::vector<std::string> left = menuTexts(v.MenuForget);
    ASSERT_EQ(left.size(), 4u);
    EXPECT_EQ(left[2].substr(0, 4), "人4");
    EXPECT_EQ(left[3].substr(0, 4), "人5");

    // 新建 keeps the chart cast from the restored entry.
    fake->messageAnswers.push_back(MsgResult::Yes);
    v.BtoNewClick();
    ASSERT_EQ(v.unsavedCharts.size(), 5u);
    EXPECT_EQ(v.unsavedCharts.back().name, "人3");
    // Without a valid chart nothing is added.
    fake->messageAnswers.push_back(MsgResult::Yes);
    v.BtoNewClick();
    EXPECT_EQ(v.unsavedCharts.size(), 5u);
}

// Both search dialogs at the UI-font steps: every caption fits its control.
// PNGs for a look: TERAV_SCREENSHOT_DIR=/tmp/shots app_test --gtest_filter=*SearchDialogsAtEveryUiFontStep*
TEST_F(MainWindowTest, CaseSearchDialogsAtEveryUiFontStep) {
    const char* out = std::getenv("TERAV_SCREENSHOT_DIR");
    auto fits = [](QWidget* form) {
        for (QWidget* c : form->findChildren<QWidget*>()) {
            QString t;
            if (auto* b = qobject_cast<QAbstractButton*>(c)) t = b->text();
            if (auto* l = qobject_cast<QLabel*>(c)) t = l->text();
            if (t.isEmpty() || !c->isVisible()) continue;
            EXPECT_LE(c->fontMetrics().horizontalAdvance(t) + 4, c->width()) << t.toStdString();
        }
    };
    seedCases(3);
    MRecordBase store;
    ASSERT_EQ(store.Open(dir->dat("Terav.db"), false), 0);
    for (int step : {-2, 0, 3}) {
        SCOPED_TRACE(step);
        IniFile(dir->dat("set.ini")).WriteInteger("set", "iFontSizeVar", step);
        MUiFont ui;
        form_scaler::install([&ui](QWidget* f) { return ui.ApplyToForm(f, nullptr); });
        TSearchCondition cond;
        {
            TFrmSearch s;
            s.condition = &cond;
            s.store = &store;
            s.show();
            fits(&s);
            if (out && *out) s.grab().save(QString("%1/condition_search_step%2.png").arg(out).arg(step));
        }
        TChartCondition chart;
        {
            TFrmSearchEx s;
            s.condition = &chart;
            s.store = &store;
            s.show();
            fits(&s);
            EXPECT_LE(s.height(), 740);
            if (out && *out) s.grab().save(QString("%1/chart_search_step%2.png").arg(out).arg(step));
        }
        form_scaler::install(nullptr);
    }
}
