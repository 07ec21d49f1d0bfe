/*
 * Holds one skin: its file's text as an application-wide style sheet, and the path it came from.
 * LoadFromFile reapplies the sheet only when the skin is already active. SetActive sets or clears
 * the sheet. Both refresh the text tones after changing it.
 */
#include "app/Skin.h"

#include <QApplication>
#include <QFile>

#include "platform/Text.h"
#include "platform/TextTone.h"

bool TSkinData::LoadFromFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    QByteArray bytes = f.readAll();
    path_ = path;
    sheet_ = QString::fromStdString(text::toUtf8Guess(std::string_view(bytes.constData(), bytes.size())));
    if (active_) {
        qApp->setStyleSheet(sheet_);
        text_tone::Refresh();
    }
    return true;
}

void TSkinData::SetActive(bool on) {
    active_ = on;
    qApp->setStyleSheet(on ? sheet_ : QString());
    text_tone::Refresh();
}
