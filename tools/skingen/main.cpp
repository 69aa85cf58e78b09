// lumetra_skingen OUTPUT_DIR
//
// Draws every asset of the player into OUTPUT_DIR:
//   skin/*.jpg                 the skin pictures of both windows
//   icons/mainicon.ico         the application icon, twelve images
//   icons/hicolor/.../*.png    the desktop icons, and a scalable SVG
//   startup.wav                the start-up chime
// The output depends on nothing but this program, so the committed assets
// can be remade at will.
#include "skingen.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>

#include <cstdio>
#include <exception>
#include <stdexcept>

using namespace skingen;

namespace {

void makeDir(const QString &path)
{
    if (!QDir().mkpath(path))
        throw std::runtime_error("cannot create " + path.toStdString());
}

void writeSkin(const QString &dir)
{
    makeDir(dir);
    std::vector<NamedPicture> pictures{
        {"image5.jpg", displayPicture(true)},
        {"image29.jpg", displayPicture(false)},
        {"image6.jpg", leftFrameStrip()},
        {"image2.jpg", rightFrameStrip()},
        {"image4.jpg", topFrameStrip()},
        {"image8.jpg", panelPicture()},
        {"form2_image1.jpg", infoPanel()},
    };
    for (NamedPicture &p : slotPictures())
        pictures.push_back(std::move(p));
    for (const NamedPicture &p : pictures)
        writeJpeg(p.image, dir + '/' + p.file);
}

void writeIcons(const QString &dir)
{
    makeDir(dir);
    const QString ico = dir + "/mainicon.ico";
    const std::vector<int> sizes{48, 32, 24, 16};
    writeIco(ico, sizes);
    // The player loads the icon through Qt, so make sure Qt takes all of it:
    // twelve images, the four sizes once for each colour depth.
    QImageReader reader(ico);
    if (reader.imageCount() != 12)
        throw std::runtime_error("Qt reads " + std::to_string(reader.imageCount()) + " images from mainicon.ico");
    for (int i = 0; i < 12; ++i) {
        const int size = sizes[size_t(i) % sizes.size()];
        if (!reader.jumpToImage(i) || reader.read().size() != QSize(size, size))
            throw std::runtime_error("Qt cannot read image " + std::to_string(i) + " of mainicon.ico");
    }

    for (int size : {16, 24, 32, 48, 256}) {
        const QString apps = QString("%1/hicolor/%2x%2/apps").arg(dir).arg(size);
        makeDir(apps);
        if (!iconImage(size).save(apps + "/lumetra.png", "PNG"))
            throw std::runtime_error("cannot write " + apps.toStdString() + "/lumetra.png");
    }
    const QString scalable = dir + "/hicolor/scalable/apps";
    makeDir(scalable);
    QFile svg(scalable + "/lumetra.svg");
    if (!svg.open(QIODevice::WriteOnly) || svg.write(iconSvg().toUtf8()) < 0)
        throw std::runtime_error("cannot write lumetra.svg");
}

} // namespace

int main(int argc, char **argv)
{
    // Drawing needs no display; stay off any window system.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    try {
        writeSkin(out + "/skin");
        writeIcons(out + "/icons");
        writeChime(out + "/startup.wav");
    } catch (const std::exception &e) {
        std::fprintf(stderr, "lumetra_skingen: %s\n", e.what());
        return 1;
    }
    std::printf("assets written to %s\n", argv[1]);
    return 0;
}
