// What the main window shows, and how its thread passes the time, while one of its commands waits for
// a lock another program or another instance holds on the case file (cases/StoreWait.h): the window
// goes on painting in a local event loop, the user's input held off it meanwhile (a click must not
// start another command inside this one). The busy cursor shows once the wait is noticeable, after a
// moment a small window saying what the command waits for and how long, whose 取消 gives the wait up
// (the command then ends, having changed nothing, without a further word), and after a second a line
// in the caption. They go as soon as the window's thread is back in its event loop, the command ended,
// and at once after 取消. A wait that runs out ends in the command's own message, which says so plainly.
#pragma once

#include <QObject>
#include <QString>

#include <atomic>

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

private:
    // Shows the wait of that long so far.
    void Show(int waitedMs);
    // Puts the cursor and the caption back and takes the small window down: queued after a pause,
    // it is done once the window's thread is back outside every pause.
    void QueueEnd();
    void End();
    void Quit();

    QWidget* window_;
    QEventLoop* loop_ = nullptr;  // of the pause under way
    bool quit_ = false;           // the pause under way was ended by this view (not by the program ending)
    bool givenUp_ = false;
    std::atomic<bool> woken_{false};
    bool cursor_ = false;
    bool line_ = false;
    bool endQueued_ = false;
    QString caption_;    // the caption before the line
    QString shownLine_;  // the line put in its place
    QProgressDialog* dialog_ = nullptr;
    store_wait::Pauser* before_;  // the thread's pauser before this one
};
