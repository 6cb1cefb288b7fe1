#pragma once

// The file dialog shown and its answer read, with a way for tests to answer
// in place of the user.

#include <functional>
#include <optional>
#include <string>

class QFileDialog;

// Shows the dialog and answers the chosen file's name, or nothing when the
// user cancelled.
std::optional<std::string> ChooseFile(QFileDialog& dialog);
// Answers in place of the user (for tests); the dialog is set up but not shown.
using FileDialogHook = std::function<std::optional<std::string>(QFileDialog& dialog)>;
void SetFileDialogHookForTesting(FileDialogHook hook);
