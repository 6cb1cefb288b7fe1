#pragma once

// What the window needs and Qt does not have: one guard around every event
// handler with the program's error box, the menu bar's keyboard, a window of
// fixed outer size, the Japanese font, the notice of a window destroyed by
// another X11 client, work that waits for the window to stand on the
// screen, the desktop's folder launcher with its failures told, and the
// bitmap's pixels in Qt's image type, and the group box as the form draws it.

#include "platform/Bitmap.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QSize>
#include <QString>

#include <climits>
#include <functional>
#include <optional>
#include <string>

class QFileDialog;
class QGroupBox;
class QMainWindow;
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

// Shows the dialog and answers the chosen file's name, or nothing when the
// user cancelled.
std::optional<std::string> ChooseFile(QFileDialog& dialog);
// Answers in place of the user (for tests); the dialog is set up but not shown.
using FileDialogHook = std::function<std::optional<std::string>(QFileDialog& dialog)>;
void SetFileDialogHookForTesting(FileDialogHook hook);

// A window of fixed size with a single border and only a close box. Its
// outer size is `outer` as the window system frames it, but the client area
// below the menu bar never shrinks below `client`, so the controls laid out
// in it stay visible whatever frame the window system draws. The frame is
// known only once the window is shown: the size is set again then.
void FixWindowSize(QMainWindow* window, QSize outer, QSize client);

// The menu bar answers the keyboard: F10, or Alt pressed and released on its
// own, highlights its first item; Left and Right move along the bar; Down or
// Enter opens a submenu or carries out a command; Escape leaves.
void AnswerMenuKeys(QMainWindow* window);

// `base` with `family` first, then the Japanese families of this desktop, so
// that captions in Japanese are drawn even where the named font is missing.
QFont WithJapaneseFallback(QFont base, const QString& family, int pixelSize);

// Calls `destroyed` when another X11 client destroys `window` outright (a
// window manager giving up on it, `xdotool windowclose`): the window then
// vanishes without the close request that Qt turns into a close event.
void WatchDestroyedFromOutside(QWidget* window, std::function<void()> destroyed);

// Runs `handler` (guarded) once the event loop runs and `window` stands on
// the screen, so that an error box it raises is placed over the window.
void RunWhenOnScreen(QWidget* window, std::function<void()> handler);

// Opens `folder` in the desktop's file manager through the desktop's
// launcher. A launcher that is missing or fails says why in the error box
// over `parent`.
void OpenFolder(QWidget* parent, const QString& folder);

// A group box whose etched frame runs through the middle of its caption's
// line, the caption drawn over it near the left, in every style. Controls
// placed just below the top edge sit inside the frame.
QGroupBox* NewGroupBox(const QString& title, QWidget* parent);

// Paints the widget's background in `color`.
void SetBackground(QWidget* widget, const QColor& color);

QColor ToQColor(TColor color);
// The bitmap's pixels in a Qt image: its top-left corner of at most `most`
// pixels (all of it by default), which is all that a control of that size
// shows of a larger picture.
QImage ToQImage(const Bitmap& bitmap, QSize most = QSize(INT_MAX, INT_MAX));
