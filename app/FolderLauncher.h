#pragma once

// The desktop's file manager opened on a folder, its failures told.

#include <QString>

class QWidget;

// Opens `folder` in the desktop's file manager through the desktop's
// launcher. A launcher that is missing or fails says why in the error box
// over `parent`.
void OpenFolder(QWidget* parent, const QString& folder);
