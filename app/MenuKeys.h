#pragma once

// The menu bar's keyboard, as the desktop this tool was made for has it.

class QMainWindow;

// The menu bar answers the keyboard: F10, or Alt pressed and released on its
// own, highlights its first item; Left and Right move along the bar; Down or
// Enter opens a submenu or carries out a command; Escape leaves.
void AnswerMenuKeys(QMainWindow* window);
