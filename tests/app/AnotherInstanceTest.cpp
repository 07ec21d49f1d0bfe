// The window beside another instance of the program on the same folder, a process of its own: what
// the other stores is found at once by every read of all cases, and a case the other deleted is said
// to be gone when it is opened from the tree or saved.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QThread>
#include <QTreeWidget>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>

#include "cases/CaseDialogs.h"
#include "cases/CategoryEditor.h"
#include "cases/SearchDialogs.h"
#include "platform/QtText.h"
#include "platform/Text.h"
#include "tests/app/MainWindowFixture.h"

namespace {

// Runs another instance on the folder (the data-safety driver: op and argument) to its end; its
// printed result, the id of a case it stored among it.
std::string otherInstance(const std::string& home, const std::string& op, const std::string& arg) {
    QProcess p;
    p.start(DATA_SAFETY_DRIVER, {QString::fromStdString(home), qs(op), qs(arg)});
    EXPECT_TRUE(p.waitForFinished(-1));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed().toStdString();
}

// The lines of the found-cases list each search shows; none is chosen.
struct FoundList {
    QStringList lines;
    FoundList() {
        modal::setHook("FrmSameName", [this](QDialog* d) {
            auto* s = static_cast<TFrmSameName*>(d);
            lines.clear();
            for (int i = 0; i < s->LstRecord->count(); ++i) lines << s->LstRecord->item(i)->text();
            return int(QDialog::Rejected);
        });
    }
    bool Lists(const std::string& name) const {
        for (const QString& line : lines)
            if (line.startsWith(qs(name + " "))) return true;
        return false;
    }
};

bool treeShows(const TFrmMain& w, int id) {
    const std::vector<int> ids = w.GetTreeCaseIds();
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

// What this guards against: every read of all cases ran from id 1 to the last id the window had read
// at its start or given out itself, so a case another instance saved was in none of them: 显示全部
// listed only the older cases, the searches said nothing matched, though the file held it. Each way
// here reads right after the other instance saved a case of its own, the window's memory of the last
// id still older; each finds it.
TEST_F(MainWindowTest, ACaseAnotherInstanceSavedIsFoundAtOnceByEveryReadOfAllCases) {
    seedCases(3);
    TFrmMain& w = start();
    ASSERT_EQ(RecordBase->LastId(), 3);
    FoundList found;
    struct Way {
        const char* what;
        std::function<bool(const std::string& name, int id)> finds;
    };
    auto conditionSearch = [&](const std::string& name, const std::string& remark) {
        modal::setHook("FrmSearch", [&](QDialog* d) {
            auto* s = static_cast<TFrmSearch*>(d);
            s->FormShow();
            s->EdtName->setText(qs(name));
            s->EdtComment->setText(qs(remark));
            s->BtnSearchClick();
            return s->result();
        });
        found.lines.clear();
        w.pop_searchClick();
    };
    const Way ways[] = {
        {"显示全部",
         [&](const std::string&, int id) {
             w.pop_s_fullClick();
             if (!w.hLoadThread) return false;
             w.hLoadThread->wait();
             QApplication::processEvents();  // the loader's result, queued to the window
             return treeShows(w, id);
         }},
        {"the tree's newest cases",
         [&](const std::string&, int id) {
             w.FillTree({1});
             w.ShowNewestCases();
             return treeShows(w, id);
         }},
        {"模糊查找 by the name",
         [&](const std::string& name, int) {
             found.lines.clear();
             fake->inputAnswers = {name};
             w.N43Click();
             return found.Lists(name);
         }},
        {"模糊查找 by a word of the remark",
         [&](const std::string& name, int) {
             found.lines.clear();
             fake->inputAnswers = {name + "的独有"};
             w.N43Click();
             return found.Lists(name);
         }},
        {"条件查找 by the name",
         [&](const std::string& name, int) {
             conditionSearch(name, "");
             return found.Lists(name);
         }},
        {"条件查找 by the remark",
         [&](const std::string& name, int) {
             conditionSearch("", name + "的独有");
             return found.Lists(name);
         }},
        {"命盘查找 of every case",
         [&](const std::string& name, int) {
             modal::setHook("FrmSearchEx", [](QDialog* d) {
                 auto* s = static_cast<TFrmSearchEx*>(d);
                 s->FormShow();
                 s->ChkLuoGong->item(0)->setChecked(true);
                 s->BtnSearchClick();
                 return s->result();
             });
             found.lines.clear();
             w.N12Click();
             return found.Lists(name);
         }},
        {"the category editor's count",
         [&](const std::string&, int id) {
             TFrmEditClass editor(RecordBase);
             editor.FormShow();
             const auto it = editor.classIndex.find("家人");
             return it != editor.classIndex.end() && std::count(it->second.begin(), it->second.end(), id) == 1;
         }},
        {"the birthday files' export",
         [&](const std::string& name, int) {
             const std::string folder = dir->path() + "txt" + name + "/";
             RecordBase->ExportBirthdayFiles(folder, {}, true);
             std::ifstream in(folder + "家人.txt", std::ios::binary);
             const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
             return bytes.find(text::utf8ToGbk(name)) != std::string::npos || bytes.find(name) != std::string::npos;
         }},
        {"the database export",
         [&](const std::string& name, int id) {
             const std::string path = dir->path() + name + ".db";
             const int n = RecordBase->ExportDatabase(path, {}, true, {});
             MRecordBase exported;
             TRecordData r;
             return exported.Open(path, false) == 0 && n == id && exported.LoadRecord(id, &r) && r.name == name;
         }},
    };
    int serial = 0;
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        const std::string name = "乙" + std::to_string(++serial);
        const int before = RecordBase->LastId();
        const std::string stored = otherInstance(dir->path(), "save", name);
        const int id = std::atoi(stored.c_str());
        ASSERT_GT(id, before) << stored;
        fake->calls.clear();
        EXPECT_TRUE(way.finds(name, id)) << "not found: case " << id << ", " << name;
        for (const std::string& text : fake->texts()) ADD_FAILURE() << "said: " << text;
    }
}

// What this guards against: 查看命例 or a double click on a case another instance had deleted did
// nothing at all: no message, no chart, and its node stayed. Now the window says that another program
// deleted it and reads its tree again, as it does for a case another instance renamed; 移动到 the same.
TEST_F(MainWindowTest, ACaseAnotherInstanceDeletedIsSaidToBeGoneAndTheTreeReadAgain) {
    seedCases(4, 4, {}, [](int i, TRecordData& r) { r.className = i == 1 ? "亲戚朋友" : "家人"; });
    TFrmMain& w = start();
    struct Way {
        const char* what;
        std::function<void(QTreeWidgetItem* node)> open;
    };
    const Way ways[] = {
        {"查看命例", [&](QTreeWidgetItem*) { w.pop_ming_paiClick(); }},
        {"a double click", [&](QTreeWidgetItem* node) { emit w.Tree->itemDoubleClicked(node, 0); }},
        {"移动到",
         [&](QTreeWidgetItem*) {
             w.TreeMouseDown();
             ASSERT_EQ(w.pop_ming_move->actions().size(), 1);
             w.MoveCaseClick(w.pop_ming_move->actions()[0]);
         }},
    };
    int id = 1;
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        ++id;
        QTreeWidgetItem* node = w.FindCaseNode(id);
        ASSERT_NE(node, nullptr);
        w.Tree->setCurrentItem(node);
        EXPECT_EQ(otherInstance(dir->path(), "delete", std::to_string(id)), "1");
        fake->calls.clear();
        way.open(node);
        EXPECT_EQ(fake->texts(), std::vector<std::string>{"这个案例已被另一个打开的软件删除！"});
        EXPECT_EQ(w.FindCaseNode(id), nullptr);
        EXPECT_NE(w.FindCaseNode(1), nullptr);
        EXPECT_FALSE(w.bCaseStored && w.iCaseId == id);
    }
}

// What this guards against: a save of the shown case after another instance had deleted it (存旧, or
// the store of its edited comment that opening another case offers) was refused as a case another
// program had changed, asking to open again a case that is gone. It says the case was deleted, as
// 查看命例 does, and the tree is read again; a double click on its node, still listed, says the same.
TEST_F(MainWindowTest, ASaveOfACaseAnotherInstanceDeletedSaysItWasDeleted) {
    seedCases(4);
    TFrmMain& w = start();
    const auto open = [&w](int id) {
        QTreeWidgetItem* node = w.FindCaseNode(id);
        ASSERT_NE(node, nullptr) << id;
        w.Tree->setCurrentItem(node);
        w.pop_ming_paiClick();
        ASSERT_TRUE(w.bCaseStored && w.iCaseId == id);
    };
    struct Way {
        const char* what;
        std::vector<std::string> asked;  // answered Yes
        std::function<void(int id)> save;
    };
    const Way ways[] = {
        {"存旧", {"要修改“人2”这条记录吗？"}, [&](int) { w.BtoSave->click(); }},
        {"its edited comment stored as another case opens",
         {"当前评语文本已改变，要保存吗？", "要修改“人3”这条记录吗？"},
         [&](int) {
             QTextCursor(w.RedtPingYu->document()).insertText("改过的评语");
             w.Tree->setCurrentItem(w.FindCaseNode(1));
             w.pop_ming_pai->trigger();
         }},
        {"a double click on its node", {}, [&](int id) { emit w.Tree->itemDoubleClicked(w.FindCaseNode(id), 0); }},
    };
    int id = 1;
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        ++id;
        open(id);
        EXPECT_EQ(otherInstance(dir->path(), "delete", std::to_string(id)), "1");
        fake->calls.clear();
        fake->messageAnswers.assign(way.asked.size(), MsgResult::Yes);
        way.save(id);
        std::vector<std::string> said = way.asked;
        said.push_back("这个案例已被另一个打开的软件删除！");
        EXPECT_EQ(fake->texts(), said);
        EXPECT_EQ(w.FindCaseNode(id), nullptr);
        EXPECT_NE(w.FindCaseNode(1), nullptr);
        w.RedtPingYu->document()->setModified(false);
    }
}
