#pragma once

// A picture shown in its own colours whether its control takes input or not.

class QLabel;

// `label` draws its pixmap as it is also while it is disabled, as during a
// run, where the style would draw a greyed copy of it (made anew for every
// frame).
void DrawPictureAsIs(QLabel* label);
