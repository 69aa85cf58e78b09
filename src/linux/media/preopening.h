#pragma once
// A file opened ahead on a thread of its own: GStreamer's start, the
// pipeline and the beginning of its preroll, while the caller goes on with
// other work (the start-up sound, while the window is built).

#include "pipeline.h"

#include <QString>
#include <optional>
#include <thread>

class PreOpening {
public:
    // Begins at once; `audioSink` is the sink description the pipeline is
    // built with.
    PreOpening(const QString &path, const QString &audioSink);
    ~PreOpening();
    PreOpening(const PreOpening &) = delete;
    PreOpening &operator=(const PreOpening &) = delete;

    struct Begun {
        Pipeline pipeline;
        // What the change to PAUSED answered.
        GstStateChangeReturn change;
    };
    // The pipeline begun for this very file and sink, once the thread is
    // done with it; nothing when anything else was begun, or nothing could
    // be (a build that failed is repeated by the caller, which then reports
    // it). Whatever is not taken goes with this object.
    std::optional<Begun> take(const QString &path, const QString &audioSink);

    // The one opening begun by the program, while it lives.
    static PreOpening *current();

private:
    const QString path_;
    const QString audioSink_;
    std::optional<Begun> begun_;
    std::thread worker_;
};
