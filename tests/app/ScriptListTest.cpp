// The 解释程序 tab: the script list's commands and the runs of the ticked scripts.
#include <QComboBox>
#include <QDir>
#include <QDialog>
#include <QFontInfo>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include "app/ScriptEditor.h"
#include "app/ScriptList.h"
#include "platform/FileWrite.h"
#include "platform/Shell.h"
#include "platform/Text.h"
#include "script/ScriptCatalogue.h"
#include "tests/app/MainWindowFixture.h"

namespace {

// Builds the header line that a run writes above each script's output. The tests compare the pane
// text, and the start of the failure message, against this exact string.
std::string header(const std::string& file) { return "***----------------------" + file + "------------------***\n"; }

// Adds helpers on top of MainWindowTest: `writeScripts` builds the catalogue, `cast` makes a valid
// chart, `tick` checks rows, and `redAt` reads the colour of one character in an output pane.
class ScriptListTest : public MainWindowTest {
protected:
    // Script files (UTF-8 source, written as GBK) listed in the catalogue in this order.
    void writeScripts(const std::vector<std::pair<std::string, std::string>>& scripts) {
        // Each script gets a section t1, t2, … holding its name, a 1-based index and del 0, and
        // head/count holds the total. For example, three scripts give t1..t3 and count=3, listed
        // in the order given.
        IniFile ini(dir->path() + "script/script.ini");
        for (size_t i = 0; i < scripts.size(); ++i) {
            dir->writeFile("script/" + scripts[i].first + ".lua", text::utf8ToGbk(scripts[i].second));
            const std::string section = "t" + std::to_string(i + 1);
            ini.WriteString(section, "name", scripts[i].first);
            ini.WriteInteger(section, "index", static_cast<int>(i + 1));
            ini.WriteInteger(section, "del", 0);
        }
        ini.WriteInteger("head", "count", static_cast<int>(scripts.size()));
    }
    // Casts a chart from year 1990, month row 4 and hour row 8. It then clears the recorded calls
    // so that later expectations see only what the run itself shows. The ASSERT inside it ends
    // only this helper, not the test.
    void cast(TFrmMain& w) {
        w.EdtYear->setText("1990");
        w.CboM->setCurrentIndex(4);
        w.CboH->setCurrentIndex(8);
        w.BtnpaiClick();
        ASSERT_TRUE(w.bChartValid);
        fake->calls.clear();
    }
    // Rows are top-level indices in list order, so {0, 2} checks the first and third scripts.
    void tick(TFrmMain& w, std::initializer_list<int> rows) {
        for (int r : rows) w.ListScript->topLevelItem(r)->setCheckState(0, Qt::Checked);
    }
    // QTextCursor::charFormat gives the format of the character before the cursor, so the cursor
    // is set to pos + 1 to read the character at pos.
    bool redAt(QTextEdit* pane, int pos) {
        QTextCursor c(pane->document());
        c.setPosition(pos + 1);
        return c.charFormat().foreground().color() == QColor(255, 0, 0);
    }
    std::string scriptFile(const std::string& name) { return dir->readFile("script/" + name + ".lua"); }
    // The name must include the extension, such as "b.lua".
    bool exists(const std::string& name) { return QFile::exists(QString::fromStdString(dir->path() + "script/" + name)); }
};

TEST_F(ScriptListTest, TickedScriptsRunInListOrderWithRedHeaders) {
    writeScripts({{"一", "输出('out1')"}, {"二", "输出('out2')"}, {"三", "连接输出(姓名()) 输出('out3')"}});
    TFrmMain& w = start();
    ASSERT_EQ(w.ListScript->topLevelItemCount(), 3);
    w.EdtName->setText("甲乙");
    cast(w);
    tick(w, {0, 2});
    w.RunScripts();
    EXPECT_TRUE(fake->texts().empty());
    const QString want = QString::fromStdString(header("一.lua") + "out1\n\n\n" + header("三.lua") + "甲乙out3\n\n\n");
    EXPECT_EQ(w.RedtParser->toPlainText(), want);
    // The maximum equals the number of checked scripts (2), not the number of listed scripts (3).
    // The value reaching it shows that both ran.
    EXPECT_EQ(w.ProgScript->maximum(), 2);
    EXPECT_EQ(w.ProgScript->value(), 2);
    EXPECT_TRUE(w.PanProcess->isHidden());
    // Both header lines are red from "***-" through "-***"; the output is not.
    const QString text = w.RedtParser->toPlainText();
    // The second header is found by searching from offset 5, which skips the "***-" at offset 0.
    // end is the index of "-***" plus 3, which is its last '*'. end + 1 is the newline after it,
    // and that must not be red.
    for (int start : {0, static_cast<int>(text.indexOf("***-", 5))}) {
        const int end = static_cast<int>(text.indexOf("-***", start)) + 3;
        EXPECT_TRUE(redAt(w.RedtParser, start));
        EXPECT_TRUE(redAt(w.RedtParser, end));
        EXPECT_FALSE(redAt(w.RedtParser, end + 1));
    }
    EXPECT_FALSE(redAt(w.RedtParser, static_cast<int>(text.indexOf("out1"))));
    // After the run, the caret is back at the top of the pane.
    EXPECT_EQ(w.RedtParser->textCursor().position(), 0);
}

// The output is as large as the reading: the reading pane's font (文本字体, kept in the settings) at
// its own size, also after the font is changed.
TEST_F(ScriptListTest, OutputTakesTheReadingsFont) {
    writeScripts({{"一", "输出('国')"}});
    // The font size is written before start(), so the reading pane opens at 12 points.
    zdinit().WriteInteger("minggao", "fsize", 12);
    TFrmMain& w = start();
    cast(w);
    tick(w, {0});
    // Measures the first output character, which is at position 0 in the pane, through the font
    // actually resolved for its format.
    auto outputSize = [&] {
        QTextCursor c(w.RedtParser->document());
        c.setPosition(1);
        return QFontInfo(c.charFormat().font()).pointSize();
    };
    w.RunScripts();
    EXPECT_EQ(w.RedtParser->font(), w.Redt->font());
    EXPECT_EQ(outputSize(), 12);
    FontSpec chosen;
    chosen.name = "宋体";
    chosen.size = 15;
    fake->fontAnswers = {chosen};
    // The font question returns size 15, and the next run's output follows it.
    w.OmnusetfontClick();
    w.RunScripts();
    EXPECT_EQ(outputSize(), 15);
}

TEST_F(ScriptListTest, AFailureShowsItsMessageKeepsThePaneAndResetsTheMachine) {
    // a sets a global and prints; b prints 'lost' and then fails on its second line by passing a
    // table. c, run later on its own, prints that global.
    writeScripts({{"a", "全局 = 7 输出('ok')"}, {"b", "输出('lost')\n输出({})"}, {"c", "输出(tostring(全局))"}});
    TFrmMain& w = start();
    cast(w);
    w.RedtParser->setPlainText("before");
    tick(w, {0, 1});
    w.RunScripts();
    // Exactly one message appears. rfind(..., 0) == 0 means the message starts with b's header,
    // followed by CR LF and the error label.
    ASSERT_EQ(fake->texts().size(), 1u);
    const std::string message = fake->texts().front();
    EXPECT_EQ(message.rfind("***----------------------b.lua------------------***\r\n错误信息：", 0), 0u) << message;
    EXPECT_NE(message.find(":2: bad argument #1 to '输出'"), std::string::npos) << message;
    // Output that the failing script produced before its error appears neither in the message nor
    // in the pane. The pane keeps "before".
    EXPECT_EQ(message.find("lost"), std::string::npos);
    EXPECT_EQ(w.RedtParser->toPlainText(), "before");
    EXPECT_TRUE(w.PanProcess->isHidden());
    // The global of the first script is gone with the fresh state.
    w.ListScript->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    w.ListScript->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
    tick(w, {2});
    w.RunScripts();
    // c prints nil, so the global set by a did not survive the failed run.
    EXPECT_TRUE(w.RedtParser->toPlainText().contains("\nnil\n"));
}

TEST_F(ScriptListTest, CancelStopsAnEndlessScriptAndTheRest) {
    writeScripts({{"loop", "while true do end"}, {"after", "输出('after')"}});
    TFrmMain& w = start();
    cast(w);
    tick(w, {0, 1});
    bool lockedDuringRun = false;
    // The timer fires only if RunScripts processes events while the endless loop runs. The timer
    // records that the list and toolbar are disabled while Cancel is enabled, then presses Cancel.
    QTimer::singleShot(100, &w, [&] {
        lockedDuringRun = !w.ListScript->isEnabled() && !w.ToolBar1->isEnabled() && w.BtoProCan->isEnabled();
        w.BtoProCan->click();
    });
    w.RunScripts();
    EXPECT_TRUE(lockedDuringRun);
    EXPECT_TRUE(fake->texts().empty());
    // The pane holds only the interrupt text, so 'after' never ran.
    EXPECT_EQ(w.RedtParser->toPlainText(), "解释程序被手工中断了！");
    EXPECT_TRUE(w.ListScript->isEnabled());
    // The machine still runs scripts afterwards.
    w.ListScript->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    w.RunScripts();
    EXPECT_TRUE(w.RedtParser->toPlainText().contains("after"));
}

TEST_F(ScriptListTest, ClosingDuringARunCancelsItAndClosesAfterwards) {
    writeScripts({{"loop", "while true do end"}});
    TFrmMain& w = start();
    cast(w);
    tick(w, {0});
    // This queued answer is the Yes to the close question that the close during the run raises.
    fake->messageAnswers.push_back(MsgResult::Yes);  // 确定要关闭软件吗？
    QTimer::singleShot(100, &w, [&] { w.close(); });
    w.RunScripts();
    // Right after RunScripts returns, the window is still open. The close takes effect only once
    // pending events are processed after the run.
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.RedtParser->toPlainText(), "解释程序被手工中断了！");
    QApplication::processEvents();
    EXPECT_FALSE(w.isVisible());
}

// The scripts that ship with the program run on a cast chart.
TEST_F(ScriptListTest, ShippedScriptsRun) {
    // Every shipped script file is copied into the test folder's script folder, so the list is
    // built from them.
    const QDir shipped(QString::fromStdString(builtProgramDir() + "script/"));
    for (const QString& f : shipped.entryList(QDir::Files)) {
        std::string bytes;
        ASSERT_TRUE(file_write::readFile((shipped.filePath(f)).toStdString(), &bytes));
        dir->writeFile("script/" + f.toStdString(), bytes);
    }
    TFrmMain& w = start();
    ASSERT_GE(w.ListScript->topLevelItemCount(), 3);
    cast(w);
    for (int i = 0; i < w.ListScript->topLevelItemCount(); ++i) tick(w, {i});
    w.RunScripts();
    // The streamed front() is evaluated only when the expectation fails, which is when the list is
    // not empty.
    EXPECT_TRUE(fake->texts().empty()) << fake->texts().front();
    for (int i = 0; i < w.ListScript->topLevelItemCount(); ++i)
        EXPECT_TRUE(w.RedtParser->toPlainText().contains(w.ListScript->topLevelItem(i)->text(0) + ".lua---"));
}

TEST_F(ScriptListTest, RunRefusals) {
    writeScripts({{"a", "输出('a')"}});
    TFrmMain& w = start();
    // This first refusal, made with no chart, is wiped by cast(). Only the second call's message,
    // with a chart but nothing checked, is counted.
    w.RunScripts();
    cast(w);
    w.RunScripts();
    ASSERT_EQ(fake->calls.size(), 1u);
    EXPECT_EQ(fake->calls[0].text, "请勾选要运行的脚本");
    EXPECT_EQ(fake->calls[0].caption, "请先选择");
    // Closes the window explicitly at the end of this test.
    stop();
}

TEST_F(ScriptListTest, NoChartRefusesTheRun) {
    writeScripts({{"a", "输出('a')"}});
    TFrmMain& w = start();
    tick(w, {0});
    // A script is checked but no chart was cast, and the chart refusal is the one message shown.
    w.RunScripts();
    ASSERT_EQ(fake->calls.size(), 1u);
    EXPECT_EQ(fake->calls[0].text, "请先排一个正确的盘");
    EXPECT_EQ(fake->calls[0].caption, "排盘");
}

TEST_F(ScriptListTest, NewScriptNamesAreCheckedBeforeAnythingIsWritten) {
    // The limits sit on both sides of 60 bytes in GBK. Thirty 命 take 60 bytes, like 60 'a', and
    // one more character is refused. Empty names, names with a slash or tab, and ".." are refused,
    // while "..x" is accepted.
    const std::string thirty = [] {
        std::string s;
        for (int i = 0; i < 30; ++i) s += "命";
        return s;
    }();
    struct Case {
        std::string name;
        bool accepted;
    } cases[] = {{thirty, true},     {thirty + "a", false}, {std::string(60, 'a'), true}, {std::string(61, 'a'), false},
                 {"", false},        {"a/b", false},        {"..", false},               {"a\tb", false},
                 {"..x", true}};
    TFrmMain& w = start();
    std::vector<std::string> opened;
    // Stands in for the modal editor: it records which file the new script opens in and returns 0
    // without showing the dialog.
    modal::setHook("FrmScriptEdit", [&](QDialog* d) {
        opened.push_back(static_cast<TFrmScriptEdit*>(d)->FileName);
        return 0;
    });
    for (const Case& c : cases) {
        fake->calls.clear();
        const int rows = w.ListScript->topLevelItemCount();
        // This queued answer is what the name input box returns.
        fake->inputAnswers.push_back(c.name);
        w.MenuItem1Click();
        EXPECT_EQ(w.ListScript->topLevelItemCount(), rows + (c.accepted ? 1 : 0)) << c.name;
        if (c.accepted) {
            EXPECT_TRUE(fake->texts().empty()) << c.name;
            // An accepted name gets a file holding one fixed comment line ending in CR LF, and the
            // editor opens on that file.
            EXPECT_EQ(scriptFile(c.name), "-- \xb1\xe0\xd0\xb4\xc4\xe3\xb5\xc4\xbd\xc5\xb1\xbe\r\n");
            EXPECT_EQ(opened.back(), dir->path() + "script/" + c.name + ".lua");
        } else {
            // A refused name shows exactly one message and adds no row.
            EXPECT_EQ(fake->texts().size(), 1u) << c.name;
        }
    }
    // Nothing but the accepted files came into being, inside or outside the script folder.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(dir->path() + "script/a/b.lua")));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(dir->path() + "script/...lua")));
    EXPECT_EQ(ScriptManage.GetCount(), 3);
    // A name that is taken is refused with the duplicate box.
    fake->calls.clear();
    // Reusing the accepted thirty-character name shows the duplicate box as the second recorded
    // call, and the count stays at 3.
    fake->inputAnswers.push_back(thirty);
    w.MenuItem1Click();
    ASSERT_EQ(fake->calls.size(), 2u);
    EXPECT_EQ(fake->calls[1].text, "已有这个脚本文件名，请另起一个名");
    EXPECT_EQ(fake->calls[1].caption, "重复");
    EXPECT_EQ(ScriptManage.GetCount(), 3);
}

TEST_F(ScriptListTest, ANewScriptGetsASlotWhenTheDeletedCountIsWrong) {
    writeScripts({{"a", ""}});
    // The deleted count says 2 although no entry is deleted. The new script must still get a free
    // slot, here slot 2.
    IniFile(dir->path() + "script/script.ini").WriteInteger("head", "dcount", 2);
    TFrmMain& w = start();
    modal::setHook("FrmScriptEdit", [](QDialog*) { return 0; });
    fake->inputAnswers.push_back(std::string("新"));
    w.MenuItem1Click();
    ASSERT_EQ(w.ListScript->topLevelItemCount(), 2);
    // Column 1 shows the catalogue slot index.
    EXPECT_EQ(w.ListScript->topLevelItem(1)->text(1), "2");
    TScriptEntry e;
    ASSERT_TRUE(ScriptManage.ReadEntry(2, &e));
    EXPECT_EQ(e.name, "新");
}

TEST_F(ScriptListTest, RenameDeleteAndImport) {
    writeScripts({{"a", "输出('a')"}, {"b", ""}});
    TFrmMain& w = start();
    // Commands on a row need a selected row.
    w.MenuItem8Click();
    // Rename with no row selected stops at this message before asking for a name.
    EXPECT_EQ(fake->texts().back(), "请先选择一个脚本！");

    w.ListScript->setCurrentItem(w.ListScript->topLevelItem(0));
    // The selected script's own name counts as taken.
    fake->inputAnswers.push_back(std::string("a"));  // its own name
    w.MenuItem8Click();
    EXPECT_EQ(fake->texts().back(), "已有这个脚本文件名，请另起一个名");
    fake->inputAnswers.push_back(std::string("甲"));
    w.MenuItem8Click();
    EXPECT_FALSE(exists("a.lua"));
    // The renamed file holds the same bytes writeScripts wrote for a, so a rename moves the file
    // unchanged. Catalogue slot 1 takes the new name.
    EXPECT_EQ(scriptFile("甲"), "\xca\xe4\xb3\xf6('a')");
    EXPECT_EQ(w.ListScript->topLevelItem(0)->text(0), "甲");
    TScriptEntry e;
    ASSERT_TRUE(ScriptManage.ReadEntry(1, &e));
    EXPECT_EQ(e.name, "甲");

    // Delete asks twice; No at the second question keeps everything.
    w.ListScript->setCurrentItem(w.ListScript->topLevelItem(1));
    // Yes then No keeps the file. The next pair of Yes answers deletes it.
    fake->messageAnswers = {MsgResult::Yes, MsgResult::No};
    w.MenuItem9Click();
    EXPECT_TRUE(exists("b.lua"));
    fake->calls.clear();
    fake->messageAnswers = {MsgResult::Yes, MsgResult::Yes};
    w.MenuItem9Click();
    // The three calls are the first question, the named question defaulting to No, and the done
    // message. The row and slot 2 are then gone.
    ASSERT_EQ(fake->calls.size(), 3u);
    EXPECT_EQ(fake->calls[1].text, "确定要删除\"b\"这个脚本吗？");
    EXPECT_EQ(fake->calls[1].defaultButton, MsgResult::No);
    EXPECT_EQ(fake->calls[2].text, "已删除！");
    EXPECT_FALSE(exists("b.lua"));
    EXPECT_EQ(w.ListScript->topLevelItemCount(), 1);
    EXPECT_FALSE(ScriptManage.ReadEntry(2, &e));

    // Import: a.lua is free again, a name taken gets _1, _2 …; the copy always ends in .lua.
    QTemporaryDir outside;
    // Writes a file in a temporary folder outside the program folder and returns its path for the
    // file-choice answer.
    auto put = [&](const char* name, const char* bytes) {
        const std::string path = outside.path().toStdString() + "/" + name;
        QFile f(QString::fromStdString(path));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    };
    // c.lua and c_1.lua are taken, so the imported c.lua becomes c_2.
    dir->writeFile("script/c.lua", "");
    dir->writeFile("script/c_1.lua", "");
    fake->fileAnswers.push_back(FileChoice{{put("a.lua", "-- x"), put("notes.txt", "-- y"), put("c.lua", "-- c")}, 1});
    w.MenuItem11Click();
    ASSERT_EQ(w.ListScript->topLevelItemCount(), 4);
    EXPECT_EQ(w.ListScript->topLevelItem(1)->text(0), "a");
    // A file without the .lua extension keeps its whole name as the script name, and ".lua" is
    // added for the copy.
    EXPECT_EQ(w.ListScript->topLevelItem(2)->text(0), "notes.txt");
    EXPECT_EQ(w.ListScript->topLevelItem(3)->text(0), "c_2");
    EXPECT_EQ(scriptFile("c_2"), "-- c");
    EXPECT_EQ(scriptFile("notes.txt"), "-- y");
    // The slot freed by the delete is taken first.
    EXPECT_EQ(w.ListScript->topLevelItem(1)->text(1), "2");
}

// The external editor gets the script's file; when nothing can open it the message says so and
// names the file.
TEST_F(ScriptListTest, ExternalEditorOpensTheScriptFile) {
    writeScripts({{"甲", "输出('a')"}});
    TFrmMain& w = start();
    w.ListScript->setCurrentItem(w.ListScript->topLevelItem(0));
    std::vector<std::string> opened;
    bool started = true;
    // Replaces the shell opener. `started` chooses whether the open reports success.
    shell::setOpener([&](const std::string& p) {
        opened.push_back(p);
        return started;
    });
    w.MenuItem6Click();
    EXPECT_EQ(opened, std::vector<std::string>{dir->path() + "script/甲.lua"});
    // A successful open shows no message.
    EXPECT_TRUE(fake->calls.empty());
    started = false;
    w.MenuItem6Click();
    EXPECT_EQ(fake->texts().back(), "系统中找不到可以编辑文本的程序，无法打开这个脚本：\r\n" + opened.back());
    // Removes the replacement opener.
    shell::setOpener(nullptr);
}

}  // namespace
