#pragma once

// Captions in Japanese drawn whatever fonts the desktop has.

#include <QFont>
#include <QString>

// `base` with `family` first, then the Japanese families of this desktop, so
// that captions in Japanese are drawn even where the named font is missing.
QFont WithJapaneseFallback(QFont base, const QString& family, int pixelSize);
