/*
 * Sets up the bare main window: object name, application title and a starting size of 1024 by 720.
 */
#include "app/Untmain.h"

#include <QApplication>

TFrmMain::TFrmMain(QWidget* parent) : QMainWindow(parent) {
    setObjectName("FrmMain");
    setWindowTitle(QApplication::applicationName());
    resize(1024, 720);
}

TFrmMain::~TFrmMain() = default;
