#pragma once

// Whether a compositing manager runs on the display, so that a window with an alpha channel shows
// the desktop through its transparent parts. Without one, such a window is drawn black.
namespace Compositor {

bool isRunning();

} // namespace Compositor
