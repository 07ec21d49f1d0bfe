/*
 * A dialog for editing the categories of all cases. It lists each category with its number of
 * cases, and lets the user reorder, add, delete and rename categories, or move a category's cases
 * into another category. BuildIndex reads the stored category list and every case into classIndex,
 * which maps a name to its case ids, and FillList shows them in stored order. Delete, rename and
 * move write cases through store transactions, checked against the stamp and identities read at
 * open. Add and reorder change only the list. Any change sets classesChanged, so the list's order
 * is written back when the dialog closes.
 */
#include "cases/CategoryEditor.h"

#include <QHBoxLayout>
#include <QApplication>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <cmath>
#include <optional>

#include "cases/CaseStore.h"
#include "cases/DialogParts.h"
#include "cases/StoreFiles.h"
#include "cases/StoreWait.h"
#include "platform/Format.h"
#include "platform/FormScaler.h"
#include "platform/QtText.h"
#include "platform/SystemCause.h"
#include "platform/Text.h"
#include "platform/UiDialogs.h"

using dialog_parts::button;

namespace {

const char* const kCaption = "编辑类别（全部案例）";
const char* const kNamePrompt = "请输入新的类别名称：        ";
const char* const kExists = "：这个类别已经存在，请另外起一个名称！";

// Gives a warning box with Yes and No buttons, No as the default; only a Yes answer returns true.
bool askYesNo(const std::string& text) {
    return dialogs().message(text, "注意", MsgButtons::YesNo, MsgIcon::Warning, MsgResult::No) == MsgResult::Yes;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The list's two columns

namespace {
// Between the widest name and the widest count: a character and a little more, at any font size.
int columnGap(const QFontMetrics& fm) { return fm.horizontalAdvance(QStringLiteral("国")) + 8; }
}  // namespace

// Splits an item at its first blank: the name comes before it and the trimmed rest is the count.
// For example, "内科" padded with eight blanks plus "  3 案例" gives {"内科", "3 案例"}; text with no
// blank is all name with an empty count.
std::pair<QString, QString> TClassCountDelegate::Columns(const QString& itemText) {
    const qsizetype blank = itemText.indexOf(' ');
    if (blank < 0) return {itemText, QString()};
    return {itemText.left(blank), itemText.mid(blank).trimmed()};
}

// Returns, in pixels, the widest name and the widest count over every row, so that all rows share
// one column edge. With no model both are 0.
void TClassCountDelegate::measure(const QStyleOptionViewItem& option, const QAbstractItemModel* model, int* name,
                                  int* count) const {
    // A category list is short: measured at each use rather than kept and invalidated.
    *name = *count = 0;
    if (!model) return;
    for (int row = 0; row < model->rowCount(); ++row) {
        const auto [n, c] = Columns(model->index(row, 0).data().toString());
        *name = std::max(*name, option.fontMetrics.horizontalAdvance(n));
        *count = std::max(*count, option.fontMetrics.horizontalAdvance(c));
    }
}

// The count column starts at the left of the style's text rectangle, plus the widest name, plus
// the gap. For example, a left of 4, a widest name of 64 and a gap of 16+8 put it at x = 92, and
// its width is the widest count.
QRect TClassCountDelegate::CountRect(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget* w = opt.widget;
    const QStyle* style = w ? w->style() : QApplication::style();
    const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, w);
    int name, count;
    measure(opt, index.model(), &name, &count);
    return QRect(text.left() + name + columnGap(opt.fontMetrics), text.top(), count, text.height());
}

// The style draws the row with the name as its only text, then the count is drawn right-aligned in
// CountRect. Its pen takes the palette group (disabled, active or inactive) and uses
// HighlightedText on a selected row, so it matches the selection ground the style just drew.
void TClassCountDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const auto [name, count] = Columns(opt.text);
    const QWidget* w = opt.widget;
    const QStyle* style = w ? w->style() : QApplication::style();
    // CountRect is given the untouched option and runs initStyleOption itself, so it measures the
    // same rectangle the style uses.
    const QRect countRect = CountRect(option, index);
    // The item's ground, focus and selection as the style draws them, with the name as its only text.
    opt.text = name;
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
    painter->save();
    const QPalette::ColorGroup group = !(opt.state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : (opt.state & QStyle::State_Active) ? QPalette::Normal
                                                                            : QPalette::Inactive;
    painter->setPen(opt.palette.color(
        group, (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text));
    painter->setFont(opt.font);
    painter->drawText(countRect, Qt::AlignRight | Qt::AlignVCenter, count);
    painter->restore();
}

// Widens the base hint to the widest name plus the gap, the widest count and 8 pixels of margin,
// but never narrows it.
QSize TClassCountDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    int name, count;
    measure(opt, index.model(), &name, &count);
    size.setWidth(std::max(size.width(), name + columnGap(opt.fontMetrics) + count + 8));
    return size;
}

// ---------------------------------------------------------------------------------------------
// The editor

bool TFrmEditClass::NameLess::operator()(const std::string& a, const std::string& b) const {
    // Compares names by their GBK bytes, not their UTF-8 bytes, so Chinese names sort in GBK code
    // order.
    return text::utf8ToGbk(a) < text::utf8ToGbk(b);
}

// The dialog and its children use a 16-pixel 宋体 font, and the delegate is parented to the list,
// which deletes it.
TFrmEditClass::TFrmEditClass(MRecordBase* store, QWidget* owner, IFormScaler* scaler)
    : QDialog(owner), store_(store), scaler_(scaler) {
    setObjectName("FrmEditClass");
    setWindowTitle(kCaption);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint);
    setSizeGripEnabled(true);
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(16);
    setFont(f);
    auto* v = new QVBoxLayout(this);
    LstClass = new QListWidget(this);
    LstClass->setObjectName("LstClass");
    LstClass->setUniformItemSizes(true);
    LstClass->setItemDelegate(new TClassCountDelegate(LstClass));
    v->addWidget(LstClass, 1);
    Panel1 = new QWidget(this);
    Panel1->setObjectName("Panel1");
    auto* h = new QHBoxLayout(Panel1);
    h->setContentsMargins(0, 0, 0, 0);
    Button1 = button(Panel1, "Button1", "▲");
    Button1->setToolTip("上移");
    Button2 = button(Panel1, "Button2", "▼");
    Button2->setToolTip("下移");
    Button3 = button(Panel1, "Button3", "增加");
    BtoDelete = button(Panel1, "BtoDelete", "删除");
    BtoRename = button(Panel1, "BtoRename", "改名");
    BtoMove = button(Panel1, "BtoMove", "移动");
    Button6 = button(Panel1, "Button6", "返回");
    for (QPushButton* b : {Button1, Button2, Button3, BtoDelete, BtoRename, BtoMove, Button6}) h->addWidget(b);
    v->addWidget(Panel1);
    resize(460, 420);

    // Each button is a command of its own, with its own wait for other programs' locks.
    auto guard = [](const std::function<void()>& f) {
        // The Operation object lives until guard returns, whether f returns normally or throws.
        const store_wait::Operation op(store_wait::Operation::Own);
        // An exception from a handler is shown as an error box instead of leaving the Qt slot.
        try {
            f();
        } catch (const std::exception& e) {
            dialogs().error(system_cause::OfException(e));
        }
    };
    connect(Button1, &QPushButton::clicked, this, [=, this] { guard([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, [=, this] { guard([this] { Button2Click(); }); });
    connect(Button3, &QPushButton::clicked, this, [=, this] { guard([this] { Button3Click(); }); });
    connect(BtoDelete, &QPushButton::clicked, this, [=, this] { guard([this] { BtoDeleteClick(); }); });
    connect(BtoRename, &QPushButton::clicked, this, [=, this] { guard([this] { BtoRenameClick(); }); });
    connect(BtoMove, &QPushButton::clicked, this, [=, this] { guard([this] { BtoMoveClick(); }); });
    connect(Button6, &QPushButton::clicked, this, [=, this] { guard([this] { Button6Click(); }); });
}

// FormShow runs once, on the first show the program asks for. Shows that come from the window
// system are skipped, so loading is never repeated.
void TFrmEditClass::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (shown_ || e->spontaneous()) return;
    shown_ = true;
    FormShow();
}

// Rows are 1.5 times the font's line height, rounded; a line height of 18 pixels gives rows of 27.
// classesChanged is cleared before BuildIndex, because reading can set it again.
void TFrmEditClass::FormShow() {
    form_scaler::applyToForm(scaler_, this);
    const double px = QFontMetricsF(LstClass->font()).height();
    LstClass->setProperty("itemHeight", static_cast<int>(std::nearbyint(1.5 * px)));
    classesChanged = 0;
    BuildIndex();
    // The user gave the wait for the cases up: the editor closes as it opens.
    if (store_wait::GivenUp()) QMetaObject::invokeMethod(this, [this] { reject(); }, Qt::QueuedConnection);
    FillList();
}

// Stored categories get empty entries first, so categories with no cases still appear. Each case
// is then added under its category, and readAs_ keeps the identity it was read with; later deletes
// and updates pass that identity and readFrom_ so the store can check them. Without a store the
// index stays empty.
void TFrmEditClass::BuildIndex() {
    classIndex.clear();
    std::vector<std::string> names;
    if (store_) store_->ReadCategories(names);
    for (const auto& n : names) classIndex[n];
    if (!store_) return;
    readFrom_ = store_->Stamp();
    readAs_.clear();
    // A stamp another program kept locked past the wait is read with the cases.
    store_->ReadRecords(TCaseIds::Oldest(), [this](const TRecordData& r) {
        readAs_[r.id] = TCaseIdentity::Of(r);
        auto it = classIndex.find(r.className);
        if (it != classIndex.end()) {
            it->second.push_back(r.id);
        } else {
            classIndex[r.className] = {r.id};
            classesChanged = 1;
        }
        return true;
    }, &readFrom_);
}

// Pads the name with blanks to 12 GBK bytes, which is six Chinese characters, then adds the count.
// Longer names get no padding but still get the two blanks before the count.
std::string TFrmEditClass::ItemText(const ClassIndex::value_type& entry) {
    std::string t = entry.first;
    while (text::gbkLength(t) < 12) t += ' ';
    return t + strfmt("  %d 案例", static_cast<int>(entry.second.size()));
}

// The text before the first blank; with no blank the whole text is the name.
std::string TFrmEditClass::ItemName(const QString& itemText) {
    const std::string t = ss(itemText);
    return t.substr(0, t.find(' '));
}

// Categories in the stored order come first, and each is erased from the copy so that it appears
// only once. A name stored twice is therefore shown once, and a stored name with no entry is
// skipped. The remaining entries follow in index order, and because they are new to the stored
// list, classesChanged is set.
void TFrmEditClass::FillList() {
    ClassIndex rest = classIndex;
    LstClass->clear();
    const int height = LstClass->property("itemHeight").toInt();
    auto add = [&](const ClassIndex::value_type& e) {
        auto* item = new QListWidgetItem(qs(ItemText(e)), LstClass);
        if (height > 0) item->setSizeHint(QSize(0, height));
    };
    long long total = 0;
    std::vector<std::string> names;
    if (store_) store_->ReadCategories(names);
    for (const auto& n : names) {
        auto it = rest.find(n);
        if (it == rest.end()) continue;
        add(*it);
        total += static_cast<long long>(it->second.size());
        rest.erase(it);
    }
    for (const auto& e : rest) {
        add(e);
        total += static_cast<long long>(e.second.size());
    }
    if (!rest.empty()) classesChanged = 1;
    // The title shows the total number of cases across all categories.
    setWindowTitle(qs(strfmt("编辑类别（全部案例，共%lld个）", total)));
}

// Returns end() when no row is current or the current row is not selected. name is filled only
// when a row is selected.
TFrmEditClass::ClassIndex::iterator TFrmEditClass::SelectedEntry(std::string& name) {
    const int row = LstClass->currentRow();
    if (row < 0 || !LstClass->item(row) || !LstClass->item(row)->isSelected()) return classIndex.end();
    name = ItemName(LstClass->item(row)->text());
    return classIndex.find(name);
}

// A linear search by name that returns -1 when no row has that name.
int TFrmEditClass::RowOf(const std::string& name) const {
    for (int i = 0; i < LstClass->count(); ++i)
        if (ItemName(LstClass->item(i)->text()) == name) return i;
    return -1;
}

// Rewrites a row's text from the index so that its count is current; a row of -1 or an unknown
// name is left unchanged.
void TFrmEditClass::SetItemText(int row, const std::string& name) {
    auto it = classIndex.find(name);
    if (row >= 0 && it != classIndex.end()) LstClass->item(row)->setText(qs(ItemText(*it)));
}

// Swaps the texts of the two rows instead of moving items, and the current row follows the moved
// text. Only the list changes; the new order reaches the store through SaveOrder at close.
void TFrmEditClass::MoveItem(int delta) {
    const int row = LstClass->currentRow();
    if (row < 0 || !LstClass->item(row)->isSelected()) {
        dialogs().showMessage("请先点击选择一个类别！");
        LstClass->setFocus();
        return;
    }
    const int target = row + delta;
    if (target < 0 || target >= LstClass->count()) {
        dialogs().showMessage("移动超出列表范围！");
        LstClass->setFocus();
        return;
    }
    const QString a = LstClass->item(row)->text();
    LstClass->item(row)->setText(LstClass->item(target)->text());
    LstClass->item(target)->setText(a);
    LstClass->setCurrentRow(target);
    LstClass->viewport()->update();
    classesChanged = 1;
}

bool TFrmEditClass::SanitizeName(std::string& name, int limit) { return MRecordBase::SanitizeText(name, limit); }

// Returns false when the input is cancelled or the sanitized name is empty. A true result from
// SanitizeName is shown to the user as the name having been altered.
bool TFrmEditClass::AskName(const std::string& caption, const std::string& prompt, const std::string& preset,
                            std::string& name) {
    auto typed = dialogs().input(caption, prompt, preset);
    if (!typed) return false;
    name = *typed;
    if (SanitizeName(name, 10))
        dialogs().showMessage(std::string("类别名中包含：") + "\"" +
                              "、*、<、>、?、\\、/、|、'、：等字符。，已经处理为合适的文本！");
    // A name of removed characters only is empty: stored, it would break the blank-joined list.
    if (name.empty()) {
        dialogs().showMessage("类别名称不能为空！");
        return false;
    }
    return true;
}

// The new category goes only into the index and the list; it is stored at close, through
// classesChanged and SaveOrder.
void TFrmEditClass::Button3Click() {
    std::string name;
    if (!AskName("新类别", kNamePrompt, "", name)) return;
    if (classIndex.count(name)) {
        dialogs().showMessage(name + kExists);
        return;
    }
    auto it = classIndex.emplace(name, std::vector<int32_t>{}).first;
    auto* item = new QListWidgetItem(qs(ItemText(*it)), LstClass);
    const int height = LstClass->property("itemHeight").toInt();
    if (height > 0) item->setSizeHint(QSize(0, height));
    classesChanged = 1;
    dialogs().showMessage("新增完成！");
}

// The button stays disabled while the store is written, so that a second click cannot start a
// second delete.
void TFrmEditClass::BtoDeleteClick() {
    std::string name;
    auto it = SelectedEntry(name);
    if (it == classIndex.end()) {
        dialogs().showMessage("没有选择的类别可以删除！");
        return;
    }
    if (!askYesNo("确定要删除“" + name + "”这个类别吗？")) return;
    BtoDelete->setEnabled(false);
    // The category's cases go in one transaction, all of them or none: the first that cannot go
    // keeps every one.
    bool deleted = false;
    std::string why;
    std::optional<std::string> replaced;
    if (store_) {
        MRecordBase::Transaction t(*store_);
        bool ok = t.Active();
        if (!ok) why = store_->lastMessage;
        // The loop stops at the first failure. A refused delete also records its message so that
        // the dialog closes as replaced.
        for (auto id = it->second.begin(); ok && id != it->second.end(); ++id) {
            const TWriteResult r = store_->DeleteRecord(*id, readFrom_, readAs_[*id]);
            if (r) continue;
            ok = false;
            why = r.Message();
            if (r.Refused()) replaced = why;
        }
        deleted = ok && t.Commit();
        if (ok && !deleted) why = store_->lastMessage;
    }
    // Reached when the user gave up the wait for another program's lock.
    if (!deleted && store_wait::GivenUp()) {
        // 取消: nothing went, nothing is said.
        BtoDelete->setEnabled(true);
        return;
    }
    if (replaced) return CloseAsReplaced(*replaced);
    const int row = RowOf(name);
    if (deleted) {
        classIndex.erase(it);
        delete LstClass->takeItem(row);
        LstClass->viewport()->update();
        classesChanged = 1;
        dialogs().showMessage("删除完成！");
        // The title goes back to the caption without a total, because the total shown by FillList
        // no longer counts the deleted cases.
        setWindowTitle(kCaption);
    } else {
        // None of them went.
        dialogs().showMessage(
            store_files::WithDetail(store_files::WithDetail(name + "：这个类别的案例没有删除完！", why), "数据没有改动！"));
        SetItemText(row, name);
    }
    BtoDelete->setEnabled(true);
}

// Unlike a delete, a rename keeps going past a failure and collects every case that failed. Once
// the transaction is inactive or has left, each remaining case counts as failed.
void TFrmEditClass::BtoRenameClick() {
    std::string oldName;
    auto it = SelectedEntry(oldName);
    if (it == classIndex.end()) {
        dialogs().showMessage("没有选择的类别可以修改！");
        return;
    }
    if (!askYesNo("确定要修改“" + oldName + "”这个类别吗？")) return;
    std::string newName;
    if (!AskName("新类别", kNamePrompt, oldName, newName)) return;
    if (newName == oldName) {
        dialogs().showMessage("类别名称没有改变，请输入新的名称！");
        return;
    }
    if (classIndex.count(newName)) {
        dialogs().showMessage(newName + kExists);
        return;
    }
    BtoRename->setEnabled(false);
    std::vector<int32_t> failed;
    std::string why;
    std::optional<std::string> replaced;
    if (store_) {
        MRecordBase::Transaction t(*store_);
        if (!t.Active()) why = store_->lastMessage;
        for (int32_t id : it->second) {
            TRecordData r;
            // Once SQLite has left the transaction nothing of it is kept: the commit says why.
            if (!t.Active() || t.Left() || !store_->LoadRecord(id, &r)) {
                failed.push_back(id);
                continue;
            }
            r.className = newName;
            const TWriteResult w = store_->UpdateRecord(id, &r, readFrom_, readAs_[id]);
            if (w) continue;
            failed.push_back(id);
            if (w.Refused()) replaced = w.Message();
            if (why.empty()) why = w.Message();
        }
        // A commit is tried only when at least one case was updated, and a failed commit counts
        // every case as failed.
        if (failed.size() < it->second.size() && !t.Commit()) {
            failed = it->second;
            why = store_->lastMessage;
        }
    } else {
        failed = it->second;
    }
    if (!failed.empty() && store_wait::GivenUp()) {
        BtoRename->setEnabled(true);
        return;
    }
    if (replaced) return CloseAsReplaced(*replaced);
    const int row = RowOf(oldName);
    if (!failed.empty()) {
        dialogs().showMessage(store_files::WithDetail(oldName + "：这个类别的案例没有修改完！", why));
        it->second = failed;
        SetItemText(row, oldName);
        BtoRename->setEnabled(true);
        return;
    }
    // Only the index key changes; the row keeps its place in the list and gets the new name.
    classIndex[newName] = it->second;
    classIndex.erase(oldName);
    SetItemText(row, newName);
    LstClass->viewport()->update();
    classesChanged = 1;
    dialogs().showMessage("改名完成！");
    BtoRename->setEnabled(true);
}

// The target must already exist, both in the list and in the index, and be a row other than the
// source. Cases are moved one by one inside one transaction.
void TFrmEditClass::BtoMoveClick() {
    std::string source;
    auto it = SelectedEntry(source);
    if (it == classIndex.end()) {
        dialogs().showMessage("没有选择的类别可以移动！");
        return;
    }
    if (it->second.empty()) {
        dialogs().showMessage("这个类别没有案例可以移动！");
        return;
    }
    if (!askYesNo("确定要移动“" + source + "”这个类别吗？")) return;
    std::string target;
    if (!AskName("目的类别", "请输入要移动到目的类别名称：        ", "", target)) return;
    if (target == source) {
        dialogs().showMessage("同组类别不能移动，请输入已经存在的其他类别名称！");
        return;
    }
    const int sourceRow = RowOf(source);
    const int targetRow = RowOf(target);
    auto dest = classIndex.find(target);
    if (targetRow < 0 || targetRow == sourceRow || dest == classIndex.end()) {
        dialogs().showMessage("请输入已经存在的类别名称，如果不存在可以先新建一个。");
        return;
    }
    BtoMove->setEnabled(false);
    std::vector<int32_t> failed, moved;
    std::string why;
    std::optional<std::string> replaced;
    if (store_) {
        MRecordBase::Transaction t(*store_);
        if (!t.Active()) why = store_->lastMessage;
        for (int32_t id : it->second) {
            TRecordData r;
            if (t.Active() && !t.Left() && store_->LoadRecord(id, &r)) {
                r.className = target;
                const TWriteResult w = store_->UpdateRecord(id, &r, readFrom_, readAs_[id]);
                if (w) {
                    moved.push_back(id);
                    continue;
                }
                if (w.Refused()) replaced = w.Message();
                if (why.empty()) why = w.Message();
            }
            failed.push_back(id);
        }
        // A commit is tried when at least one case moved; if it fails, no case is counted as
        // moved.
        if (!moved.empty() && !t.Commit()) {
            failed = it->second;
            moved.clear();
            why = store_->lastMessage;
        }
    } else {
        failed = it->second;
    }
    if (moved.empty() && store_wait::GivenUp()) {
        BtoMove->setEnabled(true);
        return;
    }
    if (replaced) return CloseAsReplaced(*replaced);
    if (moved.empty()) {
        // None moved: that is all there is to say.
        dialogs().showMessage(store_files::WithDetail(source + "：这个类别的案例没有移动完！", why));
        BtoMove->setEnabled(true);
        return;
    }
    // Moved ids join the target, which is kept sorted, and failed ids stay in the source. For
    // example, with 5 cases and 2 failures the target gains 3 and the source keeps 2.
    for (int32_t id : moved) dest->second.push_back(id);
    std::sort(dest->second.begin(), dest->second.end());
    if (!failed.empty()) dialogs().showMessage(store_files::WithDetail(source + "：这个类别的案例没有移动完！", why));
    it->second = failed;
    SetItemText(sourceRow, source);
    SetItemText(targetRow, target);
    LstClass->viewport()->update();
    classesChanged = 1;
    dialogs().showMessage("移动完成！");
    BtoMove->setEnabled(true);
}

void TFrmEditClass::CloseAsReplaced(const std::string& why) {
    // reject goes through done and FormClose, which then skip SaveOrder because classesChanged was
    // cleared.
    storeReplaced = true;
    // The list belongs to the replaced file: nothing of it is stored over the new one.
    classesChanged = 0;
    dialogs().showMessage(why);
    reject();
}

// The dialog has no accept: it leaves through reject, and any changes are still saved by done.
void TFrmEditClass::Button6Click() { reject(); }

// Stores the names in the list's current order; if writing fails, the store's message is shown.
void TFrmEditClass::SaveOrder() {
    std::vector<std::string> names;
    for (int i = 0; i < LstClass->count(); ++i) names.push_back(ItemName(LstClass->item(i)->text()));
    if (store_ && !store_->WriteCategories(names)) dialogs().showMessage(store_->lastMessage);
}

void TFrmEditClass::FormClose() {
    // closed_ makes closing run only once, even if done is called again.
    if (closed_) return;
    closed_ = true;
    if (classesChanged) SaveOrder();
}

// Accept, reject and the window's close button all end here. An exception while saving is shown,
// and the dialog still closes.
void TFrmEditClass::done(int result) {
    try {
        FormClose();
    } catch (const std::exception& e) {
        dialogs().error(system_cause::OfException(e));
    }
    QDialog::done(result);
}
