// Skins: a skin file (skins/*.skn) is a Qt style sheet that, when active, styles every window.
#pragma once

#include <QString>

class TSkinData {
public:
    // Reads the file; false (and nothing loaded) when it cannot be read.
    bool LoadFromFile(const QString& path);
    void SetActive(bool on);
    bool Active() const { return active_; }
    const QString& StyleSheet() const { return sheet_; }
    // The file it was loaded from.
    const QString& Path() const { return path_; }

    int Tag = 0;

private:
    QString sheet_;
    QString path_;
    bool active_ = false;
};
