// The dialogs interface over Qt's standard dialogs.
#pragma once

#include <QString>

#include "platform/UiDialogs.h"

class QFont;
class QFontDialog;
class QMessageBox;
class QWidget;

class QtUiDialogs : public UiDialogs {
public:
    // Boxes are parented to the active window, or to this one when none is active.
    void setFallbackParent(QWidget* w) { parent_ = w; }

    MsgResult message(const std::string& text, const std::string& caption, MsgButtons buttons, MsgIcon icon,
                      MsgResult defaultButton) override;
    void showMessage(const std::string& text) override;
    std::optional<std::string> input(const std::string& caption, const std::string& prompt,
                                     const std::string& preset) override;
    std::optional<FileChoice> openFile(const std::string& title, const std::string& filter,
                                       const std::string& initialDir, int filterIndex, bool multi) override;
    std::optional<FileChoice> saveFile(const std::string& title, const std::string& filter,
                                       const std::string& initialDir, const std::string& fileName,
                                       int filterIndex) override;
    std::optional<std::string> chooseFolder(const std::string& caption, const std::string& initialDir) override;
    std::optional<FontSpec> chooseFont(const FontSpec& initial) override;
    std::optional<uint32_t> chooseColor(uint32_t initialBgr) override;
    bool printSetup(QPrinter& printer, int minPage, int maxPage) override;

    // Fills a box as message() shows it (texts plain, buttons named in Chinese), without showing it.
    static void SetUpMessageBox(QMessageBox& box, const std::string& text, const std::string& caption,
                                MsgButtons buttons, MsgIcon icon, MsgResult defaultButton);

private:
    QWidget* parent() const;
    QWidget* parent_ = nullptr;
};

// Shows the font chooser's style names ("Regular", "Bold") in Chinese.
void ShowStylesInChinese(QFontDialog* dialog);
// Qt's filter form ("描述 (*.a *.b);;…") of a "描述|*.a;*.b|…" filter.
QString toQtFilter(const std::string& filter);
// What the font dialog starts from: a font's face, size (10 when it has none in points) and styles,
// with the text colour given.
FontSpec FontSpecOf(const QFont& font, uint32_t colorBgr);
