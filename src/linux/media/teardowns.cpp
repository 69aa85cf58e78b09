#include "teardowns.h"

#include "pipeline.h"

Teardowns &Teardowns::instance()
{
    static Teardowns teardowns;
    return teardowns;
}

Teardowns::~Teardowns()
{
    finish(atExit);
    // Each holds only its own pipeline, never this object.
    for (Teardown &teardown : running_)
        teardown.thread.detach();
}

void Teardowns::add(Pipeline pipeline)
{
    std::packaged_task<void()> teardown([pipeline = std::move(pipeline)]() mutable {
        const Pipeline dropped = std::move(pipeline);
    });
    std::future<void> done = teardown.get_future();
    // Those finished meanwhile are joined now, so that threads do not pile
    // up over a long session.
    finish(std::chrono::milliseconds::zero());
    const std::lock_guard lock(mutex_);
    running_.push_back({std::thread(std::move(teardown)), std::move(done)});
}

bool Teardowns::finish(std::chrono::milliseconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    const std::lock_guard lock(mutex_);
    std::erase_if(running_, [deadline](Teardown &teardown) {
        if (teardown.done.wait_until(deadline) != std::future_status::ready)
            return false;
        teardown.thread.join();
        return true;
    });
    return running_.empty();
}
