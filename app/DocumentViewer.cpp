#include "app/DocumentViewer.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QPdfDocument>
#include <QPdfView>
#include <QProgressDialog>
#include <QScrollBar>
#include <QShowEvent>
#include <QTextCursor>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>

#include <filesystem>
#include <memory>

#include "app/InputPause.h"
#include "app/MainWindow.h"
#include "app/UiFontScaler.h"
#include "platform/DocumentJudge.h"
#include "platform/DocumentPictures.h"
#include "platform/QtText.h"
#include "platform/RichTextFile.h"
#include "platform/ScreenFit.h"
#include "platform/Shell.h"
#include "platform/Text.h"
#include "platform/TextBounds.h"
#include "platform/UiDialogs.h"

namespace {

// The folder whose files a document may use: the nearest folder named doc above it, else its own.
QString ResourceRoot(const QString& document) {
    const QFileInfo info(document);
    QDir dir(info.canonicalPath().isEmpty() ? info.absolutePath() : info.canonicalPath());
    const QString own = dir.path();
    do {
        if (dir.dirName() == QLatin1String("doc")) return dir.path();
    } while (dir.cdUp());
    return own;
}

// A text browser that loads a document's pictures and style sheets only from regular files inside
// its folder: no device, pipe or file elsewhere is ever opened, and none larger than a window takes.
class DocumentBrowser : public QTextBrowser {
public:
    using QTextBrowser::QTextBrowser;
    QString root;

    // Shows the document from its start, laid out at width whatever the browser's, now or, while the
    // browser is hidden, once it is shown: laid out before, it would be laid out at the width of a
    // browser not yet placed (a hundred pixels, a few letters a line) and then again.
    void take(std::unique_ptr<QTextDocument> doc, int width) {
        if (isVisible()) {
            install(std::move(doc), width);
        } else {
            pending_ = std::move(doc);
            pendingWidth_ = width;
        }
    }
    // The document shown, or to be shown, and the width it is laid out at.
    QTextDocument* current() const { return pending_ ? pending_.get() : document(); }
    int laidOutWidth() const { return pending_ ? pendingWidth_ : lineWrapColumnOrWidth(); }

    // Documents the viewer built take their resources themselves (platform/DocumentJudge.h); this is for
    // the browser's own, empty one.
    QVariant loadResource(int type, const QUrl& name) override {
        const QUrl url = name.isRelative() ? document()->baseUrl().resolved(name) : name;
        return document_pictures::LoadResource({root}, type, url, viewport()->size() * devicePixelRatioF());
    }

protected:
    void showEvent(QShowEvent* e) override {
        if (pending_) install(std::move(pending_), pendingWidth_);
        QTextBrowser::showEvent(e);
    }

private:
    // Given whole, the document shows from its start: the browser's cursor stands there, and the
    // layout goes on a step at a time while the window answers.
    void install(std::unique_ptr<QTextDocument> doc, int width) {
        // The browser deletes the document it made itself; the ones given it are ours, deleted once
        // the event that followed a link in one is over.
        QTextDocument* old = document()->parent() == this ? document() : nullptr;
        // The width changes while the browser holds nothing: no document is ever laid out at a width
        // not judged for it, the one shown before included.
        setDocument(&blank_);
        setLineWrapMode(QTextEdit::FixedPixelWidth);
        setLineWrapColumnOrWidth(width);
        setDocument(doc.release());
        if (old) old->deleteLater();
    }

    QTextDocument blank_;
    std::unique_ptr<QTextDocument> pending_;
    int pendingWidth_ = 0;
};

// Home and End, with Ctrl or without, take the view to the document's top and foot: the browser's text
// takes no keyboard cursor, so Ctrl+Home and Ctrl+End did nothing there, and the PDF view knows neither key.
class TopAndFootKeys : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(e);
        if (key->key() != Qt::Key_Home && key->key() != Qt::Key_End) return false;
        if (key->modifiers() & ~(Qt::ControlModifier | Qt::KeypadModifier)) return false;
        auto* view = qobject_cast<QAbstractScrollArea*>(watched);
        if (!view) return false;
        view->verticalScrollBar()->triggerAction(key->key() == Qt::Key_Home ? QAbstractSlider::SliderToMinimum
                                                                            : QAbstractSlider::SliderToMaximum);
        return true;
    }
};

}  // namespace

TFrmHtml::Kind TFrmHtml::KindOf(const std::string& path) {
    const QString ext = QFileInfo(qs(path)).suffix().toLower();
    if (ext == "html" || ext == "htm") return Kind::Html;
    if (ext == "txt") return Kind::Text;
    if (ext == "rtf") return Kind::Rtf;
    if (ext == "pdf") return Kind::Pdf;
    return Kind::Other;
}

TFrmHtml::TFrmHtml(QWidget* parent) : QDialog(parent) {
    setObjectName("FrmHtml");
    setWindowTitle("命理知识");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint);
    QFont f(QStringLiteral("宋体"));
    f.setPointSize(9);
    setFont(f);
    resize(1305, 675);

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    WebPan = new QStackedWidget(this);
    WebPan->setObjectName("WebPan");
    v->addWidget(WebPan);

    Browser = new DocumentBrowser(WebPan);
    Browser->setObjectName("Browser");
    Browser->setOpenLinks(false);
    {
        // Reading text a little larger than the window's controls.
        QFont bf(QStringLiteral("宋体"));
        bf.setPointSize(11);
        Browser->document()->setDefaultFont(bf);
    }
    connect(Browser, &QTextBrowser::anchorClicked, this, &TFrmHtml::linkClicked);
    WebPan->addWidget(Browser);

    PdfDoc = new QPdfDocument(this);
    PdfView = new QPdfView(WebPan);
    PdfView->setObjectName("PdfView");
    PdfView->setPageMode(QPdfView::PageMode::MultiPage);
    PdfView->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    PdfView->setDocument(PdfDoc);
    WebPan->addWidget(PdfView);

    auto* keys = new TopAndFootKeys(this);
    Browser->installEventFilter(keys);
    PdfView->installEventFilter(keys);
    Browser->viewport()->installEventFilter(this);
}

TFrmHtml::~TFrmHtml() = default;

bool TFrmHtml::Navigate(const std::string& path, std::string* error) {
    auto fail = [error](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    const Kind kind = KindOf(path);
    if (kind == Kind::Other) return fail("这种文件不能在这里显示");
    if (kind == Kind::Pdf) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec)) return fail("PDF 文件无法读取");
        PdfDoc->close();
        if (PdfDoc->load(qs(path)) != QPdfDocument::Error::None || PdfDoc->pageCount() < 1)
            return fail("PDF 文件无法读取");
        WebPan->setCurrentWidget(PdfView);
        path_ = path;
        return true;
    }
    rejudging_.reset();
    // The document is built, and laid out for a judge, away from the window, at the width the browser
    // has or will have once shown: a browser lays out what it is given.
    auto* browser = static_cast<DocumentBrowser*>(Browser);
    const document_judge::Request request = requestFor(path);
    std::unique_ptr<QTextDocument> doc;
    document_judge::Figures figures;
    switch (judge(request, &doc, &figures)) {
    case document_judge::Verdict::Shown:
        break;
    case document_judge::Verdict::Unreadable:
        return fail("文件无法读取");
    case document_judge::Verdict::TooLarge:
        return fail("文件过大（" + text_bounds::LimitsText() + "）");
    case document_judge::Verdict::TooDeep:
        return fail("文档嵌套过深或内容过多");
    case document_judge::Verdict::TooManyPictures:
        return fail(document_judge::PicturesText());
    case document_judge::Verdict::TooSlow:
    case document_judge::Verdict::Waiting:
        return fail(document_judge::SlowText());
    case document_judge::Verdict::Cancelled:
        return fail("");
    }
    browser->root = request.root;
    Browser->setSearchPaths({QFileInfo(qs(path)).absolutePath()});
    giveBrowser(std::move(doc), request, figures);
    WebPan->setCurrentWidget(Browser);
    path_ = path;
    return true;
}

document_judge::Request TFrmHtml::requestFor(const std::string& path) {
    const QTextDocument* shown = static_cast<DocumentBrowser*>(Browser)->current();
    document_judge::Request request;
    request.kind = KindOf(path) == Kind::Html ? document_judge::Kind::Html : document_judge::Kind::Rich;
    request.path = path;
    request.root = ResourceRoot(qs(path));
    request.view = judgedView();
    request.font = shown->defaultFont();
    request.option = shown->defaultTextOption();
    request.pixelRatio = Browser->devicePixelRatioF();
    return request;
}

void TFrmHtml::giveBrowser(std::unique_ptr<QTextDocument> doc, const document_judge::Request& request, const document_judge::Figures& figures) {
    judged_ = figures;
    // The browser owns it from now on, and deletes it once it shows another.
    doc->setParent(Browser);
    // Laid out at the width judged, whatever the window's; a document longer than the view gets its
    // scroll bar before it is laid out: one that came with the first screen would narrow the page,
    // and the browser would lay it all out again.
    Browser->setVerticalScrollBarPolicy(figures.height > request.view.height() ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
    static_cast<DocumentBrowser*>(Browser)->take(std::move(doc), static_cast<int>(request.view.width()));
}

int TFrmHtml::LaidOutWidth() const { return static_cast<DocumentBrowser*>(Browser)->laidOutWidth(); }

void TFrmHtml::pageWidthChanged() {
    if (path_.empty() || WebPan->currentWidget() != Browser || !Browser->isVisible()) return;
    const QSizeF view = judgedView();
    if (static_cast<int>(view.width()) == LaidOutWidth()) {
        rejudging_.reset();
        return;
    }
    if (rejudging_ && static_cast<int>(rejudgedWidth_) == static_cast<int>(view.width())) return;
    rejudgedWidth_ = view.width();
    const int number = ++rejudgings_;
    // The verdict is taken up once the call that tells it is over, as the judgement goes with it.
    rejudging_ = std::make_unique<document_judge::Judgement>(requestFor(path_), [this, number] {
        QMetaObject::invokeMethod(this, [this, number] { rejudged(number); }, Qt::QueuedConnection);
    });
}

void TFrmHtml::rejudged(int number) {
    if (!rejudging_ || number != rejudgings_) return;
    if (rejudging_->Poll() != document_judge::Verdict::Shown) {
        rejudging_.reset();
        return;
    }
    // The place read stays at the top, where the browser can show it within a step.
    const int place = Browser->cursorForPosition(QPoint(0, 0)).position();
    if (rejudging_->WorkTo(place) <= document_judge::StepSeconds) {
        document_judge::Request request = requestFor(path_);
        request.view = QSizeF(rejudgedWidth_, judgedView().height());
        std::unique_ptr<QTextDocument> doc = rejudging_->TakeDocument();
        QTextDocument* shown = doc.get();
        giveBrowser(std::move(doc), request, rejudging_->figures());
        if (place > 0) {
            const QRectF at = shown->documentLayout()->blockBoundingRect(shown->findBlock(place));
            Browser->verticalScrollBar()->setValue(static_cast<int>(at.top()));
        }
    }
    rejudging_.reset();
}

bool TFrmHtml::eventFilter(QObject* watched, QEvent* e) {
    if (watched == Browser->viewport() && e->type() == QEvent::Resize) pageWidthChanged();
    return QDialog::eventFilter(watched, e);
}

void TFrmHtml::hideEvent(QHideEvent* e) {
    rejudging_.reset();
    QDialog::hideEvent(e);
}

QSizeF TFrmHtml::judgedView() {
    // The page less the scroll bar a document longer than the window gets.
    const int bar = Browser->verticalScrollBar()->sizeHint().width();
    if (Browser->isVisible()) return QSizeF(Browser->contentsRect().width() - bar, Browser->viewport()->height());
    // Not shown yet: the viewer takes the size it is shown at first; the browser fills it.
    FormShow();
    ensurePolished();
    Browser->ensurePolished();
    const int frame = Browser->frameWidth();
    return QSizeF(width() - 2 * frame - bar, height() - 2 * frame);
}

document_judge::Verdict TFrmHtml::judge(const document_judge::Request& request, std::unique_ptr<QTextDocument>* doc, document_judge::Figures* figures) {
    using document_judge::Verdict;
    QEventLoop loop;
    document_judge::Judgement judgement(request, [&loop] { loop.quit(); });
    Verdict verdict = judgement.Poll();
    if (verdict == Verdict::Waiting) {
        // The window repaints while the judge works, under a busy cursor, and after a moment a small
        // window's 取消 gives up.
        QApplication::setOverrideCursor(Qt::BusyCursor);
        // No input but the small window's: a click or a key could open another document, or close the
        // window the judge is waited for in.
        InputPause pause(&judging_);
        cancelJudging_ = [&] {
            judgement.Cancel();
            loop.quit();
        };
        QTimer::singleShot(300, &loop, [&] {
            if (judging_ || judgement.Poll() != Verdict::Waiting) return;
            judging_ = new QProgressDialog(QStringLiteral("正在排版文档……"), QStringLiteral("取消"), 0, 0, isVisible() ? this : parentWidget());
            judging_->setWindowTitle(windowTitle());
            judging_->setWindowModality(Qt::ApplicationModal);
            judging_->setMinimumDuration(0);
            connect(judging_, &QProgressDialog::canceled, &loop, [this] { CancelJudging(); });
            judging_->show();
        });
        loop.exec();
        cancelJudging_ = nullptr;
        delete judging_;
        judging_ = nullptr;
        QApplication::restoreOverrideCursor();
        verdict = judgement.Poll();
    }
    if (verdict == Verdict::Shown) *doc = judgement.TakeDocument();
    *figures = judgement.figures();
    return verdict;
}

void TFrmHtml::CancelJudging() {
    if (cancelJudging_) cancelJudging_();
}

QTextDocument* TFrmHtml::Document() const { return static_cast<DocumentBrowser*>(Browser)->current(); }

void TFrmHtml::linkClicked(const QUrl& url) {
    if (url.isRelative() && url.path().isEmpty() && url.hasFragment()) {
        Browser->scrollToAnchor(url.fragment());
        return;
    }
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto")) {
        // Web pages and mail go to the desktop's browser and mail program.
        shell::openPath(ss(url.toString()));
        return;
    }
    // Any other scheme (file:, javascript:, …) names something the desktop would open or run as it is,
    // whatever a document says: only a relative link, to a file of the document's own doc folder, is
    // followed.
    if (!url.scheme().isEmpty()) return;
    const QUrl target = Document()->baseUrl().resolved(url);
    const QString file = QFileInfo(target.toLocalFile()).canonicalFilePath();
    const QString root = static_cast<DocumentBrowser*>(Browser)->root;
    if (file.isEmpty() || root.isEmpty() || !file.startsWith(root + '/') || !QFileInfo(file).isFile()) return;
    if (KindOf(ss(file)) == Kind::Other) {
        // As the document menu does: a Word file opens in the desktop's application for it.
        if (QFileInfo(file).suffix().compare(QLatin1String("doc"), Qt::CaseInsensitive) == 0) shell::openPath(ss(file));
        return;
    }
    std::string error;
    if (!Navigate(ss(file), &error)) {
        // Given up by the user: nothing to tell.
        if (!error.empty()) dialogs().showMessage("无法显示" + ss(QFileInfo(file).fileName()) + "：" + error);
        return;
    }
    if (target.hasFragment()) Browser->scrollToAnchor(target.fragment());
}

void TFrmHtml::FormShow() {
    if (scaled_) return;
    scaled_ = true;
    if (UiFont) UiFont->ApplyToForm(this, nullptr);
    // A larger font step must not push the window off a small screen.
    screen_fit::fit(this, true);
}

void TFrmHtml::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (!e->spontaneous()) FormShow();
}
