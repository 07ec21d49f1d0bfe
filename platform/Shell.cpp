#include "platform/Shell.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QUrl>

#include "platform/QtText.h"

namespace shell {
namespace {

std::function<bool(const std::string&)>& opener() {
    static std::function<bool(const std::string&)> o;
    return o;
}

// The value of key in [group] of a desktop-style key file; empty when absent.
QString keyFileValue(const QString& file, const QString& group, const QString& key) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return {};
    bool inGroup = false;
    for (const QByteArray& raw : f.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith('[')) {
            inGroup = line == '[' + group + ']';
            continue;
        }
        if (!inGroup) continue;
        const int eq = line.indexOf('=');
        if (eq > 0 && line.left(eq).trimmed() == key) return line.mid(eq + 1).trimmed();
    }
    return {};
}

// The Exec line split into arguments by the desktop-entry quoting rules: blanks separate, double
// quotes group, and a backslash inside quotes takes the next character as it is.
QStringList splitExec(const QString& exec) {
    QStringList args;
    QString cur;
    bool quoted = false, any = false;
    for (int i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (quoted) {
            if (c == '\\' && i + 1 < exec.size()) cur += exec[++i];
            else if (c == '"') quoted = false;
            else cur += c;
        } else if (c == '"') {
            quoted = any = true;
        } else if (c == ' ' || c == '\t') {
            if (any) args << cur;
            cur.clear();
            any = false;
        } else {
            cur += c;
            any = true;
        }
    }
    if (any) args << cur;
    return args;
}

// The command of a desktop entry for path; empty when the entry is missing, hidden, has no Exec
// or runs in a terminal.
QStringList entryCommand(const QString& desktopId, const QString& path) {
    const QString file = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, desktopId);
    if (file.isEmpty()) return {};
    const QString group = QStringLiteral("Desktop Entry");
    if (keyFileValue(file, group, "Hidden") == "true" || keyFileValue(file, group, "Terminal") == "true") return {};
    const QStringList exec = splitExec(keyFileValue(file, group, "Exec"));
    QStringList cmd;
    bool fileGiven = false;
    for (const QString& arg : exec) {
        if (arg == "%f" || arg == "%F") {
            cmd << path;
            fileGiven = true;
        } else if (arg == "%u" || arg == "%U") {
            cmd << QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
            fileGiven = true;
        } else if (arg == "%i" || arg == "%c" || arg == "%k") {
            continue;
        } else {
            QString a;
            for (int i = 0; i < arg.size(); ++i) {
                if (arg[i] != '%') a += arg[i];
                else if (i + 1 < arg.size() && arg[++i] == '%') a += '%';
            }
            cmd << a;
        }
    }
    if (cmd.isEmpty()) return {};
    if (!fileGiven) cmd << path;
    return cmd;
}

// The first usable entry that the "text/plain" value of [group] in one of the files names.
QStringList firstUsable(const QStringList& files, const QString& group, const QString& path) {
    for (const QString& f : files)
        for (const QString& id : keyFileValue(f, group, "text/plain").split(';', Qt::SkipEmptyParts)) {
            const QStringList cmd = entryCommand(id.trimmed(), path);
            if (!cmd.isEmpty()) return cmd;
        }
    return {};
}

}  // namespace

void setOpener(std::function<bool(const std::string&)> o) { opener() = std::move(o); }

bool openPath(const std::string& path) {
    if (opener()) return opener()(path);
    return QProcess::startDetached(QStringLiteral("xdg-open"), QStringList{qs(path)});
}

std::vector<std::string> EditorCommand(const std::string& path) {
    // The lists in the order the desktop reads them: configuration folders before data folders,
    // each with the current desktop's own list before the shared one.
    QStringList desktops;
    for (const QString& d : qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(':', Qt::SkipEmptyParts))
        desktops << d.toLower();
    QStringList folders = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    const QStringList appFolders = QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
    folders << appFolders;
    QStringList lists;
    for (const QString& f : folders) {
        for (const QString& d : desktops) lists << f + '/' + d + "-mimeapps.list";
        lists << f + "/mimeapps.list";
    }
    QStringList caches;
    for (const QString& f : appFolders) caches << f + "/mimeinfo.cache";

    const QString file = qs(path);
    QStringList cmd = firstUsable(lists, "Default Applications", file);
    if (cmd.isEmpty()) cmd = firstUsable(caches, "MIME Cache", file);
    std::vector<std::string> out;
    for (const QString& a : cmd) out.push_back(ss(a));
    return out;
}

bool openWithEditor(const std::string& path) {
    if (opener()) return opener()(path);
    const std::vector<std::string> cmd = EditorCommand(path);
    if (cmd.empty()) return openPath(path);
    QStringList args;
    for (size_t i = 1; i < cmd.size(); ++i) args << qs(cmd[i]);
    return QProcess::startDetached(qs(cmd[0]), args);
}

}  // namespace shell
