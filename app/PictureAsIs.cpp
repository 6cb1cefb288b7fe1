#include "app/PictureAsIs.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QProxyStyle>

namespace {

// The application's style, except that a pixmap is never greyed.
class PixmapAsIsStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    QPixmap generatedIconPixmap(QIcon::Mode mode, const QPixmap& pixmap, const QStyleOption* option) const override
    {
        if (mode == QIcon::Disabled)
            return pixmap;
        return QProxyStyle::generatedIconPixmap(mode, pixmap, option);
    }
};

}  // namespace

void DrawPictureAsIs(QLabel* label)
{
    // The style lives as long as the application, past every window.
    static QPointer<QStyle> style;
    if (!style) {
        style = new PixmapAsIsStyle(QApplication::style()->name());
        style->setParent(QCoreApplication::instance());
    }
    label->setStyle(style);
}
