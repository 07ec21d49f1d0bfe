// The user's input held off the program's windows while something waits: a command in a local event
// loop (app/StoreWaitView.h), or the document viewer in a process of its own (app/DocumentProcess.h).
// The windows repaint, but no click, key, wheel turn or close of the user's reaches them (it would
// start another command inside the one waiting). Every wait's small window is answered under every
// hold (Answer): its clicks and keys reach it, whichever hold is on and whoever's wait it shows, and
// Esc pressed in any other window while one shows is the 取消 of the one shown last. The user's close
// of one window (the main window) is told to the hold's owner, which lets it through or not; so is
// each click and key press held.
#pragma once

#include <QObject>

#include <functional>

class QProgressDialog;
class QWidget;

class InputPause : public QObject {
public:
    // closed: called for the user's close of closable; true lets the close through. pressed: called
    // for each click or key press held.
    explicit InputPause(QWidget* closable = nullptr, std::function<bool()> closed = {}, std::function<void()> pressed = {});
    ~InputPause() override;
    bool eventFilter(QObject* o, QEvent* e) override;

    // A wait's small window, answered under every hold for as long as it lives.
    static void Answer(QProgressDialog* smallWindow);
    // Brings the small windows shown to the front again, above a window of another process that came
    // up over them (the viewer's), so they can still be answered.
    static void RaiseSmallWindows();

private:
    QWidget* closable_;
    std::function<bool()> closed_;
    std::function<void()> pressed_;
};
