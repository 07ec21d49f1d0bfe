// The case searches of the main window (条件查找, 命盘查找, the same-name search of the name box, 模糊查找,
// 表内姓名查找, 刷新显示) and the found-cases list, whose chosen case is merged into the tree and opened.
// The list keeps the ids it actually lists beside its lines, so a chosen line always opens its own case.
#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QCheckBox>
#include <QTreeWidget>

#include "app/MainWindow.h"
#include "app/UiFontScaler.h"
#include "cases/CaseDialogs.h"
#include "cases/CaseSearch.h"
#include "cases/CaseStore.h"
#include "cases/DialogParts.h"
#include "cases/SearchDialogs.h"
#include "cases/StoreWait.h"
#include "platform/Format.h"
#include "platform/ModalRunner.h"
#include "platform/QtText.h"
#include "platform/Text.h"
#include "platform/UiDialogs.h"

// Each menu command and the Return key in the name box runs inside guarded, the same wrapper
// through which the loader's finished read is handed to the window.
void TFrmMain::ConnectCaseSearches() {
    connect(pop_search, &QAction::triggered, this, [this] { guarded([this] { pop_searchClick(); }); });
    connect(N12, &QAction::triggered, this, [this] { guarded([this] { N12Click(); }); });
    connect(N43, &QAction::triggered, this, [this] { guarded([this] { N43Click(); }); });
    connect(N28, &QAction::triggered, this, [this] { guarded([this] { N28Click(); }); });
    connect(N44, &QAction::triggered, this, [this] { guarded([this] { N44Click(); }); });
    EdtName->setToolTip("回车键查同名");
    connect(EdtName, &QLineEdit::returnPressed, this, [this] { guarded([this] { EdtNameKeyDown(Qt::Key_Return); }); });
}

// The dialog searches the store itself and leaves the ids it found in foundIds. A nonzero Tag is
// what sends those ids on to the found-cases list. searchCondition is a window member passed by
// pointer, so the condition outlives each dialog.
void TFrmMain::pop_searchClick() {
    if (TreeBusyRefused() || !RecordBase) return;
    TFrmSearch dlg(this, UiFont);
    dlg.condition = &searchCondition;
    dlg.store = RecordBase;
    modal::exec(&dlg);
    if (dlg.Tag != 0) ChooseSearchResult(dlg.foundIds);
}

void TFrmMain::N12Click() {
    if (TreeBusyRefused() || !RecordBase) return;
    TFrmSearchEx dlg(this, UiFont);
    // chartCondition is kept apart from searchCondition, so each search dialog comes back with its
    // own last condition.
    dlg.condition = &chartCondition;
    dlg.store = RecordBase;
    // Cases are cast on the engine's computation-only engine: the shown chart stays as it is.
    dlg.engine = TeravEx;
    modal::exec(&dlg);
    if (dlg.Tag != 0) ChooseSearchResult(dlg.foundIds);
}

// Only Return or Enter with a name left after trimming control characters starts a search. The
// busy check comes after that test, so an empty box never shows the busy message.
void TFrmMain::EdtNameKeyDown(int key) {
    const std::string name = text::trimControls(ss(EdtName->text()));
    if ((key != Qt::Key_Return && key != Qt::Key_Enter) || name.empty()) return;
    if (TreeBusyRefused()) return;
    SearchSameName(name);
}

void TFrmMain::SearchSameName(const std::string& name) {
    if (!RecordBase) return;
    TSearchCondition c;
    c.nameMode = 2;
    // The typed name is cut to case_search::kNameBytes GBK bytes, so a name longer than a stored
    // one can still compare equal to it.
    c.name = text::cutGbk(name, case_search::kNameBytes);
    std::vector<int> found;
    // A search that could not read every case says so, and still shows what the rest gave.
    if (!RecordBase->Search(c, found)) dialog_parts::sayUnlessGivenUp(RecordBase->lastMessage);
    // When nothing is found, no list opens and nothing is said.
    if (!found.empty()) ChooseSearchResult(found);
}

void TFrmMain::N43Click() {
    if (TreeBusyRefused() || !RecordBase) return;
    const auto answer =
        dialogs().input("模糊查找", "请输入要查找的关键字（姓名、性别、地址、类别、年-月-日-时、评语）：            ", "");
    if (!answer) return;
    const std::string typed = text::trimControls(*answer);
    if (typed.empty()) return;
    std::vector<std::string> words;
    SplitKeywords(typed, words);
    if (words.empty()) {
        dialogs().showMessage("请输入要查找的关键字，多个关键字可以用空格隔开！");
        return;
    }
    std::vector<int> found;
    const bool complete = RecordBase->FuzzySearch(words, found);
    // If the user gave up the wait, the command ends silently, even when some cases were already
    // found.
    if (!complete && store_wait::GivenUp()) return;
    if (!complete) dialogs().showMessage(RecordBase->lastMessage);
    if (found.empty()) {
        // "No match" is only reported after a complete search; a partial one has already shown the
        // store's message.
        if (complete) dialogs().showMessage("没有符合的案例！");
        return;
    }
    ChooseSearchResult(found);
}

// Only the nodes already in the tree are searched, not the store, which is why RecordBase is not
// checked. The name is the caption up to its first space. For example, "张三" is 4 bytes, so "张三丰"
// (6) matches and "张三丰丰" (8) does not.
void TFrmMain::N28Click() {
    if (TreeBusyRefused()) return;
    const auto answer = dialogs().input("表内姓名查找", "请输入要查找的完整姓名：            ", "");
    if (!answer) return;
    const std::string wanted = text::trimControls(*answer);
    if (wanted.empty()) return;
    const int wantedBytes = text::gbkLength(wanted);
    // A name matches when it holds the text and is at most one Chinese character longer.
    auto matches = [&](QTreeWidgetItem* node) {
        const std::string caption = ss(node->text(0));
        const std::string name = caption.substr(0, caption.find(' '));
        return name.find(wanted) != std::string::npos && text::gbkLength(name) <= wantedBytes + 2;
    };
    QTreeWidgetItem* found = nullptr;
    // The first match in tree order wins. Cases are top-level nodes unless treeStyle is 0, in
    // which case they are the children of category nodes.
    for (int i = 0; i < Tree->topLevelItemCount() && !found; ++i) {
        QTreeWidgetItem* top = Tree->topLevelItem(i);
        if (treeStyle != 0) {
            if (matches(top)) found = top;
            continue;
        }
        for (int j = 0; j < top->childCount() && !found; ++j)
            if (matches(top->child(j))) found = top->child(j);
    }
    if (!found) {
        dialogs().showMessage("没有找到！");
        return;
    }
    // Selecting the node makes it the case GetSelectedCaseId returns, and that is the case
    // pop_ming_paiClick opens.
    Tree->setCurrentItem(found);
    found->setSelected(true);
    pop_ming_paiClick();
    Tree->setFocus();
}

void TFrmMain::N44Click() {
    if (TreeBusyRefused()) return;
    // The same ids are read again, so changed rows show their current data. Ids that no longer
    // load are left out.
    FillTree(GetTreeCaseIds());
}

std::string TFrmMain::SearchResultLine(const TRecordData& r) {
    return strfmt("%s %d-%d-%d %d:%d  %s", r.name.c_str(), ShownYear(r.date[0]), r.date[1], r.date[2], r.date[3],
                  r.date[4], r.className.c_str());
}

// The ids are read in one store session. An id that fails to load gets no line, so listed stays
// parallel to the list's rows even when found does not.
void TFrmMain::ChooseSearchResult(const std::vector<int>& found) {
    if (!RecordBase) return;
    // One line per found case that loads, its id beside it.
    std::vector<int> listed;
    QStringList lines;
    RecordBase->OpenSession();
    RecordBase->ReadRecords(found, [&](const TRecordData& r) {
        listed.push_back(r.id);
        lines << qs(SearchResultLine(r));
        return true;
    });
    RecordBase->CloseSession();

    TFrmSameName dlg(this, UiFont);
    dlg.LstRecord->addItems(lines);
    if (modal::exec(&dlg) != QDialog::Accepted) return;
    const int row = dlg.LstRecord->currentRow();
    // No row chosen, or a row beyond those listed, opens nothing.
    if (row < 0 || row >= static_cast<int>(listed.size())) return;
    const int chosen = listed[static_cast<size_t>(row)];
    // ChkClear starts from an empty tree instead of the shown ids. ChkShow adds every found id
    // instead of only the chosen one.
    const std::vector<int> shown = dlg.ChkClear->isChecked() ? std::vector<int>{} : GetTreeCaseIds();
    const std::vector<int> add = dlg.ChkShow->isChecked() ? found : std::vector<int>{chosen};
    QTreeWidgetItem* node = ShowCaseIds(shown, add, chosen);
    // If the chosen case could not be put into the tree (the read failed or the row is gone),
    // nothing is opened.
    if (!node) return;
    Tree->setFocus();
    Tree->setCurrentItem(node);
    node->setSelected(true);
    pop_ming_paiClick();
}

// With no shown ids, the tree holds add alone. Otherwise, ids in add that are not already shown
// are appended: shown {3,7} with add {7,9} gives {3,7,9}. The tree's order then comes from
// treeSort, not from this list.
QTreeWidgetItem* TFrmMain::ShowCaseIds(const std::vector<int>& shown, const std::vector<int>& add, int chosen) {
    if (shown.empty()) {
        FillTree(add);
    } else {
        std::vector<int> ids = shown;
        for (int id : add)
            if (std::find(shown.begin(), shown.end(), id) == shown.end()) ids.push_back(id);
        FillTree(ids);
    }
    return FindCaseNode(chosen);
}
