// The application a benchmark of windows runs in: offscreen, with the program's pinned fonts, made
// on first use and kept for the run.
#pragma once

#include <QApplication>

#include <cstdlib>

#include "platform/FontSetup.h"

inline QApplication& benchApp() {
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    static QApplication* a = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        auto* q = new QApplication(argc, argv);
        fonts::install();
        return q;
    }();
    return *a;
}
