/*
 * Brings a pipeline towards PAUSED on a worker thread and hands it over at most once. The
 * constructor registers the object as the current opening; take() or the destructor removes it.
 * begun_ needs no lock: the worker writes it, and take() touches it only after the join.
 */
#include "preopening.h"

namespace {
PreOpening *&currentOpening()
{
    static PreOpening *opening = nullptr;
    return opening;
}
} // namespace

PreOpening::PreOpening(const QString &path, const QString &audioSink) : path_(path), audioSink_(audioSink)
{
    currentOpening() = this;
    worker_ = std::thread([this] {
        initMedia();
        // What an open refuses is never begun: a FIFO would block here for good.
        if (Pipeline::isRefusedKind(path_))
            return;
        MediaError unused;
        std::optional<Pipeline> pipeline = Pipeline::build(path_, audioSink_, unused);
        if (!pipeline)
            return;
        const GstStateChangeReturn change = pipeline->setState(GST_STATE_PAUSED);
        begun_ = Begun{std::move(*pipeline), change};
    });
}

PreOpening::~PreOpening()
{
    // A thread destroyed while still joinable would end the program.
    if (worker_.joinable())
        worker_.join();
    if (currentOpening() == this)
        currentOpening() = nullptr;
}

PreOpening *PreOpening::current()
{
    return currentOpening();
}

std::optional<PreOpening::Begun> PreOpening::take(const QString &path, const QString &audioSink)
{
    if (currentOpening() == this)
        currentOpening() = nullptr;
    if (worker_.joinable())
        worker_.join();
    // Emptied even when the names differ: a pipeline begun for another file is dropped on return.
    std::optional<Begun> begun = std::exchange(begun_, std::nullopt);
    if (!begun || path != path_ || audioSink != audioSink_)
        return std::nullopt;
    return begun;
}
