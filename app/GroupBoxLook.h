#pragma once

// The group box as the form draws it.

#include <QString>

class QGroupBox;
class QWidget;

// A group box whose etched frame runs through the middle of its caption's
// line, the caption drawn over it near the left, in every style. Controls
// placed just below the top edge sit inside the frame.
QGroupBox* NewGroupBox(const QString& title, QWidget* parent);
