// Writes a test track as a WAV: mono, 44.1 kHz, each second one sine tone,
// the first at FIRST_HZ and each next one STEP_HZ higher, so that what is
// heard tells which track plays and which second of it.
//
// Usage: tonemaker OUTPUT.wav SECONDS FIRST_HZ STEP_HZ

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <vector>

namespace {

constexpr uint32_t rate = 44100;

void put(std::ofstream &out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.put(char((value >> (8 * i)) & 0xff));
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: tonemaker OUTPUT.wav SECONDS FIRST_HZ STEP_HZ\n");
        return 2;
    }
    const int seconds = std::atoi(argv[2]);
    const double first = std::atof(argv[3]);
    const double step = std::atof(argv[4]);
    std::vector<int16_t> samples;
    double phase = 0;
    for (int second = 0; second < seconds; ++second) {
        const double frequency = first + step * second;
        for (uint32_t i = 0; i < rate; ++i) {
            // The phase runs on across seconds: no click between tones.
            samples.push_back(int16_t(std::lround(16000 * std::sin(phase))));
            phase = std::fmod(phase + 2 * std::numbers::pi * frequency / rate, 2 * std::numbers::pi);
        }
    }
    std::ofstream out(argv[1], std::ios::binary);
    const auto bytes = uint32_t(samples.size() * 2);
    out.write("RIFF", 4);
    put(out, 36 + bytes, 4);
    out.write("WAVEfmt ", 8);
    put(out, 16, 4);
    put(out, 1, 2);
    put(out, 1, 2);
    put(out, rate, 4);
    put(out, rate * 2, 4);
    put(out, 2, 2);
    put(out, 16, 2);
    out.write("data", 4);
    put(out, bytes, 4);
    for (int16_t sample : samples)
        put(out, uint16_t(sample), 2);
    return out ? 0 : 1;
}
