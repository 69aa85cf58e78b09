#include "audiooutput.h"

#include "gsthandles.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Whether the sink can open its output: the change to READY is where a
// sink connects to its server or opens its device.
bool answers(const char *factory)
{
    const ElementPtr sink(gst_element_factory_make(factory, nullptr));
    if (!sink)
        return false;
    const bool ready = gst_element_set_state(sink.get(), GST_STATE_READY) != GST_STATE_CHANGE_FAILURE;
    gst_element_set_state(sink.get(), GST_STATE_NULL);
    return ready;
}

bool hasSoundDevice()
{
    return !QDir(QStringLiteral("/dev/snd")).entryList({QStringLiteral("pcm*")}, QDir::System).isEmpty()
           || QFileInfo::exists(QStringLiteral("/dev/dsp"));
}

} // namespace

// The automatic sink would try every kind of output it knows, loading each
// one's libraries for good (JACK's alone bring some 2 MB), and fall back to
// a silent sink when none opens. A desktop has a sound server, or at least
// ALSA: ask those two first. Only a machine with a sound device that
// neither could open (held by another kind of server) is left to the
// automatic sink.
QByteArray desktopAudioOutput()
{
    if (answers("pulsesink"))
        return QByteArrayLiteral("pulsesink");
    if (answers("alsasink"))
        return QByteArrayLiteral("alsasink");
    if (hasSoundDevice())
        return QByteArrayLiteral("autoaudiosink");
    return QByteArrayLiteral("fakesink sync=true");
}
