// The script editor: file encodings, saving, the caret display, the font setting and the function
// help with the script-language document.
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include "app/ScriptEditor.h"
#include "platform/FileWrite.h"
#include "platform/RichTextFile.h"
#include "platform/Text.h"
#include "tests/app/MainWindowFixture.h"

namespace {

class ScriptEditorTest : public MainWindowTest {
protected:
    // An editor on script/<name>.lua holding bytes, shown (so it loads).
    std::unique_ptr<TFrmScriptEdit> open(const std::string& bytes, const std::string& name = "s") {
        dir->writeFile("script/" + name + ".lua", bytes);
        auto e = std::make_unique<TFrmScriptEdit>();
        e->FileName = dir->path() + "script/" + name + ".lua";
        e->show();
        QApplication::processEvents();
        return e;
    }
    std::string file(const std::string& name = "s") { return dir->readFile("script/" + name + ".lua"); }
};

// A save without an edit leaves the file's bytes as they were; an edited script is written as GBK
// with CR LF, whatever it was read as.
TEST_F(ScriptEditorTest, LoadsGbkAndUtf8AndSavesGbkWithCrLf) {
    const std::string gbk = text::utf8ToGbk("输出(\"命宫\")\r\n-- 注释\r\n\r\nlocal x = 1\r\n");
    struct Case {
        std::string bytes;
        std::string edited;  // the file once a line "y" is added
    } cases[] = {
        {gbk, gbk + "y\r\n"},
        {"\xEF\xBB\xBF" + text::gbkToUtf8(gbk), gbk + "y\r\n"},
        {text::gbkToUtf8(gbk), gbk + "y\r\n"},
        {"a\nb", "a\r\nb\r\ny\r\n"},
        {"a\rb\r\n", "a\r\nb\r\ny\r\n"},
        {std::string("a\0b\n", 4), std::string("a\0b\r\ny\r\n", 8)},
        {"", "y\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        auto e = open(c.bytes);
        EXPECT_FALSE(e->Memo1->document()->isModified());
        fake->calls.clear();
        ASSERT_TRUE(e->ToolButton1Click());
        EXPECT_EQ(file(), c.bytes);
        EXPECT_EQ(fake->texts(), std::vector<std::string>{"已保存！"});
        e->Memo1->appendPlainText("y");
        ASSERT_TRUE(e->ToolButton1Click());
        EXPECT_EQ(file(), c.edited);
        fake->calls.clear();
        e->done(0);
        EXPECT_TRUE(fake->texts().empty());  // nothing changed since: no question
    }
}

// Bytes the editor cannot show as they are (no GBK or UTF-8 text, a line separator it shows as a
// line end) stay as they were on a save without an edit; an edit is saved over them only once the
// user agrees.
TEST_F(ScriptEditorTest, BytesTheEditorCannotKeepAreReplacedOnlyWhenTheUserAgrees) {
    const std::string cases[] = {
        "x = '\xFF\x81'\r\n",
        "x = '\x81\x20'\r\n",
        "x = '\xE2\x80\xA8'\n",
    };
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(bytes);
        auto e = open(bytes);
        fake->calls.clear();
        ASSERT_TRUE(e->ToolButton1Click());
        EXPECT_EQ(file(), bytes);
        EXPECT_EQ(fake->texts(), std::vector<std::string>{"已保存！"});

        e->Memo1->appendPlainText("y");
        fake->calls.clear();
        fake->messageAnswers.push_back(MsgResult::No);
        EXPECT_FALSE(e->ToolButton1Click());
        EXPECT_EQ(file(), bytes);
        EXPECT_EQ(fake->texts(), std::vector<std::string>{LossyFileQuestion});

        fake->messageAnswers.push_back(MsgResult::Yes);
        EXPECT_TRUE(e->ToolButton1Click());
        EXPECT_EQ(file(), script_editor::FileBytes(e->Memo1->toPlainText()));
        e->Memo1->appendPlainText("z");
        fake->calls.clear();
        EXPECT_TRUE(e->ToolButton1Click());  // what it wrote, it keeps: no question again
        EXPECT_EQ(fake->texts(), std::vector<std::string>{"已保存！"});
        e->done(0);
    }
}

TEST_F(ScriptEditorTest, CtrlSSavesOnceAndClosingAsksOnlyAfterAChange) {
    auto e = open("x = 1\r\n");
    auto* save = e->findChild<QShortcut*>("SaveShortcut");
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->key(), QKeySequence("Ctrl+S"));
    EXPECT_FALSE(save->autoRepeat());
    e->Memo1->appendPlainText("y = 2");
    emit save->activated();
    EXPECT_EQ(file(), "x = 1\r\ny = 2\r\n");
    EXPECT_EQ(fake->texts(), std::vector<std::string>{"已保存！"});

    // A change, then No: the file stays as it was and the window closes.
    e->Memo1->appendPlainText("z = 3");
    fake->calls.clear();
    fake->messageAnswers.push_back(MsgResult::No);
    e->done(0);
    EXPECT_EQ(fake->texts(), std::vector<std::string>{"脚本已变动，要修改吗？"});
    EXPECT_EQ(file(), "x = 1\r\ny = 2\r\n");
    EXPECT_FALSE(e->isVisible());
}

TEST_F(ScriptEditorTest, CaretLineAndColumnCountGbkBytes) {
    auto e = open(text::utf8ToGbk("-- 一\r\n输出(\"命\")\r\n"));
    QTextCursor c = e->Memo1->textCursor();
    c.movePosition(QTextCursor::Down);
    c.movePosition(QTextCursor::EndOfLine);
    e->Memo1->setTextCursor(c);
    EXPECT_EQ(e->StatusText->text(), "行=2   列=11");
    c.movePosition(QTextCursor::Start);
    e->Memo1->setTextCursor(c);
    EXPECT_EQ(e->StatusText->text(), "行=1   列=1");
}

TEST_F(ScriptEditorTest, TheFontIsKeptInBzinit) {
    IniFile ini(dir->dat("bzinit.ini"));
    ini.WriteInteger("edit", "style", 2);
    ini.WriteInteger("edit", "size", 14);
    {
        auto e = open("");
        EXPECT_FALSE(e->Memo1->font().bold());
        EXPECT_EQ(e->Memo1->font().pointSize(), 14);
        FontSpec chosen;
        chosen.name = "宋体";
        chosen.size = 12;
        chosen.bold = true;
        chosen.color = 0x0000FF;
        fake->fontAnswers.push_back(chosen);
        e->ToolButton2Click();
    }
    EXPECT_EQ(ini.ReadInteger("edit", "style", 0), 1);
    EXPECT_EQ(ini.ReadInteger("edit", "size", 0), 12);
    EXPECT_EQ(ini.ReadInteger("edit", "color", 0), 0x0000FF);
    auto e = open("");
    EXPECT_TRUE(e->Memo1->font().bold());
    EXPECT_EQ(e->Memo1->font().pointSize(), 12);
    EXPECT_EQ(e->Memo1->palette().color(QPalette::Text), QColor(255, 0, 0));
}

// The shipped help document: every registered function has its own entry, and looking a name up
// lands on that entry, never on a longer name that contains it.
TEST(ScriptHelpDocument, EveryFunctionHasAnEntryTheLookUpFinds) {
    QTextDocument doc;
    ASSERT_TRUE(rich_text_file::Load(builtProgramDir() + "dat/解释语言.rtf", &doc));
    for (const std::string& name : script_editor::ScriptHelpNames()) {
        const QString key = QString::fromStdString(name + "(");
        const QTextCursor found = doc.find(key, 0, QTextDocument::FindCaseSensitively);
        ASSERT_FALSE(found.isNull()) << name;
        EXPECT_TRUE(found.block().text().startsWith(key)) << name << " lands in: " << found.block().text().toStdString();
        EXPECT_EQ(found.selectionStart(), found.block().position()) << name;
    }
}

TEST_F(ScriptEditorTest, FunctionHelpLandsOnTheEntry) {
    std::string help;
    ASSERT_TRUE(file_write::readFile(builtProgramDir() + "dat/解释语言.rtf", &help));
    dir->writeFile("dat/解释语言.rtf", help);
    auto e = open(text::utf8ToGbk("连接输出(\"a\")\r\n输出(\"b\")\r\n"));
    // Nothing selected.
    e->ToolButton4Click();
    EXPECT_EQ(fake->texts().back(), "请先选择要查看的函数名！");
    // 输出 selected in the second line: the entry of 输出, not of 连接输出 or 输出数字.
    QTextCursor c = e->Memo1->textCursor();
    c.movePosition(QTextCursor::Down);
    c.movePosition(QTextCursor::Right, QTextCursor::KeepAnchor, 2);
    e->Memo1->setTextCursor(c);
    e->ToolButton4Click();
    EXPECT_EQ(e->PageControl->currentWidget(), e->TabSheet2);
    const QTextCursor sel = e->Redt->textCursor();
    EXPECT_EQ(sel.selectedText(), "输出(");
    EXPECT_TRUE(sel.block().text().startsWith("输出(文字)"));

    // Typing part of a name and Enter ticks the names that hold it and looks up the first.
    e->EdtName->setText(" 五合 ");
    e->EdtNameKeyDown();
    EXPECT_EQ(e->LblName->text(), "找到5个");
    EXPECT_EQ(e->ChkFun->currentItem()->text(), "五合土");
    EXPECT_EQ(e->ChkFun->currentItem()->foreground().color(), QColor(Qt::blue));
    EXPECT_TRUE(e->Redt->textCursor().block().text().startsWith("五合土("));
    int expected = 0;
    for (const std::string& n : script_editor::ScriptHelpNames()) expected += n.find("流宫") != std::string::npos;
    // The registered functions name 流宫 seven times; a look-up of a fragment ticks them all.
    ASSERT_EQ(expected, 7);
    e->EdtName->setText("流宫");
    e->EdtNameKeyDown();
    EXPECT_EQ(e->LblName->text(), "找到7个");
    e->EdtName->setText("无此");
    fake->calls.clear();
    e->EdtNameKeyDown();
    EXPECT_EQ(e->LblName->text(), "找到0个");
    EXPECT_TRUE(fake->texts().empty());
}

}  // namespace
