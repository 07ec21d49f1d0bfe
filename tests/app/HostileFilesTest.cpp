// Files as an attacker or a clumsy user leaves them: each is started or loaded in-process and ends in
// a message or a clean refusal, with memory bounded and nothing outside the program folder written.
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractTextDocumentLayout>
#include <QMessageBox>
#include <QTextBrowser>
#include <QTextEdit>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <functional>

#include "app/TextPanes.h"
#include "chart/ChartEngine.h"
#include "entry/PlaceFiles.h"
#include "platform/QtText.h"
#include "platform/QtUiDialogs.h"
#include "platform/RichTextFile.h"
#include "platform/Rtf.h"
#include "platform/Text.h"
#include "platform/TextBounds.h"
#include "script/LuaMachine.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/cases/CaseFixtures.h"
#include "viewer/DocumentViewer.h"

namespace fs = std::filesystem;

namespace {

// As markup this makes a box load the device file as a picture (gigabytes in seconds).
const std::string kMarkup = "<img src=/dev/zero>";

// The dialogs fake, but every box is also built and painted as the program shows it, so markup in a
// text would be acted on here.
class RenderingDialogs : public FakeUiDialogs {
public:
    // Draws the box exactly as the program would, then lets the fake record the call and give its
    // queued answer.
    MsgResult message(const std::string& text, const std::string& caption, MsgButtons buttons, MsgIcon icon,
                      MsgResult def) override {
        render(text, caption, buttons, icon, def);
        return FakeUiDialogs::message(text, caption, buttons, icon, def);
    }
    // A plain notice is drawn as an OK-only box with no caption or icon before being recorded.
    void showMessage(const std::string& text) override {
        render(text, "", MsgButtons::Ok, MsgIcon::None, MsgResult::Ok);
        FakeUiDialogs::showMessage(text);
    }

private:
    // Builds the box through the program's own setup routine. grab() then lays it out and paints
    // it to a pixmap, so anything the text markup asks for, such as an image, would really be
    // loaded during the test.
    static void render(const std::string& text, const std::string& caption, MsgButtons buttons, MsgIcon icon,
                       MsgResult def) {
        QMessageBox box;
        QtUiDialogs::SetUpMessageBox(box, text, caption, buttons, icon, def);
        box.grab();
    }
};

// Peak memory of the process in bytes since the last reset.
long long peakBytes() {
    // VmHWM is given in kB. For example, "VmHWM:  123456 kB" parses to 123456, because stoll skips
    // the leading spaces and stops at " kB". That gives 123456 * 1024 = 126418944 bytes. If the
    // line is missing, the result is 0.
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6)) * 1024;
    return 0;
}
// On Linux, writing 5 to clear_refs resets the VmHWM high-water mark, so each row's peak starts
// from the current size.
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

bool anyTextContains(const std::vector<std::string>& texts, const std::string& part) {
    for (const auto& t : texts)
        if (t.find(part) != std::string::npos) return true;
    return false;
}

// Opens or creates the database file and runs one or more statements. On failure the engine's
// error text is printed with the assertion. err is freed either way.
void execSql(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* err = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
    EXPECT_EQ(rc, SQLITE_OK) << (err ? err : "");
    sqlite3_free(err);
    sqlite3_close(db);
}

}  // namespace

class HostileFilesTest : public MainWindowTest {
protected:
    // The rendering dialogs replace the fixture's dialogs, and fake is pointed at the same object.
    // This way texts() sees every message that was also drawn.
    void SetUp() override {
        MainWindowTest::SetUp();
        auto rendering = std::make_shared<RenderingDialogs>();
        setDialogs(rendering);
        fake = rendering;
        // A folder outside the program folder, named with the process id so concurrent runs keep
        // apart. Its one file must stay unchanged after every row.
        outside = fs::temp_directory_path() / ("terav-outside-" + std::to_string(getpid()));
        fs::create_directories(outside);
        std::ofstream(outside / "victim.txt") << "untouched";
    }
    // The window is torn down first, then the outside folder is removed.
    void TearDown() override {
        MainWindowTest::TearDown();
        fs::remove_all(outside);
    }

    // A fresh program folder with the two-province coordinates file.
    void freshFolder() {
        // The window is stopped before its folder is dropped. The new folder gets the two-province
        // address file, and calls are cleared so each row starts with no recorded dialogs.
        stop();
        dir.reset();
        dir = std::make_unique<TempAppDir>();
        writeAddressFile();
        fake->calls.clear();
    }

    fs::path outside;
};

TEST_F(HostileFilesTest, EachEndsInAMessageOrACleanRefusal) {
    struct Row {
        const char* name;
        std::function<void()> run;
    };
    const Row rows[] = {
        {"markup in address.ini",
         [&] {
             // Markup becomes a city's value, and the saved province index points at that
             // province, so start() reads the value. The markup may appear in the error text but
             // must only be shown, not acted on.
             IniFile(dir->dat("address.ini")).WriteString("北京市", "北京", kMarkup);
             zdinit().WriteInteger("address", "iProv", places::ProvinceIndex("北京市"));
             start();
             EXPECT_TRUE(anyTextContains(fake->texts(), places::FormatErrorMessage(kMarkup)));
         }},
        {"markup and a place off the globe in zdinit.ini",
         [&] {
             IniFile ini = zdinit();
             ini.WriteString("address", "name", kMarkup);
             // A longitude of 1000 is off the globe. The range message appears and the longitude
             // falls back to 120, while the place name is kept as written.
             ini.WriteString("address", "fLong", "1000");
             TFrmMain& w = start();
             EXPECT_TRUE(anyTextContains(fake->texts(), CoordinatesRangeMessage));
             EXPECT_EQ(w.inputRecord.fLong, 120.0f);  // the default place, not a shift of days
             EXPECT_EQ(w.inputRecord.addrName, kMarkup);
         }},
        {"numbers no float holds in zdinit.ini",
         [&] {
             IniFile ini = zdinit();
             // 1e39 is beyond the largest float, about 3.4e38. Together with the bad common-place
             // longitude, this is two bad values, yet exactly one message is expected. The tool
             // coordinates must end up in range.
             ini.WriteString("address", "fLat", "1e39");
             ini.WriteString("CommAddr", "name", "某地");
             ini.WriteString("CommAddr", "long", "1000 0");
             TFrmMain& w = start();
             EXPECT_EQ(fake->texts().size(), 1u);  // one message for the file
             EXPECT_TRUE(anyTextContains(fake->texts(), CoordinatesRangeMessage));
             EXPECT_EQ(w.inputRecord.fLat, 30.0f);
             EXPECT_TRUE(CoordinatesInRange(AppTools.fLong, AppTools.fLat));
         }},
        {"a database whose schema is damaged",
         [&] {
             // A schema entry that does not parse (named with markup): the file is told damaged.
             execSql(dir->dat("Terav.db"),
                     "create table case_data(id integer primary key, name);"
                     "pragma writable_schema=on;"
                     "insert into sqlite_master values('table','" + kMarkup + "','" + kMarkup + "',0,'create table x garbage');");
             // The schema row added with writable_schema does not parse, so opening the database
             // must end in the damaged-file message.
             start();
             EXPECT_TRUE(anyTextContains(fake->texts(), "数据库文件已经损坏"));
         }},
        {"a case table computing 300 MB a remark",
         [&] {
             // The fixture's tables make each remark an expensive computed value, and 8 rows are
             // added by the recursive count. The schema must be refused, leaving the tree empty,
             // with peak memory checked by the loop below.
             execSql(dir->dat("Terav.db"),
                     std::string(case_fixtures::kComputedRemarkTables) +
                     "with recursive n(i) as (select 1 union all select i + 1 from n where i < 8) "
                     "insert into case_data(id, name) select i, '外人' || i from n;");
             TFrmMain& w = start();
             EXPECT_TRUE(anyTextContains(fake->texts(), "数据库文件的表结构不对，无法使用！"));
             EXPECT_EQ(w.Tree->topLevelItemCount(), 0);
         }},
        {"a case named with markup",
         [&] {
             // A case name made of markup raises no message and is shown in the tree as its
             // literal text.
             seedCases(1, 1, {}, [](int, TRecordData& r) { r.name = kMarkup; });
             TFrmMain& w = start();
             EXPECT_TRUE(fake->texts().empty());
             ASSERT_EQ(w.Tree->topLevelItemCount(), 1);
             QTreeWidgetItem* top = w.Tree->topLevelItem(0);
             // The case may sit under a top-level node or be the top-level item itself.
             QTreeWidgetItem* item = top->childCount() ? top->child(0) : top;
             EXPECT_TRUE(item->text(0).contains(qs(kMarkup)));
         }},
        {"case rows off the globe and out of the calendar",
         [&] {
             // Row 1 gets longitude 1000. Row 3 gets lunar year 27005. Row 2's stored address
             // numbers are replaced by SQL below with a 1e39 longitude.
             seedCases(3, 3, {}, [](int i, TRecordData& r) {
                 if (i == 1) r.fLong = 1000.0f;
                 if (i == 3) {
                     r.date[0] = 27005;
                     r.bLunar = 1;
                 }
             });
             execSql(dir->dat("Terav.db"), "update case_data set addrNum='1e39 30 8' where id=2;");
             start();
             const std::string want[] = {CoordinatesRangeMessage, CoordinatesRangeMessage,
                                         MYiDateEx::YearRangeMessage};
             // Each row still loads, but casting it fails with its own message: want[id - 1] pairs
             // ids 1 to 3 with the range, range and year messages.
             for (int id = 1; id <= 3; ++id) {
                 TRecordData r;
                 ASSERT_TRUE(RecordBase->LoadRecord(id, &r)) << id;
                 EXPECT_FALSE(TeravEx->Cast(&r)) << id;
                 EXPECT_EQ(TeravEx->lastError, want[id - 1]) << id;
             }
         }},
        {"a huge count in script.ini",
         [&] {
             // The header claims 2000000000 scripts while only one section exists, so the list
             // shows just that one.
             dir->writeFile("script/script.ini",
                            text::utf8ToGbk("[head]\r\ncount=2000000000\r\n[t1]\r\nname=甲\r\nindex=1\r\ndel=0\r\n"));
             TFrmMain& w = start();
             EXPECT_EQ(w.ListScript->topLevelItemCount(), 1);
         }},
        {"the last id at 2147483647",
         [&] {
             // One case is seeded at id 2147483647. The next id would overflow a 32-bit int, so
             // adding is refused with -1 and a message, and the last id stays as it was.
             seedCases(1, 2147483647);
             start();
             TRecordData r;
             r.name = "新";
             EXPECT_EQ(RecordBase->AddRecord(&r), -1);
             EXPECT_EQ(RecordBase->lastMessage, "案例编号已经用到最大值，无法再保存新的案例！");
             EXPECT_EQ(RecordBase->LastId(), 2147483647);
         }},
        {"a link at the work file's name",
         [&] {
             // A symbolic link sits at the settings work file's name and points at the outside
             // file. Saving must still put the window section into zdinit.ini, and the loop
             // confirms the linked file is untouched.
             fs::create_symlink(outside / "victim.txt", dir->dat("zdinit.ini.tmp"));
             start();
             stop();  // closing writes the settings
             EXPECT_TRUE(zdinit().SectionExists("window"));
         }},
        {"a comment file of one colour table",
         [&] {
             seedCases(1);
             // 30 << 20 = 31457280 semicolons inside one colour table before the text "ok". The
             // comment pane must end up showing only "ok".
             dir->writeFile("Terav_f/人1_x.rtf", "{\\rtf1{\\colortbl" + std::string(30 << 20, ';') + "}ok\\par}");
             TFrmMain& w = start();
             w.Tree->setCurrentItem(w.FindCaseNode(1));
             w.pop_ming_paiClick();
             EXPECT_EQ(ss(w.RedtPingYu->toPlainText()), "ok");
         }},
        {"a comment file of too many paragraphs",
         [&] {
             seedCases(1, 1, {}, [](int, TRecordData& r) { r.remarkText = "存着的评语"; });
             std::string rtf = "{\\rtf1 ";
             // The loop runs from 0 to MaxLines inclusive, which is one paragraph more than the
             // limit.
             for (int i = 0; i <= text_bounds::MaxLines; ++i) rtf += "\\par ";
             dir->writeFile("Terav_f/人1_x.rtf", rtf + "}");
             TFrmMain& w = start();
             w.Tree->setCurrentItem(w.FindCaseNode(1));
             w.pop_ming_paiClick();
             EXPECT_TRUE(anyTextContains(fake->texts(), rich_text_file::TooLargeMessage(dir->path() + "Terav_f/人1_x.rtf")));
             // The oversized file is reported, and the pane keeps the remark stored with the case.
             EXPECT_EQ(ss(w.RedtPingYu->toPlainText()), "存着的评语");
         }},
        {"a comment file that is a pipe",
         [&] {
             seedCases(1, 1, {}, [](int, TRecordData& r) { r.remarkText = "存着的评语"; });
             // A FIFO sits at the comment file's path. Opening it for reading would block with no
             // writer, so the row would hang if it were read like a file.
             ASSERT_EQ(::mkfifo((dir->path() + "Terav_f/人1_x.rtf").c_str(), 0600), 0);
             TFrmMain& w = start();
             w.Tree->setCurrentItem(w.FindCaseNode(1));
             w.pop_ming_paiClick();
             // The stored text, not an empty pane that 存旧 would write over it.
             EXPECT_EQ(ss(w.RedtPingYu->toPlainText()), "存着的评语");
         }},
        {"a text of too many lines for a pane",
         [&] {
             // 4 << 20 = 4194304 line ends, too many lines for an editor pane. Import must refuse
             // and name the file in the too-large message.
             dir->writeFile("lines.txt", std::string(4 << 20, '\n'));
             QTextEdit pane;
             fake->fileAnswers.push_back(FileChoice{{dir->path() + "lines.txt"}, 2});
             EXPECT_FALSE(text_panes::Import(&pane));
             EXPECT_TRUE(anyTextContains(fake->texts(), rich_text_file::TooLargeMessage(dir->path() + "lines.txt")));
         }},
        {"a birthday file of nothing but line ends",
         [&] {
             // 24 << 20 line-end bytes hold no record, so importing yields 0.
             dir->writeFile("家人.txt", std::string(24 << 20, '\n'));
             start();
             EXPECT_EQ(RecordBase->ImportBirthdayFile(dir->path() + "家人.txt"), 0);
         }},
        {"a document naming a device, a pipe and tables 4,000 deep",
         [&] {
             // The page refers to a device and, through ../pipe.png, to a FIFO in doc/.
             // documentSize() forces a full layout, yet the page's own text must still appear.
             ASSERT_EQ(::mkfifo((dir->path() + "doc/pipe.png").c_str(), 0600), 0);
             dir->writeFile("doc/x/a.html", "<img src=/dev/zero><img src=../pipe.png><p>图</p>");
             std::string tables;
             // Each pass wraps the previous string, building 4000 nested tables from the inside
             // out. Navigate must refuse this with the depth message.
             for (int i = 0; i < 4000; ++i) tables = "<table><tr><td>" + tables + "</td></tr></table>";
             dir->writeFile("doc/x/b.html", tables);
             TFrmHtml viewer;
             ASSERT_TRUE(viewer.Navigate(dir->path() + "doc/x/a.html"));
             viewer.show();
             viewer.Browser->document()->documentLayout()->documentSize();
             EXPECT_TRUE(viewer.Browser->toPlainText().contains(qs("图")));
             std::string error;
             EXPECT_FALSE(viewer.Navigate(dir->path() + "doc/x/b.html", &error));
             EXPECT_EQ(error, "文档嵌套过深或内容过多");
         }},
        {"the address files and the script list as pipes",
         [&] {
             // The two place files and the script list are replaced by FIFOs. Start-up must not
             // block, and each must read as empty.
             for (const std::string& path : {dir->dat("address.ini"), dir->dat("AddrFull.ini"), dir->path() + "script/script.ini"}) {
                 fs::create_directories(fs::path(path).parent_path());
                 fs::remove(path);
                 ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
             }
             TFrmMain& w = start();
             EXPECT_EQ(w.ListScript->topLevelItemCount(), 0);
             for (const auto& keys : *places::AllPlaceKeys(dir->dat("address.ini"))) EXPECT_TRUE(keys.empty());
             EXPECT_TRUE(places::AddrFullFile(dir->dat("AddrFull.ini")).Cities(0).empty());
         }},
        {"a script that is a pipe",
         [&] {
             fs::create_directories(dir->path() + "script");
             // A FIFO with a .lua name is refused as not a regular file, and the message names its
             // full path.
             ASSERT_EQ(::mkfifo((dir->path() + "script/管道.lua").c_str(), 0600), 0);
             MLuaMachine lua;
             EXPECT_FALSE(lua.RunFile(dir->path() + "script/管道.lua"));
             EXPECT_NE(text::gbkToUtf8(lua.GetOutput()).find("无法读取脚本文件 " + dir->path() + "script/管道.lua：不是普通文件"),
                       std::string::npos);
         }},
        {"a precompiled chunk",
         [&] {
             // The chunk is padded to 96 bytes with 0x7f filler. Running it must fail with the
             // precompiled-script message.
             std::string chunk = "\x1bLuaS";
             chunk.resize(96, '\x7f');
             dir->writeFile("script/crafted.lua", chunk);
             MLuaMachine lua;
             EXPECT_FALSE(lua.RunFile(dir->path() + "script/crafted.lua"));
             EXPECT_NE(text::gbkToUtf8(lua.GetOutput()).find(PrecompiledScriptMessage), std::string::npos);
         }},
        {"a script allocating without end",
         [&] {
             // Each pass stores a new string of about 1 MiB, so memory grows until the machine's
             // limit stops the script.
             dir->writeFile("script/greedy.lua",
                            "local t = {}\nlocal s = string.rep('x', 1 << 20)\n"
                            "while true do t[#t + 1] = s .. #t end\n");
             dir->writeFile("script/fine.lua", "输出('好')\n");
             MLuaMachine lua;
             // 64 << 20 = 67108864 bytes is the machine's limit, well under the 512 MiB the loop
             // allows.
             lua.SetMemoryLimit(64 << 20);
             EXPECT_FALSE(lua.RunFile(dir->path() + "script/greedy.lua"));
             EXPECT_NE(text::gbkToUtf8(lua.GetOutput()).find("错误信息：not enough memory"), std::string::npos);
             // After the memory error, the same machine still runs an ordinary script.
             EXPECT_TRUE(lua.RunFile(dir->path() + "script/fine.lua"));  // the machine goes on
         }},
    };
    // Every row gets a fresh program folder and a reset memory peak, and its window is stopped
    // afterwards.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        freshFolder();
        resetPeak();
        const long long before = peakBytes();
        row.run();
        stop();
        // 512LL << 20 = 536870912 bytes is the most each row may add to the peak.
        EXPECT_LT(peakBytes() - before, 512LL << 20);
        std::ifstream victim(outside / "victim.txt");
        std::string contents((std::istreambuf_iterator<char>(victim)), std::istreambuf_iterator<char>());
        EXPECT_EQ(contents, "untouched");
        // The outside folder must still hold only its one file: nothing was created there, and its
        // content is unchanged.
        EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1);
    }
}
