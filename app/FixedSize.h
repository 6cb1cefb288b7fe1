#pragma once

// A window of fixed outer size that never shrinks below its client area.

#include <QSize>

class QMainWindow;

// A window of fixed size with a single border and only a close box. Its
// outer size is `outer` as the window system frames it, but the client area
// below the menu bar never shrinks below `client`, so the controls laid out
// in it stay visible whatever frame the window system draws. The frame is
// known only once the window is shown: the size is set again then.
void FixWindowSize(QMainWindow* window, QSize outer, QSize client);
