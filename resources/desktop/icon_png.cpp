// Writes the program's icon (resources/qel_icon.xpm) as a PNG file, the format the desktop's
// icon themes look for; the build runs it once to make the icon that `cmake --install` puts
// under share/icons/hicolor.
//
//   qel_icon_png OUTPUT.png
#include <QImage>

#include "resources/qel_icon.xpm"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const QImage image(qel_icon);
    if (image.isNull()) return 1;
    return image.save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
}
