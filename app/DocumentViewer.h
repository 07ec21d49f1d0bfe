// The document viewer TFrmHtml (命理知识): shows a knowledge document of the doc/ folder. HTML and
// text in a text browser, rich text through our RTF reader, PDF in a PDF view; other kinds are
// handed to the desktop's default application by the caller.
#pragma once

#include <QDialog>
#include <string>

class QPdfDocument;
class QPdfView;
class QStackedWidget;
class QTextBrowser;
class QTextDocument;
class QUrl;

class TFrmHtml : public QDialog {
    Q_OBJECT
public:
    enum class Kind { Html, Text, Rtf, Pdf, Other };
    // By the extension, compared in lower case; Other for anything not shown here.
    static Kind KindOf(const std::string& path);

    explicit TFrmHtml(QWidget* parent = nullptr);
    ~TFrmHtml() override;

    // Loads the document into the viewer, to show from its start; false (and error says why) when it
    // cannot be shown here. What its layout asks for is judged on the document built, before any of it
    // is laid out; while the viewer is hidden, the browser gets it when it is shown.
    bool Navigate(const std::string& path, std::string* error = nullptr);
    // The document shown in the browser, or to be shown there once the viewer is shown.
    QTextDocument* Document() const;
    void FormShow();

    QStackedWidget* WebPan = nullptr;
    QTextBrowser* Browser = nullptr;
    QPdfView* PdfView = nullptr;
    QPdfDocument* PdfDoc = nullptr;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void linkClicked(const QUrl& url);

    std::string path_;
    bool scaled_ = false;
};
