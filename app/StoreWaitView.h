// What the main window shows while one of its commands waits for a lock another program or another
// instance holds on the case file (the store's waits, told on the waiting thread, cases/SqlDb.h): the
// busy cursor once the wait is noticeable, then a line in the window's caption saying what it waits
// for and how long. Both go as soon as the window's thread is back in its event loop, the command
// ended. A wait that runs out ends in the command's own message, which says so plainly.
#pragma once

#include <QObject>
#include <QString>

class QWidget;

class StoreWaitView : public QObject {
    Q_OBJECT
public:
    static constexpr int kCursorAfterMs = 200;
    static constexpr int kLineAfterMs = 1000;

    // Shows the waits of the window's thread in window (its parent) for as long as it lives.
    explicit StoreWaitView(QWidget* window);
    ~StoreWaitView() override;

    // A wait of the window's thread that has lasted waitedMs so far.
    void Waiting(int waitedMs);
    // The caption's line for a wait of that long.
    static QString Line(int waitedMs);

private:
    // Puts the cursor and the caption back.
    void End();

    QWidget* window_;
    bool cursor_ = false;
    bool line_ = false;
    bool endQueued_ = false;
    QString caption_;    // the caption before the line
    QString shownLine_;  // the line put in its place
};
