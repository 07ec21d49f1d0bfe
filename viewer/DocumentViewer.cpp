#include "viewer/DocumentViewer.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfView>
#include <QPrinter>
#include <QScrollBar>
#include <QShortcut>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QThread>
#include <QVBoxLayout>

#include <filesystem>
#include <functional>
#include <memory>

#include "app/PrintJob.h"
#include "app/UiFontScaler.h"
#include "platform/PrintPages.h"
#include "platform/QtText.h"
#include "platform/ScreenFit.h"
#include "platform/Shell.h"
#include "platform/Text.h"
#include "platform/TextBounds.h"
#include "platform/UiDialogs.h"
#include "viewer/DocumentJudge.h"
#include "viewer/DocumentPictures.h"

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
    std::function<void()> print;

    // Shows the document from its start, laid out at width whatever the browser's, now or, while the
    // browser is hidden, once it is shown: laid out before, it would be laid out at the width of a
    // browser not yet placed (a hundred pixels, a few letters a line) and then again.
    void take(std::unique_ptr<QTextDocument> doc, int width) {
        judgedWidth_ = width;
        if (isVisible()) {
            install(std::move(doc));
        } else {
            pending_ = std::move(doc);
        }
    }
    // The document shown, or to be shown, and the width it is laid out at.
    QTextDocument* current() const { return pending_ ? pending_.get() : document(); }
    int laidOutWidth() const { return pending_ ? judgedWidth_ : lineWrapColumnOrWidth(); }
    // The page follows the window's width, but never below the width the document was judged at: a
    // narrower page could ask the layout for more than the judge allowed (long words break on more
    // lines), a wider one asks for less.
    void followWidth() {
        if (pending_ || judgedWidth_ <= 0) return;
        const int page = std::max(judgedWidth_, viewport()->width());
        if (page != lineWrapColumnOrWidth()) setLineWrapColumnOrWidth(page);
    }

    // Documents the viewer built take their resources themselves (viewer/DocumentJudge.h); this is for
    // the browser's own, empty one.
    QVariant loadResource(int type, const QUrl& name) override {
        const QUrl url = name.isRelative() ? document()->baseUrl().resolved(name) : name;
        return document_pictures::LoadResource({root}, type, url, viewport()->size() * devicePixelRatioF());
    }

protected:
    void showEvent(QShowEvent* e) override {
        if (pending_) install(std::move(pending_));
        QTextBrowser::showEvent(e);
    }
    void resizeEvent(QResizeEvent* e) override {
        QTextBrowser::resizeEvent(e);
        followWidth();
    }
    void contextMenuEvent(QContextMenuEvent* e) override {
        std::unique_ptr<QMenu> menu(createStandardContextMenu(e->pos()));
        menu->addSeparator();
        QAction* printing = menu->addAction(QStringLiteral("打印"));
        if (menu->exec(e->globalPos()) == printing && print) print();
    }

private:
    // Given whole, the document shows from its start: the browser's cursor stands there, and the
    // layout goes on a step at a time while the window answers.
    void install(std::unique_ptr<QTextDocument> doc) {
        // The browser deletes the document it made itself; the ones given it are ours, deleted once
        // the event that followed a link in one is over.
        QTextDocument* old = document()->parent() == this ? document() : nullptr;
        // The width changes while the browser holds nothing: no document is ever laid out at a width
        // not judged for it, the one shown before included.
        setDocument(&blank_);
        setLineWrapMode(QTextEdit::FixedPixelWidth);
        setLineWrapColumnOrWidth(std::max(judgedWidth_, viewport()->width()));
        setDocument(doc.release());
        if (old) old->deleteLater();
    }

    QTextDocument blank_;
    std::unique_ptr<QTextDocument> pending_;
    int judgedWidth_ = 0;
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

std::string refusal(document_judge::Verdict verdict) {
    using document_judge::Verdict;
    switch (verdict) {
    case Verdict::Shown:
        return "";
    case Verdict::Unreadable:
        return "文件无法读取";
    case Verdict::TooLarge:
        return "文件过大（" + text_bounds::LimitsText() + "）";
    case Verdict::TooDeep:
        return "文档嵌套过深或内容过多";
    case Verdict::TooManyPictures:
        return document_judge::PicturesText();
    case Verdict::TooSlow:
        break;
    }
    return document_judge::SlowText();
}

}  // namespace

TFrmHtml::Kind TFrmHtml::KindOf(const std::string& path) {
    const QString ext = QFileInfo(qs(path)).suffix().toLower();
    if (ext == "html" || ext == "htm") return Kind::Html;
    if (ext == "txt") return Kind::Text;
    if (ext == "rtf") return Kind::Rtf;
    if (ext == "pdf") return Kind::Pdf;
    return Kind::Other;
}

TFrmHtml::TFrmHtml(QWidget* parent, MUiFont* scaler) : QDialog(parent), scaler_(scaler) {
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

    auto* browser = new DocumentBrowser(WebPan);
    Browser = browser;
    Browser->setObjectName("Browser");
    Browser->setOpenLinks(false);
    browser->print = [this] { Print(); };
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
    auto* printing = new QAction(QStringLiteral("打印"), PdfView);
    connect(printing, &QAction::triggered, this, &TFrmHtml::Print);
    PdfView->addAction(printing);
    PdfView->setContextMenuPolicy(Qt::ActionsContextMenu);

    auto* keys = new TopAndFootKeys(this);
    Browser->installEventFilter(keys);
    PdfView->installEventFilter(keys);
    Browser->viewport()->installEventFilter(this);
    PdfView->viewport()->installEventFilter(this);
    auto* print = new QShortcut(QKeySequence::Print, this);
    connect(print, &QShortcut::activated, this, &TFrmHtml::Print);
}

TFrmHtml::~TFrmHtml() {
    // The pictures being decoded are given up; a link's judge touches nothing of the window's, but is
    // waited for before it goes.
    pictures_.reset();
    if (judging_) judging_->wait();
}

void TFrmHtml::CannotShow(const std::string& path, const std::string& why) {
    dialogs().showMessage("无法显示" + ss(QFileInfo(qs(path)).fileName()) + "：" + why);
}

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
        pictures_.reset();
        comingPictures_.reset();
        painted_ = false;
        WebPan->setCurrentWidget(PdfView);
        path_ = path;
        emit Shown(qs(path));
        return true;
    }
    const document_judge::Request request = requestFor(path);
    return take(document_judge::Judge(request), request, error);
}

bool TFrmHtml::take(document_judge::Outcome outcome, const document_judge::Request& request, std::string* error) {
    const std::string& path = request.path;
    judged_ = outcome.figures;
    if (outcome.verdict != document_judge::Verdict::Shown) {
        if (error) *error = refusal(outcome.verdict);
        return false;
    }
    auto* browser = static_cast<DocumentBrowser*>(Browser);
    browser->root = request.root;
    Browser->setSearchPaths({QFileInfo(qs(path)).absolutePath()});
    pictures_.reset();
    comingPictures_ = outcome.pictures && outcome.pictures->Files() > 0 ? outcome.pictures : nullptr;
    painted_ = false;
    // The browser owns it from now on, and deletes it once it shows another.
    outcome.doc->setParent(Browser);
    // Laid out at the width judged; a document longer than the view gets its scroll bar before it is
    // laid out: one that came with the first screen would narrow the page, and the browser would lay it
    // all out again.
    Browser->setVerticalScrollBarPolicy(judged_.height > request.view.height() ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
    browser->take(std::move(outcome.doc), static_cast<int>(request.view.width()));
    WebPan->setCurrentWidget(Browser);
    path_ = path;
    emit Shown(qs(path));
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

int TFrmHtml::LaidOutWidth() const { return static_cast<DocumentBrowser*>(Browser)->laidOutWidth(); }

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

void TFrmHtml::Follow(const std::string& path, const QString& anchor) {
    next_ = {path, anchor};
    nextWaiting_ = true;
    if (!judging_) startFollowing();
}

void TFrmHtml::startFollowing() {
    link_ = next_;
    nextWaiting_ = false;
    Browser->viewport()->setCursor(Qt::BusyCursor);
    auto outcome = std::make_shared<document_judge::Outcome>();
    outcome_ = outcome;
    linkRequest_ = requestFor(link_.path);
    const document_judge::Request request = linkRequest_;
    QThread* here = thread();
    judging_.reset(QThread::create([request, outcome, here] { *outcome = document_judge::Judge(request, here); }));
    connect(judging_.get(), &QThread::finished, this, &TFrmHtml::followed);
    judging_->start();
    emit Judging(link_.path);
}

void TFrmHtml::followed() {
    judging_->wait();
    judging_.reset();
    std::shared_ptr<document_judge::Outcome> outcome = std::move(outcome_);
    if (nextWaiting_) {
        // A later link took its place: the one judged goes unshown.
        startFollowing();
        return;
    }
    Browser->viewport()->unsetCursor();
    std::string error;
    if (!take(std::move(*outcome), linkRequest_, &error)) {
        emit Judging({});
        CannotShow(link_.path, error);
        return;
    }
    if (!link_.anchor.isEmpty()) Browser->scrollToAnchor(link_.anchor);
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
    const Kind kind = KindOf(ss(file));
    if (kind == Kind::Other) {
        // As the document menu does: a Word file opens in the desktop's application for it.
        if (QFileInfo(file).suffix().compare(QLatin1String("doc"), Qt::CaseInsensitive) == 0) shell::openPath(ss(file));
        return;
    }
    if (kind == Kind::Pdf) {
        std::string error;
        if (!Navigate(ss(file), &error)) CannotShow(ss(file), error);
        return;
    }
    Follow(ss(file), target.fragment());
}

void TFrmHtml::startPictures() {
    if (!comingPictures_) {
        emit PicturesIn();
        return;
    }
    pictures_ = std::make_unique<document_pictures::Decoder>(
        std::move(comingPictures_), Browser->document(), [this] { return Browser->cursorForPosition(QPoint(0, 0)).position(); },
        [this] {
            Browser->viewport()->update();
            if (pictures_ && pictures_->Finished()) emit PicturesIn();
        });
    comingPictures_.reset();
    if (pictures_->Finished()) emit PicturesIn();
    else pictures_->Start();
}

bool TFrmHtml::eventFilter(QObject* watched, QEvent* e) {
    if ((watched == Browser->viewport() || watched == PdfView->viewport()) && e->type() == QEvent::Paint && !painted_) {
        painted_ = true;
        // Once the paint is over: the first screen is on the screen, and then the pictures come.
        QMetaObject::invokeMethod(
            this,
            [this] {
                emit FirstScreen();
                startPictures();
            },
            Qt::QueuedConnection);
    }
    return QDialog::eventFilter(watched, e);
}

void TFrmHtml::Print() {
    // The print dialog is the one confirmation; without a printer it offers a PDF file.
    QPrinter printer(QPrinter::HighResolution);
    // A page of text keeps a margin of 2 cm, as a printed document does; the printer's own is a few
    // millimetres. A PDF's pages bring their margins with them.
    if (WebPan->currentWidget() != PdfView) printer.setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);
    if (!dialogs().printSetup(printer, 0, 0)) return;
    print_job::Job job(printer);
    bool ok = true;
    if (WebPan->currentWidget() == PdfView) {
        QPainter painter;
        ok = painter.begin(&printer);
        for (int page = 0; ok && page < PdfDoc->pageCount(); ++page) {
            if (page > 0) ok = printer.newPage();
            const QRect area = printer.pageLayout().paintRectPixels(printer.resolution());
            const QSizeF points = PdfDoc->pagePointSize(page);
            const QSize size = points.scaled(QSizeF(area.size()), Qt::KeepAspectRatio).toSize();
            if (ok) painter.drawImage(QRect(QPoint(0, 0), size), PdfDoc->render(page, size));
        }
        ok = painter.end() && ok;
    } else {
        const print_pages::Pages pages(*Document(), printer);
        ok = pages.Paint(&printer, 1, pages.Count());
    }
    job.Finish(ok, "打印错误，请检查打印设备！", "打印错误");
}

void TFrmHtml::FormShow() {
    if (scaled_) return;
    scaled_ = true;
    if (scaler_) scaler_->ApplyToForm(this, nullptr);
    // A larger font step must not push the window off a small screen.
    screen_fit::fit(this, true);
}

void TFrmHtml::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (!e->spontaneous()) FormShow();
}
