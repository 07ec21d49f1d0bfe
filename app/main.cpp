#include <QApplication>
#include <memory>

#include "app/Untmain.h"
#include "platform/AppPaths.h"
#include "platform/FontSetup.h"
#include "platform/QtUiDialogs.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    app_paths::setExecutableDir(QCoreApplication::applicationDirPath().toStdString());
    fonts::install();
    auto dialogs = std::make_shared<QtUiDialogs>();
    setDialogs(dialogs);

    QApplication::setApplicationName(QStringLiteral("OrvaneTerav 3.9 "));
    int rc;
    {
        TFrmMain main;
        dialogs->setFallbackParent(&main);
        main.show();
        rc = app.exec();
        dialogs->setFallbackParent(nullptr);
    }
    setDialogs(nullptr);
    return rc;
}
