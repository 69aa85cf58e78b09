// The player's button bar: a small child window that lies out of view but
// takes the keyboard focus; its keys and focus changes go to the player.
#include "windows/toolkit/childwindow.h"
#include "windows/toolkit/surface.h"
#include "windows/toolkit/window.h"
#include "playback/mediaplayer.h"
#include "toolkit/dispatch.h"

#include <array>

namespace {

// Other stands for every key not listed here; the window procedure tests for it and leaves such a
// key to the default handling.
TKey keyOf(WPARAM virtualKey)
{
    switch (virtualKey) {
    case VK_LEFT:
        return TKey::Left;
    case VK_RIGHT:
        return TKey::Right;
    case VK_UP:
        return TKey::Up;
    case VK_DOWN:
        return TKey::Down;
    case VK_SPACE:
        return TKey::Space;
    default:
        return TKey::Other;
    }
}

// Draws around the centre of the face, at a fixed size whatever the size of the button. The brush
// and pen are stock objects, so nothing here has to be deleted.
void drawGlyph(HDC dc, TMPBtnType button, RECT face)
{
    const int middleX = (face.left + face.right) / 2;
    const int middleY = (face.top + face.bottom) / 2;
    const auto mark = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    switch (button) {
    case TMPBtnType::btPlay: {
        const POINT triangle[] = {{middleX - 3, middleY - 4}, {middleX - 3, middleY + 4}, {middleX + 2, middleY}};
        SelectObject(dc, mark);
        SelectObject(dc, GetStockObject(BLACK_PEN));
        Polygon(dc, triangle, 3);
        break;
    }
    case TMPBtnType::btPause: {
        // FillRect leaves out the right and bottom edges, so with a centre of (10, 10) the bars
        // cover x 6 to 8 and 11 to 13, and y 6 to 14: two bars three pixels wide and nine high,
        // with a gap of two.
        const RECT left{middleX - 4, middleY - 4, middleX - 1, middleY + 5};
        const RECT right{middleX + 1, middleY - 4, middleX + 4, middleY + 5};
        FillRect(dc, &left, mark);
        FillRect(dc, &right, mark);
        break;
    }
    // Every button other than Play and Pause gets the square, here 8 by 8 pixels.
    default: {
        const RECT square{middleX - 4, middleY - 4, middleX + 4, middleY + 4};
        FillRect(dc, &square, mark);
        break;
    }
    }
}

// Holds the player by reference and keeps no state of its own: focus and the focused button are
// asked of the player at each paint.
class PlayerBarPeer : public ChildWindowPeer<>, public FocusWindow, public Window {
public:
    explicit PlayerBarPeer(TMediaPlayer &player) : ChildWindowPeer(player), player_(player)
    {
        create(0, playerBarClassName, L"",
               WS_CHILD | WS_TABSTOP | WS_CLIPSIBLINGS | (player.Visible() ? WS_VISIBLE : 0), {},
               parentWindowOf(player));
        follow(hwnd());
    }

    HWND focusWindow() const override { return hwnd(); }

protected:
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message) {
        // Asks for the arrow keys and characters, which a dialog-style message loop would
        // otherwise take to move the focus between controls.
        case WM_GETDLGCODE:
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_KEYDOWN: {
            const TKey key = keyOf(wParam);
            bool used = false;
            // The lambda writes to a local by reference and the result is read straight after, so
            // the dispatch has to run it before returning. A key the player does not use keeps
            // `used` false and goes on to the base window.
            if (key != TKey::Other)
                dispatchEvent([&] { used = player_.keyDown(key); });
            if (used)
                return 0;
            break;
        }
        case WM_SETFOCUS:
        case WM_KILLFOCUS: {
            const bool focused = message == WM_SETFOCUS;
            dispatchEvent([&] { player_.focusChanged(focused); });
            return 0;
        }
        case WM_LBUTTONDOWN:
            SetFocus(hwnd());
            return 0;
        // Claims the background as erased, since painting fills the whole client area itself; a
        // separate erase would only add flicker.
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT:
            paint();
            return 0;
        default:
            break;
        }
        return Window::handle(message, wParam, lParam);
    }

private:
    void paint()
    {
        // BeginPaint also validates the window's update region. Without it, and the EndPaint that
        // pairs with it, Windows would keep sending WM_PAINT.
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(hwnd(), &paint);
        RECT client;
        GetClientRect(hwnd(), &client);
        FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
        const auto &shownButtons = TMediaPlayer::ShownButtons;
        for (size_t index = 0; index < shownButtons.size(); ++index) {
            // The client rectangle starts at 0, 0, so its right and bottom are the width and
            // height from which the player works out each face.
            const TRect bounds = TMediaPlayer::buttonFace(index, {client.right, client.bottom});
            RECT face{bounds.left, bounds.top, bounds.right(), bounds.bottom()};
            DrawFrameControl(dc, &face, DFC_BUTTON, DFCS_BUTTONPUSH);
            drawGlyph(dc, shownButtons[index], face);
            // Comes after the frame and glyph so that it lies on top. The inset of 3 on each side
            // turns a face 24 wide into a rectangle 18 wide. DrawFocusRect inverts pixels, so a
            // second call on the same rectangle would remove it; the fresh background on each
            // paint prevents that.
            if (player_.Focused() && player_.focusedButton() == shownButtons[index]) {
                InflateRect(&face, -3, -3);
                DrawFocusRect(dc, &face);
            }
        }
        EndPaint(hwnd(), &paint);
    }

    TMediaPlayer &player_;
};

} // namespace

std::unique_ptr<ControlPeer> makePeer(TMediaPlayer &player)
{
    return std::make_unique<PlayerBarPeer>(player);
}
