// The user's input held off every window but one small window while a command waits in a local event
// loop: the windows repaint and the small window's 取消 answers, but no click, key, wheel turn or
// close of the user's reaches anything else (it would start another command inside the one waiting).
#pragma once

#include <QObject>

class QProgressDialog;

class InputPause : public QObject {
public:
    // allowed: where the small window is, when there is one (it may come and go meanwhile).
    explicit InputPause(QProgressDialog* const* allowed);
    ~InputPause() override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QProgressDialog* const* allowed_;
};
