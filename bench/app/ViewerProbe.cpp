// The document viewer's program with a probe beside its window, for bench_document_viewer (which starts
// it in place of TeravViewer): the longest the window's event loop goes without a turn, from its show
// until the layout has reached the document's end and its last picture is in, said then as the word
// "probe" with the most memory the process held, in milliseconds and MB.
#include <QFile>
#include <QElapsedTimer>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>
#include <memory>

#include "platform/Format.h"
#include "viewer/DocumentViewer.h"
#include "viewer/ViewerProgram.h"

namespace {

class Probe : public QObject {
public:
    explicit Probe(TFrmHtml* viewer) : viewer_(viewer) {
        connect(viewer, &TFrmHtml::PicturesIn, this, [this] { picturesIn_ = true; });
        connect(&timer_, &QTimer::timeout, this, [this] { turn(); });
        clock_.start();
        timer_.start(0);
    }

private:
    void turn() {
        const qint64 now = clock_.nsecsElapsed();
        longest_ = std::max(longest_, now - last_);
        last_ = now;
        const QTextBlock end = viewer_->Browser->document()->lastBlock();
        const bool laidOut = viewer_->WebPan->currentWidget() != viewer_->Browser || (end.layout() && end.layout()->lineCount() > 0);
        if (!laidOut || !picturesIn_) return;
        timer_.stop();
        double peak = 0;
        QFile status(QStringLiteral("/proc/self/status"));
        if (status.open(QIODevice::ReadOnly))
            for (const QByteArray& line : status.readAll().split('\n'))
                if (line.startsWith("VmHWM:")) peak = line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
        viewer_program::Say("probe", strfmt("%.1f %.0f", longest_ / 1e6, peak));
    }

    TFrmHtml* viewer_;
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0, longest_ = 0;
    bool picturesIn_ = false;
};

}  // namespace

int main(int argc, char* argv[]) {
    std::unique_ptr<Probe> probe;
    return viewer_program::Run(argc, argv, [&probe](TFrmHtml& viewer) { probe = std::make_unique<Probe>(&viewer); });
}
