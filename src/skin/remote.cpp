#include "remote.h"

#include "skin/form1.h"
#include "toolkit/dispatch.h"

#include <algorithm>
#include <array>

namespace {

// Each glyph command is the click on one glyph, offered while the hot zone
// over its slot is shown. The click is a plain function: a call through a
// pointer to a member function of the form is one that GCC's undefined
// behaviour checks misread.
struct GlyphCommand {
    RemoteCommand command;
    TImage *TForm1::*hotZone;
    void (*click)(TForm1 &);
};
constexpr std::array<GlyphCommand, 5> glyphCommands{{
    {RemoteCommand::Play, &TForm1::Image19, [](TForm1 &form) { form.Image20Click(form.Image20); }},
    {RemoteCommand::Pause, &TForm1::Image27, [](TForm1 &form) { form.Image28Click(form.Image28); }},
    {RemoteCommand::Stop, &TForm1::Image21, [](TForm1 &form) { form.Image22Click(form.Image22); }},
    {RemoteCommand::Next, &TForm1::Image23, [](TForm1 &form) { form.Image24Click(form.Image24); }},
    {RemoteCommand::Previous, &TForm1::Image17, [](TForm1 &form) { form.Image18Click(form.Image18); }},
}};

const GlyphCommand *glyphCommand(RemoteCommand command)
{
    for (const GlyphCommand &entry : glyphCommands)
        if (entry.command == command)
            return &entry;
    return nullptr;
}

bool isHotZone(const TForm1 &window, const TControl &element)
{
    return std::any_of(glyphCommands.begin(), glyphCommands.end(),
                       [&](const GlyphCommand &entry) { return window.*entry.hotZone == &element; });
}

} // namespace

TRemoteControl::TRemoteControl(TForm1 &window) : window_(&window), windowElement_(&window)
{
    window_->addObserver(this);
}

TRemoteControl::~TRemoteControl()
{
    if (window_)
        window_->removeObserver(this);
}

bool TRemoteControl::windowStands() const
{
    return window_ != nullptr;
}

bool TRemoteControl::boxOpen()
{
    return TForm::boxOpen();
}

// The hot zones stay shown once a track has been chosen.
bool TRemoteControl::trackChosen() const
{
    return window_->Image17->Visible();
}

bool TRemoteControl::trackOpen() const
{
    return trackChosen() && window_->MediaPlayer1->deviceOpen();
}

bool TRemoteControl::offered(RemoteCommand command) const
{
    if (boxOpen())
        return false;
    const int selected = window_->ListBox1->ItemIndex();
    switch (command) {
    case RemoteCommand::Next:
        return remoteEntryAfter(selected, window_->ListBox1->Count()).has_value();
    case RemoteCommand::Previous:
        return remoteEntryBefore(selected).has_value();
    case RemoteCommand::Open:
        return window_->ListBox1->Count() > 0;
    case RemoteCommand::Seek:
    case RemoteCommand::SetPosition:
        return trackOpen() && window_->MediaPlayer1->Length() > 0;
    case RemoteCommand::PlayPause:
        return trackChosen() && playPauseOffered();
    default:
        // A hot zone shown in the panel: hovering it lights the glyph that
        // takes the click.
        return trackChosen() && (window_->*glyphCommand(command)->hotZone)->Visible();
    }
}

bool TRemoteControl::playPauseOffered() const
{
    return offered(RemoteCommand::Play) || offered(RemoteCommand::Pause);
}

bool TRemoteControl::run(RemoteCommand command)
{
    return run(RemoteRequest{command});
}

bool TRemoteControl::run(const RemoteRequest &request)
{
    if (!offered(request.command))
        return false;
    runTurn({request});
    return true;
}

bool TRemoteControl::runTurn(const std::vector<RemoteRequest> &requests)
{
    if (boxOpen())
        return false;
    TListBox &list = *window_->ListBox1;
    const RemoteTurn turn = mergeRemoteRequests(requests, list.ItemIndex(), list.Count());
    const int boxesBefore = TForm::boxesShown();
    if (turn.choice)
        list.choose(*turn.choice);
    bool moved = false;
    for (const RemoteRequest &request : turn.after) {
        if (TForm::boxesShown() != boxesBefore)
            break;
        if (isRemoteMove(request.command))
            moved = runMove(request) || moved;
        else
            runGlyph(request.command);
    }
    return moved;
}

// Clicks the command's glyph when the user could click it now.
bool TRemoteControl::runGlyph(RemoteCommand command)
{
    if (command == RemoteCommand::PlayPause)
        command = offered(RemoteCommand::Play) ? RemoteCommand::Play : RemoteCommand::Pause;
    if (!offered(command))
        return false;
    const GlyphCommand &entry = *glyphCommand(command);
    dispatchEvent([&] { entry.click(*window_); });
    return true;
}

// Moves the open track within: to a position past its end nothing, by an
// offset past its end on to the next entry, as Next does; before its
// start to its start. True when the track was moved.
bool TRemoteControl::runMove(const RemoteRequest &request)
{
    if (!trackOpen())
        return false;
    bool moved = false;
    dispatchEvent([&] {
        TMediaPlayer &player = *window_->MediaPlayer1;
        const int64_t lengthUs = int64_t(player.Length()) * 1000;
        const int64_t targetUs =
            request.command == RemoteCommand::SetPosition ? request.us : int64_t(player.Position()) * 1000 + request.us;
        if (targetUs > lengthUs) {
            if (request.command == RemoteCommand::Seek)
                if (const std::optional<int> next = remoteEntryAfter(window_->ListBox1->ItemIndex(),
                                                                     window_->ListBox1->Count()))
                    window_->ListBox1->choose(*next);
            return;
        }
        player.seek(int32_t(std::max<int64_t>(targetUs, 0) / 1000));
        moved = true;
    });
    return moved;
}

std::optional<int> TRemoteControl::entryNamed(const std::string &name) const
{
    for (int i = 0; i < window_->ListBox1->Count(); ++i)
        if (window_->ListBox1->itemText(i) == name)
            return i;
    return std::nullopt;
}

std::string TRemoteControl::openFileName() const
{
    return trackOpen() ? window_->MediaPlayer1->FileName : std::string();
}

int32_t TRemoteControl::positionMs() const
{
    return trackOpen() ? window_->MediaPlayer1->Position() : 0;
}

int32_t TRemoteControl::lengthMs() const
{
    return trackOpen() ? window_->MediaPlayer1->Length() : 0;
}

RemoteStatus TRemoteControl::status() const
{
    if (!trackOpen())
        return RemoteStatus::Stopped;
    TMediaPlayer &player = *window_->MediaPlayer1;
    if (player.Mode() == TMPModes::mpPlaying)
        return RemoteStatus::Playing;
    const int32_t position = player.Position();
    return position > 0 && position < player.Length() ? RemoteStatus::Paused : RemoteStatus::Stopped;
}

void TRemoteControl::controlChanged(TControl &element, TChange change)
{
    // The window's elements go first, then the window: none may be read.
    if (change == TChange::Destroyed) {
        if (&element == windowElement_)
            window_ = nullptr;
        return;
    }
    const bool offers = (change == TChange::Visible && isHotZone(*window_, element)) || change == TChange::Blocked
                        || (&element == window_->ListBox1 && (change == TChange::Items || change == TChange::Selection));
    if (offers && changed_)
        changed_();
}
