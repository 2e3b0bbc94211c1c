#include <QApplication>
#include <gtest/gtest.h>

#include "shell/u_visual.h"

int main(int argc, char** argv) {
    // Windows are driven headless; a real display is never needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    prepara_aplicacao();
    return RUN_ALL_TESTS();
}
