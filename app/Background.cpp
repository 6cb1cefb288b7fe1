#include "app/Background.h"

#include <QPalette>
#include <QPixmapCache>
#include <QWidget>

void SetBackground(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
    // The style keeps what it has drawn (slider grooves, handles) in the
    // process-wide pixmap cache, keyed by the palette it was drawn with, and
    // every palette set here is a new key. The pixmaps of the former colours
    // could never be used again: without this every run, which turns the
    // window black and back, would leave two sets of them behind.
    QPixmapCache::clear();
}
