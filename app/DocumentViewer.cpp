#include "app/DocumentViewer.h"

#include <QFile>
#include <QFileInfo>
#include <QPdfDocument>
#include <QPdfView>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "app/MainWindow.h"
#include "app/UiFontScaler.h"
#include "platform/QtText.h"
#include "platform/RichTextFile.h"
#include "platform/ScreenFit.h"
#include "platform/Shell.h"
#include "platform/Text.h"

namespace {

bool readAll(const std::string& path, QByteArray* out) {
    QFile f(qs(path));
    if (!f.open(QIODevice::ReadOnly)) return false;
    *out = f.readAll();
    return f.error() == QFileDevice::NoError;
}

// Documents are written in GBK by older tools and in UTF-8 by newer ones.
QString decode(const QByteArray& bytes) {
    return qs(text::toUtf8Guess(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size()))));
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

    Browser = new QTextBrowser(WebPan);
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
        PdfDoc->close();
        if (PdfDoc->load(qs(path)) != QPdfDocument::Error::None || PdfDoc->pageCount() < 1)
            return fail("PDF 文件无法读取");
        WebPan->setCurrentWidget(PdfView);
        path_ = path;
        return true;
    }
    const QString dir = QFileInfo(qs(path)).absolutePath();
    Browser->clear();
    Browser->setSearchPaths({dir});
    Browser->document()->setBaseUrl(QUrl::fromLocalFile(dir + "/"));
    if (kind == Kind::Rtf) {
        if (!rich_text_file::Load(path, Browser->document())) return fail("文件无法读取");
    } else {
        QByteArray bytes;
        if (!readAll(path, &bytes)) return fail("文件无法读取");
        if (kind == Kind::Html) Browser->setHtml(decode(bytes));
        else Browser->setPlainText(decode(bytes));
    }
    WebPan->setCurrentWidget(Browser);
    path_ = path;
    return true;
}

void TFrmHtml::linkClicked(const QUrl& url) {
    if (url.isRelative() && url.path().isEmpty() && url.hasFragment()) {
        Browser->scrollToAnchor(url.fragment());
        return;
    }
    const QUrl target = Browser->document()->baseUrl().resolved(url);
    if (!target.isLocalFile()) {
        // Web links go to the desktop's browser.
        shell::openPath(ss(target.toString()));
        return;
    }
    const std::string file = ss(target.toLocalFile());
    if (!QFileInfo::exists(qs(file))) return;
    if (KindOf(file) == Kind::Other || !Navigate(file)) {
        shell::openPath(file);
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
