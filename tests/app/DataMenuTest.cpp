// The data menu of the main window: names, refusals and questions of its commands, and the commands
// that end the program, which write the window's settings first but ask nothing.
#include <QListWidget>
#include <QTextEdit>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>

#include "cases/CaseDialogs.h"
#include "cases/CategoryEditor.h"
#include "platform/QtText.h"
#include "platform/Shell.h"
#include "tests/app/MainWindowFixture.h"

namespace fs = std::filesystem;

namespace {

// A Random that replays a fixed list of draws in order, each reduced modulo n, and ignores seed so
// the program gets the same sequence however it seeds. With draws {0, 7, 1, 3} the deletion test
// below expects the code 0713.
class FixedRandom : public Random {
public:
    explicit FixedRandom(std::vector<int> draws) : draws_(std::move(draws)) {}
    void seed(unsigned) override {}
    // i_ grows on every call and is taken modulo the list size, so after the last draw the list
    // starts over from its first.
    int next(int n) override { return draws_[i_++ % draws_.size()] % n; }

private:
    std::vector<int> draws_;
    size_t i_ = 0;
};

class DataMenuTest : public MainWindowTest {
protected:
    // Each path the program hands to the shell is recorded in opened instead of being opened, and
    // the opener reports success, so a test can check which folder a command would show.
    void SetUp() override {
        MainWindowTest::SetUp();
        shell::setOpener([this](const std::string& p) {
            opened.push_back(p);
            return true;
        });
    }
    // Both replacements are undone before the base teardown, so neither the opener nor a fixed
    // random source carries into the next test.
    void TearDown() override {
        shell::setOpener({});
        setAppRandom(nullptr);
        MainWindowTest::TearDown();
    }
    // Gives the folder's path without a trailing slash and creates it if needed; creating an
    // existing folder does nothing, so tests call this repeatedly to answer folder dialogs.
    std::string out() {
        const std::string folder = dir->path() + "out";
        fs::create_directories(folder);
        return folder;
    }
    // The window ended the program: the session's settings are written as a normal close writes them
    // (the panel's place, the tree's style), and closing it then asks nothing.
    void expectTerminated() {
        EXPECT_TRUE(win->bTerminating);
        EXPECT_EQ(endedWith, 0);
        // The settings file is read back and each saved value must match the live window state,
        // whatever the session changed.
        IniFile ini = zdinit();
        EXPECT_EQ(ini.ReadInteger("address", "iProv", -1), win->inputRecord.iProv);
        EXPECT_EQ(ini.ReadString("address", "name", ""), win->inputRecord.addrName);
        EXPECT_EQ(ini.ReadInteger("tree", "showStyle", -1), win->treeStyle);
        EXPECT_EQ(ini.ReadInteger("window", "iPanStyle", -1), win->CboPanStyle->currentIndex());
        // Any question asked on close would add a call after this count, so an equal count after
        // the close and the event processing means nothing was asked.
        const size_t asked = fake->calls.size();
        win->close();
        QApplication::processEvents();
        EXPECT_EQ(fake->calls.size(), asked);
    }
    // A session whose settings differ from the defaults: another place in the panel (kept as the
    // address of the next cast).
    void changeSession(TFrmMain& w) {
        // The dash-joined address name proves the city choice reached the record the settings are
        // compared with.
        w.SelectPlaceByNames("北京市", "海淀区", "");
        w.CboCityClick();
        ASSERT_EQ(w.inputRecord.addrName, "北京市-海淀区");
    }
    // Paths given to the shell opener, in call order.
    std::vector<std::string> opened;
};

// The backup folder is named from the clock down to the second, so a second backup in that same
// second finds its folder already there and is refused.
TEST_F(DataMenuTest, BackupFolderNamedByTheSecondAndRefusedTwiceInIt) {
    seedCases(3);
    TFrmMain& w = start();
    fake->folderAnswers.push_back(out());
    w.N7Click();
    const std::string folder = dir->path() + "out/OrvaneTerav_备份_2024年6月1日10时30分0秒/";
    // The folder's name is one word to a line break (word joiners, which are not drawn, between its
    // characters): a message box never breaks inside its date and time.
    QString shown = qs(fake->texts().back());
    // One word joiner sits between each pair of characters, so their count is the name's length
    // minus one.
    EXPECT_EQ(shown.count(QChar(0x2060)), qs("OrvaneTerav_备份_2024年6月1日10时30分0秒").size() - 1);
    EXPECT_EQ(ss(shown.remove(QChar(0x2060))), "成功备份，已保存到" + folder + "目录下");
    EXPECT_TRUE(fs::exists(folder + "Terav.db"));
    EXPECT_TRUE(fs::exists(folder + "Terav_f/save.txt"));
    fake->folderAnswers.push_back(out() + "/");  // a trailing slash is not doubled
    w.N7Click();
    EXPECT_EQ(fake->texts().back(), "当前时间的文件夹已经存在，请稍后再备份！");
    // A backup that fails says so.
    std::ofstream(dir->path() + "file") << "x";
    // A plain file given as the target folder makes the folder's creation fail.
    fake->folderAnswers.push_back(dir->path() + "file");
    w.N7Click();
    EXPECT_NE(fake->texts().back().find("无法创建备份文件夹"), std::string::npos);
    EXPECT_FALSE(w.bTerminating);
}

// The code is compared as typed: "0713 " with a trailing space is refused and the database stays,
// while "0713" deletes it, empties Terav_f and ends the program.
TEST_F(DataMenuTest, DeletionCodeIsCheckedUntrimmed) {
    seedCases(3);
    setAppRandom(std::make_shared<FixedRandom>(std::vector<int>{0, 7, 1, 3}));
    TFrmMain& w = start();
    fake->messageAnswers = {MsgResult::Yes};
    fake->inputAnswers = {std::string("0713 ")};
    w.N2Click();
    ASSERT_EQ(fake->calls.back().kind, "showMessage");
    EXPECT_EQ(fake->texts().back(), "删除码错误，无法删除！");
    const auto input = std::find_if(fake->calls.begin(), fake->calls.end(), [](auto& c) { return c.kind == "input"; });
    ASSERT_NE(input, fake->calls.end());
    EXPECT_EQ(input->caption, "删除码：0713 ");
    // The input call records the expected code in its caption; its prompt text is padded with
    // spaces.
    EXPECT_EQ(input->text, "请输入删除码：      ");
    EXPECT_FALSE(w.bTerminating);
    EXPECT_TRUE(fs::exists(dir->dat("Terav.db")));

    fake->messageAnswers = {MsgResult::Yes};
    fake->inputAnswers = {std::string("0713")};
    w.N2Click();
    EXPECT_EQ(fake->texts().back(), "成功删除所有记录，请重新打开软件！");
    EXPECT_FALSE(fs::exists(dir->dat("Terav.db")));
    EXPECT_TRUE(fs::is_empty(dir->path() + "Terav_f"));
    expectTerminated();
}

// Fewer than 500 ids is refused outright; after one record is added directly to the store, the
// last id is at least 500 and the command asks first.
TEST_F(DataMenuTest, CompactionNeedsFiveHundredIdsAndEndsTheProgram) {
    seedCases(10, 499);
    {
        TFrmMain& w = start();
        w.N18Click();
        EXPECT_EQ(fake->texts().back(), "案例数据过少，无需整理！");
        stop();
    }
    fs::remove(dir->dat("zdinit.ini"));
    {
        MRecordBase s;
        s.Open(dir->dat("Terav.db"), false);
        TRecordData r;
        ASSERT_GE(s.AddRecord(&r), 500);
    }
    TFrmMain& w = start();
    // No answer is queued, so the fake's default answer refuses and nothing ends.
    w.N18Click();  // asked, answered No
    EXPECT_EQ(fake->calls.back().caption, "整理数据");
    EXPECT_FALSE(w.bTerminating);
    fake->messageAnswers = {MsgResult::Yes};
    w.N18Click();
    // Eleven cases: the ten seeded plus the one added through the store.
    EXPECT_EQ(fake->texts().back(), " 11 个案例已经整理出来！");
    EXPECT_EQ(ss(w.RedtPingYu->toPlainText()), "整理进度：100％");
    expectTerminated();
}

// A 5000-byte file of 'x' as the backup's database cannot be copied in; the live database still
// opens with its last id of 5.
TEST_F(DataMenuTest, RestoreFromABadBackupKeepsTheData) {
    seedCases(5);
    TFrmMain& w = start();
    const std::string bad = out() + "/";
    std::ofstream(bad + "Terav.db") << std::string(5000, 'x');
    fs::create_directories(bad + "Terav_f");
    fake->messageAnswers = {MsgResult::Yes};
    fake->folderAnswers.push_back(bad);
    w.N1Click();
    EXPECT_NE(fake->texts().back().find("无法复制db文件！"), std::string::npos);
    EXPECT_FALSE(w.bTerminating);
    MRecordBase s;
    ASSERT_EQ(s.Open(dir->dat("Terav.db"), false), 0);
    EXPECT_EQ(s.LastId(), 5);

    // A good one (a backup of the same data) replaces them and ends the program, keeping the session's
    // settings.
    changeSession(w);
    fake->folderAnswers.push_back(out());
    // The backup is taken in the same clock second, so its folder name is known and is then
    // restored from.
    w.N7Click();
    fake->messageAnswers = {MsgResult::Yes};
    fake->folderAnswers.push_back(dir->path() + "out/OrvaneTerav_备份_2024年6月1日10时30分0秒");
    w.N1Click();
    EXPECT_EQ(fake->texts().back(), "成功还原，请重新打开软件！");
    expectTerminated();
}

// An empty folder says nothing and a file whose one line is not a case imports 0 cases; neither
// ends the program, and only the two good lines of 朋友.txt end it.
TEST_F(DataMenuTest, ImportsEndTheProgramOnlyWhenTheyAddedCases) {
    seedCases(2);
    TFrmMain& w = start();
    const std::string folder = out() + "/";
    fake->folderAnswers.push_back(folder);
    w.N21Click();  // no .txt file: nothing is said
    EXPECT_TRUE(fake->texts().empty());
    std::ofstream(folder + "家人.txt") << "短\r\n";
    fake->folderAnswers.push_back(folder);
    w.N21Click();
    EXPECT_EQ(fake->texts().back(), "共导入 0 个案例！");
    EXPECT_FALSE(w.bTerminating);

    fake->fileAnswers.push_back(FileChoice{{folder + "none.db"}, 1});
    w.db1Click();
    EXPECT_EQ(fake->texts().back(), "不存在这个数据库文件，无法导入！");
    std::ofstream(folder + "朋友.txt") << "李明 男 1980-5-17-8:30\r\n张三 女 1990-1-2-3:4\r\n";
    changeSession(w);
    fake->fileAnswers.push_back(FileChoice{{folder + "朋友.txt"}, 1});
    w.N20Click();
    EXPECT_EQ(fake->calls.end()[-1].text, "共导入 2 个案例！请重启软件！");
    expectTerminated();
}

TEST_F(DataMenuTest, DatabaseExportNamedByTheSecond) {
    seedCases(4);
    TFrmMain& w = start();
    // The hook ticks every category and accepts, so the export takes all four seeded cases.
    modal::setHook("FrmExportClass", [](QDialog* d) {
        static_cast<TFrmExportClass*>(d)->TickAll(true);
        return static_cast<int>(QDialog::Accepted);
    });
    fake->folderAnswers.push_back(out());
    w.db2Click();
    const std::string path = dir->path() + "out/OrvaneTerav_2024年6月1日10时30分0秒.db";
    EXPECT_TRUE(fs::exists(path));
    EXPECT_EQ(fake->calls.back().text, " 4 个案例生日文件已经保存到：" + path + "，要打开所在文件夹吗？");
    // The opener was called once, with the folder of the exported file and its trailing slash.
    EXPECT_EQ(opened, std::vector<std::string>{dir->path() + "out/"});
    fake->folderAnswers.push_back(out());
    w.db2Click();
    EXPECT_EQ(fake->texts().back(), "当前时间的数据库文件已经存在，请稍后再导出！");
    // Birthday files: every category ticked exports every case.
    fake->folderAnswers.push_back(dir->path() + "txt");
    // Answering No still leaves the export done: the file 家人.txt exists and the program goes on.
    fake->messageAnswers = {MsgResult::No};
    w.N23Click();
    EXPECT_EQ(fake->calls.back().text, " 4 个案例生日文件已经导出到：" + dir->path() + "txt/，要打开这个文件夹吗？");
    EXPECT_TRUE(fs::exists(dir->path() + "txt/家人.txt"));
    EXPECT_FALSE(w.bTerminating);
}

TEST_F(DataMenuTest, CategoryEditorChangesRebuildTheTree) {
    seedCases(3);
    TFrmMain& w = start();
    // Inside the modal run, the hook selects the first category, queues Yes and the new name, then
    // renames; the tree must afterwards list that one category under its new name.
    modal::setHook("FrmEditClass", [this](QDialog* d) {
        auto* e = static_cast<TFrmEditClass*>(d);
        e->FormShow();
        e->LstClass->setCurrentRow(0);
        fake->messageAnswers = {MsgResult::Yes};
        fake->inputAnswers = {std::string("亲人")};
        e->BtoRenameClick();
        e->done(QDialog::Accepted);
        return static_cast<int>(QDialog::Accepted);
    });
    w.N37Click();
    std::vector<std::string> top;
    for (int i = 0; i < w.Tree->topLevelItemCount(); ++i) top.push_back(ss(w.Tree->topLevelItem(i)->text(0)));
    EXPECT_EQ(top, std::vector<std::string>{"亲人"});
}

}  // namespace
