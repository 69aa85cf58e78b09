// The timer: a single-shot Qt timer, one tick at a time.
#include "toolkit/timer.h"

#include <QTimer>

#include <algorithm>

namespace {

class TimerObject final : public TimerPeer {
public:
    explicit TimerObject(TTimer &timer) : timer_(timer)
    {
        // Fires once for each scheduleTick, so a further tick needs a new call.
        qtTimer_.setSingleShot(true);
        QObject::connect(&qtTimer_, &QTimer::timeout, [this] { timer_.tick(); });
    }
    // A negative delay becomes 0, and a start while one is pending replaces it, so ticks never
    // pile up.
    void scheduleTick(int milliseconds) override { qtTimer_.start(std::max(milliseconds, 0)); }
    void cancel() override { qtTimer_.stop(); }

private:
    TTimer &timer_;
    QTimer qtTimer_;
};

} // namespace

std::unique_ptr<TimerPeer> makePeer(TTimer &timer)
{
    return std::make_unique<TimerObject>(timer);
}
