// The progress bar follows the open track ten times a second, while it
// can move.
#include "progress.h"

#include "skin/form1.h"

#include <algorithm>
#include <limits>

int32_t percentPlayed(int32_t position, int32_t length)
{
    int64_t numerator = int64_t(position) * 100;
    int64_t denominator = length;
    if (denominator < 0) {
        numerator = -numerator;
        denominator = -denominator;
    }
    int64_t quotient = numerator / denominator;
    int64_t remainder = numerator % denominator;
    if (remainder < 0) { // floor division
        quotient -= 1;
        remainder += denominator;
    }
    const int64_t twice = 2 * remainder;
    if (twice > denominator || (twice == denominator && (quotient & 1)))
        quotient += 1;
    return int32_t(std::clamp<int64_t>(quotient, std::numeric_limits<int32_t>::min(),
                                       std::numeric_limits<int32_t>::max()));
}

// With no open device or no length there is nothing to show; the failed
// Open has already reported why, and a box on every tick would help no one.
// A query the device cannot answer leaves the bar as it is too.
void TForm1::Timer1Timer(TObject *)
{
    if (MediaPlayer1->FileName.empty())
        return;
    const int32_t position = MediaPlayer1->Position();
    if (!MediaPlayer1->deviceOpen() || MediaPlayer1->Error() != 0)
        return;
    const int32_t length = MediaPlayer1->Length();
    if (length == 0 || MediaPlayer1->Error() != 0)
        return;
    Gauge1->setProgress(percentPlayed(position, length));
}

// A tick asks the player for its position and length and shows them. While
// the player stands still (nothing open, or a file halted or at its end
// with nothing on its way) every tick would find what the last one found,
// so the timer rests; whatever can move the file again (a command, a
// choice, an activation, the end or an error found by a query) ends with
// the player telling its outcome, which wakes it.
void TForm1::restProgressWhileStill()
{
    Timer1->mayRest = [this] { return MediaPlayer1->isSettled(); };
    outcomeObserver_ = MediaPlayer1->observeOutcomes([this] { Timer1->wake(); });
}
