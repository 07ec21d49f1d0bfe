#include "platform/Shell.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include "platform/QtText.h"

namespace shell {
namespace {
std::function<bool(const std::string&)>& opener() {
    static std::function<bool(const std::string&)> o;
    return o;
}
}  // namespace

void setOpener(std::function<bool(const std::string&)> o) { opener() = std::move(o); }

bool openPath(const std::string& path) {
    if (opener()) return opener()(path);
    // Arguments go to the opener as they are, never through a shell.
    return QProcess::startDetached(QStringLiteral("xdg-open"), QStringList{qs(path)});
}

bool openWithEditor(const std::string& path) {
    if (opener()) return opener()(path);
    for (const char* editor : {"gedit", "mousepad", "kate", "xed", "pluma", "leafpad"}) {
        QString exe = QStandardPaths::findExecutable(QString::fromLatin1(editor));
        if (!exe.isEmpty()) return QProcess::startDetached(exe, QStringList{qs(path)});
    }
    return openPath(path);
}

}  // namespace shell
