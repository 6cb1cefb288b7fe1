#include "app/JapaneseFont.h"

#include <QFontDatabase>
#include <QStringList>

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
            break;
        }
    }
    return families;
}

}  // namespace

QFont WithJapaneseFallback(QFont base, const QString& family, int pixelSize)
{
    base.setFamilies(QStringList{family} + JapaneseFallbacks());
    base.setPixelSize(pixelSize);
    return base;
}
