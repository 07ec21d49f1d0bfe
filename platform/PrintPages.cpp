#include "platform/PrintPages.h"

#include <QAbstractTextDocumentLayout>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPrinter>
#include <QTextDocument>
#include <QUrl>
#include <QVariant>

#include <algorithm>
#include <climits>

#include "platform/MissingPicture.h"
#include "platform/PrintFonts.h"

namespace print_pages {

namespace {

// The owner of the copy. A document asks its owner for what it does not hold, and without an answer
// opens the name as a file itself (a pipe or a device too): here nothing is read.
class NoFiles : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE QVariant loadResource(int type, const QUrl&) { return missing_picture::Resource(type); }
};

// One page as the layout paints it, passed on to the printer's painter: everything cut to the page,
// and text only on the page its baseline lies on. The layout draws, besides what its clip touches,
// the line above it in a paragraph that goes on over a page break, and a PDF keeps text outside its
// clip in its text layer: that line came out of the PDF's text twice.
class OnePage : public QPaintDevice, QPaintEngine {
public:
    // A page of size layout units, on the printer's painter.
    OnePage(QPainter* printer, QSizeF size) : QPaintEngine(AllFeatures), printer_(printer), size_(size) {}

    // The band of the page in the printer's coordinates; the layout's painter begins on it.
    void Start(const QRectF& band) {
        band_ = band;
        printer_->save();
        printer_->resetTransform();
        printer_->setClipRect(band);
    }
    void Finish() { printer_->restore(); }

    QPaintEngine* paintEngine() const override { return const_cast<OnePage*>(this); }
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return User; }

    // The layout's own clips are left out: the page's holds.
    void updateState(const QPaintEngineState& state) override {
        const DirtyFlags dirty = state.state();
        if (dirty & DirtyTransform) printer_->setTransform(state.transform());
        if (dirty & DirtyPen) printer_->setPen(state.pen());
        if (dirty & DirtyBrush) printer_->setBrush(state.brush());
        if (dirty & DirtyBrushOrigin) printer_->setBrushOrigin(state.brushOrigin());
        if (dirty & DirtyFont) printer_->setFont(state.font());
        if (dirty & DirtyBackground) printer_->setBackground(state.backgroundBrush());
        if (dirty & DirtyBackgroundMode) printer_->setBackgroundMode(state.backgroundMode());
        if (dirty & DirtyHints) {
            printer_->setRenderHints(printer_->renderHints(), false);
            printer_->setRenderHints(state.renderHints());
        }
        if (dirty & DirtyCompositionMode) printer_->setCompositionMode(state.compositionMode());
        if (dirty & DirtyOpacity) printer_->setOpacity(state.opacity());
    }
    void drawPath(const QPainterPath& path) override { printer_->drawPath(path); }
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override {
        switch (mode) {
        case PolylineMode:
            printer_->drawPolyline(points, count);
            break;
        case ConvexMode:
            printer_->drawConvexPolygon(points, count);
            break;
        default:
            printer_->drawPolygon(points, count, mode == WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
        }
    }
    void drawPixmap(const QRectF& r, const QPixmap& pixmap, const QRectF& source) override { printer_->drawPixmap(r, pixmap, source); }
    void drawTiledPixmap(const QRectF& r, const QPixmap& pixmap, const QPointF& offset) override {
        printer_->drawTiledPixmap(r, pixmap, offset);
    }
    void drawImage(const QRectF& r, const QImage& image, const QRectF& source, Qt::ImageConversionFlags flags) override {
        printer_->drawImage(r, image, source, flags);
    }
    void drawTextItem(const QPointF& at, const QTextItem& text) override {
        const qreal baseline = printer_->transform().map(at).y();
        if (baseline >= band_.top() && baseline < band_.bottom()) printer_->drawTextItem(at, text);
    }

protected:
    // A page of the layout: its size in layout units at the screen's resolution, as the layout measured
    // its text.
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
        case PdmWidth:
            return static_cast<int>(size_.width());
        case PdmHeight:
            return static_cast<int>(size_.height());
        case PdmWidthMM:
            return static_cast<int>(size_.width() * 25.4 / LayoutDpi);
        case PdmHeightMM:
            return static_cast<int>(size_.height() * 25.4 / LayoutDpi);
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return static_cast<int>(LayoutDpi);
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return static_cast<int>(devicePixelRatioFScale());
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return INT_MAX;
        }
        return 0;
    }

private:
    QPainter* printer_;
    QSizeF size_;
    QRectF band_;
};

}  // namespace

Pages::Pages(const QTextDocument& doc, const QPrinter& printer, double top) : top_(top) {
    owner_ = std::make_unique<NoFiles>();
    doc_ = doc.clone(owner_.get());
    doc_->setBaseUrl(doc.baseUrl());
    doc_->setDefaultFont(doc.defaultFont());
    print_fonts::Apply(doc_);
    doc_->setDocumentMargin(0);
    const int res = printer.resolution() > 0 ? printer.resolution() : 1200;
    const QRectF body = printer.pageLayout().paintRectPixels(res);
    scale_ = res / LayoutDpi;
    page_ = QSizeF(body.width() / scale_, body.height() / scale_ - top_);
    doc_->setPageSize(page_);
}

Pages::~Pages() = default;

int Pages::Count() const { return std::max(1, doc_->pageCount()); }

bool Pages::Paint(QPrinter* printer, int from, int to) const {
    const int count = Count();
    from = std::clamp(from, 1, count);
    to = std::clamp(to, from, count);
    QPainter p;
    if (!p.begin(printer)) return false;
    OnePage page(&p, page_);
    QAbstractTextDocumentLayout::PaintContext context;
    // Text without a colour of its own in black, whatever the screen's palette (a dark skin's is light).
    context.palette.setColor(QPalette::Text, Qt::black);
    for (int i = from; i <= to; ++i) {
        if (i > from && !printer->newPage()) return false;
        page.Start(QRectF(0, top_ * scale_, page_.width() * scale_, page_.height() * scale_));
        QPainter layout(&page);
        layout.scale(scale_, scale_);
        layout.translate(0, top_ - (i - 1) * page_.height());
        context.clip = QRectF(0, (i - 1) * page_.height(), page_.width(), page_.height());
        doc_->documentLayout()->draw(&layout, context);
        layout.end();
        page.Finish();
    }
    return p.end();
}

}  // namespace print_pages

#include "PrintPages.moc"
