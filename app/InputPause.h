// The user's input held off every window but one small window while a command waits in a local event
// loop: the windows repaint and the small window's 取消 answers, but no click, key, wheel turn or
// close of the user's reaches anything else (it would start another command inside the one waiting).
// Two of them are answered instead of dropped, when the caller asks for them: Esc, pressed in any
// window while the small window shows, and the user's close of one window (the main window).
#pragma once

#include <QEvent>
#include <QObject>

#include <functional>

class QProgressDialog;
class QWidget;

class InputPause : public QObject {
public:
    // allowed: where the small window is, when there is one (it may come and go meanwhile).
    explicit InputPause(QProgressDialog* const* allowed, std::function<void()> escape = {},
                        QWidget* closable = nullptr, std::function<void()> closed = {});
    ~InputPause() override;
    bool eventFilter(QObject* o, QEvent* e) override;
    // The kinds of event that are the user's input: what a hold keeps from the windows.
    static bool IsInput(QEvent::Type type);
    // Whether an event for o is the small window's own (its window, its widgets, and objects of theirs
    // such as the shortcut that turns Esc into 取消, which is no widget).
    static bool OfWindow(const QObject* o, const QWidget* window);

private:
    QProgressDialog* const* allowed_;
    std::function<void()> escape_;
    QWidget* closable_;
    std::function<void()> closed_;
};
