// The window tests of a small screen: one QApplication on Qt's offscreen platform with a single
// screen of 1024 by 768 pixels, given to the platform in a configuration file of its own.
#include <gtest/gtest.h>

#include <QApplication>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    char path[] = "/tmp/qel_screen_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) {
        std::perror("mkstemp");
        return 1;
    }
    const std::string config =
        R"({"screens": [{"name": "small", "x": 0, "y": 0, "width": 1024, "height": 768, "logicalDpi": 96, "dpr": 1}]})";
    const bool written = write(fd, config.data(), config.size()) == static_cast<ssize_t>(config.size());
    close(fd);
    if (!written) {
        unlink(path);
        return 1;
    }
    // Always this screen, whatever platform the caller named.
    setenv("QT_QPA_PLATFORM", (std::string("offscreen:configfile=") + path).c_str(), 1);
    int rc = 1;
    {
        QApplication app(argc, argv);
        testing::InitGoogleTest(&argc, argv);
        rc = RUN_ALL_TESTS();
    }
    unlink(path);
    return rc;
}
