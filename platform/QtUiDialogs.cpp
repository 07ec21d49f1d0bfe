#include "platform/QtUiDialogs.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <QFileDialog>
#include <QFontDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QSpacerItem>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>

#include "platform/QtText.h"
#include "platform/QtTexts.h"

namespace {

// Room of a window manager's title bar besides the caption: the window icon, the minimise, maximise
// and close buttons and the bar's margins.
constexpr int kTitleBarAllowance = 140;

QMessageBox::StandardButton toStd(MsgResult r) {
    switch (r) {
        case MsgResult::Ok: return QMessageBox::Ok;
        case MsgResult::Cancel: return QMessageBox::Cancel;
        case MsgResult::Yes: return QMessageBox::Yes;
        case MsgResult::No: return QMessageBox::No;
        case MsgResult::Retry: return QMessageBox::Retry;
    }
    return QMessageBox::Ok;
}

// Style names come from the font files, in English: the chooser's style list and the line above it
// show them in Chinese. Only the shown text changes; the dialog keeps choosing by the font's name.
class ChineseStyleDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QString displayText(const QVariant& value, const QLocale& locale) const override {
        return ChineseStyleName(QStyledItemDelegate::displayText(value, locale));
    }
};

}  // namespace

void ShowStylesInChinese(QFontDialog* dialog) {
    // The chooser's lists and their lines are made in the order family, style, size.
    const auto lists = dialog->findChildren<QListView*>();
    const auto lines = dialog->findChildren<QLineEdit*>();
    if (lists.size() < 2 || lines.size() < 2) return;
    lists[1]->setItemDelegate(new ChineseStyleDelegate(lists[1]));
    QLineEdit* line = lines[1];
    auto translate = [line] {
        const QString shown = ChineseStyleName(line->text());
        if (shown == line->text()) return;
        QSignalBlocker block(line);
        line->setText(shown);
    };
    QObject::connect(line, &QLineEdit::textChanged, line, translate);
    translate();
}

QString toQtFilter(const std::string& filter) {
    QStringList out;
    for (auto& [desc, pat] : splitFilter(filter)) {
        QString p = qs(pat);
        p.replace(';', ' ');
        QString d = qs(desc);
        // The old descriptions often carry the pattern already, "文本文件(*.txt)".
        if (d.contains('(')) d = d.left(d.indexOf('(')).trimmed();
        out << QString("%1 (%2)").arg(d, p);
    }
    return out.join(";;");
}

QWidget* QtUiDialogs::parent() const {
    if (QWidget* w = QApplication::activeWindow()) return w;
    return parent_;
}

void QtUiDialogs::SetUpMessageBox(QMessageBox& box, const std::string& text, const std::string& caption,
                                  MsgButtons buttons, MsgIcon icon, MsgResult defaultButton) {
    box.setWindowTitle(qs(caption));
    // Texts come from files, the database, scripts and the user: shown as they stand, never read as
    // markup (an <img> naming a device file would be loaded as a picture).
    box.setTextFormat(Qt::PlainText);
    box.setText(qs(text));
    // Read, not edited: the text takes no selection, so it is never drawn as selected. The style of the
    // plain look (系统默认) would let the mouse select it; the skins say the same as this.
    box.setTextInteractionFlags(Qt::NoTextInteraction);
    switch (icon) {
        case MsgIcon::None: box.setIcon(QMessageBox::NoIcon); break;
        case MsgIcon::Information: box.setIcon(QMessageBox::Information); break;
        case MsgIcon::Warning: box.setIcon(QMessageBox::Warning); break;
        case MsgIcon::Error: box.setIcon(QMessageBox::Critical); break;
        case MsgIcon::Question: box.setIcon(QMessageBox::Question); break;
    }
    QMessageBox::StandardButtons std = QMessageBox::Ok;
    switch (buttons) {
        case MsgButtons::Ok: std = QMessageBox::Ok; break;
        case MsgButtons::OkCancel: std = QMessageBox::Ok | QMessageBox::Cancel; break;
        case MsgButtons::YesNo: std = QMessageBox::Yes | QMessageBox::No; break;
        case MsgButtons::YesNoCancel: std = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
        case MsgButtons::RetryCancel: std = QMessageBox::Retry | QMessageBox::Cancel; break;
    }
    box.setStandardButtons(std);
    if (QAbstractButton* b = box.button(toStd(defaultButton)))
        box.setDefaultButton(static_cast<QPushButton*>(b));
    // The old boxes named their buttons in Chinese.
    if (auto* b = box.button(QMessageBox::Yes)) b->setText("是(&Y)");
    if (auto* b = box.button(QMessageBox::No)) b->setText("否(&N)");
    if (auto* b = box.button(QMessageBox::Ok)) b->setText("确定");
    if (auto* b = box.button(QMessageBox::Cancel)) b->setText("取消");
    if (auto* b = box.button(QMessageBox::Retry)) b->setText("重试(&R)");
    // A short message makes a narrow box, and the window manager then cuts its caption to a few
    // letters: the box is made as wide as the caption plus the title bar's icon and buttons.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        QFont titleFont = box.font();
        titleFont.setBold(true);
        const int need = QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + kTitleBarAllowance;
        grid->addItem(new QSpacerItem(need, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      grid->columnCount());
    }
}

MsgResult QtUiDialogs::message(const std::string& text, const std::string& caption, MsgButtons buttons,
                               MsgIcon icon, MsgResult defaultButton) {
    QMessageBox box(parent());
    SetUpMessageBox(box, text, caption, buttons, icon, defaultButton);
    switch (box.exec()) {
        case QMessageBox::Ok: return MsgResult::Ok;
        case QMessageBox::Yes: return MsgResult::Yes;
        case QMessageBox::No: return MsgResult::No;
        case QMessageBox::Retry: return MsgResult::Retry;
        default: return buttons == MsgButtons::YesNo ? MsgResult::No : MsgResult::Cancel;
    }
}

void QtUiDialogs::showMessage(const std::string& text) {
    QMessageBox box(parent());
    SetUpMessageBox(box, text,
                    ss(QApplication::applicationDisplayName().isEmpty() ? QApplication::applicationName()
                                                                        : QApplication::applicationDisplayName()),
                    MsgButtons::Ok, MsgIcon::None, MsgResult::Ok);
    box.exec();
}

std::optional<std::string> QtUiDialogs::input(const std::string& caption, const std::string& prompt,
                                              const std::string& preset) {
    QInputDialog dlg(parent());
    dlg.setWindowTitle(qs(caption));
    dlg.setLabelText(qs(prompt));
    // The prompt may quote outside text too.
    for (QLabel* label : dlg.findChildren<QLabel*>()) label->setTextFormat(Qt::PlainText);
    dlg.setTextValue(qs(preset));
    dlg.setOkButtonText("确定");
    dlg.setCancelButtonText("取消");
    if (dlg.exec() != QDialog::Accepted) return std::nullopt;
    return ss(dlg.textValue());
}

std::optional<FileChoice> QtUiDialogs::openFile(const std::string& title, const std::string& filter,
                                                const std::string& initialDir, int filterIndex, bool multi) {
    QFileDialog dlg(parent(), qs(title), qs(initialDir), toQtFilter(filter));
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(multi ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    QStringList filters = dlg.nameFilters();
    if (filterIndex >= 1 && filterIndex <= filters.size()) dlg.selectNameFilter(filters[filterIndex - 1]);
    if (dlg.exec() != QDialog::Accepted) return std::nullopt;
    FileChoice c;
    for (const QString& f : dlg.selectedFiles()) c.paths.push_back(ss(f));
    c.filterIndex = static_cast<int>(filters.indexOf(dlg.selectedNameFilter())) + 1;
    if (c.paths.empty()) return std::nullopt;
    return c;
}

std::optional<FileChoice> QtUiDialogs::saveFile(const std::string& title, const std::string& filter,
                                                const std::string& initialDir, const std::string& fileName,
                                                int filterIndex) {
    QFileDialog dlg(parent(), qs(title), qs(initialDir), toQtFilter(filter));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    if (!fileName.empty()) dlg.selectFile(qs(fileName));
    QStringList filters = dlg.nameFilters();
    if (filterIndex >= 1 && filterIndex <= filters.size()) dlg.selectNameFilter(filters[filterIndex - 1]);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return std::nullopt;
    FileChoice c;
    c.paths.push_back(ss(dlg.selectedFiles().first()));
    c.filterIndex = static_cast<int>(filters.indexOf(dlg.selectedNameFilter())) + 1;
    return c;
}

std::optional<std::string> QtUiDialogs::chooseFolder(const std::string& caption, const std::string& initialDir) {
    QString dir = QFileDialog::getExistingDirectory(parent(), qs(caption), qs(initialDir));
    if (dir.isEmpty()) return std::nullopt;
    return ss(dir);
}

std::optional<FontSpec> QtUiDialogs::chooseFont(const FontSpec& initial) {
    QFont f(qs(initial.name), initial.size);
    // The dialog lists installed faces only: a name drawn through a substitute ("宋体") would start it
    // on the first face of the list. It starts on the face really drawn, and OK on that face keeps the name.
    const QString drawn = QFontInfo(f).family();
    f.setFamily(drawn);
    f.setBold(initial.bold);
    f.setItalic(initial.italic);
    f.setUnderline(initial.underline);
    f.setStrikeOut(initial.strikeOut);
    // Qt's font dialog has no colour: it sits in a window of ours with a colour button below it.
    QDialog outer(parent());
    outer.setWindowTitle("字体");
    auto* v = new QVBoxLayout(&outer);
    auto* fd = new QFontDialog(f, &outer);
    fd->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
    fd->setWindowFlags(Qt::Widget);
    ShowStylesInChinese(fd);
    v->addWidget(fd);
    auto* row = new QHBoxLayout;
    QColor color = bgrToColor(initial.color);
    auto* colorButton = new QPushButton("颜色...", &outer);
    auto paint = [colorButton, &color] {
        colorButton->setStyleSheet(QString("QPushButton { border: 1px solid gray; padding: 3px 12px; background: %1; color: %2; }")
                                       .arg(color.name(), color.lightness() < 128 ? "white" : "black"));
    };
    paint();
    QObject::connect(colorButton, &QPushButton::clicked, &outer, [&] {
        QColor c = QColorDialog::getColor(color, &outer);
        if (c.isValid()) color = c;
        paint();
    });
    row->addWidget(new QLabel("颜色：", &outer));
    row->addWidget(colorButton);
    row->addStretch(1);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &outer);
    box->button(QDialogButtonBox::Ok)->setText("确定");
    box->button(QDialogButtonBox::Cancel)->setText("取消");
    QObject::connect(box, &QDialogButtonBox::accepted, &outer, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, &outer, &QDialog::reject);
    // The inner dialog takes Escape itself and would only hide, leaving the window empty: it closes the
    // whole window instead.
    QObject::connect(fd, &QDialog::rejected, &outer, &QDialog::reject);
    row->addWidget(box);
    v->addLayout(row);
    if (outer.exec() != QDialog::Accepted) return std::nullopt;
    QFont r = fd->currentFont();
    FontSpec out = initial;
    out.name = r.family() == drawn ? initial.name : ss(r.family());
    out.size = r.pointSize() > 0 ? r.pointSize() : initial.size;
    out.bold = r.bold();
    out.italic = r.italic();
    out.underline = r.underline();
    out.strikeOut = r.strikeOut();
    out.color = colorToBgr(color);
    return out;
}

std::optional<uint32_t> QtUiDialogs::chooseColor(uint32_t initialBgr) {
    QColor c = QColorDialog::getColor(bgrToColor(initialBgr), parent());
    if (!c.isValid()) return std::nullopt;
    return colorToBgr(c);
}

bool QtUiDialogs::printSetup(QPrinter& printer, int minPage, int maxPage) {
    QPrintDialog dlg(&printer, parent());
    if (maxPage >= minPage && maxPage > 0) dlg.setMinMax(minPage, maxPage);
    return dlg.exec() == QDialog::Accepted;
}

FontSpec FontSpecOf(const QFont& font, uint32_t colorBgr) {
    FontSpec f;
    f.name = font.family().toStdString();
    f.size = font.pointSize() > 0 ? font.pointSize() : 10;
    f.bold = font.bold();
    f.italic = font.italic();
    f.underline = font.underline();
    f.strikeOut = font.strikeOut();
    f.color = colorBgr;
    return f;
}
