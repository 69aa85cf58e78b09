#pragma once
// Opening a file: the settings that bound it, the pipeline built or taken
// over from the opening ahead, and the wait for its preroll. The device
// opens through here; nothing here knows the device.

#include "pipeline.h"

#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

// What bounds every open from now on; an opening ahead takes its sink
// from here too.
struct OpeningSettings {
    // The audio sink as a gst-launch description; empty: the desktop's output.
    QString audioSink;
    // Longest wait for a file once all of its data has been read.
    std::chrono::milliseconds openTimeout{1500};
    // Longest wait for a file whose medium is still answering its reads.
    std::chrono::milliseconds slowMediumTimeout{20000};

    // The program's one set, which the device's setters change.
    static OpeningSettings &current();
};

// A file standing prerolled at its start and never played, so its sound
// server's stream has gone stale (the device renews it on the first play).
struct OpenedFile {
    Pipeline pipeline;
    // The length the file tells, if it does.
    std::optional<int32_t> durationMs;
    // From the size and the bit rate; asked only when the file tells no
    // length, or 0.
    std::optional<int32_t> estimatedDurationMs;
    int videoStreams = 0;
    TrackTags tags;
};

// Builds the pipeline for the file at `volume`, or takes over the one
// opened ahead for it, and waits until it stands prerolled at its start.
// Nothing when that fails, with the reason in `error`, and nothing is held
// then. An error of the file's own preroll fails it, also one that comes
// along with the preroll's end. `waitingLong`, when there is one, is
// called once when the wait has lasted longer than a moment.
std::optional<OpenedFile> openFile(const QString &path, double volume, const std::function<void()> &waitingLong,
                                   MediaError &error);
