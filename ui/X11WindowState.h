#pragma once

class QWidget;

namespace vantrel {

// Keeps a top-level window off the task bar. Qt gives tool windows no such hint under X11, so the window's
// _NET_WM_STATE gets _NET_WM_STATE_SKIP_TASKBAR here. Call it while the window is created but not yet mapped
// (from showEvent): Qt merges its own states into the property when it maps the window, and the window manager
// drops the property whenever it withdraws the window. Does nothing on other platforms.
void SetSkipTaskbar(QWidget& window);

} // namespace vantrel
