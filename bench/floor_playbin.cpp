// The second floor: the bare Qt 6 window, and one GStreamer playbin made
// before it is shown. Given a file, the playbin opens it and waits until it
// is ready, as the player opens its start-up sound; given "play" as well, it
// plays the file to its end and then stays halted there, as the player does.
// Given "text" as well, the window draws one line in the track list's font:
// what Qt's text stack (fontconfig, FreeType, HarfBuzz, the font file)
// costs before the player shows a single element of its own.
//
// Usage: bench_floor_playbin [FILE [play [text]]]
#include <QApplication>
#include <QFileInfo>
#include <QPainter>
#include <QWidget>

#include <gst/gst.h>

#include <memory>

namespace {

GstElement *makePlaybin(const char *path)
{
    GstElement *playbin = gst_element_factory_make("playbin", nullptr);
    if (!playbin || !path)
        return playbin;
    const QByteArray file = QFileInfo(QString::fromLocal8Bit(path)).absoluteFilePath().toLocal8Bit();
    gchar *uri = gst_filename_to_uri(file.constData(), nullptr);
    g_object_set(playbin, "uri", uri, "video-sink", gst_element_factory_make("fakesink", nullptr), nullptr);
    g_free(uri);
    gst_element_set_state(playbin, GST_STATE_PAUSED);
    gst_element_get_state(playbin, nullptr, nullptr, 5 * GST_SECOND);
    return playbin;
}

class TextLine : public QWidget {
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(11);
        painter.setFont(font);
        painter.drawText(QRect(10, 140, 300, 13), Qt::AlignLeft, QStringLiteral("01 Перший трек.mp3"));
    }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    gst_init(nullptr, nullptr);
    GstElement *playbin = makePlaybin(argc > 1 ? argv[1] : nullptr);
    if (!playbin)
        return 1;
    if (argc > 2 && qstrcmp(argv[2], "play") == 0)
        gst_element_set_state(playbin, GST_STATE_PLAYING);
    const bool text = argc > 3 && qstrcmp(argv[3], "text") == 0;
    const std::unique_ptr<QWidget> window = text ? std::make_unique<TextLine>() : std::make_unique<QWidget>();
    window->setWindowTitle(QStringLiteral("floor playbin"));
    window->resize(329, 386);
    window->show();
    const int code = app.exec();
    gst_element_set_state(playbin, GST_STATE_NULL);
    gst_object_unref(playbin);
    return code;
}
