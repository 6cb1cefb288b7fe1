/*
 * Converts colours, bitmaps and fonts into their Qt counterparts. System colours and the Japanese
 * font families are looked up on each call, so a result reflects the desktop at that moment.
 * Nothing is cached, and the inputs are left unchanged.
 */
#include "platform/vcl/QtBridge.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPalette>

#include <cstdlib>

QColor ToQColor(TColor color)
{
    if (IsSystemColor(color)) {
        const QPalette palette = QApplication::palette();
        switch (color) {
        case clWindowText:
            return palette.color(QPalette::WindowText);
        case clBtnFace:
            return palette.color(QPalette::Button);
        default:
            // Any other system colour index falls back to the window background.
            return palette.color(QPalette::Window);
        }
    }
    return QColor(RedOf(color), GreenOf(color), BlueOf(color));
}

QImage ToQImage(const TBitmap& bitmap)
{
    QImage image(bitmap.Width(), bitmap.Height(), QImage::Format_RGB32);
    const std::vector<TColor>& pixels = bitmap.Pixels();
    // Runs on across rows, as the pixels lie row by row without gaps: in a bitmap 3 wide, x = 1, y
    // = 2 is index 7. The image is addressed by scanLine instead, because Qt may pad its rows.
    std::size_t i = 0;
    for (int y = 0; y < bitmap.Height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < bitmap.Width(); ++x, ++i) {
            const TColor c = pixels[i];
            line[x] = qRgb(RedOf(c), GreenOf(c), BlueOf(c));
        }
    }
    return image;
}

namespace {

QStringList JapaneseFallbacks()
{
    // IPA P Gothic has the metrics of the Windows proportional Gothic; after
    // it any family that this desktop has for Japanese.
    QStringList families{QStringLiteral("IPAPGothic"), QStringLiteral("IPA Pゴシック")};
    const QStringList japanese = QFontDatabase::families(QFontDatabase::Japanese);
    for (const QString& family : japanese) {
        if (!families.contains(family)) {
            families.append(family);
            // One family the list does not yet hold is enough.
            break;
        }
    }
    return families;
}

}  // namespace

QFont ToQFont(const TFont& font, QFont base)
{
    if (!font.Name().empty()) {
        QStringList families{ToQString(font.Name())};
        families.append(JapaneseFallbacks());
        base.setFamilies(families);
    }
    // Qt wants a positive pixel size, so -12 becomes 12; 0 keeps the size of `base`.
    if (font.Height() != 0)
        base.setPixelSize(std::abs(font.Height()));
    return base;
}
