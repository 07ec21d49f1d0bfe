// Qt's own windows (file, folder, font and colour choosers) in Chinese whatever the system's locale:
// Qt's Chinese translations, Chinese as the default locale (file kinds and dates in the file chooser
// follow it), and the few texts those translations lack. Kept for the program's life; the destructor
// takes it all back.
#pragma once

#include <QLocale>
#include <QString>
#include <memory>

class QTranslator;

class QtChineseTexts {
public:
    QtChineseTexts();
    ~QtChineseTexts();
    QtChineseTexts(const QtChineseTexts&) = delete;
    QtChineseTexts& operator=(const QtChineseTexts&) = delete;

    // False when Qt's translation file could not be read (the supplement still applies).
    bool QtTranslationsLoaded() const { return loaded_; }

private:
    std::unique_ptr<QTranslator> qt_;
    std::unique_ptr<QTranslator> supplement_;
    QLocale previous_;
    bool loaded_ = false;
};

// A font's style name ("Regular", "Bold Italic") as the font chooser shows it; unknown names stay.
QString ChineseStyleName(const QString& style);
