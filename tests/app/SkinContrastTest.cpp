// Every text of the shipped skins against its ground: a contrast of at least 4.5:1 (the WCAG
// ratio of relative luminances), read from the style sheets' own colour pairs; and the accent
// tone that windows give single texts follows the skin.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTimer>
#include <QTreeWidget>
#include <QRegularExpression>
#include <cmath>
#include <map>
#include <optional>

#include "app/Skin.h"
#include "entry/PerpetualCalendar.h"
#include "platform/QtUiDialogs.h"
#include "platform/TextTone.h"
#include "tests/support/TempAppDir.h"

namespace {

using Rules = std::map<QString, std::map<QString, QString>>;

// Selector -> declarations, each selector of a comma list on its own, whitespace made single.
Rules parseSheet(QString sheet) {
    sheet.remove(QRegularExpression(R"(/\*.*?\*/)", QRegularExpression::DotMatchesEverythingOption));
    Rules rules;
    QRegularExpression rule(R"(([^{}]+)\{([^}]*)\})");
    for (auto it = rule.globalMatch(sheet); it.hasNext();) {
        auto m = it.next();
        std::map<QString, QString> decls;
        for (const QString& d : m.captured(2).split(';')) {
            const int colon = static_cast<int>(d.indexOf(':'));
            if (colon > 0) decls[d.left(colon).trimmed()] = d.mid(colon + 1).trimmed();
        }
        for (const QString& s : m.captured(1).split(',')) {
            auto& r = rules[s.simplified()];
            for (const auto& [k, v] : decls) r[k] = v;
        }
    }
    return rules;
}

std::optional<QColor> colourOf(const QString& v) {
    if (v == "transparent") return std::nullopt;
    QRegularExpression rgb(R"(rgb\(\s*(\d+)\s*,\s*(\d+)\s*,\s*(\d+)\s*\))");
    if (auto m = rgb.match(v); m.hasMatch()) return QColor(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    QColor c(v);
    if (!c.isValid()) return std::nullopt;
    return c;
}

double luminance(const QColor& c) {
    auto channel = [](int v) {
        double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

double contrast(const QColor& a, const QColor& b) {
    double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Where a selector takes a property it does not set: without its state, without its sub-control,
// without its attribute, its last widget alone.
QStringList lookupChain(const QString& selector) {
    QStringList out{selector};
    QString s = selector;
    s.remove(QRegularExpression(R"((?<!:):(?!:)[\w-]+$)"));
    if (s != out.back()) out << s;
    s.remove(QRegularExpression(R"(::[\w-]+$)"));
    if (s != out.back()) out << s;
    s.remove(QRegularExpression(R"(\[[^\]]*\])"));
    if (s != out.back() && !s.isEmpty()) out << s;
    const QString last = s.split(' ').last();
    if (last != out.back() && !last.isEmpty()) out << last;
    return out;
}

struct Skin {
    QString name;
    Rules rules;
    QColor text, window;

    std::optional<QColor> find(const QString& selector, std::initializer_list<const char*> props) const {
        for (const QString& s : lookupChain(selector)) {
            auto r = rules.find(s);
            if (r == rules.end()) continue;
            for (const char* p : props) {
                auto d = r->second.find(p);
                if (d == r->second.end()) continue;
                if (auto c = colourOf(d->second)) return c;
                return std::nullopt;  // transparent: the ground behind it
            }
        }
        return std::nullopt;
    }
    QColor foreground(const QString& selector) const { return find(selector, {"color"}).value_or(text); }
    QColor ground(const QString& selector) const {
        // Text panes keep their own light ground (the user chooses the reading pane's).
        static const QStringList panes = {"QTextEdit", "QTextBrowser", "QPlainTextEdit"};
        const QColor behind = panes.contains(selector.split(':').first()) ? QColor(Qt::white) : window;
        return find(selector, {"background", "background-color"}).value_or(behind);
    }
};

std::vector<Skin> shippedSkins() {
    std::vector<Skin> out;
    const QString folder = QString::fromStdString(builtProgramDir() + "skins/");
    for (const QFileInfo& fi : QDir(folder).entryInfoList({"*.skn"}, QDir::Files)) {
        QFile f(fi.filePath());
        if (!f.open(QIODevice::ReadOnly)) continue;
        Skin s;
        s.name = fi.baseName();
        s.rules = parseSheet(QString::fromUtf8(f.readAll()));
        s.text = s.find("QWidget", {"color"}).value_or(Qt::black);
        s.window = s.find("QMainWindow", {"background", "background-color"}).value_or(Qt::white);
        out.push_back(s);
    }
    return out;
}

// Parts that draw no text of their own.
bool drawsNoText(const QString& selector) {
    static const QRegularExpression none(
        R"(::(indicator|handle|separator|pane|drop-down)|^(QScrollArea|QScrollBar|QSplitter|TUpDown)\b)");
    return none.match(selector).hasMatch();
}

}  // namespace

TEST(SkinContrast, EveryTextOnItsGround) {
    const auto skins = shippedSkins();
    ASSERT_EQ(skins.size(), 3u);
    for (const Skin& s : skins) {
        SCOPED_TRACE(s.name.toStdString());
        for (const auto& [selector, decls] : s.rules) {
            if (drawsNoText(selector)) continue;
            QColor fg = s.foreground(selector), bg = s.ground(selector);
            EXPECT_GE(contrast(fg, bg), 4.5) << selector.toStdString() << ": " << fg.name().toStdString() << " on "
                                              << bg.name().toStdString();
            if (decls.count("selection-background-color")) {
                QColor sfg = colourOf(decls.at("selection-color")).value_or(fg);
                QColor sbg = *colourOf(decls.at("selection-background-color"));
                EXPECT_GE(contrast(sfg, sbg), 4.5) << selector.toStdString() << " selected";
            }
        }
        // An accent stands on buttons, lists and the window.
        for (const auto& [selector, decls] : s.rules) {
            if (!selector.contains("[tone=")) continue;
            const QColor tone = s.foreground(selector);
            for (const char* on : {"QPushButton", "QPushButton:hover", "QPushButton:pressed", "QListWidget", "QDialog"})
                EXPECT_GE(contrast(tone, s.ground(on)), 4.5) << selector.toStdString() << " on " << on;
        }
    }
}

// Every control's outline stands at 3:1 or more to the ground it lies on (the window's, or a list's for
// the check boxes of its rows); a control kind without an outline of its own would be drawn by the
// style and is missing. A scroll bar's handle stands out from its groove the same way.
TEST(SkinContrast, EveryControlOutlineOnItsGround) {
    // A control and the selector of the ground behind it.
    const std::vector<std::pair<QString, QString>> controls = {
        {"QPushButton", "QMainWindow"},        {"QToolButton", "QMainWindow"},
        {"QLineEdit", "QMainWindow"},          {"QComboBox", "QMainWindow"},
        {"QSpinBox", "QMainWindow"},           {"QTabBar::tab", "QMainWindow"},
        {"QCheckBox::indicator", "QMainWindow"}, {"QRadioButton::indicator", "QMainWindow"},
        {"QTreeView::indicator", "QTreeWidget"}, {"QListView::indicator", "QListWidget"}};
    auto outline = [](const Skin& s, const QString& selector) -> std::optional<QColor> {
        for (const QString& sel : lookupChain(selector)) {
            auto r = s.rules.find(sel);
            if (r == s.rules.end()) continue;
            for (const char* p : {"border-color", "border"}) {
                auto d = r->second.find(p);
                if (d == r->second.end()) continue;
                if (auto c = colourOf(d->second.split(' ').last())) return c;
            }
        }
        return std::nullopt;
    };
    for (const Skin& s : shippedSkins()) {
        SCOPED_TRACE(s.name.toStdString());
        for (const auto& [control, behind] : controls) {
            const std::optional<QColor> line = outline(s, control);
            ASSERT_TRUE(line.has_value()) << control.toStdString() << " has no outline of its own";
            const QColor ground = s.ground(behind);
            EXPECT_GE(contrast(*line, ground), 3.0)
                << control.toStdString() << ": " << line->name().toStdString() << " on " << ground.name().toStdString();
        }
        if (auto handle = s.find("QScrollBar::handle", {"background", "background-color"}))
            for (const char* groove : {"QScrollBar:vertical", "QScrollBar:horizontal"})
                EXPECT_GE(contrast(*handle, s.ground(groove)), 3.0) << groove;
    }
}

// The unticked check box of a list row (the script list) is drawn with its outline under every skin:
// the darkest or lightest pixel of its box against the list's ground reaches 3:1.
TEST(SkinContrast, AnUntickedRowCheckBoxShowsItsOutline) {
    TSkinData skin;
    for (const QString& name : {QStringLiteral("Mx1"), QStringLiteral("青瓷"), QStringLiteral("夜墨")}) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(skin.LoadFromFile(QString::fromStdString(builtProgramDir() + "skins/") + name + ".skn"));
        skin.SetActive(true);
        QTreeWidget list;
        list.setRootIsDecorated(false);
        auto* row = new QTreeWidgetItem(&list, {"命盘概览"});
        row->setCheckState(0, Qt::Unchecked);
        list.resize(200, 80);
        list.show();
        QApplication::processEvents();
        const QImage img = list.viewport()->grab().toImage();
        QStyleOptionViewItem opt;
        opt.initFrom(list.viewport());
        opt.rect = list.visualItemRect(row);
        opt.features |= QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
        opt.text = row->text(0);
        const QRect box = list.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, &list);
        ASSERT_FALSE(box.isEmpty());
        const QColor ground = img.pixelColor(opt.rect.right() - 2, opt.rect.center().y());
        double best = 1.0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x) best = std::max(best, contrast(img.pixelColor(x, y), ground));
        EXPECT_GE(best, 3.0) << "on " << ground.name().toStdString();
    }
    skin.SetActive(false);
}

// The accent of 存旧 is the skin's own on a dark skin, and the plain blue without a skin.
TEST(SkinContrast, AccentToneFollowsTheSkin) {
    QPushButton b("存旧");
    text_tone::Set(&b, text_tone::kBlue);
    TSkinData skin;
    skin.SetActive(false);
    b.ensurePolished();
    EXPECT_EQ(b.palette().color(QPalette::ButtonText), QColor(0, 0, 255));
    ASSERT_TRUE(skin.LoadFromFile(QString::fromStdString(builtProgramDir() + "skins/夜墨.skn")));
    skin.SetActive(true);
    QApplication::processEvents();
    const QColor fg = b.palette().color(QPalette::ButtonText), bg = b.palette().color(QPalette::Button);
    EXPECT_GE(contrast(fg, bg), 4.5) << fg.name().toStdString() << " on " << bg.name().toStdString();
    EXPECT_TRUE(b.styleSheet().isEmpty());
    text_tone::Set(&b, nullptr);
    EXPECT_EQ(b.palette().color(QPalette::ButtonText), QColor("#f0ece2"));
    text_tone::Set(&b, text_tone::kBlue);
    skin.SetActive(false);  // back to the plain blue
    b.ensurePolished();
    EXPECT_EQ(b.palette().color(QPalette::ButtonText), QColor(0, 0, 255));
}

// A message box's text under every skin and in 系统默认 (no skin, the first start's look): readable on the
// box's ground, and never drawn as a selection, whatever the mouse or the keys do to it (a double click,
// a drag, select-all).
TEST(SkinContrast, MessageTextIsNeverDrawnSelected) {
    TSkinData skin;
    for (const QString& name : {QStringLiteral("系统默认"), QStringLiteral("Mx1"), QStringLiteral("青瓷"), QStringLiteral("夜墨")}) {
        SCOPED_TRACE(name.toStdString());
        if (name != "系统默认") {
            ASSERT_TRUE(skin.LoadFromFile(QString::fromStdString(builtProgramDir() + "skins/") + name + ".skn"));
            skin.SetActive(true);
        }
        QMessageBox box;
        QtUiDialogs::SetUpMessageBox(box, "确定要开始建立一个新案例吗?这将清除现有评语！", "新建", MsgButtons::YesNo,
                                     MsgIcon::Information, MsgResult::Yes);
        box.show();
        QApplication::processEvents();
        auto* label = box.findChild<QLabel*>("qt_msgbox_label");
        ASSERT_NE(label, nullptr);
        const QColor fg = label->palette().color(QPalette::WindowText), bg = box.palette().color(QPalette::Window);
        EXPECT_GE(contrast(fg, bg), 4.5) << fg.name().toStdString() << " on " << bg.name().toStdString();
        const QImage shown = box.grab().toImage();

        const QPointF from(4, label->height() / 2.0), to(label->width() - 4, label->height() / 2.0);
        auto mouse = [&](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
            QMouseEvent e(type, at, label->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
            QApplication::sendEvent(label, &e);
        };
        mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
        mouse(QEvent::MouseMove, to, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, to, Qt::NoButton);
        mouse(QEvent::MouseButtonDblClick, from, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, from, Qt::NoButton);
        label->setFocus();
        QKeyEvent all(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, "a");
        QApplication::sendEvent(label, &all);
        QApplication::processEvents();
        EXPECT_FALSE(label->hasSelectedText()) << label->selectedText().toStdString();
        EXPECT_TRUE(box.grab().toImage() == shown) << "the box looks different after the clicks";
    }
    skin.SetActive(false);
}

// The perpetual calendar keeps its light yellow ground under every skin: its heading stays dark.
TEST(SkinContrast, TheCalendarsHeadingOnItsOwnGround) {
    TSkinData skin;
    for (const QString& name : {QString(), QStringLiteral("Mx1"), QStringLiteral("青瓷"), QStringLiteral("夜墨")}) {
        SCOPED_TRACE(name.toStdString());
        if (name.isEmpty()) {
            skin.SetActive(false);
        } else {
            ASSERT_TRUE(skin.LoadFromFile(QString::fromStdString(builtProgramDir() + "skins/") + name + ".skn"));
            skin.SetActive(true);
        }
        TFrmWnl calendar;
        TYiDate day{1988, 3, 15, 10, 30};
        calendar.ShowDate(&day);
        calendar.show();
        QApplication::processEvents();
        const QColor fg = calendar.LabShow->palette().color(QPalette::WindowText);
        const QColor bg = calendar.palette().color(QPalette::Window);
        EXPECT_GE(contrast(fg, bg), 4.5) << fg.name().toStdString() << " on " << bg.name().toStdString();
    }
    skin.SetActive(false);
}

// The column header of the file dialog in its detail view ends, past its last column, on its columns' own
// ground under every skin: under 夜墨 it ended in a white block. The dialog as the program opens it.
TEST(SkinContrast, TheFileDialogsHeaderEndsOnItsColumnsGround) {
    TempAppDir dir;
    TSkinData skin;
    for (const Skin& shipped : shippedSkins()) {
        SCOPED_TRACE(shipped.name.toStdString());
        ASSERT_TRUE(skin.LoadFromFile(QString::fromStdString(builtProgramDir() + "skins/") + shipped.name + ".skn"));
        skin.SetActive(true);
        const QColor ground = shipped.ground("QHeaderView::section");
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            QApplication::processEvents();
            for (QHeaderView* header : dialog->findChildren<QHeaderView*>()) {
                if (!header->isVisible() || header->orientation() != Qt::Horizontal) continue;
                const int end = header->sectionViewportPosition(header->logicalIndex(header->count() - 1)) +
                                header->sectionSize(header->logicalIndex(header->count() - 1));
                ASSERT_LT(end + 4, header->width()) << "no room past the last column";
                seen = true;
                const QImage shown = header->grab().toImage();
                const QColor past = shown.pixelColor(shown.width() - 3, shown.height() / 2);
                EXPECT_EQ(past.name().toStdString(), ground.name().toStdString()) << "past the last column";
            }
            dialog->reject();
        });
        QtUiDialogs dialogs;
        EXPECT_EQ(dialogs.openFile("打开", "all.db|*.db", dir.path(), 1, false), std::nullopt);
        EXPECT_TRUE(seen);
    }
    skin.SetActive(false);
}
