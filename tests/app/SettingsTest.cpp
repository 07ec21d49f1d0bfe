// Start-up, the settings file dat/zdinit.ini and closing.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSplitter>
#include <QTextEdit>

#include "app/ChartImage.h"
#include "app/Skin.h"
#include "app/UiFontScaler.h"
#include "platform/QtText.h"
#include "tests/app/MainWindowFixture.h"
#include "platform/ScreenFit.h"

namespace {
// Separators appear as "-", so the expected lists also check where the separators sit.
QStringList captions(QMenu* m) {
    QStringList out;
    for (QAction* a : m->actions()) out << (a->isSeparator() ? QString("-") : a->text());
    return out;
}
// Returns the first checked action's text, or an empty string when none is checked.
QString checkedText(QMenu* m) {
    for (QAction* a : m->actions())
        if (a->isChecked()) return a->text();
    return {};
}
}  // namespace

TEST_F(MainWindowTest, MenusAreLaidOutAsTheProgramHasThem) {
    TFrmMain& w = start();
    QStringList top;
    for (QAction* a : w.menuBar()->actions()) top << a->text();
    EXPECT_EQ(top, QStringList({"文件(&F)", "紫斗知识(&S)", "辅助工具(&T)", "选项(&O)", "帮助(&H)"}));
    EXPECT_EQ(captions(w.MenuFile), QStringList({"保存命例", "-", "还原案例数据", "备份案例数据", "删除案例数据",
                                                 "整理数据", "导入导出", "未保存案例", "-", "退出程序"}));
    EXPECT_EQ(captions(w.N19), QStringList({"添加生日文件（单个）", "添加生日文件（多个）", "添加db文件", "-",
                                            "导出生日文件", "导出db文件"}));
    EXPECT_EQ(captions(w.MenuTool), QStringList({"反推八字", "经纬度设置", "万年历", "-", "复制命理参数",
                                                 "粘贴命理参数", "-", "星情-四化速查"}));
    EXPECT_EQ(captions(w.MenuOption),
              QStringList({"命稿设置", "排盘设置", "界面风格", "-", "放大星图", "缩小星图"}));
    EXPECT_EQ(captions(w.Omnuset), QStringList({"默认", "文本字体", "文本背景色", "-", "星盘字体"}));
    EXPECT_EQ(w.N9->shortcut(), QKeySequence("Ctrl+S"));
    EXPECT_EQ(w.Omenu_Zoom_In->shortcut(), QKeySequence("Ctrl+D"));
    EXPECT_EQ(w.Omenu_Zoom_Out->shortcut(), QKeySequence("Ctrl+X"));
    // The ten entries include separators.
    EXPECT_EQ(captions(w.Menu_BenExplain).size(), 10);
    EXPECT_EQ(w.Menu_BenExplain->actions().front()->text(), "格局分析");
}

TEST_F(MainWindowTest, FreshFolderStartsWithEveryDefaultAndCloseWritesThem) {
    TFrmMain& w = start();
    EXPECT_EQ(w.windowTitle(), "OrvaneTerav 3.9 ");
    EXPECT_EQ(w.PageMain->currentWidget(), w.TabSheet1);
    // No stored bounds: the window opens maximised and restores to nine tenths of the screen, centred.
    const QRect screen = w.screen()->availableGeometry();
    // Each side is nine tenths of the available screen, but at least 400. For example, 1920×1040
    // gives 1728×936.
    const QSize fit(std::max(400, screen.width() * 9 / 10), std::max(400, screen.height() * 9 / 10));
    EXPECT_TRUE(w.windowState() & Qt::WindowMaximized);
    EXPECT_EQ(w.normalGeometry().size(), fit);
    // Its frame is centred: the frame a window not shown yet is taken to have.
    const QWidget unshown;
    // Uses a widget that is never shown to obtain the frame margins assumed before showing. The
    // 4-pixel allowance absorbs rounding in the centring.
    const QRect frame = w.normalGeometry().marginsAdded(screen_fit::frameMargins(&unshown));
    EXPECT_LE((frame.center() - screen.center()).manhattanLength(), 4);
    EXPECT_EQ(w.Splitter1->sizes().value(0), 180);
    EXPECT_EQ(w.Splitter2->sizes().value(1), 80);
    EXPECT_EQ(w.inputRecord.iProv, 34);
    EXPECT_EQ(w.inputRecord.addrName, "未知地");
    EXPECT_FLOAT_EQ(w.inputRecord.fLong, 120.0f);
    EXPECT_FLOAT_EQ(w.inputRecord.fLat, 30.0f);
    for (int i : w.inputRecord.index) EXPECT_EQ(i, -1);
    EXPECT_EQ(w.CboProv->currentText(), "未知地");
    EXPECT_EQ(w.CboCity->currentText(), "未知地");
    EXPECT_EQ(w.Redt->font().family(), "宋体");
    EXPECT_EQ(w.Redt->font().pointSize(), 10);
    // The background is compared in the BGR integer form that is stored as minggao/bcolor.
    EXPECT_EQ(colorToBgr(w.Redt->palette().color(QPalette::Base)), 12635344u);
    EXPECT_EQ(w.chartFontSize, 9);
    EXPECT_EQ(w.chartFontName, "宋体");
    EXPECT_EQ(w.treeStyle, 0);
    EXPECT_EQ(w.treeSort, 0);
    // Both style and sort entries are checkable. The first checked one is the display style.
    EXPECT_EQ(checkedText(w.pMenuShowStyle).toStdString(), "分类显示");  // first checked: the style
    EXPECT_TRUE(w.Opt_Skin->actions().isEmpty());
    // The panel shows the present moment.
    EXPECT_EQ(w.EdtYear->text(), "2024");
    EXPECT_EQ(w.CboM->currentIndex(), 5);
    EXPECT_EQ(w.CboD->currentIndex(), 0);
    EXPECT_EQ(w.CboH->currentText(), "10时巳");
    EXPECT_EQ(w.CboMinute->currentText(), "30分");
    EXPECT_EQ(AppTools.name, "未知地");  // copied from the last place, which is 未知地

    // Closing writes the settings. Because the window is maximised, no width is written, only
    // state 2 and the pane sizes.
    stop();
    IniFile ini = zdinit();
    EXPECT_FALSE(ini.ValueExists("window", "width"));  // bounds are kept from the normal state only
    EXPECT_EQ(ini.ReadInteger("window", "state", -1), 2);
    EXPECT_EQ(ini.ReadInteger("window", "treewid", -1), 180);
    EXPECT_EQ(ini.ReadInteger("window", "pinghei", -1), 80);
    EXPECT_EQ(ini.ReadInteger("minggao", "bcolor", -1), 12635344);
    EXPECT_EQ(ini.ReadString("minggao", "fname", ""), "宋体");
    // No chart size was chosen: none is kept, so the next start fits the chart to its view again.
    EXPECT_FALSE(ini.ValueExists("panel", "fsize"));
    EXPECT_EQ(ini.ReadString("panel", "fName", ""), "宋体");
    EXPECT_EQ(ini.ReadInteger("address", "iProv", -1), 34);
    // A whole longitude is written without decimals.
    EXPECT_EQ(ini.ReadString("address", "fLong", ""), "120");
    EXPECT_EQ(ini.ReadInteger("address", "index4", 0), -1);
    EXPECT_FALSE(ini.ValueExists("window", "skined"));
    EXPECT_FALSE(ini.SectionExists("CommAddr"));
}

TEST_F(MainWindowTest, RestartRestoresBoundsStateAndPanel) {
    {
        IniFile ini = zdinit();
        ini.WriteInteger("window", "left", 30);
        ini.WriteInteger("window", "top", 40);
        ini.WriteInteger("window", "width", 700);
        ini.WriteInteger("window", "height", 500);
        ini.WriteInteger("window", "iPanStyle", 1);
        ini.WriteInteger("address", "iProv", 1);
        ini.WriteInteger("address", "iCity", 1);
        ini.WriteString("address", "name", "北京市-海淀区");
        ini.WriteFloat("address", "fLong", 116.4f);
        ini.WriteFloat("address", "fLat", 39.9f);
        ini.WriteInteger("address", "index0", 3);
        ini.WriteInteger("tree", "showStyle", 1);
        ini.WriteInteger("tree", "sort", 3);
    }
    TFrmMain& w = start();
    EXPECT_EQ(w.pos(), QPoint(30, 40));
    EXPECT_EQ(w.size(), QSize(700, 500));
    EXPECT_EQ(w.CboPanStyle->currentIndex(), 1);
    EXPECT_EQ(w.CboProv->currentText(), "北京市");
    EXPECT_EQ(w.CboCity->currentText(), "海淀区");
    EXPECT_EQ(w.inputRecord.addrName, "北京市-海淀区");
    // The saved place index wins over the one the city lists would set.
    EXPECT_EQ(w.inputRecord.index[0], 3);  // the saved place wins over the one the lists set
    EXPECT_FLOAT_EQ(w.inputRecord.fLong, 116.4f);
    QStringList ticked;
    for (QAction* a : w.pMenuShowStyle->actions())
        if (a->isChecked()) ticked << a->text();
    // Two entries are checked: the display style and the sort order.
    EXPECT_EQ(ticked, QStringList({"列表显示", "姓氏升序（a-z）"}));

    // Closing maximised keeps the normal bounds and writes the state.
    w.setWindowState(Qt::WindowMaximized);
    stop();
    IniFile ini = zdinit();
    EXPECT_EQ(ini.ReadInteger("window", "state", -1), 2);
    EXPECT_EQ(ini.ReadInteger("window", "left", -1), 30);
    EXPECT_EQ(ini.ReadInteger("window", "width", -1), 700);
    // The float 116.4f is not exact, and its widened value is written as this text.
    EXPECT_EQ(ini.ReadString("address", "fLong", ""), "116.400001525879");
    EXPECT_EQ(ini.ReadInteger("address", "index0", 0), 3);

    TFrmMain& again = start();
    EXPECT_TRUE(again.windowState() & Qt::WindowMaximized);
    // State 2 makes the next start open maximised.
    EXPECT_EQ(again.savedWindowState, 2);
}

TEST_F(MainWindowTest, SettingsEdgeValues) {
    struct Case {
        int treewid, pinghei, fsize, tree, pane, chart;
    } cases[] = {{10, 0, 6, 30, 20, 11}, {31, 21, 21, 31, 21, 11}, {200, 90, 7, 200, 90, 7}, {180, 80, 20, 180, 80, 20}};
    for (const Case& c : cases) {
        {
            IniFile ini = zdinit();
            // A stored width and height are written as well, so the window opens at those bounds
            // rather than maximised.
            ini.WriteInteger("window", "width", 900);
            ini.WriteInteger("window", "height", 700);
            ini.WriteInteger("window", "treewid", c.treewid);
            ini.WriteInteger("window", "pinghei", c.pinghei);
            ini.WriteInteger("panel", "fsize", c.fsize);
        }
        TFrmMain& w = start();
        EXPECT_EQ(w.Splitter1->sizes().value(0), c.tree) << c.treewid;
        EXPECT_EQ(w.Splitter2->sizes().value(1), c.pane) << c.pinghei;
        EXPECT_EQ(w.chartFontSize, c.chart) << c.fsize;
        stop();
    }
}

TEST_F(MainWindowTest, YearAfter2200ShowsAs2200) {
    // The fake clock gives year 2345, and both the year edit and its spinner stop at 2200.
    clock->set(LocalTime{2345, 1, 2, 3, 4});
    TFrmMain& w = start();
    EXPECT_EQ(w.EdtYear->text(), "2200");
    EXPECT_EQ(w.UpYear->position(), 2200);
}

// "-0 10" is read as degrees and minutes with the minus sign kept on zero degrees, giving −10/60.
// "51 30" gives 51.5.
TEST_F(MainWindowTest, CommonPlaceComesFromItsSectionWhenItExists) {
    {
        IniFile ini = zdinit();
        ini.WriteString("CommAddr", "name", "伦敦");
        ini.WriteString("CommAddr", "long", "-0 10");
        ini.WriteString("CommAddr", "lat", "51 30");
        ini.WriteInteger("address", "iProv", 34);
        ini.WriteString("address", "name", "别处");
    }
    start();
    EXPECT_EQ(AppTools.name, "伦敦");
    EXPECT_NEAR(AppTools.fLong, -10.0 / 60, 1e-6);
    EXPECT_FLOAT_EQ(AppTools.fLat, 51.5f);
    stop();
    // Closing never rewrites the section.
    EXPECT_EQ(zdinit().ReadString("CommAddr", "long", ""), "-0 10");
}

TEST_F(MainWindowTest, LastPlaceBecomesTheCommonPlaceOnlyWhenUnknown) {
    {
        IniFile ini = zdinit();
        // Province 1 is a known place, so the common place keeps its default. Province 34, the 未知地
        // entry from the defaults, hands over the last place's name and longitude instead.
        ini.WriteInteger("address", "iProv", 1);
        ini.WriteString("address", "name", "北京市-北京");
    }
    start();
    EXPECT_EQ(AppTools.name, "未知地");
    EXPECT_FLOAT_EQ(AppTools.fLong, 120.0f);
    stop();
    {
        IniFile ini = zdinit();
        ini.WriteInteger("address", "iProv", 34);
        ini.WriteString("address", "name", "某地");
        ini.WriteFloat("address", "fLong", 100.5);
    }
    start();
    EXPECT_EQ(AppTools.name, "某地");
    EXPECT_FLOAT_EQ(AppTools.fLong, 100.5f);
}

TEST_F(MainWindowTest, CityBeyondTheListSelectsTheFirstButTheRecordKeepsIt) {
    {
        IniFile ini = zdinit();
        // City row 7 lies beyond province 0's list. The list shows row 0 while the record keeps 7
        // and the saved name.
        ini.WriteInteger("address", "iProv", 0);
        ini.WriteInteger("address", "iCity", 7);
        ini.WriteString("address", "name", "福建省-某县");
    }
    TFrmMain& w = start();
    EXPECT_EQ(w.CboCity->currentIndex(), 0);
    EXPECT_EQ(w.inputRecord.iCity, 7);
    EXPECT_EQ(w.inputRecord.addrName, "福建省-某县");
}

TEST_F(MainWindowTest, SkinMenuListsSkinsAndRemembersTheChoice) {
    // Skins are listed by file name minus ".skn", dotted names included, followed by a separator
    // and 系统默认.
    dir->writeFile("skins/Mx1.skn", "QWidget { }");
    dir->writeFile("skins/blue.night.skn", "QWidget { }");
    {
        IniFile ini = zdinit();
        ini.WriteBool("window", "skined", true);
        ini.WriteString("window", "skinname", "gone");
    }
    TFrmMain& w = start();
    EXPECT_EQ(captions(w.Opt_Skin), QStringList({"Mx1", "blue.night", "-", "系统默认"}));
    // The saved skin "gone" has no file, so no entry is checked.
    EXPECT_TRUE(checkedText(w.Opt_Skin).isEmpty());  // a missing skin file ticks nothing

    QAction* blue = w.Opt_Skin->actions().at(1);
    w.SkinMenuClick(blue);
    EXPECT_TRUE(fake->texts().empty());  // a dotted name finds its own file
    EXPECT_EQ(zdinit().ReadString("window", "skinname", ""), "blue.night");
    EXPECT_TRUE(zdinit().ReadBool("window", "skined", false));
    // The last entry, 系统默认, turns skined off.
    w.SkinMenuClick(w.Opt_Skin->actions().back());
    EXPECT_FALSE(zdinit().ReadBool("window", "skined", true));

    std::remove((dir->path() + "skins/Mx1.skn").c_str());
    // Choosing a skin whose file was deleted after start shows the lost-file message.
    w.SkinMenuClick(w.Opt_Skin->actions().at(0));
    ASSERT_EQ(fake->texts().size(), 1u);
    EXPECT_EQ(fake->texts()[0], "对应的皮肤文件已经丢失，请关闭软件，再重新打开软件！");
    // The style sheet is application-wide, so it is cleared here.
    qApp->setStyleSheet(QString());
}

TEST_F(MainWindowTest, SavedSkinNameNeverLeavesTheSkinFolder) {
    dir->writeFile("dat/stolen.skn", "QWidget { color: red; }");
    {
        IniFile ini = zdinit();
        ini.WriteBool("window", "skined", true);
        // The saved name climbs out of skins/. Neither the skin data nor the application style
        // sheet takes the file's contents.
        ini.WriteString("window", "skinname", "../dat/stolen");
    }
    TFrmMain& w = start();
    EXPECT_TRUE(w.SkinData->StyleSheet().isEmpty());
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
    qApp->setStyleSheet(QString());
}

TEST_F(MainWindowTest, NoToTheCloseQuestionKeepsTheWindowAndWritesNothing) {
    TFrmMain& w = start();
    fake->messageAnswers.push_back(MsgResult::No);
    // No to the question leaves close() false, the settings object in place and no window section
    // written.
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    EXPECT_NE(ZdInitIni, nullptr);
    EXPECT_FALSE(zdinit().SectionExists("window"));
    ASSERT_FALSE(fake->calls.empty());
    EXPECT_EQ(fake->calls.back().text, "确定要关闭软件吗？");
    EXPECT_EQ(fake->calls.back().caption, "关闭");
}

TEST_F(MainWindowTest, DocumentMenuHasOneSubmenuPerPlainFolder) {
    // 命理 and 空 become submenus, while the dotted folder 资料.旧 does not. 命理 lists a.HTM but not the
    // .jpg.
    dir->writeFile("doc/命理/a.HTM", "<p>x</p>");
    dir->writeFile("doc/命理/b.jpg", "x");
    dir->writeFile("doc/资料.旧/c.txt", "x");
    dir->writeFile("doc/空/readme.md", "x");
    TFrmMain& w = start();
    QStringList subs;
    QMenu* mingli = nullptr;
    for (QAction* a : w.MenuKnow->actions())
        if (a->menu()) {
            subs << a->text();
            if (a->text() == "命理") mingli = a->menu();
        }
    EXPECT_EQ(subs, QStringList({"命理", "空"}));
    ASSERT_NE(mingli, nullptr);
    EXPECT_EQ(captions(mingli), QStringList({"a.HTM"}));
}

TEST_F(MainWindowTest, FontStepScalesThePanelsButNotThePictureOrTheReadingPane) {
    // The font step 3 is read from set.ini. It widens Panel2 and raises the name edit to 12
    // points, while the chart picture stays at 9 and the reading pane at 10.
    IniFile(dir->dat("set.ini")).WriteInteger("set", "iFontSizeVar", 3);
    TFrmMain& w = start();
    EXPECT_GT(w.Panel2->width(), 120);
    EXPECT_EQ(w.EdtName->font().pointSize(), 12);
    EXPECT_EQ(w.Img->font().pointSize(), 9);
    EXPECT_EQ(w.Redt->font().pointSize(), 10);  // the settings set it after the scaling
}
