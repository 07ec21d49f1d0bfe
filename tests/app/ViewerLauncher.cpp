// A program that starts the document viewer as the main window does and then only waits, for a test
// that kills it: ViewerLauncher VIEWER FILE says the viewer's process id once its first screen is
// drawn, and ends if the viewer does.
#include <QApplication>
#include <QWidget>

#include <cstdio>

#include "app/DocumentProcess.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc != 3) return 2;
    QWidget window;
    window.show();
    DocumentProcess::SetProgram(argv[1]);
    DocumentProcess viewer(&window);
    QObject::connect(&viewer, &DocumentProcess::FirstScreen, [&viewer] {
        std::printf("%lld\n", static_cast<long long>(viewer.ProcessId()));
        std::fflush(stdout);
    });
    QObject::connect(&viewer, &DocumentProcess::Ended, [] { QApplication::exit(1); });
    viewer.Show(argv[2], {});
    return QApplication::exec();
}
