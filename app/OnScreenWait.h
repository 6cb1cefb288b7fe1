#pragma once

// Work that waits for the window to stand on the screen.

#include <functional>

class QWidget;

// Runs `handler` (guarded) once the event loop runs and `window` stands on
// the screen, so that an error box it raises is placed over the window.
void RunWhenOnScreen(QWidget* window, std::function<void()> handler);
