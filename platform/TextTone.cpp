/*
 * Colours single texts by tone. Set stores the tone in the widget's "tone" property, apply turns
 * it into the widget's own style sheet, and Refresh reapplies this to every toned widget.
 */
#include "platform/TextTone.h"

#include <QApplication>
#include <QStyle>
#include <QVariant>
#include <QWidget>

namespace text_tone {

namespace {

// Only kBlue has a plain colour, so any other tone gets no own sheet.
QString plainColour(const QString& tone) { return tone == kBlue ? QStringLiteral("rgb(0, 0, 255)") : QString(); }

void apply(QWidget* w) {
    const QString tone = w->property("tone").toString();
    const bool skinned = !qApp->styleSheet().isEmpty();
    const QString own = !skinned && !plainColour(tone).isEmpty()
                            ? QStringLiteral("* { color: %1; }").arg(plainColour(tone))
                            : QString();
    // Only when the own sheet is unchanged does a skin need the repolish below to match the new
    // property.
    if (w->styleSheet() != own) {
        w->setStyleSheet(own);
    } else if (skinned) {
        // Style sheets match dynamic properties when a widget is polished.
        w->style()->unpolish(w);
        w->style()->polish(w);
        w->update();
    }
}

}  // namespace

void Set(QWidget* w, const char* tone) {
    if (!w) return;
    const QString t = tone ? QString::fromLatin1(tone) : QString();
    w->setProperty("tone", t.isEmpty() ? QVariant() : QVariant(t));
    apply(w);
}

void Refresh() {
    for (QWidget* w : QApplication::allWidgets())
        if (w->property("tone").isValid()) apply(w);
}

}  // namespace text_tone
