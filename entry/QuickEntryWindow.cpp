/*
 * The quick-entry dialog turns the memo's text into a result in one of three ways. Button1 parses
 * fixed-width or blank-separated digits, Button3 hands the text to ParsePillarText, and BitBtn3
 * hands it to MFuzzyInput. Each handler either reports a problem through fail, leaving the result
 * members as they were, or writes them and calls finish with its tag, which closes the dialog.
 * Every button handler runs inside guarded, and the paste helper also feeds the two text-based
 * handlers when the memo is empty.
 */
#include "entry/QuickEntryWindow.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QToolButton>

#include "entry/FuzzyInput.h"
#include "entry/PillarSearch.h"
#include "platform/FormScaler.h"
#include "platform/QtText.h"
#include "platform/Text.h"
#include "platform/UiDialogs.h"
#include "platform/UiGuard.h"

namespace {

// Both digit parsers use this message. The flag is read with 0 as its default, so a non-digit flag
// also ends here.
const char* const kFlagMessage = "1=公历，2=农历，3=农历并且是闰月，其他输入都不对！";
const char* const kNoPillars = "没有可以识别的八字，只支持横排、竖排、四行排八字！";

// Blanks and control characters off both ends.
QString trimmedControls(const QString& s) {
    // Characters with a code of 32 or below count as blanks, so spaces, tabs, CR and LF all go; "
    // \r\n12\t" gives "12".
    int a = 0, b = static_cast<int>(s.size());
    while (a < b && s[a].unicode() <= 32) ++a;
    while (b > a && s[b - 1].unicode() <= 32) --b;
    return s.mid(a, b - a);
}

// Falls back to def when parseDecimal gives nothing. Callers pick a def outside the field's range
// so an unparsable field fails the range check: 0 for year, month, day and flag, and -1 for hour
// and minute, where 0 is valid.
long long decimalOr(const QString& s, long long def) { return text::parseDecimal(ss(s)).value_or(def); }

QPushButton* button(QWidget* parent, const char* name, const QString& caption, QRect box) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setGeometry(box);
    // With auto-default off, a focused button does not take over the default role, which leaves
    // BitBtn3 (set below) as the dialog's default.
    b->setAutoDefault(false);
    return b;
}

}  // namespace

TFrmFastDate::TFrmFastDate(QWidget* parent, IFormScaler* scaler) : QDialog(parent), scaler_(scaler) {
    setObjectName("FrmFastDate");
    setWindowTitle("快速输入");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
    QFont f("宋体");
    f.setPixelSize(14);
    setFont(f);
    setFixedSize(403, 197);

    MeoIn = new QPlainTextEdit(this);
    MeoIn->setObjectName("MeoIn");
    MeoIn->setGeometry(8, 8, 387, 142);
    MeoIn->setLineWrapMode(QPlainTextEdit::NoWrap);
    MeoIn->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MeoIn->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    Button2 = new QToolButton(this);
    Button2->setObjectName("Button2");
    Button2->setText("∨");
    Button2->setToolTip("粘贴");
    Button2->setGeometry(8, 159, 28, 28);
    BtnHelp = new QToolButton(this);
    BtnHelp->setObjectName("BtnHelp");
    BtnHelp->setText("?");
    BtnHelp->setToolTip("帮助");
    BtnHelp->setGeometry(40, 159, 28, 28);
    Button1 = button(this, "Button1", "快速输入", QRect(76, 159, 76, 28));
    Button3 = button(this, "Button3", "八字输入", QRect(156, 159, 76, 28));
    BitBtn3 = button(this, "BitBtn3", "模糊输入", QRect(236, 159, 78, 28));
    BitBtn3->setDefault(true);
    BitBtn2 = button(this, "BitBtn2", "返回", QRect(318, 159, 77, 28));

    // 返回 rejects directly and leaves Tag as it stands.
    connect(Button2, &QToolButton::clicked, this, [this] { guarded([this] { PasteClipboardText(); }); });
    connect(BtnHelp, &QToolButton::clicked, this, [this] { guarded([this] { BtnHelpClick(); }); });
    connect(Button1, &QPushButton::clicked, this, [this] { guarded([this] { Button1Click(); }); });
    connect(Button3, &QPushButton::clicked, this, [this] { guarded([this] { Button3Click(); }); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { guarded([this] { BitBtn3Click(); }); });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrmFastDate::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Only shows the program asks for run FormShow; shows the window system causes, such as a
    // restore, do not.
    if (!e->spontaneous()) guarded([this] { FormShow(); });
}

void TFrmFastDate::FormShow() {
    // scaled_ keeps the form from being scaled again on a later show.
    if (!scaled_) form_scaler::applyToFixedForm(scaler_, this);
    scaled_ = true;
    MeoIn->setFocus();
}

void TFrmFastDate::fail(const std::string& message) {
    dialogs().showMessage(message);
    MeoIn->setFocus();
}

void TFrmFastDate::finish(int tag) {
    Tag = tag;
    reject();  // the main window goes by Tag alone
}

std::string TFrmFastDate::HelpText() {
    return std::string("这里有模糊案例数据输入、八字输入、快速输入三种方式。\r\n\r\n") +
           "一：模糊案例数据输入示例：\r\n" +
           "李明华，（1985年5月3日8时30分），男，汉族，湖南省长沙市\r\n" +
           "王秀英 女 1918年，农历五月初三日寅时\r\n" +
           "陈志远 男 民国39年10月10日戌时\r\n" +
           "姓名、生日、性别、出生地之间没有固定的分隔符，可以识别多种分隔符，数据也也不一定齐全，软件会尽量识别数据。"
           "可以从网上搜索复制数据文本。\r\n" +
           "------------------------------\r\n" + "二：八字输入：\r\n" + "支持横排、竖排、四行排八字格式。\r\n" +
           "------------------------------\r\n" + "三：快速输入方式\r\n" +
           "1：年4位数（如果是公元前前面加 -），月2位数，日2位数，时2位数，分2位数。比如：202206010830，就是2022年6月1日8点30分。" +
           "最后一个标志位：1表示公历（可以不输入），2表示农历，3表示农历并且是闰月。\r\n\r\n" +
           "2：时间之间用空格隔开，没有固定位数，是几就输入几，其他规则一样。比如：2022 6 1 8 30";
}

void TFrmFastDate::BtnHelpClick() { dialogs().showMessage(HelpText()); }

void TFrmFastDate::PasteClipboardText() {
    const QString t = QGuiApplication::clipboard()->text();
    if (t.isEmpty()) {
        dialogs().showMessage("没有文本可以粘贴！");
        return;
    }
    MeoIn->setPlainText(t);
}

void TFrmFastDate::Button1Click() {
    const QString t = trimmedControls(MeoIn->toPlainText());
    // A blank after the first character switches to the blank-separated form. The text is already
    // trimmed, so such a blank sits between fields. ParsePillarText is not involved here;
    // ParseSpacedDigits reports its own errors, so this path returns either way.
    if (t.indexOf(' ', 1) >= 1) {
        if (ParseSpacedDigits(ss(t))) finish(1);
        return;
    }
    // Twelve characters is the shortest fixed form: 4 for the year and 2 each for month, day, hour
    // and minute. For example, "202206010830" gives 2022, 6, 1, 8, 30 with kind 1, and
    // "2022060108303" adds flag 3.
    if (t.size() < 12) {
        fail(HelpText());
        return;
    }
    // A leading '-' belongs to the year, so the year is five characters wide and every later field
    // shifts by one.
    const int w = t.startsWith('-') ? 5 : 4;
    const long long y = decimalOr(t.mid(0, w), 0);
    if (y < -4713 || y > 9999 || y == 0) return fail("年份输入不对！");
    const long long mo = decimalOr(t.mid(w, 2), 0);
    if (mo < 1 || mo > 12) return fail("月份输入不对！");
    const long long d = decimalOr(t.mid(w + 2, 2), 0);
    if (d < 1 || d > 31) return fail("日子输入不对！");
    const long long h = decimalOr(t.mid(w + 4, 2), -1);
    if (h < 0 || h > 23) return fail("时输入不对！");
    // Only here is the length checked against the minute field. A 12-character text with a '-'
    // year ends inside the minute and gets the help text.
    if (t.size() < w + 8) return fail(HelpText());
    const long long mi = decimalOr(t.mid(w + 6, 2), -1);
    if (mi < 0 || mi > 59) return fail("分输入不对！");
    int16_t kind = 1;
    // A ninth field character is the one-digit flag; anything after it is ignored.
    if (t.size() >= w + 9) {
        const long long flag = decimalOr(t.mid(w + 8, 1), 0);
        if (flag < 1 || flag > 3) return fail(kFlagMessage);
        kind = static_cast<int16_t>(flag);
    }
    // Members are written only after every check has passed, so a rejected entry leaves the
    // previous result intact.
    year = static_cast<int16_t>(y);
    month = static_cast<int16_t>(mo);
    day = static_cast<int16_t>(d);
    hour = static_cast<int16_t>(h);
    minute = static_cast<int16_t>(mi);
    dateKind = kind;
    finish(1);
}

// Reads "year month day hour minute [flag]", with fields split by one or more spaces; tabs do not
// split.
bool TFrmFastDate::ParseSpacedDigits(const std::string& input) {
    QString rest = qs(input);
    // The text before the next blank; the blank and the blanks after it go. False when no blank is left.
    auto take = [&rest](QString& field) {
        const int p = static_cast<int>(rest.indexOf(' '));
        if (p < 0) return false;
        field = rest.left(p);
        rest = rest.mid(p + 1);
        while (rest.startsWith(' ')) rest.remove(0, 1);
        return true;
    };
    QString f;
    const bool hasYear = take(f);
    const long long y = hasYear ? decimalOr(f, 0) : 0;
    // The comma expression shows the message through fail and then returns false.
    if (!hasYear || y < -4713 || y > 9999 || y == 0) return fail("年份输入不对！"), false;
    const bool hasMonth = take(f);
    const long long mo = hasMonth ? decimalOr(f, 0) : 0;
    if (!hasMonth || mo < 1 || mo > 12) return fail("月份输入不对！"), false;
    const bool hasDay = take(f);
    const long long d = hasDay ? decimalOr(f, 0) : 0;
    if (!hasDay || d < 1 || d > 31) return fail("日输入不对！"), false;
    const bool hasHour = take(f);
    const long long h = hasHour ? decimalOr(f, -1) : -1;
    if (!hasHour || h < 0 || h > 23) return fail("时输入不对！"), false;
    int16_t kind = 1;
    // The minute has a blank after it only when a flag follows. For "2022 6 1 8 30" this take
    // fails and the minute is the remaining "30". For "2022 6 1 8 30 2" it takes "30" and leaves
    // "2" as the flag.
    const bool flagFollows = take(f);
    if (!flagFollows) {
        f = rest;
        if (f.isEmpty()) return fail("分输入不对！"), false;
    }
    const long long mi = decimalOr(f, -1);
    if (mi < 0 || mi > 59) return fail("分输入不对！"), false;
    if (flagFollows) {
        // The whole remainder after the minute's blank is read as the flag.
        const long long flag = decimalOr(rest, 0);
        if (flag < 1 || flag > 3) return fail(kFlagMessage), false;
        kind = static_cast<int16_t>(flag);
    }
    // As in Button1Click, nothing is stored until every field has passed.
    year = static_cast<int16_t>(y);
    month = static_cast<int16_t>(mo);
    day = static_cast<int16_t>(d);
    hour = static_cast<int16_t>(h);
    minute = static_cast<int16_t>(mi);
    dateKind = kind;
    return true;
}

void TFrmFastDate::Button3Click() {
    // An empty memo is filled from the clipboard first. When there is nothing to paste, the user
    // sees that message and then the empty-text one.
    if (MeoIn->toPlainText().isEmpty()) PasteClipboardText();
    const QString t = trimmedControls(MeoIn->toPlainText());
    if (t.isEmpty()) return fail("请输入要查找的文本！");
    // On success, pillarStems and pillarBranches carry the result under Tag 3. A failure shows
    // kNoPillars without putting the focus back into the memo.
    if (ParsePillarText(ss(t), pillarStems, pillarBranches)) return finish(3);
    dialogs().showMessage(kNoPillars);
}

void TFrmFastDate::BitBtn3Click() {
    if (MeoIn->toPlainText().isEmpty()) PasteClipboardText();
    // Unlike the other two paths, this text is not trimmed, so text made only of blanks passes
    // this check.
    if (MeoIn->toPlainText().isEmpty()) return fail("请输入要查找的文本！");
    MFuzzyInput parser;
    // The parser gets the raw memo text with one blank appended.
    const std::string summary = parser.Parse(ss(MeoIn->toPlainText()) + " ");
    if (summary.empty()) {
        dialogs().showMessage("无法从文本里面提取命例输入数据！");
        return;
    }
    // The parsed data is stored before the confirmation. Answering No leaves these members updated
    // while Tag is unchanged and the dialog stays open.
    fuzzyInfo = parser.info;
    fuzzySexNamed = parser.sexNamed;
    if (dialogs().message("提取得到：\r\n\r\n" + summary + "\r\n\r\n【点“是”按钮排盘】", "命例数据", MsgButtons::YesNo,
                          MsgIcon::Information, MsgResult::Yes) == MsgResult::Yes)
        finish(2);
}
