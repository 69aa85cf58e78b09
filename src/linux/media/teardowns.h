#pragma once
// Pipelines taken down on threads of their own, owned until they are gone.
// A file source blocked in a read of its medium (a disc that does not
// answer) holds its pipeline's teardown until the read answers: an open
// that gives up does not wait for that, and the program's end waits only
// up to a bound.

#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

class Pipeline;

class Teardowns {
public:
    // How long the program's end waits for the teardowns still under way.
    static constexpr std::chrono::milliseconds atExit{2000};

    // The program's one owner. It goes with the program's statics, after
    // main() has returned and the application object is gone; GStreamer
    // stays initialised to the end of the process, so the teardowns still
    // run then. What has not finished within atExit is left to the end of
    // the process.
    static Teardowns &instance();
    ~Teardowns();
    Teardowns(const Teardowns &) = delete;
    Teardowns &operator=(const Teardowns &) = delete;

    // Takes the pipeline down on a thread of its own.
    void add(Pipeline pipeline);
    // Waits up to `bound` for the teardowns under way and joins the
    // threads of those that finish; true when none is left.
    bool finish(std::chrono::milliseconds bound);

private:
    Teardowns() = default;

    struct Teardown {
        std::thread thread;
        std::future<void> done;
    };
    std::mutex mutex_;
    std::vector<Teardown> running_;
};
