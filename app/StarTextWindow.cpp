// The star-text window TFrmStarText.
#include "app/StarTextWindow.h"

#include <QPlainTextEdit>
#include <QShowEvent>
#include <QVBoxLayout>

#include "app/UiFontScaler.h"
#include "app/MainWindow.h"
#include "platform/QtText.h"
#include "platform/ScreenFit.h"

// The font size is set in pixels and the white/black sheet is set on the widget itself, so the
// text looks the same whichever skin the application sheet carries.
TFrmStarText::TFrmStarText(QWidget* owner) : QDialog(owner) {
    setObjectName("FrmStarText");
    setWindowTitle("紫微解释");
    resize(492, 443);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    Memo1->setReadOnly(true);
    QFont f("宋体");
    f.setPixelSize(16);
    Memo1->setFont(f);
    Memo1->setStyleSheet("QPlainTextEdit { background: white; color: black; }");
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(Memo1);
}

void TFrmStarText::ShowName(const std::string& name) {
    // An empty name gives the caption without a suffix.
    setWindowTitle(name.empty() ? QStringLiteral("紫微解释") : "紫微解释 - " + qs(name));
}

void TFrmStarText::showEvent(QShowEvent* e) {
    // Created for one showing, so scaling at the show scales it once.
    if (!e->spontaneous()) {
        if (UiFont) UiFont->ApplyToForm(this, nullptr);
        screen_fit::fit(this, true);
    }
    QDialog::showEvent(e);
}
