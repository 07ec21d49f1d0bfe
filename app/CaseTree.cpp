// The case tree of the main window (TFrmMain's tree members) and its widget-free entries: captions,
// sort keys, sorted insertion, one batch read of the records, node building, the style and order
// submenu, the node look-ups the case commands use, and the 移动到 submenu.
#include "app/CaseTree.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>

#include <utility>

#include "app/MainWindow.h"
#include "app/Pinyin.h"
#include "calendar/CalendarDate.h"
#include "cases/CaseStore.h"
#include "cases/DialogParts.h"
#include "cases/StoreWait.h"
#include "platform/Format.h"
#include "platform/QtText.h"
#include "platform/Text.h"
#include "platform/UiDialogs.h"

namespace case_tree {

// A function-local static, built once and returned by reference for the whole run of the program.
const std::string& BuildSurnameList() {
    // 尹 and 辛 stand twice and "百家姓续" among the names, as in the traditional list.
    static const std::string list =
        "赵钱孙李周吴郑王冯陈褚卫蒋沈韩杨朱秦尤许何吕施张孔曹严华金魏陶姜戚谢邹喻柏水窦章云苏潘葛奚范彭郎"
        "鲁韦昌马苗凤花方俞任袁柳酆鲍史唐费廉岑薛雷贺倪汤滕殷罗毕郝邬安常乐于时傅皮卞齐康伍余元卜顾孟平黄"
        "和穆萧尹姚邵舒汪祁毛禹狄米贝明臧计伏成戴谈宋茅庞熊纪屈项祝董杜阮蓝闵席季麻强贾路娄危江童颜郭梅盛"
        "林刁钟徐邱骆高夏蔡田樊胡凌霍虞万支柯咎管卢莫经房裘缪干解应宗宣丁贲邓郁单杭洪包诸左石崔吉钮龚程嵇"
        "邢滑裴陆荣翁荀羊於惠甄加封芮羿储靳汲邴糜松井段富巫乌焦巴弓牧隗山谷车候宓蓬全郗班仰秋仲尹宫宁仇栾"
        "暴甘钭厉戎祖武符刘詹束龙叶辛司韶郜黎蓟薄印宿白怀蒲台从鄂索咸籍赖卓蔺屠蒙池乔阴胥能苍双闻莘党翟谭"
        "贡劳逄姬申扶堵冉宰郦雍璩桑桂濮牛寿通边扈燕冀郏浦尚农温别庄晏柴瞿阎充慕连茹习宦艾鱼容向古易慎戈廖"
        "庚终暨居衡步都耿满弘匡国文寇广禄阙东殳沃利蔚越夔隆师巩厍聂晁勾敖融冷訾辛阚那简饶空曾毋沙乜养鞠须"
        "丰巢关蒯相查后红游竺权逯盖益桓公晋楚法汝鄢涂钦缑亢况有商牟佘佴伯赏墨哈谯笪年爱阳佟琴言福百家姓续"
        "岳帅";
    return list;
}

// The result is the character's position in the list counted from 1, or 0 when the character is
// absent. For 尹 and 辛, which appear twice, the first position is returned. The static vector is
// initialised only once, even if the loader's worker and the window call this at the same time.
int SurnameRank(const std::string& ch) {
    // By character, not by byte: a byte search in GBK text also matches across two characters.
    static const std::vector<std::string> chars = text::characters(BuildSurnameList());
    for (size_t i = 0; i < chars.size(); ++i)
        if (chars[i] == ch) return static_cast<int>(i) + 1;
    return 0;
}

// The key is the first byte of the first character's pinyin times 1000, plus its surname rank. For
// example, a pinyin starting with 'Z' (90) and rank 1 gives 90001. The list is far shorter than
// 1000, so the rank never reaches the letter part.
int NameKey(const std::string& name, const ImCode& pinyin) {
    const std::vector<std::string> chars = text::characters(name);
    if (chars.empty()) return 0;
    const std::string& first = chars.front();
    const std::string gbk = text::utf8ToGbk(first);
    std::string t = pinyin.ToPinyin(gbk, 0);
    // Only a multi-byte GBK character is upper-cased, so a first letter typed in ASCII keeps its
    // case.
    if (gbk.size() >= 2)
        for (char& c : t) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The byte is read as signed, so a byte above 127 gives a negative key that sorts before the
    // letters. An empty pinyin gives 0.
    const int b = t.empty() ? 0 : static_cast<signed char>(t[0]);
    return b * 1000 + SurnameRank(first);
}

std::string MakeNodeCaption(const TRecordData& r) {
    std::string caption = r.name;
    // The name is padded with spaces to 8 GBK bytes. Commands that read the name back cut the
    // caption at its first space.
    for (int n = text::gbkLength(caption); n < 8; ++n) caption += ' ';
    caption += r.bLunar ? "  农" : "  公";
    if (r.bLunar && r.bLeap) caption += "闰";
    // A year below 1 is shown one lower: a stored 0 prints as -001 through %04d.
    const int year = r.date[0] >= 1 ? r.date[0] : r.date[0] - 1;
    caption += strfmt("%04d-%02d-%02d %02d:%02d", year, r.date[1], r.date[2], r.date[3], r.date[4]);
    return caption;
}

// The binary search works on the primary key (time for the two time orders, name key for the two
// surname orders). An unknown sort sets after every time, so the entry is appended at the end.
void InsertTreeItemSorted(const TCusTreeItem& e, std::vector<TCusTreeItem>& list, int sort) {
    const bool byTime = sort == TimeDescending || sort == TimeAscending;
    auto primaryEqual = [&](const TCusTreeItem& x) { return byTime ? x.timeKey == e.timeKey : x.nameKey == e.nameKey; };
    int low = 0, high = static_cast<int>(list.size()) - 1;
    int at = -1;
    while (low <= high) {
        const int mid = low + (high - low) / 2;
        const TCusTreeItem& m = list[mid];
        bool before = false, after = false;
        switch (sort) {
            case TimeDescending: before = e.timeKey > m.timeKey; after = e.timeKey < m.timeKey; break;
            case TimeAscending: before = e.timeKey < m.timeKey; after = e.timeKey > m.timeKey; break;
            case SurnameAscending: before = m.nameKey > e.nameKey; after = m.nameKey < e.nameKey; break;
            case SurnameDescending: before = m.nameKey < e.nameKey; after = m.nameKey > e.nameKey; break;
            default: after = true; break;
        }
        if (before) {
            high = mid - 1;
        } else if (after) {
            low = mid + 1;
        } else {
            // Equal primary key: from the first of the run, past the entries the new one follows.
            int k = mid;
            while (k > 0 && primaryEqual(list[k - 1])) --k;
            const int n = static_cast<int>(list.size());
            while (k < n && primaryEqual(list[k]) &&
                   (byTime ? list[k].nameKey <= e.nameKey : list[k].timeKey >= e.timeKey))
                ++k;
            at = k;
            break;
        }
    }
    // Without an exact tie, low is where the search stopped. For example, inserting 25 into time
    // keys [30,20,10] descending gives position 1.
    if (at < 0) at = low;
    list.insert(list.begin() + at, e);
}

bool MakeTreeItem(const TRecordData& r, int sort, MYiDateEx& calendar, const ImCode& pinyin, TCusTreeItem* e) {
    *e = TCusTreeItem{};
    // When unsorted, no date is converted and both keys keep their reset values.
    if (sort != Unsorted) {
        TYiDate date{r.date[0], r.date[1], r.date[2], r.date[3], r.date[4]};
        if (r.bLunar) {
            TYiDate solar{};
            std::string err;
            // If a lunar date fails to convert, false is returned and the caller skips the record.
            // Such a case is missing from a sorted tree but still shows in an unsorted one.
            if (!calendar.LunarToSolar(&date, &solar, r.bLeap != 0, err)) return false;
            // Hour and minute are taken from the stored date, so the day number keeps the birth
            // time.
            solar.hour = date.hour;
            solar.minute = date.minute;
            date = solar;
        }
        e->timeKey = calendar.DateToJd(&date);
        e->nameKey = NameKey(r.name, pinyin);
    }
    e->id = r.id;
    e->identity = TCaseIdentity::Of(r);
    e->caption = MakeNodeCaption(r);
    e->className = r.className;
    e->bMale = r.bMale ? 1 : 0;
    return true;
}

// The categories are read before the session opens. started runs once they are read, and reading
// runs on the first record. stop is checked before each record. A failed row read still returns
// the entries gathered, as long as its stamp is valid.
bool ReadTreeItems(MRecordBase& store, const TCaseIds& ids, int sort, const std::atomic<bool>* stop,
                   std::vector<TCusTreeItem>& entries, std::vector<std::string>& categories,
                   const std::function<void()>& started, TStoreStamp* stamp, int* last,
                   const std::function<void()>& reading) {
    MYiDateEx calendar;
    ImCode pinyin;
    std::vector<std::string> stored;
    // The result is not checked: an unread list gives no categories, and BuildTreeNodes then makes
    // category nodes from the cases' own class names.
    store.ReadCategories(stored);
    std::vector<int> counts(stored.size(), 0);
    if (started) started();
    entries.clear();
    entries.reserve(ids.listed.size());
    categories.clear();
    store.OpenSession();
    bool complete = true;
    // One read for the lot: a record that cannot be loaded (a deleted id) is skipped.
    bool first = true;
    const bool read = store.ReadRecords(ids, [&](const TRecordData& r) {
        if (std::exchange(first, false) && reading) reading();
        if (stop && stop->load(std::memory_order_relaxed)) {
            complete = false;
            return false;
        }
        TCusTreeItem e;
        if (!MakeTreeItem(r, sort, calendar, pinyin, &e)) return true;
        if (sort == Unsorted) entries.push_back(std::move(e));
        else InsertTreeItemSorted(e, entries, sort);
        // Only the first matching category is counted. A case whose class is not in the list still
        // gets a node, but adds no category here.
        for (size_t k = 0; k < stored.size(); ++k)
            if (text::sameText(stored[k], r.className)) {
                ++counts[k];
                break;
            }
        return true;
    }, stamp, last, stop);
    store.CloseSession();
    // Stopped during the read of the rows, the read ended there.
    if (stop && stop->load()) complete = false;
    // A stamp that could not be read with the rows names no file: nothing of the read is kept.
    if (!complete || (stamp && !stamp->Valid() && !read)) return false;
    // The categories keep the stored order, and only those with at least one case read are kept.
    for (size_t k = 0; k < stored.size(); ++k)
        if (counts[k] > 0) categories.push_back(stored[k]);
    return true;
}

}  // namespace case_tree

// ---------------------------------------------------------------------------------------------
// The tree of the main window

QIcon TFrmMain::CaseIcon(bool male) {
    // Two icons are drawn on first use and cached for the whole run. Since they are built on a
    // QPixmap, this is called from the window's thread.
    static QIcon icons[2];
    QIcon& icon = icons[male ? 1 : 0];
    if (icon.isNull()) {
        QPixmap pm(12, 12);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(male ? QColor(40, 90, 200) : QColor(210, 60, 110));
        p.drawEllipse(2, 2, 8, 8);
        icon = QIcon(pm);
    }
    return icon;
}

std::string TFrmMain::MakeNodeCaption(const TRecordData& r) { return case_tree::MakeNodeCaption(r); }

void TFrmMain::SetCaseCount(int n) {
    caseCount = n;
    pMenuRecord->setText(qs(strfmt("【 %d 条案例】", n)));
}

// Nodes without an id in UserRole, such as category nodes, give -1.
int TFrmMain::GetNodeCaseId(const QTreeWidgetItem* node) {
    if (!node) return -1;
    QVariant v = node->data(0, Qt::UserRole);
    return v.isValid() ? v.toInt() : -1;
}

// The identity is stored beside the id, so a later row that takes over the same id is seen as a
// different case.
void TFrmMain::SetNodeCase(QTreeWidgetItem* node, int id, const TCaseIdentity& identity) {
    node->setData(0, Qt::UserRole, id);
    node->setData(0, Qt::UserRole + 1, QVariant::fromValue(identity));
}

// Returns nullopt for a null node or for one without an identity. Comparing that with a case's
// identity is never equal.
std::optional<TCaseIdentity> TFrmMain::NodeCaseIdentity(const QTreeWidgetItem* node) {
    const QVariant v = node ? node->data(0, Qt::UserRole + 1) : QVariant();
    if (!v.canConvert<TCaseIdentity>()) return std::nullopt;
    return v.value<TCaseIdentity>();
}

// A case node is a child when treeStyle is 0, and a top-level node otherwise.
bool TFrmMain::IsCaseNode(const QTreeWidgetItem* node) const {
    return node && (node->parent() ? 1 : 0) == (treeStyle == 0 ? 1 : 0);
}

int TFrmMain::GetSelectedCaseId() const {
    QTreeWidgetItem* node = Tree->currentItem();
    // A current item that is not selected counts as no choice.
    if (!node || !node->isSelected()) return -1;
    return IsCaseNode(node) ? GetNodeCaseId(node) : -1;
}

QTreeWidgetItem* TFrmMain::FindCaseNode(int id) const {
    for (int i = 0; i < Tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = Tree->topLevelItem(i);
        if (treeStyle != 0) {
            if (GetNodeCaseId(top) == id) return top;
            continue;
        }
        for (int j = 0; j < top->childCount(); ++j)
            if (GetNodeCaseId(top->child(j)) == id) return top->child(j);
    }
    return nullptr;
}

void TFrmMain::GetClassNodes(std::vector<std::string>& names, std::vector<QTreeWidgetItem*>& nodes) const {
    names.clear();
    nodes.clear();
    if (treeStyle != 0) return;
    for (int i = 0; i < Tree->topLevelItemCount(); ++i) {
        names.push_back(ss(Tree->topLevelItem(i)->text(0)));
        nodes.push_back(Tree->topLevelItem(i));
    }
}

// New category nodes are appended after the existing top-level nodes.
QTreeWidgetItem* TFrmMain::AddClassNode(const std::string& name) {
    auto* node = new QTreeWidgetItem(Tree, {qs(name)});
    node->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
    return node;
}

// The ids are returned in tree order, and nodes without an id are skipped.
std::vector<int> TFrmMain::GetTreeCaseIds() const {
    std::vector<int> ids;
    int caseLevel = treeStyle == 0 ? 1 : 0;
    for (int i = 0; i < Tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = Tree->topLevelItem(i);
        if (caseLevel == 0) {
            if (int id = GetNodeCaseId(top); id >= 0) ids.push_back(id);
            continue;
        }
        for (int j = 0; j < top->childCount(); ++j)
            if (int id = GetNodeCaseId(top->child(j)); id >= 0) ids.push_back(id);
    }
    return ids;
}

bool TFrmMain::BuildTreeItems(const TCaseIds& ids, int sort, std::vector<TCusTreeItem>& entries,
                              std::vector<std::string>& categories) {
    // The read runs on the window's thread. Its started callback lets events through, which is why
    // FillTree marks the tree busy first. treeStamp is replaced with the stamp read alongside the
    // rows.
    return case_tree::ReadTreeItems(*RecordBase, ids, sort, nullptr, entries, categories, [this] {
        setWindowTitle("数据处理.....");
        QCoreApplication::processEvents();
    }, &treeStamp);
}

// The categories become nodes first, in their given order. The cases are then placed under them,
// and a class not in that list gets a node of its own. lastParent spares the search when
// consecutive cases share a class.
void TFrmMain::BuildTreeNodes(const std::vector<TCusTreeItem>& entries, const std::vector<std::string>& categories) {
    Tree->clear();
    std::vector<QTreeWidgetItem*> classNodes;
    if (treeStyle == 0)
        for (const std::string& c : categories) classNodes.push_back(AddClassNode(c));
    treeBusy = true;
    // Events are let through while the nodes are built, so the tree is disabled to ignore clicks
    // until it is complete.
    Tree->setEnabled(false);
    Tree->setUpdatesEnabled(false);
    const int count = static_cast<int>(entries.size());
    const QIcon icons[2] = {CaseIcon(false), CaseIcon(true)};
    QTreeWidgetItem* lastParent = nullptr;
    for (int i = 0; i < count; ++i) {
        // Every 50 entries, the number still to build is shown in the title: for 120 entries the
        // title reads 120, 70 and then 20.
        if (i % 50 == 0) {
            setWindowTitle(QString::number(count - i));
            QCoreApplication::processEvents();
        }
        const TCusTreeItem& e = entries[i];
        QTreeWidgetItem* parent = nullptr;
        if (treeStyle == 0) {
            const QString name = qs(e.className);
            if (lastParent && lastParent->text(0) == name) {
                parent = lastParent;
            } else {
                for (QTreeWidgetItem* n : classNodes)
                    if (n->text(0) == name) {
                        parent = n;
                        break;
                    }
                if (!parent) {
                    parent = AddClassNode(e.className);
                    classNodes.push_back(parent);
                }
            }
            lastParent = parent;
        }
        const QString caption = qs(e.caption);
        auto* node = parent ? new QTreeWidgetItem(parent, {caption}) : new QTreeWidgetItem(Tree, {caption});
        node->setIcon(0, icons[e.bMale != 0]);
        node->setToolTip(0, caption);
        SetNodeCase(node, e.id, e.identity);
    }
    Tree->setUpdatesEnabled(true);
    Tree->setEnabled(true);
    treeBusy = false;
    SetCaseCount(count);
    setWindowTitle(kMainCaption);
    if (closeAfterRebuild_) {
        closeAfterRebuild_ = false;
        // The close waits until this call has returned, so the window is not closed halfway
        // through a rebuild.
        QTimer::singleShot(0, this, &QWidget::close);
    }
}

bool TFrmMain::FillTree(const TCaseIds& ids) {
    const store_wait::Operation op;
    // Reading the records already lets window messages through; commands must find the tree busy.
    treeBusy = true;
    // Taken before the read: should the file be replaced meanwhile, the ids are refused, not misread.
    // One another program kept locked past the wait is read with the rows.
    const TStoreStamp before = treeStamp;
    // This stamp is overwritten by the one read together with the rows. before is what is restored
    // if the read fails.
    treeStamp = RecordBase->Stamp();
    std::vector<TCusTreeItem> entries;
    std::vector<std::string> categories;
    if (!BuildTreeItems(ids, treeSort, entries, categories)) {
        // The tree stays as it was, on the file it was read from.
        treeStamp = before;
        treeBusy = false;
        setWindowTitle(kMainCaption);
        dialog_parts::sayUnlessGivenUp(RecordBase->lastMessage);
        return false;
    }
    BuildTreeNodes(entries, categories);
    return true;
}

bool TFrmMain::ShowNewestCases() { return RecordBase && FillTree(TCaseIds::Newest(1000)); }

// The expanded categories, the current node and its selection are remembered before the rebuild.
// Afterwards they are matched again: a case node by id plus identity, a category node by its
// caption.
void TFrmMain::ReadTreeAgain() {
    QStringList unfolded;
    for (int i = 0; i < Tree->topLevelItemCount(); ++i)
        if (Tree->topLevelItem(i)->isExpanded()) unfolded << Tree->topLevelItem(i)->text(0);
    const QTreeWidgetItem* current = Tree->currentItem();
    const bool chosen = current && current->isSelected();
    const bool caseChosen = IsCaseNode(current);
    const int id = GetNodeCaseId(current);
    const std::optional<TCaseIdentity> identity = NodeCaseIdentity(current);
    const QString category = current ? current->text(0) : QString();
    if (!ShowNewestCases()) return;
    QTreeWidgetItem* again = nullptr;
    if (caseChosen) {
        // A node under the same id is the same case only while the row is (another may have the id now).
        QTreeWidgetItem* node = FindCaseNode(id);
        if (node && NodeCaseIdentity(node) == identity) again = node;
    } else if (current && treeStyle == 0) {
        for (int i = 0; i < Tree->topLevelItemCount() && !again; ++i)
            if (Tree->topLevelItem(i)->text(0) == category) again = Tree->topLevelItem(i);
    }
    if (again) {
        Tree->setCurrentItem(again);
        again->setSelected(chosen);
    }
    // After the current node, which a view unfolds its way to.
    for (int i = 0; i < Tree->topLevelItemCount(); ++i)
        Tree->topLevelItem(i)->setExpanded(unfolded.contains(Tree->topLevelItem(i)->text(0)));
}

void TFrmMain::ShowStyleClick(QAction* sender) {
    if (TreeBusyRefused() || !sender) return;
    sender->setChecked(true);
    const std::vector<int> ids = GetTreeCaseIds();
    const int style = treeStyle, sort = treeSort;
    int group0 = 0, group2 = 0;
    for (QAction* a : pMenuShowStyle->actions()) {
        const int g = a->property("radioGroup").toInt();
        if (g == 0) {
            // Group 0 items set treeStyle from their position, counting from 0. Group 2 items
            // count from 1, and the fifth one maps to 0.
            if (a->isChecked()) treeStyle = group0;
            ++group0;
        } else if (g == 2) {
            ++group2;
            if (a->isChecked()) treeSort = group2 == 5 ? 0 : group2;
        }
    }
    if (FillTree(ids)) return;
    // Unread, the tree keeps the style and order it shows.
    treeStyle = style;
    treeSort = sort;
    ShowTreeStyleTicks();
}

void TFrmMain::ShowTreeStyleTicks() {
    int group0 = 0, group2 = 0;
    for (QAction* a : pMenuShowStyle->actions()) {
        const int g = a->property("radioGroup").toInt();
        if (g == 0) a->setChecked(group0++ == treeStyle);
        else if (g == 2) {
            ++group2;
            a->setChecked((group2 == 5 ? 0 : group2) == treeSort);
        }
    }
}

// The move submenu is rebuilt for the current node each time. It is left empty unless a case node
// under treeStyle 0 is current, and the case's own category is not offered.
void TFrmMain::TreeMouseDown() {
    pop_ming_move->clear();
    QTreeWidgetItem* node = Tree->currentItem();
    if (!node || treeStyle != 0 || !node->parent()) return;
    const QString own = node->parent()->text(0);
    std::vector<std::string> names;
    std::vector<QTreeWidgetItem*> nodes;
    GetClassNodes(names, nodes);
    for (size_t i = 0; i < names.size(); ++i) {
        if (qs(names[i]) == own) continue;
        // The text has & doubled so Qt shows it as written, not as a shortcut. The plain name goes
        // in data, which is what MoveCaseClick reads as the target.
        QAction* a = pop_ming_move->addAction(qs(names[i]).replace("&", "&&"));
        a->setData(qs(names[i]));
        a->setProperty("tag", static_cast<int>(i));
        connect(a, &QAction::triggered, this, [this, a] { guarded([&] { MoveCaseClick(a); }); });
    }
}
