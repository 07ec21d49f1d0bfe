// Every menu item and button of the main window, pressed one after another on a cast chart with the
// dialogs fake answering: each one must change something a user can see (a pane, the picture, a
// control, the tree, the clipboard, a file), ask something, show a message or open a window. Modal
// windows that bypass the window runner, and exceptions, are faults too.
#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QActionGroup>
#include <QTextCursor>
#include <QTreeWidget>
#include <set>

#include "app/ChartImage.h"
#include "platform/QtImageCanvas.h"
#include "platform/Shell.h"
#include "tests/app/MainWindowFixture.h"

namespace {

void countItems(const QTreeWidgetItem* item, QString& out) {
    for (int i = 0; i < item->childCount(); ++i) {
        out += item->child(i)->text(0) + ";";
        countItems(item->child(i), out);
    }
}

// What a user could notice of the window and the process: controls, panes, the picture, the
// clipboard and the files of the program folder.
QByteArray Fingerprint(TFrmMain& w, const QString& folder) {
    QString s;
    for (QLineEdit* e : w.findChildren<QLineEdit*>()) s += e->text() + "|";
    for (QComboBox* c : w.findChildren<QComboBox*>()) s += QString("%1/%2|").arg(c->currentIndex()).arg(c->count());
    for (QAbstractButton* b : w.findChildren<QAbstractButton*>())
        s += QString("%1%2%3|").arg(b->isChecked()).arg(b->isEnabled()).arg(b->text());
    for (QTextEdit* t : w.findChildren<QTextEdit*>())
        s += t->toHtml() + t->font().toString() + t->palette().color(QPalette::Base).name() +
             QString::number(t->verticalScrollBar()->value()) + QString::number(t->textCursor().position()) + "," +
             QString::number(t->textCursor().anchor()) + "|";
    for (QTreeWidget* t : w.findChildren<QTreeWidget*>()) {
        s += QString::number(t->topLevelItemCount()) + (t->currentItem() ? t->currentItem()->text(0) : "") + ":";
        countItems(t->invisibleRootItem(), s);
    }
    for (QListWidget* l : w.findChildren<QListWidget*>()) s += QString::number(l->count()) + "|";
    for (QTabWidget* t : w.findChildren<QTabWidget*>()) s += QString::number(t->currentIndex()) + "|";
    for (QSplitter* sp : w.findChildren<QSplitter*>())
        for (int v : sp->sizes()) s += QString::number(v) + ",";
    for (QMenu* m : w.findChildren<QMenu*>())
        for (QAction* a : m->actions()) s += QString("%1%2%3|").arg(a->text()).arg(a->isChecked()).arg(a->isEnabled());
    for (QScrollBar* b : w.findChildren<QScrollBar*>()) s += QString::number(b->value()) + ",";
    s += w.windowTitle() + w.font().toString() + qApp->font().toString() + qApp->styleSheet() + w.styleSheet();
    s += QString("%1x%2 %3|").arg(w.width()).arg(w.height()).arg(int(w.windowState()));
    s += QString("%1x%2|").arg(w.Img->width()).arg(w.Img->height());
    QCryptographicHash h(QCryptographicHash::Sha1);
    h.addData(s.toUtf8());
    const QImage& chart = w.Img->Canvas()->image();
    h.addData(QByteArrayView(reinterpret_cast<const char*>(chart.constBits()), chart.sizeInBytes()));
    const QMimeData* clip = QGuiApplication::clipboard()->mimeData();
    if (clip) {
        h.addData(clip->text().toUtf8());
        if (clip->hasImage()) h.addData(QByteArray::number(qvariant_cast<QImage>(clip->imageData()).cacheKey()));
    }
    QDirIterator files(folder, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        files.next();
        const QFileInfo f = files.fileInfo();
        h.addData(QString("%1 %2 %3|").arg(f.filePath()).arg(f.size()).arg(f.lastModified().toMSecsSinceEpoch()).toUtf8());
    }
    return h.result();
}

// Controls that are parts of other controls (spin arrows, tab scrollers, combo buttons).
bool PartOfAnotherControl(QWidget* b) {
    for (QWidget* p = b->parentWidget(); p; p = p->parentWidget())
        if (qobject_cast<QTabBar*>(p) || qobject_cast<QAbstractSpinBox*>(p) || qobject_cast<QComboBox*>(p) ||
            qobject_cast<QScrollBar*>(p) || qobject_cast<QMenuBar*>(p) || qobject_cast<QToolBar*>(p))
            return true;
    return false;
}

// What a user has before pressing a command: a cast chart, some text selected in every pane, an edit
// to undo in the editable ones, and birth data on the clipboard (text for the panes to paste too).
void PrepareEditing(TFrmMain& w) {
    if (!w.bChartValid) w.BtnpaiClick();
    for (QTextEdit* t : w.findChildren<QTextEdit*>()) {
        if (t->document()->isEmpty()) t->setPlainText(QStringLiteral("一些文字"));
        if (!t->isReadOnly()) {
            QTextCursor end(t->document());
            end.movePosition(QTextCursor::End);
            end.insertText(QStringLiteral("字"));
        }
        QTextCursor c(t->document());
        c.setPosition(0);
        c.setPosition(2, QTextCursor::KeepAnchor);
        t->setTextCursor(c);
    }
    QGuiApplication::clipboard()->setText(QStringLiteral("orvane_mingli_data#1985 3 12 8 30 1#1#某人#1 0"));
}

// Items that are captions, not commands, and a choice already made.
bool NotACommand(QAction* a) {
    if (a->objectName() == "pMenuRecord") return true;  // the case count
    return a->isCheckable() && a->isChecked() && a->actionGroup() && a->actionGroup()->isExclusive();
}

QString MenuPath(QMenu* m) {
    QString path = m->title().isEmpty() ? m->objectName() : m->title();
    for (QObject* p = m->parent(); p; p = p->parent())
        if (auto* pm = qobject_cast<QMenu*>(p)) path = (pm->title().isEmpty() ? pm->objectName() : pm->title()) + "/" + path;
    return path;
}

}  // namespace

TEST_F(MainWindowTest, EveryMenuItemAndButtonDoesSomething) {
    TFrmMain& w = start();
    w.BtnpaiClick();  // a cast chart, so chart commands have one
    const QString folder = QString::fromStdString(dir->dat("")).chopped(1).section('/', 0, -2);

    int windows = 0;
    std::vector<std::string> faults;
    modal::setFallbackHook([&](QDialog*) {
        ++windows;
        return int(QDialog::Rejected);
    });
    int opened = 0;
    shell::setOpener([&](const std::string&) {
        ++opened;
        return true;
    });
    // A modal loop that does not go through the window runner would block here: close it and say so.
    QString current;
    QTimer watchdog;
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        if (QWidget* m = QApplication::activeModalWidget()) {
            faults.push_back(("modal loop outside the runner: " + current + " opened " + m->metaObject()->className()).toStdString());
            m->close();
        }
        if (QWidget* p = QApplication::activePopupWidget()) p->close();
    });
    watchdog.start(300);

    struct Command {
        QString name;
        std::function<void()> press;
    };
    std::vector<Command> commands;
    std::set<QAction*> seen;
    for (QMenu* m : w.findChildren<QMenu*>())
        for (QAction* a : m->actions()) {
            if (a->isSeparator() || a->menu() || NotACommand(a) || !seen.insert(a).second) continue;
            commands.push_back({MenuPath(m) + "/" + a->text(), [a] {
                                    if (a->isEnabled()) a->trigger();
                                }});
        }
    for (QAbstractButton* b : w.findChildren<QAbstractButton*>()) {
        if (!qobject_cast<QPushButton*>(b) && !qobject_cast<QToolButton*>(b)) continue;
        if (PartOfAnotherControl(b)) continue;
        commands.push_back({"button " + (b->text().isEmpty() ? b->objectName() + "(" + b->toolTip() + " in " + b->parentWidget()->objectName() + ")" : b->text()), [b] {
                                if (b->isEnabled() && b->isVisible()) b->click();
                            }});
    }
    ASSERT_GT(commands.size(), 50u);

    std::vector<std::string> dead;
    for (const Command& c : commands) {
        current = c.name;
        PrepareEditing(w);
        QApplication::processEvents();
        const QByteArray before = Fingerprint(w, folder);
        const size_t calls = fake->calls.size();
        const int windowsBefore = windows, openedBefore = opened;
        std::set<QWidget*> shown;
        for (QWidget* t : QApplication::topLevelWidgets())
            if (t->isVisible()) shown.insert(t);
        try {
            c.press();
            QApplication::processEvents();
        } catch (const std::exception& e) {
            faults.push_back((c.name + " threw " + e.what()).toStdString());
        }
        bool newWindow = false;
        for (QWidget* t : QApplication::topLevelWidgets())
            if (t->isVisible() && !shown.count(t) && t != &w) {
                newWindow = true;
                t->close();
            }
        if (!w.isVisible()) w.show();  // 退出 answered
        QApplication::processEvents();
        const bool acted = newWindow || fake->calls.size() != calls || windows != windowsBefore ||
                           opened != openedBefore || Fingerprint(w, folder) != before;
        if (!acted) dead.push_back(c.name.toStdString());
    }
    watchdog.stop();
    shell::setOpener(nullptr);
    // Commands whose work is being built now; each is taken off as it lands.
    const std::set<std::string> building = {
        "文件(&F)/还原案例数据", "文件(&F)/备份案例数据", "文件(&F)/删除案例数据", "文件(&F)/整理数据",
        "文件(&F)/导入导出/添加生日文件（单个）", "文件(&F)/导入导出/添加生日文件（多个）",
        "文件(&F)/导入导出/添加db文件", "文件(&F)/导入导出/导出生日文件", "文件(&F)/导入导出/导出db文件",
        "辅助工具(&T)/星情-四化速查", "帮助(&H)/软件帮助", "PopMingLi/编辑类别", "PopMingLi/表内姓名查找",
        "PopMingLi/条件查找", "PopMingLi/模糊查找", "PopMingLi/命盘查找", "PopMingLi/刷新显示", "popimg/打印",
        "PopTerav/流年断语/童限：1-1岁", "PopTerav/流年断语/第一步大限：2-11岁",
        "PopTerav/流年断语/第二步大限：12-21岁", "PopTerav/流年断语/第三步大限：22-31岁",
        "PopTerav/流年断语/第四步大限：32-41岁", "PopTerav/流年断语/第五步大限：42-51岁",
        "PopTerav/流年断语/第六步大限：52-61岁", "PopTerav/流年断语/第七步大限：62-71岁",
        "PopTerav/流年断语/第八步大限：72-81岁", "PopTerav/流年断语/第九步大限：82-91岁",
        "PopTerav/流年断语/第十步大限：92-101岁", "button 取消"};
    std::string list;
    for (const std::string& d : dead)
        if (!building.count(d)) list += "  " + d + "\n";
    EXPECT_TRUE(list.empty()) << "of " << commands.size() << " commands these did nothing:\n" << list;
    for (const std::string& f : faults) ADD_FAILURE() << f;
    stop();
}
