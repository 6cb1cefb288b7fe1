#pragma once

// One guard around every event handler, with the program's error box: no
// exception passes on into Qt's event dispatch.

#include <QString>

#include <functional>

class QWidget;

// The error box: an error icon, the message, the program's title as caption,
// modal over `parent`.
void SetErrorBoxTitle(const QString& title);
void ShowErrorBox(QWidget* parent, const QString& message);
// Receives what the error box would show, in place of the box (for tests).
using ErrorBoxHook = std::function<void(const QString& caption, const QString& text)>;
void SetErrorBoxHookForTesting(ErrorBoxHook hook);

// Runs an event handler. An error it raises ends it and is shown in the
// error box over `parent`; nothing passes on into Qt's event dispatch.
void RunHandler(QWidget* parent, const std::function<void()>& handler);
