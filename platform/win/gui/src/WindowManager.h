// What the X window manager does to a top-level window before it is first
// mapped: the frame it will add, and how it decorates a message box. Without
// an X window manager (another platform, offscreen) nothing is known and
// nothing changes.
#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>

#include <chrono>
#include <optional>

class QWidget;

namespace win::gui {

// The frame the window manager will put around the window, asked for before
// the window is mapped (its native window is created for that). Waits for
// the answer at most `limit`; none without one.
std::optional<QMargins> FrameExtents(QWidget& window,
                                     std::chrono::milliseconds limit = std::chrono::milliseconds(200));

// Puts the not-yet-mapped window so that its frame's top left corner is at
// topLeft. Without a known frame the toolkit places the window's top left
// corner there and the window manager adds its frame as it will.
void MoveFrameTo(QWidget& window, const QPoint& topLeft, const std::optional<QMargins>& frame);

// The top left corner of a rectangle of this size centred in the area.
QPoint CentredIn(const QRect& area, const QSize& size);

// Asks the window manager for a title bar with the caption and the close
// button only, as message boxes have. Call before the window is mapped.
void OfferCloseOnly(QWidget& window);

}  // namespace win::gui
