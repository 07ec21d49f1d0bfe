// What the main window shows, and how its thread passes the time, while one of its commands waits for
// a lock another program or another instance holds on the case file (cases/StoreWait.h): the window
// goes on painting in a local event loop, the user's input held off it meanwhile (a click must not
// start another command inside this one). The busy cursor shows once the wait is noticeable, after a
// moment a small window saying what the command waits for and how long, whose 取消 (or Esc) gives the
// wait up (the command then ends, having changed nothing, without a further word), and after a second
// a line in the caption. They go as soon as the window's thread is back in its event loop, the command
// ended, and at once after 取消. A close of the window asked meanwhile gives the wait up too, and is
// then asked for again (closeAsked) once the command has ended. A wait that runs out ends in the
// command's own message, which says so plainly.
//
// A worker thread of the window's (the case loader) passes its waits through a pauser of its own
// (ForWorker): the thread sleeps while the window, answering meanwhile, shows the same small window
// and line, without the busy cursor; 取消 stops the worker. While a command of the window's own waits
// too, the small window shows and gives up that command's wait alone: the worker's wait shows again
// after it, and the worker's end leaves it as it is. While a modal window is open (a question) the
// worker's small window is not put over it: it shows once the question has been answered.
#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "cases/StoreWait.h"

class QEventLoop;
class QProgressDialog;
class QWidget;

class StoreWaitView : public QObject, public store_wait::Pauser {
    Q_OBJECT
public:
    static constexpr int kCursorAfterMs = 200;
    static constexpr int kWindowAfterMs = 500;
    static constexpr int kLineAfterMs = 1000;

    // Passes the waits of the window's thread (the one making it) and shows them in window (its
    // parent) for as long as it lives.
    explicit StoreWaitView(QWidget* window);
    ~StoreWaitView() override;

    // The caption's line, and the small window's text, for a wait of that long.
    static QString Line(int waitedMs);

    bool Pause(int waitedMs, store_wait::Clock::time_point until) override;
    void Wake() override;

    // The pauser of a worker thread, which installs it (store_wait::SetPauser): the worker sleeps
    // through each pause, woken early by Wake or 取消, and the window hears how long it has waited.
    class Worker : public store_wait::Pauser, public std::enable_shared_from_this<Worker> {
    public:
        Worker(StoreWaitView* view, std::atomic<bool>* stop) : view_(view), stop_(stop) {}
        bool Pause(int waitedMs, store_wait::Clock::time_point until) override;
        void Wake() override;
        // From the worker: its waits are over (its read has begun).
        void Resumed();
        // 取消: sets the worker's stop flag, which gives its operation up.
        void GiveUp();
        // Its read has not begun yet (Resumed), or it is in a pause since.
        bool Waiting() const { return waiting_; }

    private:
        StoreWaitView* view_;
        std::atomic<bool>* stop_;
        std::mutex m_;
        std::condition_variable changed_;
        bool woken_ = false;
        std::atomic<bool> waiting_{true};
    };
    // The pauser of a worker whose operation stop gives up. The window ends the worker's wait with
    // EndWorkerWait (the worker finished or was stopped).
    std::shared_ptr<Worker> ForWorker(std::atomic<bool>* stop);
    void EndWorkerWait();
    // A close of the window while the worker waits gives its wait up, as its 取消 does, before the
    // window asks anything; false when the worker has no wait under way.
    bool GiveUpWorkerWait();

signals:
    // The user asked to close the window during a wait, which was given up: the window closes as
    // usual (its questions first) once the command has ended.
    void closeAsked();

private:
    // Shows the wait of that long so far.
    void Show(int waitedMs, bool cursor);
    // Puts the cursor and the caption back and takes the small window down: queued after a pause,
    // it is done once the window's thread is back outside every pause.
    void QueueEnd();
    void End();
    void Quit();
    void GiveUp();

    QWidget* window_;
    QEventLoop* loop_ = nullptr;  // of the pause under way
    bool quit_ = false;           // the pause under way was ended by this view (not by the program ending)
    bool givenUp_ = false;
    bool closeAsked_ = false;     // during the pause under way
    std::atomic<bool> woken_{false};
    bool cursor_ = false;
    bool line_ = false;
    bool endQueued_ = false;
    QString caption_;    // the caption before the line
    QString shownLine_;  // the line put in its place
    QProgressDialog* dialog_ = nullptr;
    std::shared_ptr<Worker> worker_;  // whose wait is shown, if any
    store_wait::Pauser* before_;      // the thread's pauser before this one
};
