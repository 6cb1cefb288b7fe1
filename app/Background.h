#pragma once

// A widget's background painted in a colour of the form's.

#include <QColor>

class QWidget;

// Paints the widget's background in `color`.
void SetBackground(QWidget* widget, const QColor& color);
