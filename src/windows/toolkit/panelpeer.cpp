// The panel: a child window filled with the system's button-highlight
// colour, whose own elements are drawn on it.
#include "childwindow.h"
#include "surface.h"
#include "window.h"
#include "toolkit/panel.h"

#include <optional>

namespace {

class PanelPeer : public ChildWindowPeer<>, public SurfaceHolder, public Window {
public:
    explicit PanelPeer(TPanel &panel) : ChildWindowPeer(panel)
    {
        create(0, panelClassName, L"",
               WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | (panel.Visible() ? WS_VISIBLE : 0), {},
               parentWindowOf(panel));
        follow(hwnd());
        surface_.emplace(panel, hwnd(), COLOR_BTNHIGHLIGHT);
    }

    HWND window() const override { return hwnd(); }
    Surface &surface() override { return *surface_; }

protected:
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        LRESULT result = 0;
        if (surface_ && surface_->handle(message, wParam, lParam, result))
            return result;
        return Window::handle(message, wParam, lParam);
    }

private:
    std::optional<Surface> surface_;
};

} // namespace

std::unique_ptr<ControlPeer> makePeer(TPanel &panel)
{
    return std::make_unique<PanelPeer>(panel);
}
