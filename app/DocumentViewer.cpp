#include "app/DocumentViewer.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QPdfDocument>
#include <QPdfView>
#include <QScrollBar>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <filesystem>
#include <memory>

#include "app/MainWindow.h"
#include "app/UiFontScaler.h"
#include "platform/DocumentWork.h"
#include "platform/FileWrite.h"
#include "platform/HtmlBounds.h"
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

// What a picture that cannot be shown shows: the browser's own sign for a missing picture.
const QImage& MissingPicture() {
    static const QImage picture = [] {
        QImage p(QStringLiteral(":/qt-project.org/styles/commonstyle/images/file-16.png"));
        if (p.isNull()) {
            p = QImage(16, 16, QImage::Format_ARGB32);
            p.fill(Qt::transparent);
        }
        return p;
    }();
    return picture;
}

// A text browser that loads a document's pictures and style sheets only from regular files inside
// its folder: no device, pipe or file elsewhere is ever opened, and none larger than a window takes.
class DocumentBrowser : public QTextBrowser {
public:
    using QTextBrowser::QTextBrowser;
    QString root;

    // Shows the document from its start, now or, while the browser is hidden, once it is shown: laid
    // out before, it would be laid out at the width of a browser not yet placed (a hundred pixels, a
    // few letters a line) and then again.
    void take(std::unique_ptr<QTextDocument> doc) {
        if (isVisible()) install(std::move(doc));
        else pending_ = std::move(doc);
    }
    // The document shown, or to be shown.
    QTextDocument* current() const { return pending_ ? pending_.get() : document(); }

    QVariant loadResource(int type, const QUrl& name) override {
        // A document resolves a name against its own base before it asks.
        const QUrl url = name.isRelative() ? document()->baseUrl().resolved(name) : name;
        // Inline data the document decodes itself: a null answer lets it.
        if (url.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) == 0) return {};
        // Never a null answer: on one the document opens the file itself, and on a picture that does
        // not decode it loads the name as it stands, a pipe too.
        const bool picture = type == QTextDocument::ImageResource;
        const QVariant refused = picture ? QVariant(MissingPicture()) : QVariant(QByteArray());
        if (!url.isLocalFile() || root.isEmpty()) return refused;
        const QString path = QFileInfo(url.toLocalFile()).canonicalFilePath();
        if (path.isEmpty() || !path.startsWith(root + '/')) return refused;
        std::string bytes;
        if (file_write::readRegularFile(ss(path), text_bounds::MaxBytes, &bytes) != file_write::ReadStatus::Read)
            return refused;
        const QByteArray data(bytes.data(), static_cast<qsizetype>(bytes.size()));
        if (!picture) return data;
        const QImage image = QImage::fromData(data);
        return image.isNull() ? refused : QVariant(image);
    }

protected:
    void showEvent(QShowEvent* e) override {
        if (pending_) install(std::move(pending_));
        QTextBrowser::showEvent(e);
    }

private:
    // Given whole, the document shows from its start: the browser's cursor stands there, and the
    // layout goes on a step at a time while the window answers.
    void install(std::unique_ptr<QTextDocument> doc) {
        // The browser deletes the document it made itself; the ones given it are ours, deleted once
        // the event that followed a link in one is over.
        QTextDocument* old = document()->parent() == this ? document() : nullptr;
        setDocument(doc.release());
        if (old) old->deleteLater();
    }

    std::unique_ptr<QTextDocument> pending_;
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
}

TFrmHtml::~TFrmHtml() = default;

bool TFrmHtml::Navigate(const std::string& path, std::string* error) {
    auto fail = [error](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    const Kind kind = KindOf(path);
    if (kind == Kind::Other) return fail("这种文件不能在这里显示");
    const std::string tooLarge = "文件过大（" + text_bounds::LimitsText() + "）";
    const std::string tooDeep = "文档嵌套过深或内容过多";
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
    // The document is built aside and measured before the browser has it: a browser lays out what it
    // is given. Its resources come through the browser, from the new document's folder.
    auto* browser = static_cast<DocumentBrowser*>(Browser);
    const QString dir = QFileInfo(qs(path)).absolutePath();
    const QString oldRoot = browser->root;
    browser->root = ResourceRoot(qs(path));
    auto refuse = [&](const std::string& why) {
        browser->root = oldRoot;
        return fail(why);
    };
    std::unique_ptr<QTextDocument> doc(new QTextDocument(Browser));
    // No layout until the browser has it and knows its width.
    doc->setPageSize(QSizeF(0, 0));
    doc->setUndoRedoEnabled(false);
    doc->setDefaultFont(browser->current()->defaultFont());
    doc->setDefaultTextOption(browser->current()->defaultTextOption());
    doc->setBaseUrl(QUrl::fromLocalFile(dir + "/"));
    if (kind == Kind::Html) {
        std::string bytes;
        const file_write::ReadStatus status = file_write::readRegularFile(path, text_bounds::MaxBytes, &bytes);
        if (status != file_write::ReadStatus::Read)
            return refuse(status == file_write::ReadStatus::TooLarge ? tooLarge : "文件无法读取");
        // Documents are written in GBK by older tools and in UTF-8 by newer ones.
        std::string utf8 = text::toUtf8Guess(bytes);
        bytes = std::string();
        // A first look at the bytes refuses what would keep the parser itself busy; what the page
        // asks of the layout is read off the document the parser built.
        const html_bounds::Shape shape = html_bounds::Measure(utf8);
        if (!html_bounds::HtmlWithinBounds(shape)) return refuse(tooDeep);
        if (shape.paragraph > text_bounds::MaxParagraph) return refuse(tooLarge);
        doc->setHtml(qs(utf8));
        utf8 = std::string();
        const document_work::Shape work = document_work::Measure(*doc);
        if (!work.textWithin) return refuse(tooLarge);
        if (!document_work::WorkWithin(work)) return refuse(work.tables > 0 ? tooDeep : tooLarge);
    } else {
        file_write::ReadStatus status;
        if (!rich_text_file::Load(path, doc.get(), &status))
            return refuse(status == file_write::ReadStatus::TooLarge ? tooLarge : "文件无法读取");
    }
    Browser->setSearchPaths({dir});
    browser->take(std::move(doc));
    WebPan->setCurrentWidget(Browser);
    path_ = path;
    return true;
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
        dialogs().showMessage("无法显示" + ss(QFileInfo(file).fileName()) + "：" + error);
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
