/*
 * Registers font substitutions so each listed serif name resolves to serifFamily and each listed
 * sans name to sansFamily. Then, in a widget application only, it makes sansFamily at 9 points the
 * default font.
 */
#include "platform/FontSetup.h"

#include <QApplication>
#include <QFont>

namespace fonts {

QString serifFamily() { return QStringLiteral("Noto Serif CJK SC"); }
QString sansFamily() { return QStringLiteral("Noto Sans CJK SC"); }

void install() {
    const QStringList serif = {QStringLiteral("宋体"), QStringLiteral("新宋体"), QStringLiteral("SimSun"),
                               QStringLiteral("NSimSun"), QStringLiteral("仿宋"), QStringLiteral("楷体")};
    for (const QString& name : serif) QFont::insertSubstitution(name, serifFamily());
    const QStringList sans = {QStringLiteral("黑体"), QStringLiteral("SimHei"), QStringLiteral("微软雅黑"),
                              QStringLiteral("Microsoft YaHei"), QStringLiteral("Arial"), QStringLiteral("Tahoma"),
                              QStringLiteral("MS Sans Serif")};
    for (const QString& name : sans) QFont::insertSubstitution(name, sansFamily());
    // The cast fails under a plain QCoreApplication, which has no widgets to take a default font.
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        QFont f(sansFamily(), 9);
        QApplication::setFont(f);
    }
}

}  // namespace fonts
