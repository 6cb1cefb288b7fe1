#pragma once

// The notice of a window destroyed by another X11 client.

#include <functional>

class QWidget;

// Calls `destroyed` when another X11 client destroys `window` outright (a
// window manager giving up on it, `xdotool windowclose`): the window then
// vanishes without the close request that Qt turns into a close event.
void WatchDestroyedFromOutside(QWidget* window, std::function<void()> destroyed);
