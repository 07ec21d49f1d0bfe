// The document viewer TFrmHtml (命理知识): shows a knowledge document of the doc/ folder. HTML and
// text in a text browser, rich text through our RTF reader, PDF in a PDF view; other kinds are
// handed to the desktop's default application by the caller.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <string>

class QPdfDocument;
class QPdfView;
class QProgressDialog;
class QStackedWidget;
class QTextBrowser;
class QTextDocument;
class QUrl;

#include "platform/DocumentJudge.h"

class TFrmHtml : public QDialog {
    Q_OBJECT
public:
    enum class Kind { Html, Text, Rtf, Pdf, Other };
    // By the extension, compared in lower case; Other for anything not shown here.
    static Kind KindOf(const std::string& path);

    explicit TFrmHtml(QWidget* parent = nullptr);
    ~TFrmHtml() override;

    // Loads the document into the viewer, to show from its start; false (and error says why) when it
    // cannot be shown here, and an empty error when the user gave up waiting. The document is built and
    // laid out away from the window, at the browser's width, by a judge that refuses it when its layout
    // would hold the window (platform/DocumentJudge.h); the window answers meanwhile. While the viewer
    // is hidden, the browser gets the document when it is shown. The browser lays it out only at a
    // width the judge saw: when the page's width changes it is judged again at the new one, quietly,
    // and until that judge has taken it (and the place read can be shown within a step) the text keeps
    // the width it had.
    bool Navigate(const std::string& path, std::string* error = nullptr);
    // Gives up the document being judged, as 取消 does.
    void CancelJudging();
    // The document shown in the browser, or to be shown there once the viewer is shown.
    QTextDocument* Document() const;
    // The width the browser's document is laid out at: one the judge saw; and what the judge counted
    // there.
    int LaidOutWidth() const;
    document_judge::Figures Judged() const { return judged_; }
    // Whether a judge of the document at a new width is going.
    bool Rejudging() const { return rejudging_ != nullptr; }
    void FormShow();

    QStackedWidget* WebPan = nullptr;
    QTextBrowser* Browser = nullptr;
    QPdfView* PdfView = nullptr;
    QPdfDocument* PdfDoc = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void linkClicked(const QUrl& url);
    // The browser's page has the width given: the document is judged again at it.
    void pageWidthChanged();
    // The judgement numbered so has given its verdict.
    void rejudged(int number);
    document_judge::Request requestFor(const std::string& path);
    // Gives the browser the document judged at request's width.
    void giveBrowser(std::unique_ptr<QTextDocument> doc, const document_judge::Request& request, const document_judge::Figures& figures);
    // The size of the browser's page (its width) and view, now or once it is shown.
    QSizeF judgedView();
    // The verdict, the document when shown, and what the judge counted.
    document_judge::Verdict judge(const document_judge::Request& request, std::unique_ptr<QTextDocument>* doc, document_judge::Figures* figures);

    std::string path_;
    std::unique_ptr<document_judge::Judgement> rejudging_;
    qreal rejudgedWidth_ = 0;
    int rejudgings_ = 0;
    document_judge::Figures judged_;
    bool scaled_ = false;
    std::function<void()> cancelJudging_;
    QProgressDialog* judging_ = nullptr;
};
