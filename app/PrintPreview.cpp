/*
 * Previews and prints a rich-text report loaded from printFile. TFrmQuickRep holds the text and
 * lays it out into pages for whichever printer it is given. TFrmPrint draws those pages in a
 * preview through its own printer_, while printing goes through a separate printer, setup_, which
 * the print-setup dialog edits. The report is built once, on the first non-spontaneous show; after
 * that the toolbar zooms, turns pages, asks for settings or prints. Each print runs inside a
 * print_job::Job, and a failed job replaces setup_ and makes the next 打印 ask for settings first.
 */
#include "app/PrintPreview.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPrintPreviewWidget>
#include <QShowEvent>
#include <QToolBar>
#include <QVBoxLayout>

#include "app/UiFontScaler.h"
#include "app/MainWindow.h"
#include "app/PrintJob.h"
#include "platform/Format.h"
#include "platform/PrintPages.h"
#include "platform/QtText.h"
#include "platform/RichTextFile.h"
#include "platform/SystemCause.h"
#include "platform/UiDialogs.h"

namespace {
// A fresh printer with the settings a user chooses in the print dialog.
std::unique_ptr<QPrinter> FreshPrinter(const QPrinter& from) {
    // Only the settings listed here carry over: a native printer by its name, otherwise just the
    // output format, plus the output file when one is set.
    auto to = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (from.outputFormat() == QPrinter::NativeFormat)
        to->setPrinterName(from.printerName());
    else
        to->setOutputFormat(from.outputFormat());
    if (!from.outputFileName().isEmpty()) to->setOutputFileName(from.outputFileName());
    to->setPageLayout(from.pageLayout());
    to->setCopyCount(from.copyCount());
    to->setCollateCopies(from.collateCopies());
    to->setColorMode(from.colorMode());
    to->setDuplex(from.duplex());
    to->setPageOrder(from.pageOrder());
    to->setPrintRange(from.printRange());
    to->setFromTo(from.fromPage(), from.toPage());
    return to;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// The report

TFrmQuickRep::TFrmQuickRep() {
    // Arial 13 px: the base font of text that brings none of its own.
    QFont base(QStringLiteral("Arial"));
    base.setPointSizeF(13 * 72.0 / print_pages::LayoutDpi);
    Redt.setDefaultFont(base);
}

void TFrmQuickRep::SetupPrinter(QPrinter* printer) {
    // A4 portrait with a 10 mm margin on each side.
    printer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                                       QPageLayout::Millimeter));
}

// The millimetres become layout units as inches times LayoutDpi. The layout is rebuilt on every
// call, so PageCount and Paint always measure against the printer they are given.
print_pages::Pages TFrmQuickRep::layoutFor(QPrinter* printer) const {
    // The band starts 2.1 mm below the top of the printable area.
    return print_pages::Pages(Redt, *printer, 2.1 / 25.4 * print_pages::LayoutDpi);
}

int TFrmQuickRep::PageCount(QPrinter* printer) { return layoutFor(printer).Count(); }

bool TFrmQuickRep::Paint(QPrinter* printer, int from, int to) { return layoutFor(printer).Paint(printer, from, to); }

// At least one copy is printed, even when copies is 0 or negative. The stored range counts only
// when firstPage is positive and lastPage is not before it; otherwise every page is printed.
bool TFrmQuickRep::Print(QPrinter* printer) {
    printer->setCopyCount(std::max(1, copies));
    printer->setDocName(QString());
    if (firstPage > 0 && lastPage >= firstPage) return Paint(printer, firstPage, lastPage);
    return Paint(printer, 1, PageCount(printer));
}

// ---------------------------------------------------------------------------------------------
// The window

TFrmPrint::TFrmPrint(QWidget* parent) : QDialog(parent), printer_(QPrinter::HighResolution) {
    setObjectName("FrmPrint");
    setWindowTitle("打印八字");
    setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(14);
    setFont(f);
    resize(1305, 853);
    TFrmQuickRep::SetupPrinter(&printer_);

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto* top = new QWidget(this);
    top->setObjectName("Panel1");
    auto* h = new QHBoxLayout(top);
    h->setContentsMargins(8, 2, 4, 2);
    TxtShow = new QLabel(top);
    TxtShow->setObjectName("TxtShow");
    TxtShow->setMinimumWidth(150);
    h->addWidget(TxtShow);
    ToolBar = new QToolBar(top);
    ToolBar->setObjectName("ToolBar1");
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto add = [this](const char* name, const QString& caption, void (TFrmPrint::*handler)()) {
        QAction* a = ToolBar->addAction(caption);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, [this, handler] {
            // No exception leaves the handler.
            try {
                (this->*handler)();
            } catch (const std::exception& e) {
                dialogs().error(system_cause::OfException(e));
            }
        });
    };
    add("ToolButton1", "放大", &TFrmPrint::ToolButton1Click);
    add("ToolButton2", "缩小", &TFrmPrint::ToolButton2Click);
    ToolBar->addSeparator();
    add("ToolButton4", "上一页", &TFrmPrint::ToolButton4Click);
    add("ToolButton5", "下一页", &TFrmPrint::ToolButton5Click);
    ToolBar->addSeparator();
    add("ToolButton7", "　打印设置　", &TFrmPrint::ToolButton7Click);
    add("ToolBtoPrt", "打印", &TFrmPrint::ToolBtoPrtClick);
    h->addWidget(ToolBar, 1);
    v->addWidget(top);

    Preview = new QPrintPreviewWidget(&printer_, this);
    Preview->setObjectName("Preview");
    Preview->setZoomMode(QPrintPreviewWidget::CustomZoom);
    Preview->setZoomFactor(zoom_ / 100.0);
    connect(Preview, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter* p) {
        // Paints pages 1..pages_, or page 1 alone while pages_ is still 0. Nothing is drawn before
        // the report exists.
        if (FrmQuickRep) FrmQuickRep->Paint(p, 1, pages_ > 0 ? pages_ : 1);
    });
    v->addWidget(Preview, 1);
    // setup_ is a separate printer, so what the setup dialog changes never alters printer_, which
    // the preview draws with.
    setup_ = FreshPrinter(printer_);
}

TFrmPrint::~TFrmPrint() = default;

void TFrmPrint::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Show events that come from the window system rather than from the program run neither the
    // font scaling nor the build.
    if (e->spontaneous()) return;
    FormShow();
    // Built once when the window opens; a rebuild at every activation would only reset it.
    if (!built_) FormActivate();
}

void TFrmPrint::FormShow() {
    if (UiFont) UiFont->ApplyToForm(this, nullptr);
}

// pages_ must be set before updatePreview, because the paintRequested handler paints pages
// 1..pages_.
void TFrmPrint::FormActivate() {
    built_ = true;
    FrmQuickRep = std::make_unique<TFrmQuickRep>();
    file_write::ReadStatus status;
    // A load that fails for any other reason is not reported, and the preview then shows whatever
    // the report holds.
    if (!rich_text_file::Load(printFile, &FrmQuickRep->Redt, &status) && status == file_write::ReadStatus::TooLarge)
        dialogs().showMessage(rich_text_file::TooLargeMessage(printFile));
    pages_ = FrmQuickRep->PageCount(&printer_);
    Preview->updatePreview();
    Preview->setCurrentPage(1);
    ShowPageCaption();
}

int TFrmPrint::currentPage() const { return Preview->currentPage(); }

void TFrmPrint::ShowPageCaption() { TxtShow->setText(qs(strfmt("第%d页，共%d页 ", currentPage(), pages_))); }

void TFrmPrint::ToolButton1Click() {
    // Zoom moves in steps of 10 percent and stops at 200; for example, 100 becomes 110.
    if (zoom_ < 200) zoom_ += 10;
    Preview->setZoomFactor(zoom_ / 100.0);
}

void TFrmPrint::ToolButton2Click() {
    // Zoom stops at 10 percent, so the factor never reaches zero.
    if (zoom_ > 10) zoom_ -= 10;
    Preview->setZoomFactor(zoom_ / 100.0);
}

void TFrmPrint::ToolButton4Click() {
    if (currentPage() > 1) Preview->setCurrentPage(currentPage() - 1);
    ShowPageCaption();
}

void TFrmPrint::ToolButton5Click() {
    if (currentPage() < pages_) Preview->setCurrentPage(currentPage() + 1);
    ShowPageCaption();
}

void TFrmPrint::ToolButton7Click() {
    if (!FrmQuickRep) return;
    // The range is reset to all pages before each dialog, and the dialog offers at least page 1
    // even for an empty report. Cancelling prints nothing and leaves jobFailed_ as it was.
    setup_->setPrintRange(QPrinter::AllPages);
    setup_->setFromTo(1, std::max(1, pages_));
    if (!dialogs().printSetup(*setup_, 1, std::max(1, pages_))) return;
    jobFailed_ = false;
    int from = 1, to = pages_;
    if (setup_->printRange() == QPrinter::PageRange) {
        from = setup_->fromPage();
        to = setup_->toPage();
    }
    ApplyPrintRange(from, to, setup_->copyCount());
}

bool TFrmPrint::ApplyPrintRange(int from, int to, int copies) {
    // A start below 1 or after the end is rejected, for example 3..2. An end past pages_ is not
    // checked here.
    if (from > to || from < 1) {
        dialogs().message("页码选择错误：结束页码必须大于开始页码，并且页码要大于0！", "提示", MsgButtons::Ok,
                          MsgIcon::Warning);
        return false;
    }
    FrmQuickRep->firstPage = from;
    FrmQuickRep->lastPage = to;
    FrmQuickRep->copies = copies;
    return printNow();
}

bool TFrmPrint::printerReady() const {
    if (jobFailed_) return false;
    // A file is never written again unasked: the print dialog shows its name and asks before it
    // replaces a file that exists.
    if (!print_job::TargetFile(*setup_).empty()) return false;
    // The printer counts as ready only when it is a named, valid device and its last job did not
    // fail.
    return setup_->isValid() && !setup_->printerName().isEmpty();
}

void TFrmPrint::ToolBtoPrtClick() {
    // With no printer to print on (none installed, its last job failed, or the job goes to a file)
    // 打印 asks for one, as 打印设置 does, so a desk without a printer can still print to a PDF file.
    if (!printerReady()) {
        ToolButton7Click();
        return;
    }
    printNow();
}

bool TFrmPrint::printNow() {
    if (!FrmQuickRep) return false;
    {
        // The job lives in its own block so that it ends before setup_ is replaced. It holds a
        // reference to the printer, and that printer must still exist when the job is destroyed.
        print_job::Job job(*setup_);
        if (job.Finish(FrmQuickRep->Print(setup_.get()), "打印错误，请检查打印设备！", "打印错误")) return true;
    }
    // After a failure the printer is rebuilt from its own settings, and jobFailed_ makes the next
    // 打印 open the setup dialog first.
    setup_ = FreshPrinter(*setup_);
    jobFailed_ = true;
    return false;
}
