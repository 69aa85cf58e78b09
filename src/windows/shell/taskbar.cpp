#include "taskbar.h"

#include "windows/system/text.h"
#include "skin/form1.h"
#include "skin/remote.h"

#include <shobjidl.h>

#include <algorithm>
#include <cstdint>
#include <cwchar>

namespace {

// Reminders the window posts itself: update the button; run a click.
constexpr UINT updateMessage = WM_APP + 1;
constexpr UINT clickMessage = WM_APP + 2;

// The glyphs in the image list, in this order.
enum Glyph : int { glyphPrevious, glyphPlay, glyphPause, glyphNext };

// The picture shrunk to `size` × `size` pixels, each the mean of the
// pixels it covers.
HBITMAP glyphBitmap(const TBitmap &picture, int size)
{
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), size, -size, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void *bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap || picture.empty())
        return bitmap;
    auto *out = static_cast<uint32_t *>(bits);
    for (int y = 0; y < size; ++y) {
        const int top = y * picture.height / size;
        const int bottom = std::max(top + 1, (y + 1) * picture.height / size);
        for (int x = 0; x < size; ++x) {
            const int left = x * picture.width / size;
            const int right = std::max(left + 1, (x + 1) * picture.width / size);
            uint32_t sum[3] = {0, 0, 0};
            for (int sy = top; sy < bottom; ++sy)
                for (int sx = left; sx < right; ++sx)
                    for (int channel = 0; channel < 3; ++channel)
                        sum[channel] += (picture.pixel(sx, sy) >> (8 * channel)) & 0xFF;
            const uint32_t count = uint32_t((bottom - top) * (right - left));
            out[y * size + x] = 0xFF000000 | (sum[2] / count) << 16 | (sum[1] / count) << 8 | sum[0] / count;
        }
    }
    return bitmap;
}

// The thumbnail buttons are small icons: 16 × 16 at 96 DPI.
HIMAGELIST makeGlyphs(TForm1 &form)
{
    const int size = GetSystemMetrics(SM_CXSMICON);
    HIMAGELIST list = ImageList_Create(size, size, ILC_COLOR32, 4, 0);
    if (!list)
        return nullptr;
    for (const TImage *glyph : {form.Image18, form.Image20, form.Image28, form.Image24}) {
        HBITMAP bitmap = glyphBitmap(glyph->Picture(), size);
        ImageList_Add(list, bitmap, nullptr);
        if (bitmap)
            DeleteObject(bitmap);
    }
    return list;
}

THUMBBUTTON thumbButton(UINT id, int glyph, const std::string &hint, bool enabled)
{
    THUMBBUTTON button{};
    button.dwMask = THB_BITMAP | THB_TOOLTIP | THB_FLAGS;
    button.iId = id;
    button.iBitmap = UINT(glyph);
    const std::wstring tip = widen(hint);
    std::wcsncpy(button.szTip, tip.c_str(), std::size(button.szTip) - 1);
    button.dwFlags = enabled ? THBF_ENABLED : THBF_DISABLED;
    return button;
}

} // namespace

TaskbarButton::TaskbarButton(HWND window, TForm1 &form, TRemoteControl &remote)
    : window_(window), form_(form), remote_(remote), createdMessage_(RegisterWindowMessageW(L"TaskbarButtonCreated"))
{
    // A program that runs with more rights than Explorer gets the message
    // and the clicks only when it lets them in.
    ChangeWindowMessageFilterEx(window_, createdMessage_, MSGFLT_ALLOW, nullptr);
    ChangeWindowMessageFilterEx(window_, WM_COMMAND, MSGFLT_ALLOW, nullptr);
    form_.addObserver(this);
    outcomeObserver_ = form_.MediaPlayer1->observeOutcomes([this] { changed(); });
}

TaskbarButton::~TaskbarButton()
{
    form_.MediaPlayer1->forgetObserver(outcomeObserver_);
    form_.removeObserver(this);
    if (taskbar_)
        taskbar_->Release();
    if (glyphs_)
        ImageList_Destroy(glyphs_);
}

bool TaskbarButton::handle(UINT message, WPARAM wParam, LPARAM, LRESULT &result)
{
    result = 0;
    if (message == createdMessage_ && createdMessage_ != 0) {
        buttonCreated();
        return true;
    }
    if (message == WM_COMMAND && HIWORD(wParam) == THBN_CLICKED) {
        // The click is run from the loop: the taskbar may be waiting for
        // this answer, and a command can open a box.
        PostMessageW(window_, clickMessage, LOWORD(wParam), 0);
        return true;
    }
    if (message == clickMessage) {
        clicked(UINT(wParam));
        return true;
    }
    if (message == updateMessage) {
        updatePosted_ = false;
        update();
        return true;
    }
    return false;
}

void TaskbarButton::changed()
{
    if (!taskbar_ || updatePosted_)
        return;
    updatePosted_ = PostMessageW(window_, updateMessage, 0, 0);
}

void TaskbarButton::controlChanged(TControl &, TChange change)
{
    if (change != TChange::Destroyed)
        changed();
}

// The first call of the taskbar, and again for a new button (Explorer
// restarted): the buttons are added once per button, as they cannot be
// added later. Whatever the taskbar answers, the program goes on.
void TaskbarButton::buttonCreated()
{
    if (!taskbar_) {
        void *made = nullptr;
        if (FAILED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3, &made)))
            return;
        taskbar_ = static_cast<ITaskbarList3 *>(made);
        if (FAILED(taskbar_->HrInit())) {
            taskbar_->Release();
            taskbar_ = nullptr;
            return;
        }
    }
    if (!glyphs_)
        glyphs_ = makeGlyphs(form_);
    taskbar_->ThumbBarSetImageList(window_, glyphs_);
    THUMBBUTTON buttons[] = {
        thumbButton(thumbPrevious, glyphPrevious, form_.Image18->Hint(), false),
        thumbButton(thumbPlayPause, glyphPlay, form_.Image20->Hint(), false),
        thumbButton(thumbNext, glyphNext, form_.Image24->Hint(), false),
    };
    taskbar_->ThumbBarAddButtons(window_, UINT(std::size(buttons)), buttons);
    update();
}

// The slot shows the Pause glyph while Pause is offered, and the Play
// glyph otherwise, as the panel does.
//
// A hidden window has no taskbar button to show. The window hides as the
// program ends: under Wine a taskbar call made after that took the quit
// message from the loop, and the program never ended.
void TaskbarButton::update()
{
    if (!taskbar_ || !form_.Visible())
        return;
    const bool pause = remote_.offered(RemoteCommand::Pause);
    THUMBBUTTON buttons[] = {
        thumbButton(thumbPrevious, glyphPrevious, form_.Image18->Hint(), remote_.offered(RemoteCommand::Previous)),
        thumbButton(thumbPlayPause, pause ? glyphPause : glyphPlay, (pause ? form_.Image28 : form_.Image20)->Hint(),
                    remote_.offered(RemoteCommand::PlayPause)),
        thumbButton(thumbNext, glyphNext, form_.Image24->Hint(), remote_.offered(RemoteCommand::Next)),
    };
    taskbar_->ThumbBarUpdateButtons(window_, UINT(std::size(buttons)), buttons);
    const RemoteStatus status = remote_.status();
    const int32_t length = remote_.lengthMs();
    if (status == RemoteStatus::Stopped || length <= 0) {
        taskbar_->SetProgressState(window_, TBPF_NOPROGRESS);
        return;
    }
    taskbar_->SetProgressState(window_, status == RemoteStatus::Paused ? TBPF_PAUSED : TBPF_NORMAL);
    taskbar_->SetProgressValue(window_, ULONGLONG(std::max(remote_.positionMs(), 0)), ULONGLONG(length));
}

void TaskbarButton::clicked(UINT id)
{
    switch (id) {
    case thumbPrevious:
        remote_.run(RemoteCommand::Previous);
        break;
    case thumbPlayPause:
        remote_.run(RemoteCommand::PlayPause);
        break;
    case thumbNext:
        remote_.run(RemoteCommand::Next);
        break;
    default:
        break;
    }
}
