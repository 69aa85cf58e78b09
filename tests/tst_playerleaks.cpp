// Opening a file again must leave nothing of the earlier pipelines behind:
// GStreamer's leaks tracer follows the GStreamer objects made and destroyed
// from the end of the first open of a file to the end of the sixth, each
// ending in the same state, and they must come out even. Memory that grew
// with every choice of a track or transport command showed up here.

#include "support/testbasics.h"
#include "linux/media/gstdevice.h"
#include "linux/system/filenames.h"
#include "playback/mediaplayer.h"

#include <QMap>
#include <QtTest>

#include <gst/gst.h>

namespace {

GstTracer *leaksTracer()
{
    GstTracer *found = nullptr;
    GList *tracers = gst_tracing_get_active_tracers();
    for (GList *item = tracers; item; item = item->next)
        if (!found && g_str_equal(G_OBJECT_TYPE_NAME(item->data), "GstLeaksTracer"))
            found = GST_TRACER(gst_object_ref(item->data));
    g_list_free_full(tracers, gst_object_unref);
    return found;
}

// GStreamer objects (elements, pads, buses, clocks...) made minus those
// destroyed since tracking started, by type name; types that came out even
// are left out. Buffers, events and other small objects come and go with
// the stream's timing and are not counted. A checkpoint only names the
// objects, so asking for it takes no reference to an object that another
// thread may be finalising.
QMap<QString, int> netObjects(GstTracer *tracer)
{
    QMap<QString, int> counts;
    GstStructure *checkpoint = nullptr;
    g_signal_emit_by_name(tracer, "activity-get-checkpoint", &checkpoint);
    if (!checkpoint)
        return counts;
    const auto count = [&](const char *field, int sign) {
        const GValue *list = gst_structure_get_value(checkpoint, field);
        for (guint i = 0; list && i < gst_value_list_get_size(list); ++i) {
            const GstStructure *entry = gst_value_get_structure(gst_value_list_get_value(list, i));
            const gchar *typeName = gst_structure_get_string(entry, "type-name");
            const GType type = typeName ? g_type_from_name(typeName) : G_TYPE_INVALID;
            if (type != G_TYPE_INVALID && g_type_is_a(type, GST_TYPE_OBJECT))
                counts[QString::fromLatin1(typeName)] += sign;
        }
    };
    count("objects-created-list", +1);
    count("objects-removed-list", -1);
    gst_structure_free(checkpoint);
    counts.removeIf([](const auto &entry) { return entry.value() == 0; });
    return counts;
}

QString describe(const QMap<QString, int> &counts)
{
    QStringList lines;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        lines << QStringLiteral("%1 %2%3").arg(it.key(), it.value() > 0 ? QStringLiteral("+") : QString()).arg(it.value());
    return QStringLiteral("objects left over: ") + lines.join(QStringLiteral(", "));
}

} // namespace

class PlayerLeaksTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void reopeningLeavesNoObjectsOfEarlierPipelines_data();
    void reopeningLeavesNoObjectsOfEarlierPipelines();
};

void PlayerLeaksTest::initTestCase()
{
    // Before the player's first open initialises GStreamer, which reads it.
    qputenv("GST_TRACERS", "leaks");
    PipelineDevice::setAudioSink(QStringLiteral("fakesink sync=true"));
}

void PlayerLeaksTest::reopeningLeavesNoObjectsOfEarlierPipelines_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("play");
    QTest::newRow("MP3, opened only") << fixturePath(u"tone-1s.mp3") << false;
    QTest::newRow("MP3, played a little") << fixturePath(u"tone-1s.mp3") << true;
    QTest::newRow("WAV, played a little") << fixturePath(u"tone-1500ms.wav") << true;
}

void PlayerLeaksTest::reopeningLeavesNoObjectsOfEarlierPipelines()
{
    QFETCH(QString, file);
    QFETCH(bool, play);
    TMediaPlayer player(nullptr);
    player.FileName = stdText(file);
    // Each round ends the same way: the file open and halted where it was.
    const auto round = [&] {
        player.Open();
        if (play) {
            player.Play();
            QTRY_VERIFY(player.Position() > 0);
        }
        player.Stop();
    };
    round();
    GstTracer *tracer = leaksTracer();
    QVERIFY2(tracer, "GStreamer's leaks tracer is not active");
    g_signal_emit_by_name(tracer, "activity-start-tracking");
    for (int i = 0; i < 5; ++i)
        round();
    // A pipeline given up is gone once its streaming threads have ended,
    // and a thread of the task pool lets its task go only as it ends: on a
    // busy machine that can come a little after the next open. What is
    // left over by a leak stays.
    QMap<QString, int> left;
    QTRY_VERIFY2_WITH_TIMEOUT((left = netObjects(tracer)).isEmpty(), qPrintable(describe(left)), 5000);
    g_signal_emit_by_name(tracer, "activity-stop-tracking");
    gst_object_unref(tracer);
}

QTEST_MAIN(PlayerLeaksTest)
#include "tst_playerleaks.moc"
