// Saving, opening, deleting, moving and new cases; the loader; the case dialogs.
#include <sqlite3.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPdfDocument>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QWindow>
#include <fstream>
#include <set>
#include <iterator>

#include "app/ChartImage.h"
#include "app/PrintPreview.h"
#include "cases/CaseDialogs.h"
#include "entry/QuickEntryWindow.h"
#include "platform/FileWrite.h"
#include "platform/QtText.h"
#include "platform/RichTextFile.h"
#include "platform/Text.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/cases/FileTimeClock.h"
#include "tests/support/KeptFileReader.h"
#include "tests/support/SmallFileSystem.h"

namespace fs = std::filesystem;

namespace {

// The category dialog answers with its first category, as a plain OK does.
void chooseFirstCategory() {
    modal::setHook("FrmFenLei", [](QDialog* d) {
        auto* f = static_cast<TFrmFenLei*>(d);
        f->FormShow();
        f->BtnokClick();
        return f->result();
    });
}

void castPerson(TFrmMain& w, const char* name, int year, int month, int day, int hour, int minute) {
    w.EdtName->setText(name);
    w.EdtYear->setText(QString::number(year));
    w.CboM->setCurrentIndex(month - 1);
    w.CboD->setCurrentIndex(day - 1);
    w.CboH->setCurrentIndex(hour);
    w.CboMinute->setCurrentIndex(minute);
    w.BtnpaiClick();
}

void typeComment(TFrmMain& w, const QString& t) {
    QTextCursor c(w.RedtPingYu->document());
    c.movePosition(QTextCursor::End);
    c.insertText(t);
}

void select(TFrmMain& w, int id) {
    QTreeWidgetItem* node = w.FindCaseNode(id);
    ASSERT_NE(node, nullptr) << id;
    w.Tree->setCurrentItem(node);
}

bool waitUntilIdle(TFrmMain& w) {
    QElapsedTimer t;
    t.start();
    while (w.treeBusy && t.elapsed() < 60000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    return !w.treeBusy;
}

QString commentOnDisk(const std::string& path) {
    QTextDocument doc;
    rich_text_file::Load(path, &doc);
    return doc.toPlainText();
}

// Press, release and double click at the middle of the node, as the mouse gives them.
void doubleClick(QTreeWidget* tree, QTreeWidgetItem* node) {
    const QPoint at = tree->visualItemRect(node).center();
    for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                           QEvent::MouseButtonRelease}) {
        QMouseEvent e(t, at, tree->viewport()->mapToGlobal(at), Qt::LeftButton,
                      t == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree->viewport(), &e);
    }
}

// A right click on the widget at the middle of its rectangle (a tree: of the node), as the mouse gives it.
void rightClick(QAbstractScrollArea* area, QPoint at) {
    QContextMenuEvent e(QContextMenuEvent::Mouse, at, area->viewport()->mapToGlobal(at));
    QApplication::sendEvent(area->viewport(), &e);
}

// The pointer onto the submenu's item of the open menu: true when the submenu's window comes up and is
// mapped (the popup is at once; the mapping comes through the event loop).
bool submenuOpens(QMenu* menu, QMenu* submenu) {
    if (!menu->isVisible()) return false;
    menu->setActiveAction(submenu->menuAction());
    QElapsedTimer t;
    t.start();
    while (submenu->isVisible() && !(submenu->windowHandle() && submenu->windowHandle()->isExposed()) &&
           t.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    const bool open = submenu->isVisible() && submenu->windowHandle()->isExposed() && !submenu->size().isEmpty();
    menu->hide();
    QApplication::processEvents();
    return open;
}

}  // namespace

// A double click opens or closes a category and opens a case.
TEST_F(MainWindowTest, DoubleClickTogglesACategoryAndOpensACase) {
    seedCases(2);
    TFrmMain& w = start();
    ASSERT_EQ(w.Tree->topLevelItemCount(), 1);
    QTreeWidgetItem* family = w.Tree->topLevelItem(0);
    ASSERT_EQ(family->text(0), "家人");
    const bool open = family->isExpanded();
    doubleClick(w.Tree, family);
    EXPECT_NE(family->isExpanded(), open);
    doubleClick(w.Tree, family);
    EXPECT_EQ(family->isExpanded(), open);
    EXPECT_TRUE(fake->calls.empty()) << fake->calls.front().text;

    family->setExpanded(true);
    QTreeWidgetItem* node = w.FindCaseNode(2);
    ASSERT_NE(node, nullptr);
    doubleClick(w.Tree, node);
    EXPECT_TRUE(w.bChartValid);
    EXPECT_EQ(w.iCaseId, 2);
    EXPECT_EQ(w.EdtName->text(), "人2");
}

// Cast, save, edit the comment, new case, reopen, restart: the comment and the tree survive.
TEST_F(MainWindowTest, CasesMainRoad) {
    chooseFirstCategory();
    TFrmMain& w = start();
    EXPECT_EQ(w.SaveCase(), -1);
    EXPECT_EQ(fake->texts().back(), "请先排一个正确的盘后再保存");

    castPerson(w, "甲", 1990, 5, 1, 8, 5);
    ASSERT_TRUE(w.bChartValid);
    ASSERT_EQ(w.SaveCase(), 1);
    EXPECT_EQ(RecordBase->LastId(), 1);
    const std::string file = dir->path() + "Terav_f/甲_199005010805.rtf";
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(w.BtoSave->text(), "存旧");
    QTreeWidgetItem* node = w.FindCaseNode(1);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(ss(node->text(0)), "甲        公1990-05-01 08:05");  // padded to 8 bytes, then two blanks
    EXPECT_EQ(node->parent()->text(0), "家人");
    EXPECT_EQ(w.caseCount, 1);

    // The same person again is a second case with the next free comment file.
    w.ResetCase();
    castPerson(w, "甲", 1990, 5, 1, 8, 5);
    ASSERT_EQ(w.SaveCase(), 1);
    EXPECT_TRUE(fs::exists(dir->path() + "Terav_f/甲_199005010805_0.rtf"));
    w.ResetCase();
    select(w, 1);
    w.pop_ming_paiClick();
    ASSERT_TRUE(w.bChartValid);

    typeComment(w, "命宫紫微，'好'格");
    fake->calls.clear();
    fake->messageAnswers.push_back(MsgResult::Yes);
    ASSERT_EQ(w.SaveCase(), 1);
    EXPECT_EQ(fake->calls.front().text, "要修改“甲”这条记录吗？");
    EXPECT_EQ(fake->texts().back(), "已保存编辑后的命例。");
    EXPECT_TRUE(commentOnDisk(file).contains("命宫紫微，'好'格"));
    TRecordData stored;
    ASSERT_TRUE(RecordBase->LoadRecord(1, &stored));
    EXPECT_NE(stored.remarkText.find("命宫紫微，好格"), std::string::npos) << "quotes dropped from the text";

    fake->messageAnswers.push_back(MsgResult::Yes);
    w.BtoNewClick();
    EXPECT_EQ(w.RedtPingYu->toPlainText(), "输入自己的评语：");
    EXPECT_EQ(w.BtoSave->text(), "存新");
    EXPECT_FALSE(w.bChartValid);

    select(w, 1);
    w.pop_ming_paiClick();
    EXPECT_TRUE(w.bChartValid);
    EXPECT_TRUE(w.RedtPingYu->toPlainText().contains("命宫紫微，'好'格"));
    EXPECT_EQ(w.EdtYear->text(), "1990");
    EXPECT_EQ(w.CboM->currentIndex(), 4);
    EXPECT_EQ(w.CboMinute->currentIndex(), 5);
    EXPECT_EQ(w.BtoSave->text(), "存旧");

    stop();
    TFrmMain& again = start();
    EXPECT_EQ(again.caseCount, 2);
    select(again, 1);
    again.pop_ming_paiClick();
    EXPECT_TRUE(again.RedtPingYu->toPlainText().contains("命宫紫微，'好'格"));
}

// An edited comment is offered at close, before a cast and on opening another case; the answer Yes
// stores it, also when the chart no longer casts.
TEST_F(MainWindowTest, EditedCommentIsKept) {
    chooseFirstCategory();
    TFrmMain& w = start();
    castPerson(w, "乙", 1985, 3, 12, 8, 30);
    ASSERT_EQ(w.SaveCase(), 1);
    const std::string file = w.CommentFile;

    // A refused year leaves the chart not valid; the comment is still stored when asked.
    typeComment(w, "第一条");
    w.EdtYear->setText("0");
    w.BtnpaiClick();
    EXPECT_FALSE(w.bChartValid);
    typeComment(w, "第二条");
    fake->calls.clear();
    fake->messageAnswers = {MsgResult::Yes, MsgResult::Yes};  // close, keep the comment
    w.close();
    QApplication::processEvents();
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(commentOnDisk(file).contains("第一条第二条"));
    TRecordData stored;
    ASSERT_TRUE(RecordBase->LoadRecord(1, &stored));
    EXPECT_EQ(stored.date[0], 1985) << "the panel's refused data were not stored";
}

// Another person's birth data, pasted or quick-entered while a case is open, start a new case:
// 存新 adds that person and the opened case keeps its own birth. The opened person's own data,
// pasted back, stay with the opened case. The tree marks the opened case only while it is the shown one.
TEST_F(MainWindowTest, AnotherPersonsDataStartANewCase) {
    chooseFirstCategory();
    TFrmMain& w = start();
    castPerson(w, "王小明", 1980, 1, 2, 3, 4);
    ASSERT_EQ(w.SaveCase(), 1);
    w.ResetCase();
    select(w, 1);
    w.pop_ming_paiClick();
    ASSERT_TRUE(w.bCaseStored);
    // The tree marks the shown case while it is shown, and no longer once another person's is.
    auto marked = [&w] {
        const QList<QTreeWidgetItem*> selected = w.Tree->selectedItems();
        return w.Tree->currentItem() && selected == QList<QTreeWidgetItem*>{w.Tree->currentItem()}
                   ? w.GetNodeCaseId(w.Tree->currentItem())
                   : selected.isEmpty() && !w.Tree->currentItem() ? 0 : -1;
    };
    ASSERT_EQ(marked(), 1);

    // The comment edited on 王小明 is offered before the new case replaces it.
    typeComment(w, "王小明的评语");
    QGuiApplication::clipboard()->setText("orvane_mingli_data#1990 6 7 8 9 1#0#李四#0 1");
    fake->calls.clear();
    fake->messageAnswers = {MsgResult::Yes, MsgResult::Yes};  // keep the comment, update 王小明
    w.N26->trigger();
    EXPECT_EQ(fake->texts(), (std::vector<std::string>{"当前评语文本已改变，要保存吗？", "要修改“王小明”这条记录吗？",
                                                       "已保存编辑后的命例。", "成功粘贴命理参数！"}));
    EXPECT_FALSE(w.bCaseStored);
    EXPECT_EQ(marked(), 0);
    EXPECT_EQ(w.BtoSave->text(), "存新");
    EXPECT_EQ(w.RedtPingYu->toPlainText(), "输入自己的评语：");
    w.BtnpaiClick();
    ASSERT_TRUE(w.bChartValid);
    ASSERT_EQ(w.SaveCase(), 1);
    EXPECT_EQ(RecordBase->LastId(), 2);
    TRecordData a, b;
    ASSERT_TRUE(RecordBase->LoadRecord(1, &a));
    ASSERT_TRUE(RecordBase->LoadRecord(2, &b));
    EXPECT_EQ(a.name, "王小明");
    EXPECT_EQ(a.date[0], 1980);
    EXPECT_NE(a.remarkText.find("王小明的评语"), std::string::npos);
    EXPECT_EQ(b.name, "李四");
    EXPECT_EQ(b.date[0], 1990);

    // 王小明's own data with a corrected minute: 存旧 updates 王小明.
    select(w, 1);
    w.pop_ming_paiClick();
    QGuiApplication::clipboard()->setText("orvane_mingli_data#1980 1 2 3 30 1#1#王小明#0 1");
    w.N26->trigger();
    EXPECT_TRUE(w.bCaseStored);
    EXPECT_EQ(marked(), 1);
    w.BtnpaiClick();
    fake->messageAnswers.push_back(MsgResult::Yes);
    ASSERT_EQ(w.SaveCase(), 1);
    ASSERT_TRUE(RecordBase->LoadRecord(1, &a));
    EXPECT_EQ(a.date[4], 30);
    EXPECT_EQ(RecordBase->LastId(), 2);

    // Quick entry of free text asks about an edited comment before its new case too.
    typeComment(w, "再补一句");
    modal::setHook("FrmFastDate", [](QDialog* d) {
        auto* q = static_cast<TFrmFastDate*>(d);
        q->MeoIn->setPlainText("赵六 女 1975年4月5日6时");
        q->BitBtn3Click();
        return q->result();
    });
    fake->messageAnswers = {MsgResult::Yes, MsgResult::Yes, MsgResult::Yes};  // cast it, keep, update
    w.BtoFast->click();
    EXPECT_FALSE(w.bCaseStored);
    EXPECT_EQ(marked(), 0);
    EXPECT_EQ(w.inputRecord.name, "赵六");
    ASSERT_TRUE(RecordBase->LoadRecord(1, &a));
    EXPECT_NE(a.remarkText.find("再补一句"), std::string::npos);
}

// A bold comment does not carry into the starting text of the next case, nor into what is typed
// there and stored in its remark file.
TEST_F(MainWindowTest, NewCaseCommentStartsInThePanesFormat) {
    chooseFirstCategory();
    TFrmMain& w = start();
    auto anyBold = [](const QTextDocument& doc) {
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
            for (auto f = b.begin(); !f.atEnd(); ++f)
                if (f.fragment().charFormat().fontWeight() > QFont::Normal) return true;
        return false;
    };
    castPerson(w, "甲", 1990, 5, 1, 8, 5);
    ASSERT_EQ(w.SaveCase(), 1);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    w.RedtPingYu->moveCursor(QTextCursor::End);
    w.RedtPingYu->mergeCurrentCharFormat(bold);
    w.RedtPingYu->insertPlainText("要点");
    ASSERT_TRUE(anyBold(*w.RedtPingYu->document()));

    fake->messageAnswers = {MsgResult::Yes, MsgResult::No};  // new case, do not keep the comment
    w.BtoNewClick();
    EXPECT_EQ(w.RedtPingYu->toPlainText(), "输入自己的评语：");
    EXPECT_FALSE(anyBold(*w.RedtPingYu->document()));
    EXPECT_LE(w.RedtPingYu->currentCharFormat().fontWeight(), QFont::Normal);

    w.RedtPingYu->moveCursor(QTextCursor::End);
    w.RedtPingYu->insertPlainText("乙的评语");
    castPerson(w, "乙", 1991, 6, 2, 9, 6);
    ASSERT_EQ(w.SaveCase(), 1);
    QTextDocument saved;
    ASSERT_TRUE(rich_text_file::Load(w.CommentFile, &saved));
    EXPECT_EQ(saved.toPlainText(), "输入自己的评语：乙的评语");
    EXPECT_FALSE(anyBold(saved));
}

TEST_F(MainWindowTest, DeleteAndMoveCases) {
    seedCases(3, 3, {}, [](int i, TRecordData& r) { r.className = i == 3 ? "亲戚朋友" : "家人"; });
    for (int i = 1; i <= 3; ++i) ASSERT_TRUE(file_write::replaceFile(dir->path() + "Terav_f/" + strfmt("人%d_x.rtf", i), "{\\rtf1 x}"));
    TFrmMain& w = start();
    ASSERT_EQ(w.caseCount, 3);

    // A category node is not a case.
    w.Tree->setCurrentItem(w.Tree->topLevelItem(0));
    w.pop_ming_deleteClick();
    w.pop_ming_paiClick();
    EXPECT_EQ(fake->texts(), (std::vector<std::string>{"请先选择一个案例！", "请先选择一个命例！"}));

    // Moving case 1 to 亲戚朋友: the submenu lists the other categories only.
    select(w, 1);
    w.TreeMouseDown();
    ASSERT_EQ(w.pop_ming_move->actions().size(), 1);
    EXPECT_EQ(w.pop_ming_move->actions()[0]->text(), "亲戚朋友");
    w.MoveCaseClick(w.pop_ming_move->actions()[0]);
    EXPECT_EQ(w.FindCaseNode(1)->parent()->text(0), "亲戚朋友");
    TRecordData r;
    ASSERT_TRUE(RecordBase->LoadRecord(1, &r));
    EXPECT_EQ(r.className, "亲戚朋友");

    // Deleting another case asks once; the shown one twice and ends the stored state.
    fake->calls.clear();
    select(w, 2);
    fake->messageAnswers.push_back(MsgResult::Yes);
    w.pop_ming_deleteClick();
    EXPECT_EQ(fake->calls.size(), 1u);
    EXPECT_EQ(fake->calls[0].text, "确定要删除“人2”这个命例吗？");
    EXPECT_EQ(fake->calls[0].defaultButton, MsgResult::No);
    EXPECT_EQ(w.FindCaseNode(2), nullptr);
    EXPECT_FALSE(RecordBase->LoadRecord(2, &r));
    EXPECT_FALSE(fs::exists(dir->path() + "Terav_f/人2_x.rtf"));
    EXPECT_EQ(w.caseCount, 2);

    select(w, 3);
    w.pop_ming_paiClick();
    ASSERT_TRUE(w.bCaseStored);
    fake->calls.clear();
    fake->messageAnswers = {MsgResult::Yes, MsgResult::Yes};
    w.pop_ming_deleteClick();
    ASSERT_EQ(fake->calls.size(), 2u);
    EXPECT_EQ(fake->calls[1].text, "确定要删除当前正在查看的案例吗？");
    EXPECT_FALSE(w.bCaseStored);
    EXPECT_FALSE(w.bChartValid);
    EXPECT_TRUE(w.Img->IsStale());
    EXPECT_EQ(w.BtoSave->text(), "存新");
    EXPECT_TRUE(w.Redt->toPlainText().isEmpty());
    EXPECT_EQ(w.caseCount, 1);
}

// What this guards against: a submenu popped up while it listed nothing took an empty size, and its
// window was never mapped again once items came: 移动到 stayed dead until a restart after the pointer had
// rested on it in 列表显示 or with one category, and 流年断语 after it had before the first cast. Now each
// is greyed while empty and opens as soon as it lists something.
TEST_F(MainWindowTest, SubmenusOpenOnceTheyListSomethingAfterBeingEmpty) {
    seedCases(2);  // both in 家人
    TFrmMain& w = start();
    auto treeMenuMoveOpens = [&](int id) {
        select(w, id);
        rightClick(w.Tree, w.Tree->visualItemRect(w.Tree->currentItem()).center());
        return submenuOpens(w.PopMingLi, w.pop_ming_move);
    };
    auto readingMenuOpens = [&] {
        rightClick(w.Redt, QPoint(20, 20));
        return submenuOpens(w.PopTerav, w.Menu_LiuExplain);
    };
    // Empty: one category in the tree, no chart yet.
    EXPECT_FALSE(treeMenuMoveOpens(1));
    EXPECT_FALSE(w.pop_ming_move->menuAction()->isEnabled());
    EXPECT_FALSE(readingMenuOpens());
    EXPECT_FALSE(w.Menu_LiuExplain->menuAction()->isEnabled());

    // A cast fills 流年断语; a save into 亲戚朋友 gives the tree a second category.
    modal::setHook("FrmFenLei", [](QDialog* d) {
        auto* f = static_cast<TFrmFenLei*>(d);
        f->FormShow();
        f->CboFenLei->setCurrentText("亲戚朋友");
        f->BtnokClick();
        return f->result();
    });
    castPerson(w, "丙", 1990, 5, 1, 8, 5);
    ASSERT_EQ(w.SaveCase(), 1);
    EXPECT_TRUE(readingMenuOpens());
    EXPECT_TRUE(treeMenuMoveOpens(1));
    ASSERT_EQ(w.pop_ming_move->actions().size(), 1);
    EXPECT_EQ(w.pop_ming_move->actions()[0]->text(), "亲戚朋友");

    // The list view lists nothing to move to; back in the category view the submenu opens again.
    auto style = [&](const char* caption) {
        for (QAction* a : w.pMenuShowStyle->actions())
            if (a->text() == caption) w.ShowStyleClick(a);
    };
    style("列表显示");
    ASSERT_EQ(w.treeStyle, 1);
    EXPECT_FALSE(treeMenuMoveOpens(1));
    EXPECT_FALSE(w.pop_ming_move->menuAction()->isEnabled());
    style("分类显示");
    ASSERT_EQ(w.treeStyle, 0);
    EXPECT_TRUE(treeMenuMoveOpens(1));
    EXPECT_TRUE(w.pop_ming_move->menuAction()->isEnabled());
}

// A case deleted from the tree while another program reads the kept remark texts (a database browser,
// a backup tool): once the reader lets go, the window's timer copies the delete's drop into the kept
// file with no search and no write, and no file under dat/ keeps the deleted case's words.
TEST_F(MainWindowTest, AReaderOfTheKeptTextsHoldsADeletedCasesWordsOnlyUntilItLetsGo) {
    seedCases(3);
    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE(file_write::replaceFile(dir->path() + "Terav_f/" + strfmt("人%d_x.rtf", i),
                                            strfmt("{\\rtf1 remark%d secretword%d}", i, i)));
    auto datFilesHolding = [&](const std::string& word) { return ::datFilesHolding(dir->path(), word); };
    TFrmMain& w = start();
    {
        const ClockAt filesLongUnchanged;
        std::vector<int> ids;
        ASSERT_TRUE(RecordBase->FuzzySearch({"secretword"}, ids)) << RecordBase->lastMessage;
        ASSERT_EQ(ids, (std::vector<int>{1, 2, 3}));
    }
    setAppClock(clock);
    ASSERT_EQ(datFilesHolding("secretword2"), std::vector<std::string>{"Terav_f.db"});
    KeptFileReader reader(dir->dat("Terav_f.db"));
    ASSERT_TRUE(reader.reading);
    select(w, 2);
    fake->messageAnswers.push_back(MsgResult::Yes);
    w.pop_ming_deleteClick();
    TRecordData r;
    EXPECT_FALSE(RecordBase->LoadRecord(2, &r));
    EXPECT_EQ(datFilesHolding("secretword2"), std::vector<std::string>{"Terav_f.db"}) << "held up by the reader";
    reader.LetGo();
    QElapsedTimer t;
    t.start();
    while (!datFilesHolding("secretword2").empty() && t.elapsed() < 60000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(datFilesHolding("secretword2"), std::vector<std::string>{});
    EXPECT_EQ(datFilesHolding("secretword3"), std::vector<std::string>{"Terav_f.db"});
}

// What this guards against: after a 存旧 whose row was written but whose comment file was not, the shown
// case kept the identity of the row before the save, and every later 存旧 of it was refused as changed
// by another program. Here the case is renamed while a folder stands at its comment file's name: the
// save says the file could not be written; once the folder is gone the next 存旧 stores the case and its
// comment, and the tree opens it.
TEST_F(MainWindowTest, ACommentFileThatCouldNotBeWrittenLeavesTheShownCaseOnItsRow) {
    chooseFirstCategory();
    TFrmMain& w = start();
    castPerson(w, "甲一", 1990, 5, 1, 8, 5);
    ASSERT_EQ(w.SaveCase(), 1);
    const std::string file = w.CommentFile;
    w.EdtName->setText("甲改");
    w.BtnpaiClick();
    ASSERT_TRUE(w.bCaseStored);
    fs::remove(file);
    fs::create_directory(file);
    fake->calls.clear();
    fake->messageAnswers = {MsgResult::Yes};
    EXPECT_EQ(w.SaveCase(), -1);
    EXPECT_EQ(fake->texts(),
              (std::vector<std::string>{"要修改“甲一”这条记录吗？", "评语文件无法保存：" + file + "（这是一个文件夹）"}));
    TRecordData r;
    ASSERT_TRUE(RecordBase->LoadRecord(1, &r));
    EXPECT_EQ(r.name, "甲改");
    EXPECT_EQ(ss(w.FindCaseNode(1)->text(0)).substr(0, 6), "甲改");

    fs::remove(file);
    typeComment(w, "改名以后的评语");
    fake->calls.clear();
    fake->messageAnswers = {MsgResult::Yes};
    EXPECT_EQ(w.SaveCase(), 1);
    EXPECT_EQ(fake->texts(), (std::vector<std::string>{"要修改“甲改”这条记录吗？", "已保存编辑后的命例。"}));
    EXPECT_TRUE(commentOnDisk(file).contains("改名以后的评语"));
    w.ResetCase();
    select(w, 1);
    fake->calls.clear();
    w.pop_ming_paiClick();
    EXPECT_TRUE(fake->calls.empty()) << fake->texts().front();
    EXPECT_EQ(w.iCaseId, 1);
    EXPECT_TRUE(w.RedtPingYu->toPlainText().contains("改名以后的评语"));
}

// What this guards against: a 存新 on a full disk left its remark file behind when the case could not be
// stored (a typed remark's words in a file no case names, and the next save took the stem "_0"), and a
// remark file that could not be written was reported without its cause. A program folder on a small
// file system, filled to several depths: each save stores the case with its remark file or neither,
// saying why; the files left are exactly the stems of the stored cases, taken in turn.
TEST_F(MainWindowTest, ANewCaseSavedOnAFullDiskLeavesNoFileAndSaysWhy) {
    SmallFileSystem disk(dir->path() + "disk/", false, "4m");
    if (!disk.mounted) GTEST_SKIP() << "no file system of the test's own could be mounted (only root may)";
    const std::string home = dir->path() + "disk/home/";
    for (const char* d : {"dat", "script", "doc", "skins", "Terav_f"}) fs::create_directories(home + d);
    fs::copy(dir->dat(), home + "dat", fs::copy_options::recursive);
    setenv("TERAV_HOME", home.c_str(), 1);  // the fixture's folder gives it back at the end
    chooseFirstCategory();
    TFrmMain& w = start();
    auto remarkFiles = [&] {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(home + "Terav_f")) names.insert(e.path().filename().string());
        return names;
    };
    auto storedCases = [&] {
        int n = 0;
        for (int id = 1; id <= RecordBase->LastId(); ++id) {
            TRecordData r;
            if (RecordBase->LoadRecord(id, &r)) ++n;
        }
        return n;
    };
    int stored = 0, fileRefused = 0, caseRefused = 0;
    for (const long long kb : {0, 4, 8, 12, 16, 20, 24, 32, 48, 64, 1024}) {
        SCOPED_TRACE(strfmt("%lld KB free", kb));
        ASSERT_TRUE(disk.leaveFree(kb << 10));
        castPerson(w, "李四", 1985, 3, 8, 9, 15);
        ASSERT_TRUE(w.bChartValid);
        typeComment(w, "李四的评语");
        const std::set<std::string> filesBefore = remarkFiles();
        const int casesBefore = storedCases();
        fake->calls.clear();
        const int saved = w.SaveCase();
        if (saved == 1) {
            ++stored;
            EXPECT_EQ(storedCases(), casesBefore + 1);
            EXPECT_TRUE(commentOnDisk(w.CommentFile).contains("李四的评语"));
            fake->messageAnswers = {MsgResult::Yes};  // a new case
            w.BtoNewClick();
            continue;
        }
        ASSERT_EQ(saved, -1);
        EXPECT_FALSE(w.bCaseStored);
        EXPECT_EQ(w.BtoSave->text(), "存新");
        EXPECT_EQ(storedCases(), casesBefore);
        EXPECT_EQ(remarkFiles(), filesBefore);
        ASSERT_EQ(fake->texts().size(), 1u);
        const std::string message = fake->texts()[0];
        if (message.rfind("评语文件无法保存：" + home + "Terav_f/李四_198503080915", 0) == 0) {
            ++fileRefused;
            EXPECT_TRUE(message.ends_with(".rtf（磁盘空间不足）")) << message;
        } else {
            ++caseRefused;
            EXPECT_TRUE(message.rfind("无法保存案例！\n", 0) == 0 || message.rfind("无法更新主键id！\n", 0) == 0) << message;
            EXPECT_NE(message.find("磁盘空间不足"), std::string::npos) << message;
        }
    }
    EXPECT_GT(fileRefused, 0);
    EXPECT_GT(caseRefused, 0);
    ASSERT_GT(stored, 0);
    std::set<std::string> expected = {"李四_198503080915.rtf"};
    for (int k = 0; k + 1 < stored; ++k) expected.insert(strfmt("李四_198503080915_%d.rtf", k));
    EXPECT_EQ(remarkFiles(), expected);
    stop();
}

// What this guards against: the tree told a node's case by its caption and a write by id by the case's
// name and remark stem, so a case was refused as another when what the node showed differed from the
// row as read: after another instance corrected its birth time, and for a name over 20 GBK bytes stored
// in full (six Hangul syllables and two digits are 26; a load cuts them to 20). Now both keep the name
// and stem as a load reads them: opening, moving and deleting from the tree reach the case, and only a
// case that is another one now is refused.
TEST_F(MainWindowTest, TheTreeReachesItsCasesByTheNameAndStemTheyWereReadWith) {
    const std::string name = "가나다라마바91";
    ASSERT_GT(text::gbkLength(name), 20);
    seedCases(4, 4, {}, [&](int i, TRecordData& r) {
        r.className = i == 1 ? "亲戚朋友" : "家人";
        if (i == 2) r.name = name;  // as another program or an import stores it, whole
    });
    TFrmMain& w = start();
    MRecordBase other;  // another instance on the same folder
    ASSERT_EQ(other.Open(dir->dat("Terav.db"), false), 0);
    auto changeInOther = [&](int id, const std::function<void(TRecordData&)>& change) {
        TRecordData r;
        ASSERT_TRUE(other.LoadRecord(id, &r));
        change(r);
        ASSERT_TRUE(other.UpdateRecord(id, &r));
    };

    // Case 2 under its long name, its birth minute corrected by the other instance: opened as it is now.
    changeInOther(2, [](TRecordData& r) { r.date[4] = 45; });
    select(w, 2);
    fake->calls.clear();
    w.pop_ming_paiClick();
    EXPECT_TRUE(fake->calls.empty()) << fake->texts().front();
    EXPECT_EQ(w.iCaseId, 2);
    EXPECT_TRUE(w.bChartValid);
    EXPECT_EQ(w.CboMinute->currentIndex(), 45);
    fake->messageAnswers = {MsgResult::Yes};
    EXPECT_EQ(w.SaveCase(), 1);  // 存旧
    EXPECT_EQ(fake->texts().back(), "已保存编辑后的命例。");

    // Case 3, its hour corrected: moved and then deleted.
    changeInOther(3, [](TRecordData& r) { r.date[3] = 20; });
    select(w, 3);
    w.TreeMouseDown();
    ASSERT_EQ(w.pop_ming_move->actions().size(), 1);
    fake->calls.clear();
    w.MoveCaseClick(w.pop_ming_move->actions()[0]);
    EXPECT_TRUE(fake->calls.empty()) << fake->texts().front();
    TRecordData r;
    ASSERT_TRUE(RecordBase->LoadRecord(3, &r));
    EXPECT_EQ(r.className, "亲戚朋友");
    EXPECT_EQ(r.date[3], 20);
    ASSERT_NE(w.FindCaseNode(3), nullptr);
    EXPECT_EQ(w.FindCaseNode(3)->parent()->text(0), "亲戚朋友");
    changeInOther(3, [](TRecordData& r) { r.date[3] = 21; });
    select(w, 3);
    fake->messageAnswers = {MsgResult::Yes};
    w.pop_ming_deleteClick();
    EXPECT_EQ(fake->calls.size(), 1u);  // the question alone
    EXPECT_FALSE(RecordBase->LoadRecord(3, &r));
    EXPECT_EQ(w.FindCaseNode(3), nullptr);

    // Case 4 renamed by the other instance is another case to this tree: refused, and the tree read again.
    changeInOther(4, [](TRecordData& r) { r.name = "另一人"; });
    select(w, 4);
    fake->calls.clear();
    w.pop_ming_paiClick();
    EXPECT_EQ(fake->texts(), std::vector<std::string>{store_stamp::kReplacedMessage});
    EXPECT_EQ(ss(w.FindCaseNode(4)->text(0)).rfind("另一人", 0), 0u);

    // What the tree shows of case 2 is what a new start shows.
    const QString caption = w.FindCaseNode(2)->text(0);
    stop();
    TFrmMain& again = start();
    ASSERT_NE(again.FindCaseNode(2), nullptr);
    EXPECT_EQ(again.FindCaseNode(2)->text(0), caption);
}

// Another instance compacts the store while this window shows its cases: every id the window holds
// now means another case. 存旧, 删除, 移动到 and opening a case by such an id are refused and say why,
// no case changes, and the tree is read again from the new file; ids read from it work again.
TEST_F(MainWindowTest, WritesByIdAfterAnotherInstanceCompactedAreRefused) {
    seedCases(7, 7, {1, 3}, [](int i, TRecordData& r) { r.className = i == 5 ? "亲戚朋友" : "家人"; });
    TFrmMain& w = start();
    auto compact = [&] {
        MRecordBase other;
        ASSERT_EQ(other.Open(dir->dat("Terav.db"), false), 0);
        ASSERT_GT(other.Compact({}), 0) << other.lastMessage;
    };
    // Every case as "id name category remark", as the file holds it.
    auto cases = [&] {
        std::string all;
        for (int id = 1; id <= 7; ++id) {
            TRecordData r;
            if (RecordBase->LoadRecord(id, &r)) all += strfmt("%d %s %s %s|", id, r.name.c_str(), r.className.c_str(), r.remarkText.c_str());
        }
        return all;
    };
    auto expectRefusedAndReadAgain = [&](const std::string& before) {
        EXPECT_EQ(fake->texts().back(), store_stamp::kReplacedMessage);
        EXPECT_EQ(cases(), before);
        TRecordData r;
        for (int id = 1; id <= 5; ++id) {
            QTreeWidgetItem* node = w.FindCaseNode(id);
            ASSERT_NE(node, nullptr) << id;
            ASSERT_TRUE(RecordBase->LoadRecord(id, &r));
            EXPECT_TRUE(node->text(0).startsWith(qs(r.name + " "))) << id;
        }
        EXPECT_EQ(w.FindCaseNode(6), nullptr);
    };

    select(w, 6);
    w.pop_ming_paiClick();
    ASSERT_EQ(w.iCaseId, 6);
    typeComment(w, "改过");
    compact();  // 人2 1, 人4 2, 人5 3, 人6 4, 人7 5
    std::string before = cases();
    fake->messageAnswers = {MsgResult::Yes};
    EXPECT_EQ(w.SaveCase(), -1);
    expectRefusedAndReadAgain(before);

    // The shown case's node in the tree read again is id 4; the window still holds id 6.
    compact();
    before = cases();
    select(w, 4);
    fake->messageAnswers = {MsgResult::Yes, MsgResult::Yes};
    w.pop_ming_deleteClick();
    expectRefusedAndReadAgain(before);

    compact();
    before = cases();
    select(w, 1);
    w.TreeMouseDown();
    ASSERT_EQ(w.pop_ming_move->actions().size(), 1);
    w.MoveCaseClick(w.pop_ming_move->actions()[0]);
    expectRefusedAndReadAgain(before);

    compact();
    before = cases();
    select(w, 2);
    w.pop_ming_paiClick();
    expectRefusedAndReadAgain(before);
    EXPECT_EQ(w.iCaseId, 6);

    // Opened from the tree read again (the edited comment of the case shown before let go), a case
    // saves, moves and deletes as before.
    select(w, 2);
    fake->messageAnswers = {MsgResult::No};
    w.pop_ming_paiClick();
    ASSERT_EQ(w.iCaseId, 2);
    EXPECT_EQ(w.EdtName->text(), "人4");
    typeComment(w, "新评语");
    fake->messageAnswers = {MsgResult::Yes};
    EXPECT_EQ(w.SaveCase(), 1);
    EXPECT_EQ(fake->texts().back(), "已保存编辑后的命例。");
    select(w, 1);
    w.TreeMouseDown();
    w.MoveCaseClick(w.pop_ming_move->actions()[0]);
    select(w, 3);
    fake->messageAnswers = {MsgResult::Yes};
    w.pop_ming_deleteClick();
    EXPECT_EQ(cases().find("3 人5"), std::string::npos);
    TRecordData r;
    ASSERT_TRUE(RecordBase->LoadRecord(1, &r));
    EXPECT_EQ(r.className, "亲戚朋友");
    ASSERT_TRUE(RecordBase->LoadRecord(2, &r));
    EXPECT_NE(r.remarkText.find("新评语"), std::string::npos);
}

// A plain copy of the store taken before the window stored cases is put back in place (same inode,
// same mark), and another instance stores cases, which take the window's ids again. 移动到 and 删除 by
// the tree's stale ids, and 存旧, the comment's save and 删除 of the shown case, are refused and say
// why; the tree is read again from the file; no case changes. A case opened from that tree saves.
TEST_F(MainWindowTest, WritesByIdAfterAnOlderCopyWasPutBackAreRefused) {
    chooseFirstCategory();
    seedCases(5, 5, {}, [](int i, TRecordData& r) { r.className = i == 5 ? "亲戚朋友" : "家人"; });
    const std::string db = dir->dat("Terav.db");
    auto copyOf = [&] {
        std::ifstream in(db, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // In place, as a file manager copies over a file; then another instance stores cases.
    auto putBackAndAdd = [&](const std::string& copy, std::vector<const char*> names) {
        {
            std::ofstream out(db, std::ios::binary | std::ios::in | std::ios::trunc);
            out << copy;
        }
        MRecordBase other;
        ASSERT_EQ(other.Open(db, false), 0);
        for (const char* name : names) {
            TRecordData r;
            r.name = name;
            const int16_t date[5] = {1985, 3, 12, 8, 30};
            std::copy(std::begin(date), std::end(date), std::begin(r.date));
            other.MakeRemarkFileName(&r, r.remarkFile);
            ASSERT_GT(other.AddRecord(&r), 0);
        }
    };
    // As the file holds them (the window's connection may hold pages from before the copy came back).
    auto cases = [&] {
        MRecordBase fresh;
        EXPECT_EQ(fresh.Open(db, false), 0);
        std::string all;
        for (int id = 1; id <= 9; ++id) {
            TRecordData r;
            if (fresh.LoadRecord(id, &r)) all += strfmt("%d %s %s %s|", id, r.name.c_str(), r.className.c_str(), r.remarkText.c_str());
        }
        return all;
    };
    std::string before;
    auto expectRefused = [&] {
        ASSERT_FALSE(fake->texts().empty());
        EXPECT_EQ(fake->texts().back(), store_stamp::kReplacedMessage);
        EXPECT_EQ(cases(), before);
    };

    TFrmMain& w = start();
    std::string copy = copyOf();
    castPerson(w, "甲一", 1990, 5, 1, 8, 5);
    ASSERT_EQ(w.SaveCase(), 1);
    w.ResetCase();
    castPerson(w, "甲二", 1991, 6, 2, 9, 6);
    ASSERT_EQ(w.SaveCase(), 1);
    ASSERT_EQ(w.iCaseId, 7);
    // Three: the file's change counter then differs from the one the window's connection last saw.
    ASSERT_NO_FATAL_FAILURE(putBackAndAdd(copy, {"乙0", "乙1", "乙2"}));
    before = cases();
    ASSERT_NE(before.find("6 乙0"), std::string::npos);

    // The tree still shows 甲一 under id 6.
    select(w, 6);
    w.TreeMouseDown();
    ASSERT_FALSE(w.pop_ming_move->actions().isEmpty());
    w.MoveCaseClick(w.pop_ming_move->actions()[0]);
    expectRefused();
    ASSERT_NE(w.FindCaseNode(6), nullptr);
    EXPECT_TRUE(w.FindCaseNode(6)->text(0).startsWith("乙0"));

    // The shown case is 甲二 of id 7; the row under it is 乙1. A refusal makes what the window shows
    // the user's unsaved work: shown as stored again, it is refused at each of its writes.
    typeComment(w, "改过");
    fake->messageAnswers = {MsgResult::Yes};
    EXPECT_EQ(w.SaveCase(), -1);
    expectRefused();
    EXPECT_FALSE(w.bCaseStored);
    w.bCaseStored = true;
    w.bChartValid = false;
    fake->messageAnswers = {MsgResult::Yes};
    EXPECT_FALSE(w.SaveEditedComment());
    expectRefused();
    w.bCaseStored = true;
    select(w, 7);
    fake->messageAnswers = {MsgResult::Yes, MsgResult::Yes};
    w.pop_ming_deleteClick();
    expectRefused();

    // Again, a case the window stored and no longer shows; one case, so the change counter is the one
    // the window's connection last saw, and only the file itself tells.
    fake->messageAnswers = {MsgResult::No};  // the edited comment of 甲二 is let go
    w.ResetCase();
    copy = copyOf();
    castPerson(w, "甲三", 1992, 7, 3, 10, 7);
    ASSERT_EQ(w.SaveCase(), 1);
    ASSERT_EQ(w.iCaseId, 9);
    select(w, 1);
    w.pop_ming_paiClick();
    ASSERT_EQ(w.iCaseId, 1);
    ASSERT_NO_FATAL_FAILURE(putBackAndAdd(copy, {"乙3"}));
    before = cases();
    select(w, 9);
    fake->messageAnswers = {MsgResult::Yes};
    w.pop_ming_deleteClick();
    expectRefused();

    select(w, 7);
    w.pop_ming_paiClick();
    ASSERT_EQ(w.iCaseId, 7);
    EXPECT_EQ(w.EdtName->text(), "乙1");
    typeComment(w, "乙的评语");
    fake->messageAnswers = {MsgResult::Yes};
    EXPECT_EQ(w.SaveCase(), 1);
    EXPECT_NE(cases().find("7 乙1 临时保存 输入自己的评语：乙的评语|8 乙2"), std::string::npos) << cases();
    EXPECT_NE(cases().find("9 乙3"), std::string::npos) << cases();
}

// All cases load on the worker while the window answers; commands wait; the tree is rebuilt once.
TEST_F(MainWindowTest, LoaderReadsEveryCaseInTheBackground) {
    seedCases(2500, 2501, {7}, [](int, TRecordData&) {});
    TFrmMain& w = start();
    EXPECT_EQ(w.caseCount, 999) << "the newest thousand ids, 2501 never stored";
    w.pop_s_fullClick();
    EXPECT_EQ(fake->texts().back(), "记录总数有点多，确定后请等待操作完成！");
    EXPECT_TRUE(w.treeBusy);
    fake->calls.clear();
    EXPECT_EQ(w.SaveCase(), -1);
    w.pop_s_fullClick();
    EXPECT_EQ(fake->texts(), (std::vector<std::string>(2, "请等待案例加载完毕！")));
    ASSERT_TRUE(waitUntilIdle(w));
    EXPECT_EQ(w.caseCount, 2499);
    EXPECT_EQ(w.windowTitle(), "OrvaneTerav 3.9 ");
    std::vector<int> ids = w.GetTreeCaseIds();
    ASSERT_FALSE(ids.empty());
    EXPECT_EQ(ids.front(), 2500) << "newest first when unsorted";
}

// Closing while the loader runs stops and joins it, and the comment the user keeps is stored.
TEST_F(MainWindowTest, CloseDuringLoadingStopsTheLoaderAndKeepsTheComment) {
    seedCases(30000);
    chooseFirstCategory();
    TFrmMain& w = start();
    select(w, 30000);
    w.pop_ming_paiClick();
    ASSERT_TRUE(w.bChartValid);
    typeComment(w, "关闭前的评语");
    w.pop_s_fullClick();
    ASSERT_TRUE(w.LoaderRunning());
    // Stop loading, close, keep the comment, update the record.
    fake->messageAnswers = {MsgResult::Yes, MsgResult::Yes, MsgResult::Yes, MsgResult::Yes};
    w.close();
    QApplication::processEvents();
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.LoaderRunning());
    EXPECT_TRUE(commentOnDisk(w.CommentFile).contains("关闭前的评语"));
}

namespace {

// The case node whose caption begins with the name.
QTreeWidgetItem* nodeNamed(TFrmMain& w, const char* name) {
    for (QTreeWidgetItemIterator it(w.Tree); *it; ++it)
        if ((*it)->text(0).startsWith(QString::fromUtf8(name) + " ")) return *it;
    ADD_FAILURE() << "no node of " << name;
    return nullptr;
}

}  // namespace

// What this guards against: once the window had said that another program deleted the shown case (or
// that the file was another now: another instance's compaction gave the cases other ids), it still
// offered that case for saving: 存旧 stayed, and 新建, opening another case, restoring an unsaved chart
// and the close asked "当前评语文本已改变，要保存吗？", whose 是 got the same refusal and dropped the
// command. The chart and the comment shown are the user's unsaved work from then on: 存新 stores them
// as a new case; the rest go on without asking, the chart kept in the unsaved-chart list.
TEST_F(MainWindowTest, AShownCaseAnotherProgramTookAwayBecomesUnsavedWork) {
    struct Loss {
        const char* what;
        std::function<void(MRecordBase& other)> take;
        const char* said;
    };
    const Loss losses[] = {
        {"deleted", [](MRecordBase& other) { ASSERT_TRUE(other.DeleteRecord(3)); }, store_stamp::kDeletedMessage},
        {"renumbered", [](MRecordBase& other) { ASSERT_GT(other.Compact({}), 0) << other.lastMessage; },
         store_stamp::kReplacedMessage},
    };
    struct Then {
        const char* what;
        std::vector<std::string> asked;  // answered Yes
        std::function<void(TFrmMain&)> give;
        std::function<void(TFrmMain&)> check;
    };
    // The lost case's chart, kept for the run.
    const auto keptUnsaved = [](TFrmMain& w) {
        ASSERT_FALSE(w.unsavedCharts.empty());
        EXPECT_EQ(w.unsavedCharts.back().name, "人3");
    };
    const Then thens[] = {
        {"存新", {}, [](TFrmMain& w) { w.BtoSave->click(); },
         [](TFrmMain& w) {
             ASSERT_TRUE(w.bCaseStored);
             EXPECT_EQ(w.BtoSave->text(), "存旧");
             TRecordData r;
             ASSERT_TRUE(RecordBase->LoadRecord(w.iCaseId, &r));
             EXPECT_EQ(r.name, "人3");
             EXPECT_NE(r.remarkText.find("改过的评语"), std::string::npos) << r.remarkText;
         }},
        {"新建", {"确定要开始建立一个新案例吗?这将清除现有评语！"}, [](TFrmMain& w) { w.BtoNew->click(); },
         [&](TFrmMain& w) {
             EXPECT_FALSE(w.bChartValid);
             EXPECT_EQ(w.RedtPingYu->toPlainText(), "输入自己的评语：");
             keptUnsaved(w);
         }},
        {"opening another case", {},
         [](TFrmMain& w) {
             w.Tree->setCurrentItem(nodeNamed(w, "人4"));
             w.pop_ming_pai->trigger();
         },
         [&](TFrmMain& w) {
             EXPECT_TRUE(w.bCaseStored);
             EXPECT_EQ(w.storedRecord.name, "人4");
             keptUnsaved(w);
         }},
        {"restoring an unsaved chart", {"要恢复之前排盘过没有但是保存的案例吗？"},
         [](TFrmMain& w) { w.MenuForget->actions().front()->trigger(); },
         [](TFrmMain& w) {
             EXPECT_TRUE(w.bChartValid);
             EXPECT_FALSE(w.bCaseStored);
             EXPECT_EQ(w.inputRecord.name, "甲");
         }},
        {"closing the window", {"确定要关闭软件吗？"}, [](TFrmMain& w) { w.close(); },
         [](TFrmMain& w) { EXPECT_FALSE(w.isVisible()); }},
    };
    for (const Loss& loss : losses)
        for (const Then& then : thens) {
            SCOPED_TRACE(std::string(loss.what) + ", then " + then.what);
            dir.reset();
            dir = std::make_unique<TempAppDir>();
            writeAddressFile();
            // A gap before them, which a compaction closes.
            seedCases(4, 4, {1}, [](int, TRecordData&) {});
            chooseFirstCategory();
            TFrmMain& w = start();
            castPerson(w, "甲", 1990, 5, 1, 8, 5);
            select(w, 3);
            w.pop_ming_paiClick();  // 甲 goes to the unsaved charts
            ASSERT_TRUE(w.bCaseStored && w.bChartValid);
            typeComment(w, "改过的评语");
            {
                MRecordBase other;
                ASSERT_EQ(other.Open(dir->dat("Terav.db"), false), 0);
                loss.take(other);
            }
            fake->calls.clear();
            fake->messageAnswers = {MsgResult::Yes};
            w.BtoSave->click();  // 存旧
            EXPECT_EQ(fake->texts(), (std::vector<std::string>{"要修改“人3”这条记录吗？", loss.said}));
            EXPECT_EQ(w.BtoSave->text(), "存新");
            EXPECT_TRUE(w.bChartValid);
            EXPECT_TRUE(w.RedtPingYu->toPlainText().contains("改过的评语"));

            fake->calls.clear();
            fake->messageAnswers.assign(then.asked.size(), MsgResult::Yes);
            then.give(w);
            EXPECT_EQ(fake->texts(), then.asked);
            then.check(w);
            win.reset();
            process.reset();
        }
}

// What this guards against: the tree read again after "这个案例已被另一个打开的软件删除！" came back with
// every category folded and nothing chosen. The categories the user unfolded stay unfolded, the others
// folded, and the chosen node stays chosen where it is still there.
TEST_F(MainWindowTest, TheTreeReadAgainAfterACaseWasSaidDeletedKeepsItsFolds) {
    seedCases(6, 6, {}, [](int i, TRecordData& r) { r.className = i <= 2 ? "家人" : i <= 4 ? "亲戚朋友" : "富商巨贾"; });
    TFrmMain& w = start();
    struct Way {
        const char* what;
        int gone;                      // the case another program deleted
        std::set<QString> unfolded;    // by the user, before
        std::function<void()> give;    // with the chosen node set
        int chosenAfter;               // -1: none
    };
    const Way ways[] = {
        {"存旧 of the shown case 1, case 3 chosen", 1, {"家人", "亲戚朋友"},
         [&] {
             fake->messageAnswers = {MsgResult::Yes};
             w.BtoSave->click();
         },
         3},
        {"查看命例 of case 4", 4, {"亲戚朋友", "富商巨贾"}, [&] { w.pop_ming_pai->trigger(); }, -1},
        {"移动到 of case 6", 6, {"富商巨贾"},
         [&] {
             w.TreeMouseDown();
             ASSERT_FALSE(w.pop_ming_move->actions().isEmpty());
             w.pop_ming_move->actions().front()->trigger();
         },
         -1},
    };
    const auto folds = [&w] {
        std::set<QString> open;
        for (int i = 0; i < w.Tree->topLevelItemCount(); ++i)
            if (w.Tree->topLevelItem(i)->isExpanded()) open.insert(w.Tree->topLevelItem(i)->text(0));
        return open;
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        if (way.gone == 1) {
            select(w, 1);
            w.pop_ming_paiClick();
            ASSERT_TRUE(w.bCaseStored);
            select(w, 3);
        } else {
            select(w, way.gone);
        }
        for (int i = 0; i < w.Tree->topLevelItemCount(); ++i)
            w.Tree->topLevelItem(i)->setExpanded(way.unfolded.count(w.Tree->topLevelItem(i)->text(0)) > 0);
        {
            MRecordBase other;
            ASSERT_EQ(other.Open(dir->dat("Terav.db"), false), 0);
            ASSERT_TRUE(other.DeleteRecord(way.gone));
        }
        fake->calls.clear();
        way.give();
        EXPECT_EQ(fake->texts().back(), store_stamp::kDeletedMessage);
        EXPECT_EQ(w.FindCaseNode(way.gone), nullptr);
        EXPECT_EQ(folds(), way.unfolded);
        EXPECT_EQ(w.GetSelectedCaseId(), way.chosenAfter);
    }
}

TEST(CaseDialogs, CategoryChoice) {
    auto fake = std::make_shared<FakeUiDialogs>();
    setDialogs(fake);
    TFrmFenLei empty;
    empty.FormShow();
    empty.BtnokClick();
    EXPECT_EQ(empty.result(), QDialog::Rejected);
    EXPECT_EQ(fake->calls.size(), 1u);
    EXPECT_EQ(fake->calls[0].caption, "错误");

    TFrmFenLei f;
    f.SetCategories({"家人", "IT名人"});
    f.FormShow();
    EXPECT_EQ(f.CboFenLei->currentText(), "家人");
    f.CboFenLei->setEditText("  it名人 ");
    f.BtnokClick();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(f.chosenClass, "it名人");
    setDialogs(std::make_shared<FakeUiDialogs>());
}

TEST(CaseDialogs, FoundCasesAndExportChoice) {
    auto fake = std::make_shared<FakeUiDialogs>();
    setDialogs(fake);
    TFrmSameName s;
    s.LstRecord->addItem("甲 1990-5-1 8:5  家人");
    s.FormShow();
    EXPECT_EQ(s.windowTitle(), "1个案例");
    s.BitBtn1Click();
    EXPECT_EQ(fake->texts(), std::vector<std::string>{"请点击选择要查看的案例！"});
    s.LstRecord->setCurrentRow(0);
    s.BitBtn1Click();
    EXPECT_EQ(s.result(), QDialog::Accepted);

    TFrmExportClass e;
    e.SetCategories({"家人", "亲戚朋友"});
    e.FormShow();
    EXPECT_EQ(e.TickedCategories().size(), 2u);
    e.ChkAll->setChecked(false);
    e.ChkAllClick();
    EXPECT_TRUE(e.TickedCategories().empty());
    e.BitBtn1Click();
    EXPECT_EQ(fake->texts().back(), "没有选择要导出的类别！");
    e.LstClass->item(1)->setCheckState(Qt::Checked);
    EXPECT_FALSE(e.ChkAll->isChecked());
    e.BitBtn1Click();
    EXPECT_EQ(e.result(), QDialog::Accepted);
    EXPECT_EQ(e.TickedCategories(), std::vector<std::string>{"亲戚朋友"});
    setDialogs(std::make_shared<FakeUiDialogs>());
}

// Renders what a new user sees on the way: three people saved, one renamed, one moved, one deleted,
// another reopened, the print preview of the reading and its printed pages, at two screen sizes.
// TERAV_SCREENSHOT_DIR=/tmp/shots app_test --gtest_filter=*CaseScreenshots*
TEST_F(MainWindowTest, CaseScreenshots) {
    const char* out = std::getenv("TERAV_SCREENSHOT_DIR");
    if (!out || !*out) GTEST_SKIP() << "TERAV_SCREENSHOT_DIR not set";
    const QString folder = QString::fromLocal8Bit(out) + "/";
    for (QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
        const QString tag = QString("_%1").arg(size.width());
        chooseFirstCategory();
        TFrmMain& w = start();
        w.showNormal();
        w.resize(size - QSize(0, 40));
        const int base = RecordBase->LastId();
        castPerson(w, "张三", 1985, 3, 12, 8, 30);
        ASSERT_EQ(w.SaveCase(), 1);
        w.ResetCase();
        castPerson(w, "李四", 1990, 5, 1, 8, 5);
        ASSERT_EQ(w.SaveCase(), 1);
        w.ResetCase();
        castPerson(w, "欧阳明月", 2001, 12, 25, 23, 59);
        ASSERT_EQ(w.SaveCase(), 1);
        typeComment(w, "\n性格开朗，事业有成。");
        fake->messageAnswers.push_back(MsgResult::Yes);
        ASSERT_EQ(w.SaveCase(), 1);
        // Rename 李四 to 李思 and store it over the old record.
        select(w, base + 2);
        w.pop_ming_paiClick();
        w.EdtName->setText("李思");
        w.BtnpaiClick();
        fake->messageAnswers.push_back(MsgResult::Yes);
        ASSERT_EQ(w.SaveCase(), 1);
        // Move 张三 to 亲戚朋友, delete 李思, reopen 欧阳明月.
        select(w, base + 1);
        w.TreeMouseDown();
        for (QAction* a : w.pop_ming_move->actions())
            if (a->text() == "亲戚朋友") w.MoveCaseClick(a);
        select(w, base + 2);
        fake->messageAnswers = {MsgResult::Yes, MsgResult::Yes};
        w.pop_ming_deleteClick();
        select(w, base + 3);
        w.pop_ming_paiClick();
        w.Tree->expandAll();
        QApplication::processEvents();
        EXPECT_TRUE(w.grab().save(folder + "cases" + tag + ".png"));
        w.PageMain->setCurrentWidget(w.TabSheet2);
        QApplication::processEvents();
        EXPECT_TRUE(w.grab().save(folder + "reading" + tag + ".png"));
        w.TreeMouseDown();
        w.PopMingLi->popup(w.Tree->mapToGlobal(QPoint(40, 40)));
        QApplication::processEvents();
        EXPECT_TRUE(w.PopMingLi->grab().save(folder + "tree_menu" + tag + ".png"));
        w.PopMingLi->hide();

        // The print window on the reading, and the reading printed to a PDF, page by page.
        modal::setHook("FrmPrint", [&](QDialog* d) {
            auto* p = static_cast<TFrmPrint*>(d);
            p->resize(size - QSize(0, 60));
            p->show();
            QApplication::processEvents();
            EXPECT_TRUE(p->grab().save(folder + "print_preview" + tag + ".png"));
            // A job to a file goes through the print dialog, where the user names the file.
            QFile::remove(folder + "reading" + tag + ".pdf");
            fake->printAnswer = true;
            fake->printChoice = [&](QPrinter& printer) {
                printer.setOutputFormat(QPrinter::PdfFormat);
                printer.setOutputFileName(folder + "reading" + tag + ".pdf");
            };
            p->ToolBtoPrtClick();
            return QDialog::Accepted;
        });
        ASSERT_TRUE(w.PrintRichText(w.Redt, true));
        QPdfDocument pdf;
        ASSERT_EQ(pdf.load(folder + "reading" + tag + ".pdf"), QPdfDocument::Error::None);
        for (int i = 0; i < pdf.pageCount(); ++i)
            EXPECT_TRUE(pdf.render(i, QSize(827, 1169)).save(folder + QString("reading%1_page%2.png").arg(tag).arg(i + 1)));
        modal::clearHooks();
        stop();
    }
}
