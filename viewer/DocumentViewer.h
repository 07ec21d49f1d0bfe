// The document viewer TFrmHtml (命理知识): shows a knowledge document of the doc/ folder. HTML and
// text in a text browser, rich text through our RTF reader, PDF in a PDF view; other kinds are
// handed to the desktop's default application by the caller. The program shows it in a process of its
// own (app/DocumentProcess.h, viewer/ViewerMain.cpp), so whatever Qt does with a document, the main
// window goes on.
#pragma once

#include <QDialog>
#include <QString>
#include <memory>
#include <string>

#include "viewer/DocumentJudge.h"

class MUiFont;
class QPdfDocument;
class QPdfView;
class QStackedWidget;
class QTextBrowser;
class QTextDocument;
class QThread;
class QUrl;

namespace document_pictures {
class Decoder;
}

class TFrmHtml : public QDialog {
    Q_OBJECT
public:
    enum class Kind { Html, Text, Rtf, Pdf, Other };
    // By the extension, compared in lower case; Other for anything not shown here.
    static Kind KindOf(const std::string& path);
    // Says that the document of path cannot be shown, and why: "无法显示<its file name>：<why>".
    static void CannotShow(const std::string& path, const std::string& why);

    // scaler, when given, scales the viewer as it is first shown.
    explicit TFrmHtml(QWidget* parent = nullptr, MUiFont* scaler = nullptr);
    ~TFrmHtml() override;

    // Loads the document into the viewer, to show from its start: judged and built on the calling
    // thread at the browser's width (viewer/DocumentJudge.h). False, and error says why, when it
    // cannot be shown here; the document shown before stays. While the viewer is hidden, the browser
    // gets the document when it is shown.
    bool Navigate(const std::string& path, std::string* error = nullptr);
    // A document a link leads to, with the anchor to open it at: judged away from the window, which
    // answers meanwhile under a busy cursor, and shown in place of the one shown once accepted, or a
    // message says why not. A link followed meanwhile takes its place.
    void Follow(const std::string& path, const QString& anchor);
    bool Following() const { return judging_ != nullptr; }
    // The document shown in the browser, or to be shown there once the viewer is shown, and its file.
    QTextDocument* Document() const;
    const std::string& Path() const { return path_; }
    // The width the browser's document is laid out at: the width judged, or the page's when wider.
    int LaidOutWidth() const;
    document_judge::Figures Judged() const { return judged_; }
    // The pictures of the document shown, decoded after its first screen; null before it and for one
    // without pictures.
    const document_pictures::Decoder* Pictures() const { return pictures_.get(); }
    void FormShow();
    // Prints the document shown (Ctrl+P, and 打印 in the page's menu), a page as the print window prints
    // its text (platform/PrintPages.h): the print dialog offers a PDF file where no printer is installed.
    void Print();

signals:
    // A document has come into the browser or the PDF view.
    void Shown(const QString& path);
    // A followed link's document is being judged; empty: the one judged last was refused.
    void Judging(const std::string& path);
    // The browser's page has been painted for the first time since a document came.
    void FirstScreen();
    // The last of the pictures of the document shown has been put in.
    void PicturesIn();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

public:
    QStackedWidget* WebPan = nullptr;
    QTextBrowser* Browser = nullptr;
    QPdfView* PdfView = nullptr;
    QPdfDocument* PdfDoc = nullptr;

private:
    void linkClicked(const QUrl& url);
    document_judge::Request requestFor(const std::string& path);
    // The document judged and accepted goes into the browser; error says why when it was refused.
    bool take(document_judge::Outcome outcome, const document_judge::Request& request, std::string* error);
    void followed();
    void startFollowing();
    // The size of the browser's page (its width) and view, now or once it is shown.
    QSizeF judgedView();
    void startPictures();

    MUiFont* scaler_;
    std::string path_;
    document_judge::Figures judged_;
    bool scaled_ = false;
    bool painted_ = true;  // the first paint since the document came is told
    std::shared_ptr<document_pictures::Pictures> comingPictures_;
    std::unique_ptr<document_pictures::Decoder> pictures_;
    // The link followed now and the one after it.
    struct Link {
        std::string path;
        QString anchor;
    };
    Link link_, next_;
    document_judge::Request linkRequest_;
    bool nextWaiting_ = false;
    std::shared_ptr<document_judge::Outcome> outcome_;
    // On a thread of Qt's (its layout starts timers of its own), waited for before the window goes.
    std::unique_ptr<QThread> judging_;
};
