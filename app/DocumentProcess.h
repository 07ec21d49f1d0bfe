// The document viewer as the main window runs it: each document is shown by the viewer's program
// (TeravViewer beside the executable, viewer/ViewerMain.cpp) in a process of its own, placed and styled as
// a dialog of the main window would be (centred on its screen, above it, in its skin and font step).
// Some pages crash Qt 6.4's own layout, and no check can promise to foresee them all: in its own
// process such a page takes only the viewer with it, and the main window says plainly that the document
// could not be shown. One viewer at a time. While it is up the main window takes no other command, as
// under a modal viewer, but it paints, answers its close box (the viewer is ended first) and the small
// window of any wait (app/InputPause.h). A click or a key on the main window brings the viewer to the
// front and asks it to say so; while the viewer owes the main window an answer (its first screen, or
// that one), a small window shows after a moment whose 取消 ends it. What the system says of the
// viewer's process decides what that window says, never a clock's race: a viewer at work (it runs, or
// takes CPU time) is busy; one stopped or frozen, or one that has done no work at all for seconds, does
// not answer, and only then does the main window say so as it ends it. Ending the viewer never waits
// for it: it is killed, and its end is collected whenever it comes; it ends with this program too,
// whatever its state.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QProgressDialog>
#include <QRect>
#include <QString>
#include <QTimer>

#include <memory>
#include <string>

class InputPause;
class QProcess;
class QWidget;

class DocumentProcess : public QObject {
    Q_OBJECT
public:
    // window: the main window, the viewer's owner.
    explicit DocumentProcess(QWidget* window);
    // Ends the viewer, without waiting for it.
    ~DocumentProcess() override;

    // What the viewer takes of the main window's look: its font step, and the skin file when a skin is
    // on.
    struct Look {
        int fontStep = 0;
        bool menuFont = false;
        QString skin;
    };
    // Starts the viewer on the file; one still up is ended first.
    void Show(const std::string& path, const Look& look);
    // Ends the viewer at once, without a word: the main window's close, 取消, the program's end.
    void End();
    // A viewer started and not yet ended.
    bool Up() const { return process_ != nullptr; }
    // Its first screen is drawn.
    bool Shown() const { return shown_; }
    // The file it shows (after a link, the one the link led to), or was started on.
    const std::string& Path() const { return path_; }
    qint64 ProcessId() const;
    // The small window the main window shows while it waits for an answer, when it shows.
    QProgressDialog* Waiting() const { return waiting_; }

    // Tests: the viewer's program, how long the main window waits for an answer before the small
    // window shows, and how long a viewer that owes an answer may do no work before it is said not
    // to answer.
    static void SetProgram(const std::string& path);
    static void SetWaitDelay(int milliseconds);
    static void SetSilence(int milliseconds);

signals:
    // The viewer's first screen is drawn; its last picture is in; it has come to the front as asked.
    void FirstScreen();
    void PicturesIn();
    void Answered();
    // Every word the viewer says, with what goes with it, as it says it.
    void Said(const QString& word, const QString& what);
    // The viewer is gone, whatever the reason (after the message the main window gives, if any).
    void Ended();

private:
    // Ends the viewer, if there is one, and lets the main window's input through again; false when
    // there was none.
    bool release();
    void read();
    void finished(bool crashed);
    void raise();
    // Shows the small window after a moment, unless the viewer answers first.
    void wait();
    // Whether the viewer, owing an answer, is at work: the system says it runs, or it has taken CPU
    // time since it was last seen at work. One the system reports stopped or frozen is not, nor one
    // that has done no work for the silence.
    bool atWork();
    QString answerText();
    void stopWaiting();
    void tell(const std::string& why);

    QWidget* window_;
    QProcess* process_ = nullptr;
    std::unique_ptr<InputPause> hold_;
    QPointer<QProgressDialog> waiting_;
    std::string path_;       // the document the viewer shows, or was started on
    std::string following_;  // the document a followed link leads to, while it is judged
    std::string refusal_;
    bool shown_ = false;
    bool asked_ = false;  // a raise not yet answered
    int waits_ = 0;       // numbers the waits, so a late timer of an answered one does nothing
    QTimer looks_;        // at the viewer, while its small window shows an answer owed
    long long seen_ = 0;  // the CPU time the viewer had taken when last seen at work
    QElapsedTimer quiet_;  // since then
};
