// The category editor: its list, the five commands with their messages, and what it stores on close.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QStyleOptionViewItem>
#include <sqlite3.h>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>

#include "cases/CaseStore.h"
#include "cases/CategoryEditor.h"
#include "platform/QtText.h"
#include "tests/cases/PassedTime.h"
#include "tests/support/FakeUiDialogs.h"
#include "tests/support/TempAppDir.h"

namespace fs = std::filesystem;

namespace {

// Each test starts from a fresh store in a temporary directory, with the listed categories 家人, 朋友
// and 空类 and six cases. The dialog layer is replaced by a fake whose answers each test scripts and
// whose calls each test reads back.
class CategoryEditorTest : public ::testing::Test {
protected:
    // The fake dialogs are installed before any editor exists, so every message and input box the
    // editor opens goes to the fake. The six cases get ids 1 to 6 in the order of the array below:
    // the tests rely on id 2 being 朋友 and id 3 being 家人.
    void SetUp() override {
        fake = std::make_shared<FakeUiDialogs>();
        setDialogs(fake);
        ASSERT_EQ(store.Open(dir.dat("Terav.db"), false), 0);
        ASSERT_TRUE(store.WriteCategories({"家人", "朋友", "空类"}));
        // 3 家人, 1 朋友, 2 of a category the list lacks (like a foreign file's)
        const char* categories[] = {"家人", "朋友", "家人", "外来", "家人", "外来"};
        std::vector<TRecordData> records;
        for (const char* c : categories) {
            TRecordData r;
            r.className = c;
            r.name = "某";
            records.push_back(r);
        }
        ASSERT_EQ(store.AddRecords(records), 6);
    }
    // A fresh fake is put back so the answers and calls scripted here cannot reach a later test.
    void TearDown() override { setDialogs(std::make_shared<FakeUiDialogs>()); }

    // Returns the texts as the list shows them: the name, padding, then the count and 案例, as in
    // "家人          3 案例".
    std::vector<std::string> items() const {
        std::vector<std::string> out;
        for (int i = 0; i < editor->LstClass->count(); ++i) out.push_back(ss(editor->LstClass->item(i)->text()));
        return out;
    }
    // Reads the list the store holds, not the editor's, so a test can tell whether closing the
    // editor wrote anything.
    std::vector<std::string> stored() {
        std::vector<std::string> list;
        store.ReadCategories(list);
        return list;
    }
    // Replaces any earlier editor, destroying it. FormShow fills the list and the window title
    // from the store.
    void show() {
        editor = std::make_unique<TFrmEditClass>(&store);
        editor->FormShow();
    }
    // The move, rename, move-cases and delete commands act on the current row.
    void select(int row) { editor->LstClass->setCurrentRow(row); }

    // The members are destroyed in reverse order: the editor, which holds a pointer to store, goes
    // first, and the store closes before the temporary directory is removed.
    TempAppDir dir;
    MRecordBase store;
    std::shared_ptr<FakeUiDialogs> fake;
    std::unique_ptr<TFrmEditClass> editor;
};

TEST_F(CategoryEditorTest, ListCountsEveryCategoryAndStoresMissingOnesOnClose) {
    show();
    // Listed categories come first in stored order, including 空类 with no cases. A category found
    // only in the cases (外来) is appended after them.
    EXPECT_EQ(items(), (std::vector<std::string>{"家人          3 案例", "朋友          1 案例", "空类          0 案例",
                                                 "外来          2 案例"}));
    EXPECT_EQ(ss(editor->windowTitle()), "编辑类别（全部案例，共6个）");
    // It is 1 because 外来 was missing from the stored list. Button6Click then writes the list out
    // on close.
    EXPECT_EQ(editor->classesChanged, 1);
    editor->Button6Click();
    EXPECT_EQ(stored(), (std::vector<std::string>{"家人", "朋友", "空类", "外来"}));

    // Nothing changed and nothing missing: closing writes nothing.
    store.WriteCategories({"家人", "朋友", "外来"});
    show();
    EXPECT_EQ(editor->classesChanged, 0);
    // The stored list is changed behind the editor. With classesChanged at 0, closing must leave
    // this outside change in place.
    store.WriteCategories({"外来"});
    editor->Button6Click();
    EXPECT_EQ(stored(), std::vector<std::string>{"外来"});
}

// Names of any width: the counts are drawn in one column, right-aligned under each other and clear of
// the widest name, while the item texts stay as stored.
TEST_F(CategoryEditorTest, CountsLineUpWhateverTheNames) {
    // Worked count: the list shows 家人 (3), A (12), 大学同学会 (105), Ab测 (1) and 外来 (2) from the stored
    // list, plus 朋友 (1), which is only in the cases, making 6 rows.
    std::vector<TRecordData> records;
    auto add = [&](const char* category, int n) {
        for (int i = 0; i < n; ++i) {
            TRecordData r;
            r.className = category;
            r.name = "某";
            records.push_back(r);
        }
    };
    add("A", 12);
    add("大学同学会", 105);
    add("Ab测", 1);
    ASSERT_EQ(store.AddRecords(records), 118);
    ASSERT_TRUE(store.WriteCategories({"家人", "A", "大学同学会", "Ab测", "外来"}));
    TFrmEditClass w(&store);
    w.show();
    QListWidget* list = w.LstClass;
    ASSERT_EQ(list->count(), 6);
    auto* delegate = dynamic_cast<TClassCountDelegate*>(list->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    // The option is built the way the view would pass it to the delegate, so CountRect sees the
    // real font and row rectangle.
    QStyleOptionViewItem option;
    option.initFrom(list);
    option.widget = list;
    std::set<int> rights;
    int widestName = 0;
    for (int row = 0; row < list->count(); ++row) {
        const QModelIndex index = list->model()->index(row, 0);
        option.rect = list->visualRect(index);
        // Columns splits an item text into its name part and its count part.
        const auto [name, count] = TClassCountDelegate::Columns(index.data().toString());
        EXPECT_TRUE(count.endsWith(" 案例")) << count.toStdString();
        widestName = std::max(widestName, option.fontMetrics.horizontalAdvance(name));
        const QRect r = delegate->CountRect(option, index);
        rights.insert(r.right());
        EXPECT_GE(r.width(), option.fontMetrics.horizontalAdvance(count)) << count.toStdString();
        EXPECT_LE(r.right(), list->viewport()->width()) << "the count is seen whole";
    }
    // Collecting every right edge in a set means a size of 1 proves the counts are right-aligned.
    EXPECT_EQ(rights.size(), 1u) << "one right edge for every count";
    const QRect first = delegate->CountRect(option, list->model()->index(0, 0));
    // The count must start further from the row's left edge than the width of the widest name, so
    // no count overlaps a name.
    EXPECT_GT(first.left() - list->visualRect(list->model()->index(0, 0)).left(), widestName);
    // The item text keeps its stored padding; the alignment is done by the delegate when drawing,
    // not by the text.
    EXPECT_EQ(ss(list->item(2)->text()), "大学同学会    105 案例");
    // reject closes without the accepted-close path that stores the list.
    w.reject();
}

TEST_F(CategoryEditorTest, MovingItemsAndTheirBounds) {
    show();
    // No row is current yet, so the command only asks for a selection.
    editor->Button1Click();
    EXPECT_EQ(fake->texts().back(), "请先点击选择一个类别！");
    // Row 0 is the top, so moving up is refused.
    select(0);
    editor->Button1Click();
    EXPECT_EQ(fake->texts().back(), "移动超出列表范围！");
    // Row 3 is the last of the four rows, so moving down is refused.
    select(3);
    editor->Button2Click();
    EXPECT_EQ(fake->texts().back(), "移动超出列表范围！");
    editor->Button1Click();
    EXPECT_EQ(editor->LstClass->currentRow(), 2);
    // Closing as accepted stores the new order, with 外来 now ahead of 空类.
    editor->done(QDialog::Accepted);
    EXPECT_EQ(stored(), (std::vector<std::string>{"家人", "朋友", "外来", "空类"}));
}

TEST_F(CategoryEditorTest, AddingCleansTheName) {
    show();
    // The expected notice shown whenever a typed name is cleaned.
    const std::string cleaned = std::string("类别名中包含：") + "\"" + "、*、<、>、?、\\、/、|、'、：等字符。，已经处理为合适的文本！";
    struct Row {
        std::optional<std::string> typed;
        std::vector<std::string> said;
        // A null pointer here means the row adds nothing to the list.
        const char* added;  // nullptr: nothing added
    };
    // Cancelling says nothing. Spaces and colons are removed, and 11 characters are cut to 10. An
    // existing name is refused without the cleaning notice. A name that cleans down to nothing is
    // refused after the notice.
    const std::vector<Row> rows = {
        {std::nullopt, {}, nullptr},
        {std::string(""), {cleaned, "新增完成！"}, "甲"},
        {std::string("好 友:"), {cleaned, "新增完成！"}, "好友"},
        {std::string("一二三四五六七八九十壹"), {cleaned, "新增完成！"}, "一二三四五六七八九十"},
        {std::string("家人"), {"家人：这个类别已经存在，请另外起一个名称！"}, nullptr},
        {std::string("::"), {cleaned, "类别名称不能为空！"}, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed.value_or("<cancel>"));
        // The calls are cleared so texts() holds only this row's messages.
        fake->calls.clear();
        fake->inputAnswers = {row.typed};
        const int before = editor->LstClass->count();
        editor->Button3Click();
        EXPECT_EQ(fake->texts(), row.said);
        EXPECT_EQ(editor->LstClass->count(), before + (row.added ? 1 : 0));
        if (row.added) {
            // Only the prefix is compared, since the item text also carries the padded count.
            EXPECT_EQ(ss(editor->LstClass->item(before)->text()).substr(0, strlen(row.added)), row.added);
        }
    }
    editor->done(QDialog::Accepted);
    EXPECT_EQ(stored(), (std::vector<std::string>{"家人", "朋友", "空类", "外来", "甲", "好友", "一二三四五六七八九十"}));
}

TEST_F(CategoryEditorTest, RenameMoveAndDeleteChangeTheCases) {
    show();
    select(0);
    fake->messageAnswers = {MsgResult::Yes};
    // "家 人" cleans to the current name 家人, so the rename is refused as unchanged.
    fake->inputAnswers = {std::string("家 人")};
    editor->BtoRenameClick();
    EXPECT_EQ(fake->texts().back(), "类别名称没有改变，请输入新的名称！");
    fake->messageAnswers = {MsgResult::Yes};
    fake->inputAnswers = {std::string("亲人")};
    editor->BtoRenameClick();
    EXPECT_EQ(fake->texts().back(), "改名完成！");
    EXPECT_EQ(items()[0], "亲人          3 案例");
    TRecordData r;
    // Case 3 was a 家人 case, so the rename reaches the stored cases, not just the list.
    ASSERT_TRUE(store.LoadRecord(3, &r));
    EXPECT_EQ(r.className, "亲人");

    // Moving needs an existing other item, named exactly.
    select(3);
    // Row 3 is 外来 with 2 cases. "朋 友" cleans to 朋友, which then holds 1 + 2 = 3 cases, and 外来 drops
    // to 0.
    fake->messageAnswers = {MsgResult::Yes};
    fake->inputAnswers = {std::string("朋 友")};
    editor->BtoMoveClick();
    EXPECT_EQ(fake->texts().back(), "移动完成！");
    EXPECT_EQ(items()[1], "朋友          3 案例");
    EXPECT_EQ(items()[3], "外来          0 案例");
    select(3);
    editor->BtoMoveClick();
    EXPECT_EQ(fake->texts().back(), "这个类别没有案例可以移动！");
    select(1);
    fake->messageAnswers = {MsgResult::Yes};
    // The target must already exist after cleaning; 亲人x does not.
    fake->inputAnswers = {std::string("亲人x")};
    editor->BtoMoveClick();
    EXPECT_EQ(fake->texts().back(), "请输入已经存在的类别名称，如果不存在可以先新建一个。");

    // Deleting removes the rows; remark files stay.
    ASSERT_TRUE(store.LoadRecord(2, &r));
    // The remark file of case 2, a 朋友 case, is created to show that deleting the category leaves
    // it on disk.
    const std::string remark = "Terav_f/" + r.remarkFile + ".rtf";
    dir.writeFile(remark, "x");
    select(1);
    // Answering No to the confirmation leaves all four rows.
    fake->messageAnswers = {MsgResult::No};
    editor->BtoDeleteClick();
    EXPECT_EQ(editor->LstClass->count(), 4);
    fake->messageAnswers = {MsgResult::Yes};
    editor->BtoDeleteClick();
    EXPECT_EQ(fake->texts().back(), "删除完成！");
    EXPECT_EQ(ss(editor->windowTitle()), "编辑类别（全部案例）");
    // Cases 2 and 4 were 朋友 (4 moved there from 外来) and are gone. Case 1, a 亲人 case, remains.
    EXPECT_FALSE(store.LoadRecord(2, &r));
    EXPECT_FALSE(store.LoadRecord(4, &r));
    EXPECT_TRUE(store.LoadRecord(1, &r));
    EXPECT_TRUE(fs::exists(dir.path() + remark));
    editor->done(QDialog::Accepted);
    EXPECT_EQ(stored(), (std::vector<std::string>{"亲人", "空类", "外来"}));
}

// What this guards against: a move none of whose cases could be moved (another program held the file
// past the wait) said "…没有移动完！" and then "移动完成！". A change the file was kept from says why and
// nothing more, as 删除 and 改名 do, and changes no case.
TEST_F(CategoryEditorTest, AChangeTheFileWasKeptFromSaysWhyAndNothingMore) {
    struct Change {
        const char* what;
        std::optional<std::string> typed;
        // A pointer to the editor's button member, so one loop can click each command's own
        // button.
        QPushButton* TFrmEditClass::*button;
        const char* said;
    };
    const Change changes[] = {
        {"删除", std::nullopt, &TFrmEditClass::BtoDelete, "朋友：这个类别的案例没有删除完！"},
        {"改名", "亲友", &TFrmEditClass::BtoRename, "朋友：这个类别的案例没有修改完！"},
        {"移动", "家人", &TFrmEditClass::BtoMove, "朋友：这个类别的案例没有移动完！"},
    };
    show();
    const std::vector<std::string> listed = items();
    // A second connection holds an exclusive lock, so every write the editor tries fails once its
    // wait runs out.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(dir.dat("Terav.db").c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "begin exclusive;", nullptr, nullptr, nullptr), SQLITE_OK);
    {
        const PassedTime time;  // each wait runs out at once
        for (const Change& c : changes) {
            SCOPED_TRACE(c.what);
            select(1);
            fake->calls.clear();
            fake->messageAnswers = {MsgResult::Yes};
            if (c.typed) fake->inputAnswers = {*c.typed};
            QPushButton* button = editor.get()->*c.button;
            // Clicking the button goes through its connected slot, as a user would, so the test
            // can also check the button is enabled again afterwards.
            button->click();
            // Exactly two texts, the second being the failure, mean no completion message
            // followed.
            ASSERT_EQ(fake->texts().size(), 2u) << fake->texts().back();
            // rfind with position 0 is a starts-with test; the failure text may carry more after
            // the expected words.
            EXPECT_EQ(fake->texts()[1].rfind(c.said, 0), 0u) << fake->texts()[1];
            EXPECT_EQ(items(), listed);
            EXPECT_TRUE(button->isEnabled());
        }
    }
    // The lock is released so the store can be read again to check that case 2 is still 朋友.
    sqlite3_exec(other, "rollback;", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    TRecordData r;
    ASSERT_TRUE(store.LoadRecord(2, &r));
    EXPECT_EQ(r.className, "朋友");
}

// Another instance compacted the store after the editor read its list: the list's ids now mean other
// cases. Deleting a category is refused and says why, no case changes, and the editor closes without
// storing its list.
TEST_F(CategoryEditorTest, ChangesAfterAnotherInstanceCompactedAreRefused) {
    ASSERT_TRUE(store.DeleteRecord(2));  // 家人 1 3 5, 外来 4 6; compacted, 外来 is at 3 and 5
    show();
    select(0);
    ASSERT_EQ(items()[0], "家人          3 案例");
    {
        MRecordBase other;
        ASSERT_EQ(other.Open(dir.dat("Terav.db"), false), 0);
        // A second store object compacts the file behind the editor's back; the expected 5 matches
        // the cases left after case 2 was deleted.
        ASSERT_EQ(other.Compact({}), 5);
    }
    // Snapshot of the stored list, to show the refused editor does not write its own list on
    // close.
    const std::vector<std::string> list = stored();
    // Joins the categories of ids 1 to 6 so that any change to any case shows up in a single
    // comparison.
    auto categories = [&] {
        std::string all;
        for (int id = 1; id <= 6; ++id) {
            TRecordData r;
            if (store.LoadRecord(id, &r)) all += r.className + " ";
        }
        return all;
    };
    const std::string before = categories();
    fake->messageAnswers = {MsgResult::Yes};
    editor->BtoDeleteClick();
    EXPECT_EQ(fake->texts().back(), store_stamp::kReplacedMessage);
    EXPECT_TRUE(editor->storeReplaced);
    // The editor closes itself as rejected after the refusal.
    EXPECT_EQ(editor->result(), QDialog::Rejected);
    EXPECT_EQ(categories(), before);
    EXPECT_EQ(stored(), list);
}

// A plain copy of the store taken before a case of 家人 was stored is put back in place (same inode,
// same mark) after the editor read its list, and another instance stores a case of 外来, which takes
// that case's id again. Deleting, renaming or moving 家人 leaves the other instance's case as it is,
// says why and closes the editor.
TEST_F(CategoryEditorTest, ChangesAfterAnOlderCopyWasPutBackLeaveOtherCases) {
    const std::string db = dir.dat("Terav.db");
    // Reads the whole file as raw bytes.
    auto bytes = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    struct Command {
        const char* what;
        void (TFrmEditClass::*click)();
        std::deque<std::optional<std::string>> typed;
    };
    const std::vector<Command> commands = {{"delete", &TFrmEditClass::BtoDeleteClick, {}},
                                           {"rename", &TFrmEditClass::BtoRenameClick, {std::string("亲人")}},
                                           {"move", &TFrmEditClass::BtoMoveClick, {std::string("朋友")}}};
    for (const Command& command : commands) {
        SCOPED_TRACE(command.what);
        // The copy is taken before this iteration's case is added, so putting it back drops that
        // case.
        const std::string copy = bytes(db);
        TRecordData mine;
        mine.name = "新";
        mine.className = "家人";
        const int id = store.AddRecord(&mine);
        ASSERT_GT(id, 0);
        show();
        select(0);
        ASSERT_EQ(items()[0].rfind("家人", 0), 0u);
        {
            // Opening with in together with trunc rewrites the existing file in place rather than
            // creating a new one, so it keeps the same inode.
            std::ofstream out(db, std::ios::binary | std::ios::in | std::ios::trunc);
            out << copy;
        }
        MRecordBase other;
        ASSERT_EQ(other.Open(db, false), 0);
        TRecordData theirs;
        theirs.name = "乙";
        theirs.className = "外来";
        // Because the restored copy lacks this test's case, the other instance's new case is given
        // that same id.
        ASSERT_EQ(other.AddRecord(&theirs), id);
        fake->messageAnswers = {MsgResult::Yes};
        // Delete asks for no name; rename and move each answer one input box.
        fake->inputAnswers = command.typed;
        (editor.get()->*command.click)();
        EXPECT_EQ(fake->texts().back(), store_stamp::kReplacedMessage);
        EXPECT_TRUE(editor->storeReplaced);
        TRecordData now;
        // The case now at that id belongs to the other instance and must come through unchanged.
        ASSERT_TRUE(other.LoadRecord(id, &now));
        EXPECT_EQ(now.name, "乙");
        EXPECT_EQ(now.className, "外来");
    }
}

// TERAV_SCREENSHOT_DIR=/tmp/shots data_safety_test --gtest_filter=*Screenshots*
TEST_F(CategoryEditorTest, Screenshots) {
    const char* out = std::getenv("TERAV_SCREENSHOT_DIR");
    // The test only runs when an output directory is given.
    if (!out || !*out) GTEST_SKIP() << "TERAV_SCREENSHOT_DIR not set";
    // Names of several widths and counts of several digits.
    std::vector<TRecordData> records(117);
    // 12 cases of A, 104 of 大学同学会 and 1 of Ab测 make 117, giving counts of one, two and three
    // digits.
    for (size_t i = 0; i < records.size(); ++i) records[i].className = i < 12 ? "A" : i < 116 ? "大学同学会" : "Ab测";
    ASSERT_EQ(store.AddRecords(records), 117);
    TFrmEditClass w(&store);
    w.show();
    // Selecting a row lets the picture show the selected state as well.
    w.LstClass->setCurrentRow(1);
    EXPECT_TRUE(w.grab().save(QString::fromLocal8Bit(out) + "/category_editor.png"));
    // Closes the window without storing its list.
    w.reject();
}

}  // namespace
