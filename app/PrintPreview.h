// The print window TFrmPrint ("打印八字"): the print file laid out on A4 pages in a preview with zoom
// and paging, a print-settings dialog with a page range, and printing. TFrmQuickRep is the report
// it prints: a text document laid out over as many pages as the text needs.
#pragma once

#include <QDialog>
#include <QPrinter>
#include <QTextDocument>
#include <memory>
#include <string>

#include "platform/PrintPages.h"

class QLabel;
class QPrintPreviewWidget;
class QToolBar;

// Lays the text out on a printer's printable area and paints its pages (platform/PrintPages.h).
class TFrmQuickRep {
public:
    TFrmQuickRep();
    // The text to print (the hidden rich edit of the report).
    QTextDocument Redt;
    // Page range and copies of the next print; 0 = every page.
    int firstPage = 0;
    int lastPage = 0;
    int copies = 1;

    // A4 portrait, millimetres, 10 mm on every side.
    static void SetupPrinter(QPrinter* printer);
    int PageCount(QPrinter* printer);
    // Paints pages from..to (1-based, clamped); false when the printer cannot be opened.
    bool Paint(QPrinter* printer, int from, int to);
    // Prints with the range and copies set before (every page by default).
    bool Print(QPrinter* printer);

private:
    print_pages::Pages layoutFor(QPrinter* printer) const;
};

class TFrmPrint : public QDialog {
    Q_OBJECT
public:
    explicit TFrmPrint(QWidget* parent = nullptr);
    ~TFrmPrint() override;

    std::string printFile;

    void FormShow();
    // Builds the preview from printFile.
    void FormActivate();
    void ToolButton1Click();  // 放大
    void ToolButton2Click();  // 缩小
    void ToolButton4Click();  // 上一页
    void ToolButton5Click();  // 下一页
    void ToolButton7Click();  // 打印设置
    void ToolBtoPrtClick();   // 打印
    void ShowPageCaption();
    // Steps after the print dialog: check the range, keep it with the copies, print. False when the
    // range was refused or the print failed.
    bool ApplyPrintRange(int from, int to, int copies);

    int zoom() const { return zoom_; }
    int currentPage() const;
    int pageCount() const { return pages_; }
    // The printer the next print goes to, as the print dialog left it.
    QPrinter* printer() { return setup_.get(); }
    TFrmQuickRep* report() { return FrmQuickRep.get(); }

    QLabel* TxtShow = nullptr;
    QToolBar* ToolBar = nullptr;
    QPrintPreviewWidget* Preview = nullptr;

protected:
    void showEvent(QShowEvent* e) override;

private:
    bool printNow();
    // A printer to print on without asking: one was chosen or is installed, and its last job did not fail.
    bool printerReady() const;

    QPrinter printer_;  // the preview's
    // A printer whose job failed stays active and refuses every later job, so after a failure it is
    // replaced by a fresh one with its settings, and the next 打印 asks for a printer again.
    std::unique_ptr<QPrinter> setup_;
    bool jobFailed_ = false;
    std::unique_ptr<TFrmQuickRep> FrmQuickRep;
    int zoom_ = 100;
    int pages_ = 0;
    bool built_ = false;
};
