// The start-up chime: about two seconds of a rising, bell-like arpeggio
// (G5, C6, E6, G6) over a soft warm chord, 16-bit PCM stereo at 44100 Hz.
// Everything is computed, nothing random, so the file is the same on every
// run.
#include "skingen.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <stdexcept>
#include <vector>

namespace skingen {

namespace {

constexpr int kRate = 44100;
constexpr double kSeconds = 2.2;

struct Note {
    double start, frequency, gain, pan; // pan -1 left .. +1 right
};

// A struck-bell voice: a few partials, the higher ones dying away sooner,
// with a short rounded attack so the onset does not click.
double bell(double t, double frequency)
{
    struct Partial { double ratio, gain; };
    static const Partial partials[] = {{1.0, 1.0}, {2.0, 0.32}, {3.01, 0.1}, {4.23, 0.05}};
    if (t < 0)
        return 0;
    const double attack = t < 0.004 ? 0.5 - 0.5 * std::cos(std::numbers::pi * t / 0.004) : 1.0;
    double sum = 0;
    for (const Partial &p : partials)
        sum += p.gain * std::exp(-t * 1.9 * std::pow(p.ratio, 0.7)) *
               std::sin(2 * std::numbers::pi * frequency * p.ratio * t);
    return attack * sum;
}

// A soft pad under the bells: slow swell, long fade.
double pad(double t, double frequency)
{
    const double swell = std::min(1.0, t / 0.12);
    return swell * std::exp(-t * 1.3) * std::sin(2 * std::numbers::pi * frequency * t);
}

} // namespace

void writeChime(const QString &path)
{
    static const Note notes[] = {
        {0.00, 783.99, 0.55, -0.35},
        {0.11, 1046.50, 0.50, -0.12},
        {0.22, 1318.51, 0.45, 0.12},
        {0.36, 1567.98, 0.55, 0.35},
    };
    const int frames = int(kSeconds * kRate);
    std::vector<double> left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        const double t = double(i) / kRate;
        double l = 0, r = 0;
        for (const Note &n : notes) {
            const double v = n.gain * bell(t - n.start, n.frequency);
            // Constant-power panning.
            const double angle = (n.pan + 1) * std::numbers::pi / 4;
            l += v * std::cos(angle);
            r += v * std::sin(angle);
        }
        const double warm = 0.16 * (pad(t, 261.63) + pad(t, 392.0));
        l += warm;
        r += warm;
        // Fade out over the last 0.25 s so the sound ends in silence.
        const double tail = std::clamp((kSeconds - t) / 0.25, 0.0, 1.0);
        left[size_t(i)] = l * tail;
        right[size_t(i)] = r * tail;
    }
    double peak = 1e-9;
    for (int i = 0; i < frames; ++i)
        peak = std::max({peak, std::abs(left[size_t(i)]), std::abs(right[size_t(i)])});
    const double scale = 0.7 * 32767 / peak; // about -3 dB full scale

    std::vector<uint8_t> wav;
    auto put16 = [&wav](unsigned v) { wav.push_back(uint8_t(v)); wav.push_back(uint8_t(v >> 8)); };
    auto put32 = [&put16](uint32_t v) { put16(v & 0xffff); put16(v >> 16); };
    auto tag = [&wav](const char *t) {
        for (int k = 0; k < 4; ++k)
            wav.push_back(uint8_t(t[k]));
    };
    const uint32_t dataBytes = uint32_t(frames) * 4;
    tag("RIFF");
    put32(36 + dataBytes);
    tag("WAVE");
    tag("fmt ");
    put32(16);
    put16(1); // PCM
    put16(2); // stereo
    put32(kRate);
    put32(kRate * 4);
    put16(4);
    put16(16);
    tag("data");
    put32(dataBytes);
    for (int i = 0; i < frames; ++i) {
        put16(uint16_t(int16_t(std::lround(left[size_t(i)] * scale))));
        put16(uint16_t(int16_t(std::lround(right[size_t(i)] * scale))));
    }

    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) ||
        out.write(reinterpret_cast<const char *>(wav.data()), qint64(wav.size())) != qint64(wav.size()))
        throw std::runtime_error("cannot write " + path.toStdString());
}

} // namespace skingen
