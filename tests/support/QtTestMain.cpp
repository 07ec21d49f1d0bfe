// Test main for anything that touches Qt: an offscreen QApplication, the pinned fonts, fake dialogs,
// and modal windows that never block.
#include <gtest/gtest.h>

#include <QApplication>
#include <clocale>
#include <cstdlib>
#include <memory>

#include "platform/FontSetup.h"
#include "platform/ModalRunner.h"
#include "tests/support/FakeUiDialogs.h"

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    fonts::install();
    modal::setHeadless(true);
    setDialogs(std::make_shared<FakeUiDialogs>());
    ::testing::InitGoogleTest(&argc, argv);
    int rc = RUN_ALL_TESTS();
    setDialogs(nullptr);
    return rc;
}
