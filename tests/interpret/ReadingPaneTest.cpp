// The reading pane built apart and shown once holds exactly what writing the reading line by line into
// the shown document gives: the text, every paragraph and character format, and the caret. Both are
// written in the same run from the same casts, so the comparison holds whatever the reading's texts say.
#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <memory>
#include <random>

#include "chart/ChartEngine.h"
#include "interpret/ChartReport.h"
#include "platform/Format.h"
#include "platform/QtReportPane.h"
#include "tests/support/TempAppDir.h"

namespace {

// Every call goes to both panes; only the batched one hears of batches, so the other writes each line
// into its shown document as it comes.
class BothPanes : public ReportPane {
public:
    BothPanes(QtReportPane* lineByLine, QtReportPane* batched) : a_(lineByLine), b_(batched) {}
    void clear() override { a_->clear(), b_->clear(); }
    int fontSize() const override { return a_->fontSize(); }
    void setDefaultAttributes(const PaneAttributes& x) override { a_->setDefaultAttributes(x), b_->setDefaultAttributes(x); }
    PaneAttributes insertAttributes() const override { return a_->insertAttributes(); }
    void setInsertAttributes(const PaneAttributes& x) override { a_->setInsertAttributes(x), b_->setInsertAttributes(x); }
    void setParagraph(ParaAlign al, int indent) override { a_->setParagraph(al, indent), b_->setParagraph(al, indent); }
    void addLine(const std::string& s) override { a_->addLine(s), b_->addLine(s); }
    std::vector<std::string> lines() const override { return a_->lines(); }
    void setCaret(int pos) override { a_->setCaret(pos), b_->setCaret(pos); }
    void beginBatch() override { b_->beginBatch(); }
    void endBatch() override { b_->endBatch(); }

private:
    QtReportPane *a_, *b_;
};

// The first difference between two panes (text, block and character formats, document font, caret and
// the format typing would use), or an empty text.
std::string firstDifference(QTextEdit& want, QTextEdit& got) {
    const QTextDocument *a = want.document(), *b = got.document();
    if (a->toPlainText() != b->toPlainText()) return "text";
    if (a->blockCount() != b->blockCount()) return "block count";
    if (a->defaultFont() != b->defaultFont()) return "document font";
    if (a->rootFrame()->frameFormat() != b->rootFrame()->frameFormat()) return "frame format";
    int n = 0;
    for (QTextBlock x = a->begin(), y = b->begin(); x.isValid(); x = x.next(), y = y.next(), ++n) {
        if (x.blockFormat() != y.blockFormat() || x.charFormat() != y.charFormat()) return strfmt("block %d format", n);
        QTextBlock::iterator i = x.begin(), j = y.begin();
        for (; !i.atEnd() && !j.atEnd(); ++i, ++j) {
            if (i.fragment().text() != j.fragment().text()) return strfmt("block %d fragments", n);
            if (i.fragment().charFormat() != j.fragment().charFormat()) return strfmt("block %d character format", n);
        }
        if (!i.atEnd() || !j.atEnd()) return strfmt("block %d fragment count", n);
    }
    const QTextCursor c = want.textCursor(), d = got.textCursor();
    if (c.position() != d.position() || c.anchor() != d.anchor()) return "caret";
    if (want.currentCharFormat() != got.currentCharFormat()) return "caret format";
    return "";
}

// A thousand seeded births in four runs of 250, each with its own options: the indent and the reading's
// switches change what is written and how.
class ReadingPane : public ::testing::TestWithParam<int> {};

TEST_P(ReadingPane, BuiltApartEqualsWrittenLineByLine) {
    static const char* const options[] = {"ileft=0\r\n", "ileft=24\r\nbPreSymbol=0\r\nbExplainNeutral=0\r\n",
                                          "ileft=12\r\nbExplainGood=0\r\nrun=2\r\n",
                                          "ileft=0\r\nbExplainBad=0\r\nzishi=1\r\n"};
    TempAppDir home(true);
    home.writeFile("dat/set.ini", std::string("[terav]\r\n") + options[GetParam()]);
    QTextEdit lineByLineEdit, batchedEdit;
    for (QTextEdit* e : {&lineByLineEdit, &batchedEdit}) {
        QFont f = e->font();
        f.setPointSize(11);
        e->setFont(f);
    }
    QtReportPane lineByLine(&lineByLineEdit), batched(&batchedEdit);
    BothPanes both(&lineByLine, &batched);
    MTeravEx e;
    e.SetReport(std::make_unique<MTeravReport>());
    e.AttachView(nullptr, &both, 12, "宋体", 1);

    std::mt19937 rng(20261214 + GetParam());
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    int cast = 0;
    for (int i = 0; i < 250; ++i) {
        TMlInfo p;
        p.name = "张三";
        p.bMale = static_cast<uint8_t>(pick(0, 1));
        p.date[0] = static_cast<int16_t>(pick(1900, 2050));
        p.date[1] = static_cast<int16_t>(pick(1, 12));
        p.date[2] = static_cast<int16_t>(pick(1, 28));
        p.date[3] = static_cast<int16_t>(pick(0, 23));
        p.date[4] = static_cast<int16_t>(pick(0, 59));
        p.bLunar = static_cast<uint8_t>(pick(0, 4) == 0);
        if (!e.Cast(&p)) continue;
        ++cast;
        const std::string diff = firstDifference(lineByLineEdit, batchedEdit);
        ASSERT_EQ(diff, "") << strfmt("birth %d: %d-%d-%d %d:%d lunar %d", i, p.date[0], p.date[1], p.date[2],
                                      p.date[3], p.date[4], p.bLunar);
    }
    EXPECT_GT(cast, 230);
    EXPECT_GT(batchedEdit.document()->blockCount(), 500);  // a whole reading, not an empty pane
}

INSTANTIATE_TEST_SUITE_P(FourOptionSets, ReadingPane, ::testing::Range(0, 4));

}  // namespace
