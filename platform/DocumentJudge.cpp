#include "platform/DocumentJudge.h"

#include <pthread.h>

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QFileInfo>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <vector>

#include "platform/DocumentPictures.h"
#include "platform/DocumentWork.h"
#include "platform/FileWrite.h"
#include "platform/Format.h"
#include "platform/HtmlBounds.h"
#include "platform/QtText.h"
#include "platform/RichTextFile.h"
#include "platform/Text.h"
#include "platform/TextBounds.h"

namespace document_judge {

namespace {

// The layout is timed a piece at a time: this many characters, or the paragraph or table they end in.
constexpr int PieceCharacters = 2000;
// Qt's browser lays out this much at once before its first screen, besides what fills the view.
constexpr int FirstStepCharacters = 1000;

double cpuSeconds(clockid_t clock) {
    timespec t{};
    if (clock_gettime(clock, &t) != 0) return 0;
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

std::mutex g_clockMutex;
std::shared_ptr<WorkClock> g_clock;

std::shared_ptr<WorkClock> workClock() {
    std::lock_guard lock(g_clockMutex);
    if (!g_clock) g_clock = std::make_shared<WorkClock>();
    return g_clock;
}

// A document that takes what it is asked for later (a background, a style sheet of its head) as the
// pictures were taken: from regular files of its folder, at most a view large, and while what it
// decodes that way stays within the pictures' bound.
class ViewedDocument : public QTextDocument {
public:
    ViewedDocument(document_pictures::Folder folder, QSize most) : folder_(std::move(folder)), most_(most) {}
    long long decodedBytes() const { return decoded_; }

protected:
    QVariant loadResource(int type, const QUrl& name) override {
        const QUrl url = name.isRelative() ? baseUrl().resolved(name) : name;
        if (type == QTextDocument::ImageResource && decoded_ > document_pictures::MaxBytes)
            return document_pictures::MissingPicture();
        QVariant r = document_pictures::LoadResource(folder_, type, url, most_);
        if (r.userType() == QMetaType::QImage) decoded_ += r.value<QImage>().sizeInBytes();
        return r;
    }

private:
    const document_pictures::Folder folder_;
    const QSize most_;
    std::atomic<long long> decoded_{0};
};

struct Outcome {
    Verdict verdict = Verdict::Waiting;
    Figures figures;
    std::unique_ptr<QTextDocument> doc;
};

// One piece of the layout: where it starts, and what it took.
struct Piece {
    int start;
    double seconds;
};

// The most any step of the browser's layout takes: the pieces from any one on whose start lies within
// StepCharacters of its, the piece that holds the end of the step among them.
double longestStep(const std::vector<Piece>& pieces) {
    double longest = 0, window = 0;
    size_t j = 0;
    for (size_t i = 0; i < pieces.size(); ++i) {
        while (j < pieces.size() && pieces[j].start <= pieces[i].start + StepCharacters) window += pieces[j++].seconds;
        longest = std::max(longest, window);
        window -= pieces[i].seconds;
    }
    return longest;
}

}  // namespace

double WorkClock::Now() const { return cpuSeconds(CLOCK_THREAD_CPUTIME_ID); }

double WorkClock::Of(clockid_t thread) const { return cpuSeconds(thread); }

void SetWorkClock(std::shared_ptr<WorkClock> clock) {
    std::lock_guard lock(g_clockMutex);
    g_clock = std::move(clock);
}

struct Judgement::State {
    Request request;
    std::shared_ptr<WorkClock> clock;
    QThread* waiting = nullptr;  // the thread the document goes to
    std::atomic<bool> abandoned{false};

    std::mutex mutex;  // guards what follows
    bool running = false, ended = false;
    pthread_t thread{};
    clockid_t threadClock{};
    Verdict verdict = Verdict::Waiting;
    Figures figures;
    std::unique_ptr<QTextDocument> doc;
    QObject* notifier = nullptr;
    std::function<void()> done;

    // Under the mutex: given up, the thread stops at its next check.
    void abandon(Verdict why) {
        if (verdict == Verdict::Waiting) verdict = why;
        abandoned = true;
    }

    Outcome judge();
};

namespace {

class JudgeThread : public QThread {
public:
    explicit JudgeThread(std::shared_ptr<Judgement::State> s) : state(std::move(s)) {}
    std::shared_ptr<Judgement::State> state;

protected:
    void run() override;
};

std::mutex g_threadsMutex;
std::vector<JudgeThread*> g_threads;
bool g_postRoutine = false;

// Deletes the threads that have ended; the rest are kept until they do.
void reap(bool all) {
    std::vector<JudgeThread*> ended;
    {
        std::lock_guard lock(g_threadsMutex);
        auto keep = std::partition(g_threads.begin(), g_threads.end(), [all](JudgeThread* t) { return !all && !t->isFinished(); });
        ended.assign(keep, g_threads.end());
        g_threads.erase(keep, g_threads.end());
    }
    for (JudgeThread* t : ended) {
        t->state->abandoned = true;
        t->wait();
        delete t;
    }
}

}  // namespace

Outcome Judgement::State::judge() {
    const Request& r = request;
    WorkClock& clock = *this->clock;
    Outcome o;
    const double start = clock.Now();
    auto spent = [&] { return clock.Now() - start; };
    auto keepGoing = [&] { return !abandoned && spent() <= FirstScreenSeconds; };
    auto stopped = [&](Outcome& out) {
        out.verdict = abandoned ? Verdict::Cancelled : Verdict::TooSlow;
        return std::move(out);
    };
    auto refused = [&](Verdict v) {
        o.verdict = v;
        return std::move(o);
    };

    const document_pictures::Folder folder{r.root};
    const qreal ratio = r.pixelRatio > 0 ? r.pixelRatio : 1;
    const QSize most(static_cast<int>(std::ceil(r.view.width() * ratio)), static_cast<int>(std::ceil(r.view.height() * ratio)));
    auto owned = std::make_unique<ViewedDocument>(folder, most);
    ViewedDocument* doc = owned.get();
    o.doc = std::move(owned);
    doc->setUndoRedoEnabled(false);
    // No layout while it is built.
    doc->setPageSize(QSizeF(0, 0));
    doc->setDefaultFont(r.font);
    doc->setDefaultTextOption(r.option);
    doc->setBaseUrl(QUrl::fromLocalFile(QFileInfo(qs(r.path)).absolutePath() + "/"));
    if (r.kind == Kind::Html) {
        std::string bytes;
        const file_write::ReadStatus status = file_write::readRegularFile(r.path, text_bounds::MaxBytes, &bytes);
        if (status != file_write::ReadStatus::Read)
            return refused(status == file_write::ReadStatus::TooLarge ? Verdict::TooLarge : Verdict::Unreadable);
        // Documents are written in GBK by older tools and in UTF-8 by newer ones.
        std::string utf8 = text::toUtf8Guess(bytes);
        bytes = std::string();
        // A first look at the bytes refuses what would keep the parser itself busy.
        const html_bounds::Shape shape = html_bounds::Measure(utf8);
        if (!html_bounds::HtmlWithinBounds(shape)) return refused(Verdict::TooDeep);
        if (shape.paragraph > text_bounds::MaxParagraph) return refused(Verdict::TooLarge);
        doc->setHtml(qs(utf8));
        utf8 = std::string();
        if (!keepGoing()) return stopped(o);
        const document_work::Shape work = document_work::Measure(*doc);
        if (!work.textWithin) return refused(Verdict::TooLarge);
        if (!document_work::WorkWithin(work)) return refused(work.tables > 0 ? Verdict::TooDeep : Verdict::TooLarge);
    } else {
        file_write::ReadStatus status;
        if (!rich_text_file::Load(r.path, doc, &status))
            return refused(status == file_write::ReadStatus::TooLarge ? Verdict::TooLarge : Verdict::Unreadable);
    }
    o.figures.build = spent();
    if (!keepGoing()) return stopped(o);

    document_pictures::Pictures pictures(doc, folder, r.view, ratio);
    o.figures.pictureCount = pictures.Count();
    if (!pictures.ReadSizes(keepGoing)) return stopped(o);
    o.figures.pictureBytes = pictures.DecodedBytes() + doc->decodedBytes();
    if (o.figures.pictureBytes > document_pictures::MaxBytes || pictures.SourcePixels() > document_pictures::MaxSourcePixels)
        return refused(Verdict::TooManyPictures);
    if (!pictures.Decode(keepGoing)) return stopped(o);
    o.figures.pictures = spent() - o.figures.build;

    // The layout, piece by piece, as the browser will lay it out at this width: it lays out what its
    // first screen needs at once, then the rest a step at a time.
    const double layoutStart = clock.Now();
    double pieceStart = layoutStart;
    std::vector<Piece> pieces;
    doc->setPageSize(QSizeF(r.view.width(), -1));
    QAbstractTextDocumentLayout* layout = doc->documentLayout();
    QTextFrame* root = doc->rootFrame();
    const int end = root->lastPosition();
    double firstScreen = -1;
    for (int at = 0;;) {
        const QTextBlock block = doc->findBlock(std::min(at + PieceCharacters, end));
        // What the root frame holds there is laid out whole: a paragraph, or a table or frame.
        QTextFrame* unit = doc->frameAt(block.position());
        while (unit && unit != root && unit->parentFrame() != root) unit = unit->parentFrame();
        qreal bottom;
        int next;
        if (unit && unit != root) {
            layout->blockBoundingRect(doc->findBlock(unit->lastPosition()));
            bottom = layout->frameBoundingRect(unit).bottom();
            next = unit->lastPosition() + 1;
        } else {
            bottom = layout->blockBoundingRect(block).bottom();
            next = block.position() + block.length();
        }
        const double now = clock.Now();
        pieces.push_back({at, now - pieceStart});
        pieceStart = now;
        if (firstScreen < 0 && ((bottom >= r.view.height() && next >= FirstStepCharacters) || next > end))
            firstScreen = now - layoutStart;
        o.figures.layout = now - layoutStart;
        o.figures.height = std::max(o.figures.height, bottom);
        o.figures.longestStep = std::max(o.figures.longestStep, pieces.back().seconds);
        // Past the time: the work so far, and the browser's layout of the first screen after it.
        o.figures.firstScreen = now - start + (firstScreen < 0 ? o.figures.layout : firstScreen);
        if (abandoned) return stopped(o);
        if (o.figures.firstScreen > FirstScreenSeconds || o.figures.longestStep > StepSeconds) return refused(Verdict::TooSlow);
        if (next > end) break;
        at = next;
    }
    o.figures.longestStep = std::max(longestStep(pieces), firstScreen);
    if (o.figures.longestStep > StepSeconds) return refused(Verdict::TooSlow);
    // The layout is dropped (the browser lays the document out again at its own width) and none is
    // made until the browser has it.
    doc->setDocumentLayout(nullptr);
    doc->setPageSize(QSizeF(0, 0));
    o.verdict = Verdict::Shown;
    return o;
}

namespace {

void JudgeThread::run() {
    Judgement::State& s = *state;
    {
        std::lock_guard lock(s.mutex);
        s.thread = pthread_self();
        s.running = pthread_getcpuclockid(s.thread, &s.threadClock) == 0;
    }
    Outcome o = s.judge();
    std::lock_guard lock(s.mutex);
    s.figures = o.figures;
    if (!s.abandoned && s.verdict == Verdict::Waiting) {
        s.verdict = o.verdict;
        if (o.verdict == Verdict::Shown) {
            o.doc->moveToThread(s.waiting);
            s.doc = std::move(o.doc);
        }
        if (s.notifier && s.done) QMetaObject::invokeMethod(s.notifier, s.done, Qt::QueuedConnection);
    }
    // A document not handed on is deleted here, on its own thread, the clock no longer read.
    s.ended = true;
}

}  // namespace

Judgement::Judgement(Request request, std::function<void()> done) : state_(std::make_shared<State>()) {
    reap(false);
    state_->request = std::move(request);
    state_->clock = workClock();
    state_->waiting = QThread::currentThread();
    notifier_ = new QObject;
    state_->notifier = notifier_;
    state_->done = std::move(done);
    auto* thread = new JudgeThread(state_);
    {
        std::lock_guard lock(g_threadsMutex);
        g_threads.push_back(thread);
        // Threads still laying out when the application ends would use its fonts as they go.
        if (!g_postRoutine && QCoreApplication::instance()) {
            qAddPostRoutine([] { WaitForAll(); });
            g_postRoutine = true;
        }
    }
    thread->start();
}

Judgement::~Judgement() {
    {
        std::lock_guard lock(state_->mutex);
        state_->abandon(Verdict::Cancelled);
        state_->notifier = nullptr;
        state_->doc.reset();
    }
    delete notifier_;
}

Verdict Judgement::Poll() {
    State& s = *state_;
    std::lock_guard lock(s.mutex);
    if (s.verdict == Verdict::Waiting && s.running && !s.ended && s.clock->Of(s.threadClock) > FirstScreenSeconds)
        s.abandon(Verdict::TooSlow);
    return s.verdict;
}

void Judgement::Cancel() {
    std::lock_guard lock(state_->mutex);
    state_->abandon(Verdict::Cancelled);
}

Figures Judgement::figures() const {
    std::lock_guard lock(state_->mutex);
    return state_->figures;
}

std::unique_ptr<QTextDocument> Judgement::TakeDocument() {
    std::lock_guard lock(state_->mutex);
    return std::move(state_->doc);
}

void WaitForAll() { reap(true); }

std::string SlowText() {
    return strfmt("排版太慢：按本窗口的宽度，这份文档要过 %.1f 秒多才能显示第一屏，或者排版中有一步要让窗口停 %.1f 秒以上"
                  "（很大的表格、很窄的格子里不能断行的长串文字、很多大图片最费排版）",
                  FirstScreenSeconds, StepSeconds);
}

std::string PicturesText() {
    return strfmt("图片太多或太大：按显示的大小，全部图片不能超过 %lld MB，图片文件合计不能超过 %lld 亿像素",
                  document_pictures::MaxBytes >> 20, document_pictures::MaxSourcePixels / 100000000);
}

}  // namespace document_judge
