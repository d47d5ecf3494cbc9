// The dialog tests run inside one QApplication on Qt's offscreen platform, with the custom
// entry controls registered as the start registers them.
#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>

#include "ui/controls/entry_controls.h"

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    if (RegisterCustomControls() != 0) return 1;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
