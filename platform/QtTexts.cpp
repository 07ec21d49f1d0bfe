/*
 * Sets up Chinese texts for Qt's own windows. The constructor saves the current default locale,
 * makes Chinese (China) the default, installs Qt's qtbase_zh_CN translations when that file loads,
 * and then installs a fixed supplement table. The destructor removes both translators and restores
 * the saved locale. ChineseStyleName is a separate lookup that needs none of this state.
 */
#include "platform/QtTexts.h"

#include <QCoreApplication>
#include <QHash>
#include <QLibraryInfo>
#include <QTranslator>

namespace {

// Texts of Qt's own windows that its Chinese translation file does not carry.
class Supplement : public QTranslator {
public:
    // Looks up "context|source" in a fixed table and ignores the disambiguation and count. It is
    // installed after Qt's translator, so it is asked first. A miss returns a null QString, and
    // the query then passes on to Qt's translations.
    QString translate(const char* context, const char* source, const char*, int) const override {
        static const QHash<QString, QString> texts = {
            {"QAbstractFileIconProvider|Folder", "文件夹"},
            {"QAbstractFileIconProvider|File Folder", "文件夹"},
            {"QAbstractFileIconProvider|Drive", "驱动器"},
            {"QAbstractFileIconProvider|Shortcut", "快捷方式"},
            {"QAbstractFileIconProvider|Unknown", "未知"},
        };
        return texts.value(QString::fromLatin1(context) + '|' + QString::fromLatin1(source));
    }
    // A plain QTranslator with no file loaded reports itself empty; this one always has its table,
    // so it says it is not.
    bool isEmpty() const override { return false; }
};

}  // namespace

// previous_ is captured before setDefault changes the default, so the destructor can put the old
// locale back.
QtChineseTexts::QtChineseTexts() : previous_(QLocale()) {
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    qt_ = std::make_unique<QTranslator>();
    // loaded_ records whether the file was found in Qt's translations directory, so only a loaded
    // translator is installed and later removed.
    loaded_ = qt_->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (loaded_) QCoreApplication::installTranslator(qt_.get());
    supplement_ = std::make_unique<Supplement>();
    QCoreApplication::installTranslator(supplement_.get());
}

// Undoes the constructor in reverse order.
QtChineseTexts::~QtChineseTexts() {
    QCoreApplication::removeTranslator(supplement_.get());
    if (loaded_) QCoreApplication::removeTranslator(qt_.get());
    QLocale::setDefault(previous_);
}

QString ChineseStyleName(const QString& style) {
    static const QHash<QString, QString> names = {
        {"Regular", "常规"},        {"Normal", "常规"},          {"Book", "常规"},
        {"Roman", "常规"},          {"Italic", "斜体"},          {"Oblique", "斜体"},
        {"Bold", "粗体"},           {"Bold Italic", "粗斜体"},   {"Bold Oblique", "粗斜体"},
        {"Light", "细体"},          {"Light Italic", "细斜体"},  {"ExtraLight", "特细"},
        {"Extra Light", "特细"},    {"Thin", "极细"},            {"Medium", "中等"},
        {"Medium Italic", "中等斜体"}, {"SemiBold", "半粗"},      {"Semi Bold", "半粗"},
        {"DemiBold", "半粗"},       {"Demi Bold", "半粗"},       {"SemiBold Italic", "半粗斜体"},
        {"ExtraBold", "特粗"},      {"Extra Bold", "特粗"},      {"Heavy", "特粗"},
        {"Black", "特黑"},
    };
    // An unknown name is its own default, so "Condensed" comes back unchanged.
    return names.value(style, style);
}
