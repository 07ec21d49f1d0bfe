// The main window.
#pragma once

#include <QMainWindow>

// Declares only its constructor and destructor; without a parent it is a top-level window.
class TFrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TFrmMain(QWidget* parent = nullptr);
    ~TFrmMain() override;
};
