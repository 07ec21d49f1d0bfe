// Program entry: the application object first, then the process-wide objects, then the main window.
#include <QApplication>
#include <clocale>
#include <exception>
#include <memory>
#include <string>

#include "app/MainWindow.h"
#include "app/ProgramName.h"
#include "platform/AppPaths.h"
#include "platform/FontSetup.h"
#include "platform/QtTexts.h"
#include "platform/QtUiDialogs.h"
#include "platform/SystemCause.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // Qt takes the locale from the environment; numbers in INI files, scripts and reports always use '.'.
    std::setlocale(LC_NUMERIC, "C");
    app_paths::setExecutableDir(QCoreApplication::applicationDirPath().toStdString());
    fonts::install();
    QtChineseTexts qtTexts;
    auto dialogs = std::make_shared<QtUiDialogs>();
    setDialogs(dialogs);
    QApplication::setApplicationName(QString::fromUtf8(kProgramName));
    auto fatal = [&dialogs](const std::string& what) {
        // The window the boxes hung on may be gone.
        dialogs->setFallbackParent(nullptr);
        dialogs->error(what, QApplication::applicationName().toStdString());
    };
    try {
        TeravProcess process;
        {
            TFrmMain main;
            dialogs->setFallbackParent(&main);
            main.show();
            app.exec();
            dialogs->setFallbackParent(nullptr);
        }
    } catch (const std::exception& e) {
        fatal(system_cause::OfException(e));
    } catch (...) {
        fatal("");
    }
    setDialogs(nullptr);
    return 0;
}
