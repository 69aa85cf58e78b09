// Replays saved inputs through the fuzz harness (fuzz_open.cpp) without
// libFuzzer, so that the normal build and the sanitizer build check every
// kept regression input under CTest:
//   fuzz_replay [--runs N] PATH...
// A PATH that is a folder stands for each file in it (README.md aside).
// Each input runs N times (default 1): the faults kept so far were races.
// A fault aborts, as under libFuzzer; the exit code is 0 when every run
// came back.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

QStringList inputsAt(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isDir())
        return {path};
    QStringList files;
    const QDir folder(path);
    for (const QString &name : folder.entryList(QDir::Files, QDir::Name))
        if (!name.endsWith(QLatin1String(".md")))
            files << folder.filePath(name);
    return files;
}

} // namespace

int main(int argc, char **argv)
{
    int runs = 1;
    QStringList inputs;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::atoi(argv[++i]);
        else
            inputs << inputsAt(QFile::decodeName(argv[i]));
    }
    if (inputs.isEmpty() || runs < 1) {
        std::fprintf(stderr, "usage: fuzz_replay [--runs N] PATH...: no input found\n");
        return 2;
    }
    LLVMFuzzerInitialize(&argc, &argv);
    for (const QString &path : inputs) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "fuzz_replay: cannot read %s\n", qPrintable(path));
            return 1;
        }
        const QByteArray bytes = file.readAll();
        std::printf("fuzz_replay: %s, %d runs\n", qPrintable(path), runs);
        std::fflush(stdout);
        for (int run = 0; run < runs; ++run)
            LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()));
    }
    std::printf("fuzz_replay: %lld inputs replayed\n", static_cast<long long>(inputs.size()));
    return 0;
}
