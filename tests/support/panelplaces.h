#pragma once
// Places on the main window's control panel (Panel1) that a person points
// at, in panel coordinates. A slot's place lies on its hot zone, and the
// next pixel to the right on its highlight image once that is shown.
// The panel stands at PanelCorner in the main window's client area.

#include <QPoint>

namespace PanelPlace {
inline constexpr QPoint bare{120, 50};
inline constexpr QPoint bareElsewhere{60, 52};
inline constexpr QPoint previousSlot{103, 49};
inline constexpr QPoint playPauseSlot{145, 49};
inline constexpr QPoint stopSlot{185, 49};
inline constexpr QPoint nextSlot{226, 50};
inline constexpr QPoint ellipsis{49, 11};
inline constexpr QPoint bar{100, 27};
// The mode toggle's hot zone keeps its bottom row uncovered by its
// highlight image, which reaches one row higher; toggleLit lies on the image.
inline constexpr QPoint toggle{25, 19};
inline constexpr QPoint toggleLit{25, 12};
} // namespace PanelPlace

inline constexpr QPoint PanelCorner{0, 320};

// The four transport slots; the middle one offers Play in the stopped look
// and Pause in the playing look.
enum class PanelSlot { Previous, PlayPause, Stop, Next };

constexpr QPoint slotPlace(PanelSlot slot)
{
    switch (slot) {
    case PanelSlot::Previous: return PanelPlace::previousSlot;
    case PanelSlot::PlayPause: return PanelPlace::playPauseSlot;
    case PanelSlot::Stop: return PanelPlace::stopSlot;
    case PanelSlot::Next: return PanelPlace::nextSlot;
    }
    return {};
}
