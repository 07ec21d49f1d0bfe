#include "app/DocumentViewer.h"

#include <QDir>
#include <QFileInfo>
#include <QPdfDocument>
#include <QPdfView>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <vector>

#include "app/MainWindow.h"
#include "app/UiFontScaler.h"
#include "platform/FileWrite.h"
#include "platform/QtText.h"
#include "platform/RichTextFile.h"
#include "platform/ScreenFit.h"
#include "platform/Shell.h"
#include "platform/Text.h"

namespace {

// Deeper nesting than any real document has; the browser's parser takes time in its square.
constexpr int kMaxHtmlDepth = 500;
// Layout work a document may ask for, in elements: each element, and each 16 bytes of text, counts
// 2^d at table depth d, as every table level lays its cells out about twice. At the limit a plain
// document shows in a few seconds and a few hundred MB.
constexpr double kMaxHtmlWork = 300000;

bool isOneOf(const std::string& name, std::initializer_list<const char*> names) {
    return std::any_of(names.begin(), names.end(), [&](const char* n) { return name == n; });
}

// A light scan of the tags, before the browser gets the text: false when the nesting is deeper or the
// layout work larger than the bounds above. Elements without content and those the browser closes by
// itself (a new <p> ends the last) do not nest; a closing tag closes up to its element when open.
bool HtmlWithinBounds(const std::string& html) {
    std::vector<std::string> open;
    int tables = 0;
    double work = 0;
    auto weight = [&] { return static_cast<double>(1ULL << std::min(tables, 60)); };
    size_t i = 0;
    const size_t n = html.size();
    while (i < n) {
        const size_t lt = html.find('<', i);
        const size_t textEnd = lt == std::string::npos ? n : lt;
        work += weight() * static_cast<double>(textEnd - i) / 16;
        if (lt == std::string::npos || work > kMaxHtmlWork) break;
        i = lt + 1;
        if (html.compare(lt, 4, "<!--") == 0) {
            const size_t end = html.find("-->", lt + 4);
            i = end == std::string::npos ? n : end + 3;
            continue;
        }
        const bool closing = i < n && html[i] == '/';
        if (closing) ++i;
        size_t nameEnd = i;
        while (nameEnd < n && (std::isalnum(static_cast<unsigned char>(html[nameEnd])) != 0)) ++nameEnd;
        if (nameEnd == i) continue;  // "<" as text, "<!doctype" and the like
        const std::string name = text::lowerAscii(html.substr(i, nameEnd - i));
        // The tag ends at the first ">" outside quotes.
        char quote = 0;
        size_t end = nameEnd;
        for (; end < n; ++end) {
            const char c = html[end];
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                break;
            }
        }
        const bool selfClosed = end < n && end > nameEnd && html[end - 1] == '/';
        i = end < n ? end + 1 : n;
        if (closing) {
            const auto it = std::find(open.rbegin(), open.rend(), name);
            if (it == open.rend()) continue;
            const auto from = it.base() - 1;
            tables -= static_cast<int>(std::count(from, open.end(), "table"));
            open.erase(from, open.end());
            continue;
        }
        work += weight();
        if (selfClosed ||
            isOneOf(name, {"area", "base", "basefont", "br", "col", "embed", "frame", "hr", "img", "input", "link",
                           "meta", "param", "source", "track", "wbr", "p", "li", "dt", "dd", "tr", "td", "th",
                           "thead", "tbody", "tfoot", "caption"}))
            continue;
        open.push_back(name);
        if (name == "table") ++tables;
        if (static_cast<int>(open.size()) > kMaxHtmlDepth) return false;
    }
    return work <= kMaxHtmlWork;
}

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

    QVariant loadResource(int type, const QUrl& name) override {
        const QUrl url = name.isRelative() ? document()->baseUrl().resolved(name) : name;
        // Inline data the document decodes itself: a null answer lets it.
        if (url.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) == 0) return {};
        // An empty answer, not a null one: on a null one the document opens the file itself.
        const QVariant refused = QByteArray();
        if (!url.isLocalFile() || root.isEmpty()) return refused;
        const QString path = QFileInfo(url.toLocalFile()).canonicalFilePath();
        if (path.isEmpty() || !path.startsWith(root + '/')) return refused;
        std::string bytes;
        if (file_write::readRegularFile(ss(path), rich_text_file::MaxLoadBytes, &bytes) != file_write::ReadStatus::Read)
            return refused;
        return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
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
}

TFrmHtml::~TFrmHtml() = default;

bool TFrmHtml::Navigate(const std::string& path, std::string* error) {
    auto fail = [error](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    const Kind kind = KindOf(path);
    if (kind == Kind::Other) return fail("这种文件不能在这里显示");
    const std::string tooLarge = "文件过大（" + rich_text_file::LimitsText() + "）";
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
    const QString dir = QFileInfo(qs(path)).absolutePath();
    Browser->clear();
    Browser->setSearchPaths({dir});
    Browser->document()->setBaseUrl(QUrl::fromLocalFile(dir + "/"));
    static_cast<DocumentBrowser*>(Browser)->root = ResourceRoot(qs(path));
    if (kind == Kind::Rtf) {
        file_write::ReadStatus status;
        if (!rich_text_file::Load(path, Browser->document(), &status))
            return fail(status == file_write::ReadStatus::TooLarge ? tooLarge : "文件无法读取");
    } else {
        std::string bytes;
        const file_write::ReadStatus status = file_write::readRegularFile(path, rich_text_file::MaxLoadBytes, &bytes);
        if (status != file_write::ReadStatus::Read)
            return fail(status == file_write::ReadStatus::TooLarge ? tooLarge : "文件无法读取");
        // Documents are written in GBK by older tools and in UTF-8 by newer ones.
        std::string utf8 = text::toUtf8Guess(bytes);
        bytes = std::string();
        if (kind == Kind::Html) {
            if (!HtmlWithinBounds(utf8)) return fail("文档嵌套过深或内容过多");
            Browser->setHtml(qs(utf8));
        } else {
            QString t = qs(utf8);
            t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            t.replace(QChar('\r'), QChar('\n'));
            if (!rich_text_file::WithinBounds(t)) return fail(tooLarge);
            Browser->setPlainText(t);
        }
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
