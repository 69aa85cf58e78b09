// The panel: a child window filled with the style's light colour, whose
// own elements are widgets within it. The pointer over no element of its
// own goes to the panel.
#include "childwindow.h"
#include "widget.h"
#include "toolkit/panel.h"

namespace {

class PanelWidget : public ChildWindowPeer<ElementWidget> {
    Q_OBJECT
public:
    PanelWidget(TPanel &panel, QWidget *parent) : ChildWindowPeer(panel, panel, parent)
    {
        QPalette colours = palette();
        colours.setColor(QPalette::Window, colours.color(QPalette::Light));
        setPalette(colours);
        setAutoFillBackground(true);
    }
    void hintChanged() override { showHint(); }
};

} // namespace

std::unique_ptr<ControlPeer> makePeer(TPanel &panel)
{
    return std::make_unique<PanelWidget>(panel, qtParentWidget(panel));
}

#include "panelpeer.moc"
