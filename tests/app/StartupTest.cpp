// What the first show puts into the window from the case store and the script catalogue.
#include <QAction>
#include <QMenu>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>

#include "platform/QtText.h"
#include "tests/app/MainWindowFixture.h"

namespace {
// Packs the first id, the last id and the count into one vector so a thousand-id tree compares in
// one line; for ids 1000 down to 1 it gives {1000, 1, 1000}, and an empty list gives an empty
// vector.
std::vector<int> firstAndLast(const std::vector<int>& ids) {
    if (ids.empty()) return {};
    return {ids.front(), ids.back(), static_cast<int>(ids.size())};
}
// The %d is filled with the store's whole case count, so a store of 1001 cases reads 1001 here
// even though the tree shows only 1000.
const char* kNote = "案例总数大致：%d个，可以在树表上按鼠标右键，点击“条件查找”，然后再点“全部案例”！";
}  // namespace

// A fresh folder: the database file is created, the comment pane holds only its unmodified prompt,
// and no message is shown.
TEST_F(MainWindowTest, EmptyStoreGivesAnEmptyTreeAndNoNote) {
    TFrmMain& w = start();
    EXPECT_EQ(w.Tree->topLevelItemCount(), 0);
    EXPECT_EQ(w.RedtPingYu->toPlainText(), "输入自己的评语：");
    EXPECT_FALSE(w.RedtPingYu->document()->isModified());
    EXPECT_EQ(w.pMenuRecord->text(), "【 0 条案例】");
    EXPECT_EQ(w.windowTitle(), "OrvaneTerav 3.9 ");
    EXPECT_TRUE(std::filesystem::exists(dir->dat("Terav.db")));
    EXPECT_TRUE(fake->texts().empty());
}

TEST_F(MainWindowTest, TreeTakesTheNewestThousandIds) {
    struct Case {
        int last;
        std::vector<int> expect;  // first id, last id, count
        bool note;
    } cases[] = {{1000, {1000, 1, 1000}, false}, {1001, {1001, 2, 1000}, true}};
    for (const Case& c : cases) {
        dir.reset();  // the old folder restores TERAV_HOME when it goes
        dir = std::make_unique<TempAppDir>();
        seedCases(c.last);
        TFrmMain& w = start();
        EXPECT_EQ(firstAndLast(w.GetTreeCaseIds()), c.expect) << c.last;
        EXPECT_EQ(w.caseCount, c.expect[2]);
        bool hasNote = w.RedtPingYu->toPlainText().contains(qs(strfmt(kNote, c.last)));
        EXPECT_EQ(hasNote, c.note) << c.last;
        // With a note the prompt comes first, then an empty line; without a note the check passes
        // on its own.
        EXPECT_TRUE(w.RedtPingYu->toPlainText().startsWith("输入自己的评语：\n\n") || !c.note);
        stop();
    }
}

TEST_F(MainWindowTest, DeletedNewestIdsStillCountTowardTheThousand) {
    std::vector<int> gone;
    // Ids 1201 to 1101 are deleted, 101 of them.
    for (int id = 1201; id >= 1101; --id) gone.push_back(id);
    seedCases(1201, 1201, gone, [](int, TRecordData&) {});
    TFrmMain& w = start();
    std::vector<int> ids = w.GetTreeCaseIds();
    // The thousand is counted from the newest id ever used: 1201 down to 202 is 1000 ids, less the
    // 101 deleted, leaves 899, from 1100 down to 202.
    EXPECT_EQ(firstAndLast(ids), (std::vector<int>{1100, 202, 899}));
}

TEST_F(MainWindowTest, CasesAreGroupedByCategoryInIdOrder) {
    // Odd ids go to 亲戚朋友 and even ids to 家人, except id 4, which gets a category of its own; case 3
    // is lunar and leap, so its caption shows 农闰.
    seedCases(4, 4, {}, [](int i, TRecordData& r) {
        r.className = i % 2 ? "亲戚朋友" : "家人";
        if (i == 4) r.className = "无名类";
        if (i == 3) {
            r.name = "张三";
            r.date[0] = 0;
            r.bLunar = 1;
            r.bLeap = 1;
        }
    });
    TFrmMain& w = start();
    ASSERT_EQ(w.Tree->topLevelItemCount(), 3);
    // Stored categories first in their stored order, then a category the list lacks.
    EXPECT_EQ(w.Tree->topLevelItem(0)->text(0), "家人");
    EXPECT_EQ(w.Tree->topLevelItem(1)->text(0), "亲戚朋友");
    EXPECT_EQ(w.Tree->topLevelItem(2)->text(0), "无名类");
    QTreeWidgetItem* friends = w.Tree->topLevelItem(1);
    ASSERT_EQ(friends->childCount(), 2);
    EXPECT_EQ(friends->child(0)->text(0), "张三      农闰-001-04-04 03:03");
    EXPECT_EQ(TFrmMain::GetNodeCaseId(friends->child(0)), 3);
    EXPECT_EQ(TFrmMain::GetNodeCaseId(friends->child(1)), 1);
    // A category node carries no case id and reads -1.
    EXPECT_EQ(TFrmMain::GetNodeCaseId(friends), -1);
    // Ids run group by group in tree order, newest first within each group.
    EXPECT_EQ(w.GetTreeCaseIds(), (std::vector<int>{2, 3, 1, 4}));
    EXPECT_EQ(w.pMenuRecord->text(), "【 4 条案例】");
}

TEST_F(MainWindowTest, ListStyleShowsCasesAtTheTop) {
    seedCases(3);
    // A showStyle of 1 puts the cases straight at the top level, newest first, with no category
    // nodes.
    zdinit().WriteInteger("tree", "showStyle", 1);
    TFrmMain& w = start();
    ASSERT_EQ(w.Tree->topLevelItemCount(), 3);
    EXPECT_EQ(w.GetTreeCaseIds(), (std::vector<int>{3, 2, 1}));
}

TEST_F(MainWindowTest, CloseDuringATreeRebuildWaitsForIt) {
    seedCases(3);
    TFrmMain& w = start();
    fake->calls.clear();
    // Arrives while the rebuild lets window messages through, before any node is made.
    QTimer::singleShot(0, &w, &QWidget::close);
    // The queued close fires inside FillTree's event pumping; no question is asked until the tree
    // is finished, and only then does the deferred close ask once.
    w.FillTree({3, 2, 1});
    EXPECT_TRUE(fake->calls.empty());
    EXPECT_EQ(w.GetTreeCaseIds(), (std::vector<int>{3, 2, 1}));
    fake->messageAnswers.push_back(MsgResult::No);
    QApplication::processEvents();
    ASSERT_EQ(fake->calls.size(), 1u);
    EXPECT_EQ(fake->calls[0].text, "确定要关闭软件吗？");
}

TEST_F(MainWindowTest, NodeCaptionPadsTheNameToEightBytes) {
    TRecordData r;
    r.name = "甲乙";
    r.date[0] = 1990;
    r.date[1] = 5;
    r.date[2] = 1;
    r.date[3] = 8;
    r.date[4] = 5;
    // A name is padded to eight bytes, counting each character as two (甲乙 gets four spaces, 欧阳天天
    // none), and two more spaces follow; then 公 or 农 and the zero-padded date.
    EXPECT_EQ(TFrmMain::MakeNodeCaption(r), "甲乙      公1990-05-01 08:05");
    r.name = "欧阳天天";
    r.bLunar = 1;
    EXPECT_EQ(TFrmMain::MakeNodeCaption(r), "欧阳天天  农1990-05-01 08:05");
    r.bLeap = 1;
    r.bLunar = 0;  // a leap flag without the lunar calendar is not shown
    EXPECT_EQ(TFrmMain::MakeNodeCaption(r), "欧阳天天  公1990-05-01 08:05");
}

TEST_F(MainWindowTest, UnusableDatabaseIsReportedOnceAndLeavesTheTreeEmpty) {
    // A folder in place of the database makes opening fail; the error is reported once with its
    // cause, and the window still shows.
    std::filesystem::create_directories(dir->dat("Terav.db"));  // a folder where the file should be
    TFrmMain& w = start();
    ASSERT_EQ(fake->texts().size(), 1u);
    EXPECT_EQ(fake->texts()[0], "无法创建或者打开数据库！\n无法打开数据库文件（这是一个文件夹）");  // with the cause
    EXPECT_EQ(w.Tree->topLevelItemCount(), 0);
    EXPECT_TRUE(w.isVisible());
}

TEST_F(MainWindowTest, ScriptListShowsTheLiveCatalogueEntries) {
    IniFile cat(dir->path() + "script/script.ini");
    cat.WriteInteger("head", "count", 3);
    cat.WriteString("t1", "name", "性格");
    cat.WriteInteger("t1", "index", 1);
    // t2 is marked deleted and is left out; the index goes to the second column, and each row
    // starts unticked.
    cat.WriteInteger("t2", "del", 1);
    cat.WriteString("t3", "name", "财运");
    cat.WriteInteger("t3", "index", 3);
    TFrmMain& w = start();
    ASSERT_EQ(w.ListScript->topLevelItemCount(), 2);
    EXPECT_EQ(w.ListScript->topLevelItem(0)->text(0), "性格");
    EXPECT_EQ(w.ListScript->topLevelItem(1)->text(0), "财运");
    EXPECT_EQ(w.ListScript->topLevelItem(1)->text(1), "3");
    EXPECT_EQ(w.ListScript->topLevelItem(1)->checkState(0), Qt::Unchecked);
}
