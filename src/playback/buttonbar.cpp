// The player's button bar: never seen, reached from the keyboard. Left
// and Right move the focus mark over the shown buttons and on to btEject;
// Space presses the button under it.
#include "mediaplayer.h"

#include "mediadevice.h"
#include "toolkit/dispatch.h"

void TMediaPlayer::press(TMPBtnType button)
{
    bool doDefault = true;
    if (OnClick)
        OnClick(this, button, doDefault);
    if (!doDefault)
        return;
    switch (button) {
    case TMPBtnType::btPlay:
        Play();
        break;
    case TMPBtnType::btPause:
        Pause();
        break;
    case TMPBtnType::btStop:
        Stop();
        break;
    case TMPBtnType::btStep:
        Step();
        break;
    case TMPBtnType::btBack:
        Back();
        break;
    case TMPBtnType::btPrev:
        Rewind();
        break;
    case TMPBtnType::btNext:
        // A file is one track: the next one starts where it ends.
        checkOpen();
        still_.reset();
        device_->seekTo(device_->durationMs());
        break;
    case TMPBtnType::btRecord:
    case TMPBtnType::btEject:
        // A file records nothing and has no door to open.
        checkOpen();
        break;
    }
    if (OnPostClick)
        OnPostClick(this, button);
}

TRect TMediaPlayer::buttonFace(size_t index, TSize size)
{
    const int width = size.width / int(ShownButtons.size());
    return {int(index) * width, 0, width, size.height};
}

bool TMediaPlayer::keyDown(TKey key)
{
    switch (key) {
    case TKey::Left:
        if (focused_ == TMPBtnType::btEject)
            focused_ = TMPBtnType::btStop;
        else if (focused_ == TMPBtnType::btPause)
            focused_ = TMPBtnType::btPlay;
        else if (focused_ == TMPBtnType::btStop)
            focused_ = TMPBtnType::btPause;
        peer_->lookChanged();
        return true;
    case TKey::Right:
        if (focused_ == TMPBtnType::btPlay)
            focused_ = TMPBtnType::btPause;
        else if (focused_ == TMPBtnType::btPause)
            focused_ = TMPBtnType::btStop;
        else if (focused_ == TMPBtnType::btStop)
            focused_ = TMPBtnType::btEject;
        peer_->lookChanged();
        return true;
    case TKey::Up:
    case TKey::Down:
        return true;
    case TKey::Space:
        dispatchEvent([this] { press(focused_); });
        return true;
    case TKey::Other:
        break;
    }
    return false;
}

void TMediaPlayer::focusChanged(bool focused)
{
    focusedIn_ = focused;
    peer_->lookChanged();
}
