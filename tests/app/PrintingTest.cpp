// Printing on a desk without a printer: the reading through the print window to a PDF file after a
// first try that failed, and the chart drawn again on paper at the printer's resolution. Both PDFs'
// text layers give back the words that were printed. A file that cannot take the job (a full device, a
// full or read-only file system) is told with its cause and keeps nothing of the job.
#include <QPdfDocument>
#include <QApplication>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTimer>
#include <QTextEdit>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "app/ChartImage.h"
#include "app/PrintPreview.h"
#include "app/TextPanes.h"
#include "chart/ChartEngine.h"
#include "platform/QtImageCanvas.h"
#include "platform/QtText.h"
#include "platform/QtUiDialogs.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/support/PrintedText.h"
#include "tests/support/SmallFileSystem.h"

namespace {

class PrintingTest : public MainWindowTest {
protected:
    // The print dialog prints to this file.
    void printTo(const std::string* file) {
        fake->printAnswer = true;
        fake->printChoice = [file](QPrinter& p) {
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(qs(*file));
        };
    }
    int dialogsShown() const {
        return static_cast<int>(std::count_if(fake->calls.begin(), fake->calls.end(),
                                              [](const auto& c) { return c.kind == "printSetup"; }));
    }
};

// A file is never written again unasked: every 打印 to a file goes through the print dialog (which asks
// before it replaces a file that exists), and each job says where it went or why it failed.
TEST_F(PrintingTest, ReadingPrintsToAFileAfterAFailedTryAndNeverOverItSilently) {
    TFrmMain& w = castWorked();
    const std::string good = dir->path() + "reading.pdf";
    std::string file = dir->path() + "no/such/folder/reading.pdf";
    printTo(&file);
    modal::setHook("FrmPrint", [&](QDialog* d) {
        auto* p = static_cast<TFrmPrint*>(d);
        p->FormActivate();
        // A PDF printer without a file, as Qt sets one up where no printer is installed.
        p->printer()->setOutputFormat(QPrinter::PdfFormat);
        p->printer()->setOutputFileName(QString());
        // 打印 asks where to print; the chosen file cannot be written, and the message says which and why.
        p->ToolBtoPrtClick();
        EXPECT_EQ(dialogsShown(), 1);
        EXPECT_EQ(fake->texts().back(), "打印错误，请检查打印设备！\n无法写入文件：" + file + "（文件夹不存在）");
        // The same window asks again after the failure, prints, and says where the file went.
        file = good;
        p->ToolBtoPrtClick();
        EXPECT_EQ(dialogsShown(), 2);
        EXPECT_TRUE(std::filesystem::exists(good));
        EXPECT_EQ(fake->texts().back(), "已打印到文件：" + good);
        // A second 打印 asks again; cancelled, the file stays as it was and nothing is said.
        std::ofstream(good, std::ios::app) << "%% kept";
        const auto size = std::filesystem::file_size(good);
        const size_t said = fake->texts().size();
        fake->printAnswer = false;
        p->ToolBtoPrtClick();
        EXPECT_EQ(dialogsShown(), 3);
        EXPECT_EQ(std::filesystem::file_size(good), size);
        EXPECT_EQ(fake->texts().size(), said);
        // Confirmed, it is written anew and said again.
        fake->printAnswer = true;
        p->ToolBtoPrtClick();
        EXPECT_EQ(dialogsShown(), 4);
        EXPECT_NE(std::filesystem::file_size(good), size);
        EXPECT_EQ(fake->texts().back(), "已打印到文件：" + good);
        return QDialog::Accepted;
    });
    ASSERT_TRUE(w.PrintRichText(w.Redt, true));
    modal::clearHooks();

    QPdfDocument doc;
    ASSERT_EQ(doc.load(qs(good)), QPdfDocument::Error::None);
    ASSERT_GT(doc.pageCount(), 1);
    const QString text = AllText(doc);
    EXPECT_EQ(Radicals(text), QString());
    EXPECT_TRUE(text.contains("命宫"));
    EXPECT_TRUE(text.contains("子女"));
    // Every character of the reading, in order.
    EXPECT_EQ(WithoutBlanks(text).toStdString(), WithoutBlanks(w.Redt->toPlainText()).toStdString());

}

TEST_F(PrintingTest, ChartPrintsAsVectorsWhereThePictureGoes) {
    TFrmMain& w = castWorked();
    const std::string file = dir->path() + "chart.pdf";
    printTo(&file);
    w.pimgprtClick();
    // One confirmation, the print dialog; then where the file went.
    EXPECT_EQ(dialogsShown(), 1);
    ASSERT_EQ(fake->texts(), std::vector<std::string>{"已打印到文件：" + file});

    QPdfDocument doc;
    ASSERT_EQ(doc.load(qs(file)), QPdfDocument::Error::None);
    ASSERT_EQ(doc.pageCount(), 1);
    const QPdfSelection all = doc.getAllText(0);
    EXPECT_EQ(Radicals(all.text()), QString());
    for (const char* word : {"命宫:午", "阳女", "子年斗君"}) EXPECT_TRUE(all.text().contains(word)) << word;
    // Text and lines, no picture.
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.find("/Subtype /Image"), std::string::npos);

    // The text lies where the picture would go on the page: inside the target rectangle, spread
    // over most of its width.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const int dpi = printer.resolution();
    const QRect paint = printer.pageLayout().paintRectPixels(dpi);
    const QtImageCanvas* picture = w.Img->Canvas();
    QRectF target = TFrmMain::PrintTarget(paint.width(), paint.height(), picture->Width(), picture->Height());
    target.translate(paint.topLeft());
    target = QRectF(target.topLeft() * 72.0 / dpi, target.size() * 72.0 / dpi);
    const QRectF ink = all.boundingRectangle();
    EXPECT_TRUE(target.contains(ink)) << ink.x() << "," << ink.y() << " " << ink.width() << "x" << ink.height();
    EXPECT_GT(ink.width(), 0.9 * target.width());
}

// With the real print dialog: the second 打印 to the same file asks before replacing it, and No keeps the
// file as it was. The dialog is driven as a user would, through its OK button and the question's No.
TEST_F(PrintingTest, TheRealPrintDialogAsksBeforeReplacingTheFile) {
    struct RealPrintDialog : FakeUiDialogs {
        bool printSetup(QPrinter& p, int from, int to) override {
            calls.push_back({"printSetup", "", ""});
            return real.printSetup(p, from, to);
        }
        QtUiDialogs real;
    };
    auto real = std::make_shared<RealPrintDialog>();
    fake = real;
    setDialogs(real);
    TFrmMain& w = castWorked();
    const std::string file = dir->path() + "print.pdf";
    // What the driver does at the next modal window: OK in the print dialog, No in a question, then
    // cancel in the print dialog.
    enum class Step { Ok, AfterOk, Cancel } step = Step::Ok;
    QString question;
    QTimer driver;
    driver.setInterval(10);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            question = box->text();
            if (const char* shots = std::getenv("TERAV_SCREENSHOT_DIR")) box->grab().save(QString(shots) + "/print_replace_question.png");
            QMetaObject::invokeMethod(box->button(QMessageBox::No), "click", Qt::QueuedConnection);
            step = Step::Cancel;
        } else if (auto* dlg = qobject_cast<QPrintDialog*>(modal)) {
            if (step == Step::Ok) {
                QMetaObject::invokeMethod(dlg->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), "click",
                                          Qt::QueuedConnection);
                step = Step::AfterOk;
            } else if (step == Step::Cancel) {
                QMetaObject::invokeMethod(dlg, "reject", Qt::QueuedConnection);
                step = Step::AfterOk;
            }
        }
    });
    driver.start();
    modal::setHook("FrmPrint", [&](QDialog* d) {
        auto* p = static_cast<TFrmPrint*>(d);
        p->FormActivate();
        p->printer()->setOutputFormat(QPrinter::PdfFormat);
        p->printer()->setOutputFileName(qs(file));
        p->ToolBtoPrtClick();
        EXPECT_TRUE(question.isEmpty());
        EXPECT_EQ(fake->texts(), std::vector<std::string>{"已打印到文件：" + file});
        std::ofstream(file, std::ios::app) << "%% kept";
        const auto size = std::filesystem::file_size(file);
        step = Step::Ok;
        p->ToolBtoPrtClick();
        EXPECT_TRUE(question.contains(qs(file))) << question.toStdString();
        EXPECT_EQ(std::filesystem::file_size(file), size);
        EXPECT_EQ(fake->texts().size(), 1u);
        return QDialog::Accepted;
    });
    ASSERT_TRUE(w.PrintRichText(w.Redt, true));
    driver.stop();
}

// 打印 of the comment pane: the print dialog is its one confirmation, and the job says where it went.
TEST_F(PrintingTest, PanePrintAsksOnceAndSaysWhereItWent) {
    TFrmMain& w = start();
    w.SetCommentPlainText("一段评语");
    const std::string file = dir->path() + "comment.pdf";
    printTo(&file);
    ASSERT_TRUE(text_panes::PrintDirect(w.RedtPingYu));
    EXPECT_EQ(dialogsShown(), 1);
    EXPECT_EQ(fake->texts(), std::vector<std::string>{"已打印到文件：" + file});
    QPdfDocument doc;
    ASSERT_EQ(doc.load(qs(file)), QPdfDocument::Error::None);
    EXPECT_TRUE(doc.getAllText(0).text().contains("一段评语"));
}

std::string contents(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The chart, the reading through the print window and a pane printed into a file that cannot take the
// job: the box names the file and why, nothing says it printed, and the job leaves no file behind (a
// file that was there stays as it was).
TEST_F(PrintingTest, AFileThatCannotTakeTheJobIsToldWithItsCauseAndKeepsNothingOfIt) {
    TFrmMain& w = castWorked();
    const std::string fullDir = dir->path() + "full/", readOnlyDir = dir->path() + "readonly/";
    SmallFileSystem full(fullDir, false), readOnly(readOnlyDir, true);
    if (full.mounted) {
        std::ofstream(fullDir + "old.pdf") << "old";
        full.fill();
    }
    struct Target {
        std::string file;
        const char* reason;
        const char* kept;  // what a file that was there holds afterwards
    };
    std::vector<Target> targets = {{"/dev/full", "磁盘空间不足", nullptr}};
    if (full.mounted) {
        targets.push_back({fullDir + "new.pdf", "磁盘空间不足", nullptr});
        targets.push_back({fullDir + "old.pdf", "磁盘空间不足", "old"});
    }
    if (readOnly.mounted) targets.push_back({readOnlyDir + "new.pdf", "只读的文件系统", nullptr});

    struct Job {
        const char* name;
        const char* text;
        std::function<void()> print;
    } jobs[] = {
        {"chart", "请检查打印机能否正常工作！", [&] { w.pimgprtClick(); }},
        {"reading", "打印错误，请检查打印设备！",
         [&] {
             modal::setHook("FrmPrint", [](QDialog* d) {
                 auto* p = static_cast<TFrmPrint*>(d);
                 p->FormActivate();
                 p->ToolBtoPrtClick();
                 return QDialog::Accepted;
             });
             w.PrintRichText(w.Redt, true);
             modal::clearHooks();
         }},
        {"pane", "打印错误，请检查打印设备！", [&] { text_panes::PrintDirect(w.Redt); }},
    };
    for (const Target& t : targets)
        for (const Job& job : jobs) {
            SCOPED_TRACE(t.file + " " + job.name);
            fake->calls.clear();
            std::string file = t.file;
            printTo(&file);
            job.print();
            ASSERT_EQ(fake->texts(),
                      std::vector<std::string>{std::string(job.text) + "\n无法写入文件：" + t.file + "（" + t.reason + "）"});
            EXPECT_EQ(fake->calls.back().caption, "打印错误");
            EXPECT_EQ(fake->calls.back().icon, MsgIcon::Error);
            if (t.file == "/dev/full") continue;
            if (t.kept) EXPECT_EQ(contents(t.file), t.kept);
            else EXPECT_FALSE(std::filesystem::exists(t.file));
            // Nor a work file beside it.
            for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(t.file).parent_path()))
                EXPECT_TRUE(e.path().filename() == "old.pdf" || e.path().filename() == "filler") << e.path();
        }
    if (!full.mounted || !readOnly.mounted) GTEST_SKIP() << "no file system of the test's own could be mounted: only /dev/full was tried";
}

}  // namespace
