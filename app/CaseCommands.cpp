// Saving, opening, deleting, moving and new cases of the main window, with the comment pane bound to
// the shown case's remark file. The shown case is bCaseStored / iCaseId / CommentFile / storedRecord;
// inputRecord is what the panel casts and what a save stores.
#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTextDocument>
#include <QTextEdit>
#include <QTreeWidget>

#include <algorithm>
#include <filesystem>

#include "app/CaseTree.h"
#include "app/MainWindow.h"
#include "app/UiFontScaler.h"
#include "cases/CaseDialogs.h"
#include "cases/CaseStore.h"
#include "cases/DialogParts.h"
#include "cases/StoreFiles.h"
#include "cases/StoreWait.h"
#include "platform/Format.h"
#include "platform/ModalRunner.h"
#include "platform/QtText.h"
#include "platform/TextTone.h"
#include "platform/RichTextFile.h"
#include "platform/SystemCause.h"
#include "platform/Text.h"
#include "platform/UiDialogs.h"

namespace fs = std::filesystem;

namespace {

// The first line of a command's failure, as the store's own writes give it: a move is an update.
const char* const kSaveFailed = "无法保存案例！";
const char* const kDeleteFailed = "无法删除案例！";
const char* const kUpdateFailed = "无法修改案例！";

}  // namespace

std::string TFrmMain::GetCommentText() const {
    std::string t = rich_text_file::PlainTextCrlf(*RedtPingYu->document());
    t.erase(std::remove(t.begin(), t.end(), '\''), t.end());
    return t;
}

std::string TFrmMain::MakeCommentFileName(const TRecordData& record, std::string& stem) const {
    RecordBase->MakeRemarkFileName(&record, stem);
    return RecordBase->RemarkFilePath(stem);
}

void TFrmMain::ShowSaveButton(bool stored) {
    BtoSave->setText(stored ? "存旧" : "存新");
    text_tone::Set(BtoSave, stored ? text_tone::kBlue : nullptr);
}

bool TFrmMain::WriteCommentFile(const std::string& path) {
    int error = 0;
    if (!path.empty() && rich_text_file::SaveRtf(path, *RedtPingYu->document(), &error)) return true;
    const std::string cause = error ? "（" + system_cause::Text(error, system_cause::Access::Write) + "）" : "";
    dialogs().message("评语文件无法保存：" + path + cause, "错误", MsgButtons::Ok, MsgIcon::Error);
    return false;
}

int TFrmMain::SaveCase() {
    const store_wait::Operation op;
    if (TreeBusyRefused()) return -1;
    if (!bChartValid) {
        dialogs().message("请先排一个正确的盘后再保存", "提示", MsgButtons::Ok, MsgIcon::Information);
        return -1;
    }
    if (bCaseStored) {
        if (dialogs().message(strfmt("要修改“%s”这条记录吗？", storedRecord.name.c_str()), "提示", MsgButtons::YesNo,
                              MsgIcon::Information, MsgResult::Yes) != MsgResult::Yes)
            return 0;
        inputRecord.remarkText = GetCommentText();
        // A case stored without a usable file stem gets one now, so its comment has a file.
        if (CommentFile.empty()) {
            CommentFile = MakeCommentFileName(inputRecord, inputRecord.remarkFile);
        }
        if (const TWriteResult r = RecordBase->UpdateRecord(iCaseId, &inputRecord, caseStamp, TCaseIdentity::Of(storedRecord));
            !r) {
            ReportStoreWriteFailure(r, true);
            return -1;
        }
        // The row is written: the shown case and its node are what it holds now, whatever becomes of
        // the comment file.
        storedRecord = inputRecord;
        QTreeWidgetItem* node = FindCaseNode(iCaseId);
        if (node) ShowNodeCase(node, iCaseId, inputRecord);
        if (!WriteCommentFile(CommentFile)) return -1;
        RedtPingYu->document()->setModified(false);
        if (node) {
            if (node->parent()) node->parent()->setExpanded(true);
            dialogs().showMessage("已保存编辑后的命例。");
        }
        return 1;
    }

    std::vector<std::string> categories;
    // A read that failed (a lock held past the wait) leaves no category to choose: the save is
    // refused, saying why. A file without the list's row reads as none.
    RecordBase->lastMessage.clear();
    if (!RecordBase->ReadCategories(categories) && !RecordBase->lastMessage.empty()) {
        dialog_parts::sayUnlessGivenUp(store_files::WithDetail(kSaveFailed, RecordBase->lastMessage));
        return store_wait::GivenUp() ? 0 : -1;
    }
    if (store_wait::GivenUp()) return 0;
    TFrmFenLei dlg(this, UiFont);
    dlg.SetCategories(categories);
    if (modal::exec(&dlg) != QDialog::Accepted) return 0;
    inputRecord.className = dlg.chosenClass;
    std::string stem;
    const std::string path = MakeCommentFileName(inputRecord, stem);
    if (!WriteCommentFile(path)) return -1;
    inputRecord.remarkFile = stem;
    inputRecord.remarkText = GetCommentText();
    TStoreStamp addedTo;
    const int id = RecordBase->AddRecord(&inputRecord, &addedTo);
    if (id == -1) {
        // No case names the file just made under a free stem: it goes, so no remark is kept apart from
        // its case and the next save takes the same stem.
        std::error_code ec;
        fs::remove(path, ec);
        dialog_parts::sayUnlessGivenUp(RecordBase->lastMessage);
        return -1;
    }
    CommentFile = path;
    SetCaseCount(caseCount + 1);
    AddCaseNode(inputRecord, true);
    iCaseId = id;
    caseStamp = addedTo;
    bCaseStored = true;
    RedtPingYu->document()->setModified(false);
    ShowSaveButton(true);
    storedRecord = inputRecord;
    return 1;
}

QTreeWidgetItem* TFrmMain::AddCaseNode(const TRecordData& record, bool expand) {
    QTreeWidgetItem* parent = nullptr;
    if (treeStyle == 0) {
        std::vector<std::string> names;
        std::vector<QTreeWidgetItem*> nodes;
        GetClassNodes(names, nodes);
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == record.className) parent = nodes[i];
        if (!parent) parent = AddClassNode(record.className);
    }
    auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(Tree);
    ShowNodeCase(node, record.id, record);
    if (parent && expand) parent->setExpanded(true);
    return node;
}

void TFrmMain::ShowNodeCase(QTreeWidgetItem* node, int id, const TRecordData& record) {
    // As a load of the row reads it (a name cut to its bytes), so the node shows what a new start shows.
    const TCaseIdentity identity = TCaseIdentity::Of(record);
    TRecordData shown = record;
    shown.name = identity.name;
    const QString caption = qs(case_tree::MakeNodeCaption(shown));
    node->setText(0, caption);
    node->setToolTip(0, caption);
    node->setIcon(0, CaseIcon(record.bMale != 0));
    SetNodeCase(node, id, identity);
}

bool TFrmMain::SaveEditedComment() {
    if (!bCaseStored || !RedtPingYu->document()->isModified()) return true;
    if (dialogs().message("当前评语文本已改变，要保存吗？", "提示", MsgButtons::YesNo, MsgIcon::Warning, MsgResult::Yes) !=
        MsgResult::Yes)
        return true;
    if (bChartValid) return SaveCase() >= 0;
    // Without a valid chart only the comment is stored, into the case as it was last stored: the
    // panel may hold data that never cast.
    if (TreeBusyRefused()) return false;
    TRecordData record = storedRecord;
    record.remarkText = GetCommentText();
    if (CommentFile.empty()) CommentFile = MakeCommentFileName(record, record.remarkFile);
    if (const TWriteResult r = RecordBase->UpdateRecord(iCaseId, &record, caseStamp, TCaseIdentity::Of(storedRecord)); !r) {
        ReportStoreWriteFailure(r, true);
        return false;
    }
    // The shown case follows the row as soon as it is written.
    storedRecord = record;
    inputRecord.remarkText = record.remarkText;
    inputRecord.remarkFile = record.remarkFile;
    if (QTreeWidgetItem* node = FindCaseNode(iCaseId)) SetNodeCase(node, iCaseId, TCaseIdentity::Of(record));
    if (!WriteCommentFile(CommentFile)) return false;
    RedtPingYu->document()->setModified(false);
    return true;
}

void TFrmMain::pop_ming_paiClick() {
    const store_wait::Operation op;
    if (TreeBusyRefused()) return;
    const int id = GetSelectedCaseId();
    if (id == -1) {
        dialogs().showMessage("请先选择一个命例！");
        return;
    }
    // The node's id means the case it shows only in the file the tree was read from, while that file
    // has not gone back to an older copy of itself. A stamp another program kept locked past the wait
    // is read with the case.
    TStoreStamp readFrom = RecordBase->Stamp();
    if (store_wait::GivenUp()) return;
    const bool shown = ShowsCaseOf(Tree->currentItem(), id);
    if (readFrom.Valid() && (!readFrom.SameFile(treeStamp) || readFrom.lastId < treeStamp.lastId))
        return RefuseAsReplaced(shown);
    TRecordData record;
    const int read = LoadNodeCase(Tree->currentItem(), id, &record, &readFrom);
    if (read == 0) return RefuseAsDeleted(shown);
    if (read < 0) return;
    if (!readFrom.SameFile(treeStamp) || readFrom.lastId < treeStamp.lastId) return RefuseAsReplaced(shown);
    if (bChartValid && !bCaseStored) AddUnsavedChart();
    // A comment the user wants kept and that could not be stored keeps the shown case.
    if (!SaveEditedComment()) return;

    // The opened case becomes the shown case before its data are checked, so a later 存旧 can only
    // ever write to the case the panel shows.
    inputRecord = record;
    storedRecord = record;
    bCaseStored = true;
    iCaseId = id;
    caseStamp = readFrom;
    CommentFile = RecordBase->RemarkFilePath(record.remarkFile);
    const bool hasFile = !CommentFile.empty() && fs::exists(CommentFile);
    file_write::ReadStatus status = file_write::ReadStatus::Read;
    if (hasFile) {
        RedtPingYu->clear();
        rich_text_file::Load(CommentFile, RedtPingYu->document(), &status);
        RedtPingYu->document()->setModified(false);
        // The stored text stands in for a file too large to show or that can't be read; the file
        // itself stays.
        if (status == file_write::ReadStatus::TooLarge)
            dialogs().showMessage(rich_text_file::TooLargeMessage(CommentFile));
    }
    if (!hasFile || status != file_write::ReadStatus::Read) SetCommentPlainText(record.remarkText);
    ShowSaveButton(true);

    SetInputFromRecord(&inputRecord);
    bChartValid = false;
    if (text::trim(ss(EdtName->text())).empty()) {
        CastRefused();
        dialogs().message("姓名不能为空", "提示", MsgButtons::Ok, MsgIcon::Information);
        return;
    }
    int16_t year = 0;
    if (!CheckPanelYear(&year)) {
        CastRefused();
        return;
    }
    PanelToRecord(&inputRecord, year);
    // Place text, coordinates and picker indices are the stored ones, not the panel's.
    inputRecord.addrName = storedRecord.addrName;
    inputRecord.fLong = storedRecord.fLong;
    inputRecord.fLat = storedRecord.fLat;
    std::copy(std::begin(storedRecord.index), std::end(storedRecord.index), std::begin(inputRecord.index));

    if (!TeravEx->Cast(&inputRecord)) {
        CastRefused();
        dialogs().message(TeravEx->lastError, "错误", MsgButtons::Ok, MsgIcon::Error);
        return;
    }
    bChartValid = true;
    AfterCast();
    RedtPingYu->document()->setModified(false);
    ShowSaveButton(true);
}

void TFrmMain::pop_ming_deleteClick() {
    const store_wait::Operation op;
    if (TreeBusyRefused()) return;
    const int id = GetSelectedCaseId();
    if (id == -1) {
        dialogs().showMessage("请先选择一个案例！");
        return;
    }
    QTreeWidgetItem* node = Tree->currentItem();
    const std::string caption = ss(node->text(0));
    const std::string name = caption.substr(0, caption.find(' '));
    if (dialogs().message("确定要删除“" + name + "”这个命例吗？", "注意", MsgButtons::YesNo, MsgIcon::Warning,
                          MsgResult::No) != MsgResult::Yes)
        return;
    const bool shown = bCaseStored && id == iCaseId;
    std::string file;
    // The case as the window shows it; a row gone already is deleted as it is.
    TRecordData readAs;
    if (shown) {
        if (dialogs().message("确定要删除当前正在查看的案例吗？", "提示", MsgButtons::YesNo, MsgIcon::Warning,
                              MsgResult::No) != MsgResult::Yes)
            return;
        file = CommentFile;
        readAs = storedRecord;
    } else {
        const int read = LoadNodeCase(node, id, &readAs, nullptr, kDeleteFailed);
        if (read < 0 || store_wait::GivenUp()) return;
        if (read > 0) file = RecordBase->RemarkFilePath(readAs.remarkFile);
    }
    // The row goes first: when it cannot be deleted, its comment file and node stay.
    if (const TWriteResult r = RecordBase->DeleteRecord(id, shown ? caseStamp : treeStamp, TCaseIdentity::Of(readAs)); !r) {
        ReportStoreWriteFailure(r, shown);
        return;
    }
    if (shown) {
        Redt->clear();
        // Its chart shows greyed, as after a refused cast: clicks on it act on nothing.
        CastRefused();
        // The shown case is gone: what the window shows is a new, unstored case from now on.
        bCaseStored = false;
        ShowSaveButton(false);
    }
    std::error_code ec;
    if (!file.empty() && fs::exists(file, ec)) fs::remove(file, ec);
    delete node;
    SetCaseCount(caseCount - 1);
}

void TFrmMain::MoveCaseClick(QAction* sender) {
    const store_wait::Operation op;
    if (TreeBusyRefused()) return;
    QTreeWidgetItem* node = Tree->currentItem();
    if (!sender || !node || treeStyle != 0 || !node->parent()) return;
    const std::string target = ss(sender->data().toString());
    const int id = GetNodeCaseId(node);
    const bool shown = ShowsCaseOf(node, id);
    TRecordData record;
    const int read = LoadNodeCase(node, id, &record, nullptr, kUpdateFailed);
    if (read == 0) return RefuseAsDeleted(shown);
    if (read < 0) return;
    const TCaseIdentity readAs = TCaseIdentity::Of(record);
    record.className = target;
    if (const TWriteResult r = RecordBase->UpdateRecord(id, &record, treeStamp, readAs); !r) {
        ReportStoreWriteFailure(r, shown);
        return;
    }
    // The shown case keeps its new category, so a later 存旧 does not move it back.
    if (bCaseStored && id == iCaseId) {
        inputRecord.className = target;
        storedRecord.className = target;
    }
    std::vector<std::string> names;
    std::vector<QTreeWidgetItem*> nodes;
    GetClassNodes(names, nodes);
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == target) {
            delete node;
            ShowNodeCase(new QTreeWidgetItem(nodes[i]), id, record);
            break;
        }
}

int TFrmMain::LoadNodeCase(QTreeWidgetItem* node, int id, TRecordData* record, TStoreStamp* stamp, const char* failed) {
    TRecordData read;
    bool gone = false;
    if (!RecordBase->LoadRecord(id, &read, stamp, &gone)) {
        if (gone) return 0;
        // A wait the user gave up ends the command without a word.
        dialog_parts::sayUnlessGivenUp(failed ? store_files::WithDetail(failed, RecordBase->lastMessage) : RecordBase->lastMessage);
        return -1;
    }
    if (TCaseIdentity::Of(read) != NodeCaseIdentity(node)) {
        RefuseAsReplaced(ShowsCaseOf(node, id));
        return -1;
    }
    // Still the node's case; what another instance changed of it (its birth time, say) shows now.
    ShowNodeCase(node, id, read);
    *record = std::move(read);
    return 1;
}

void TFrmMain::RefuseAsReplaced(bool shownCase) {
    ReportStoreWriteFailure(TWriteResult::Refuse(store_stamp::kReplacedMessage), shownCase);
}

void TFrmMain::RefuseAsDeleted(bool shownCase) {
    ReportStoreWriteFailure(TWriteResult::Refuse(store_stamp::kDeletedMessage), shownCase);
}

void TFrmMain::ReportStoreWriteFailure(const TWriteResult& result, bool shownCase) {
    // A wait the user gave up ends the command without a word.
    if (store_wait::GivenUp()) return;
    dialogs().showMessage(result.Message());
    if (!result.Refused()) return;
    if (shownCase) LoseShownCase();
    ReadTreeAgain();
}

bool TFrmMain::ShowsCaseOf(const QTreeWidgetItem* node, int id) const {
    return bCaseStored && id == iCaseId && treeStamp.SameFile(caseStamp) &&
           NodeCaseIdentity(node) == TCaseIdentity::Of(storedRecord);
}

void TFrmMain::LoseShownCase() {
    // Every later command then takes it as a chart never stored: 存新 stores it, 新建 and opening
    // another case put it in the unsaved-chart list, and no save of it by the old id is offered.
    bCaseStored = false;
    ShowSaveButton(false);
}

void TFrmMain::BtoNewClick() {
    if (dialogs().message("确定要开始建立一个新案例吗?这将清除现有评语！", "新建", MsgButtons::YesNo,
                          MsgIcon::Information, MsgResult::Yes) != MsgResult::Yes)
        return;
    if (!SaveEditedComment()) return;
    if (!bCaseStored && bChartValid) AddUnsavedChart();
    ResetCase();
}
