#include "app/FileChooser.h"

#include <QFile>
#include <QFileDialog>

#include <utility>

namespace {

FileDialogHook fileDialogTestHook;

}  // namespace

void SetFileDialogHookForTesting(FileDialogHook hook)
{
    fileDialogTestHook = std::move(hook);
}

std::optional<std::string> ChooseFile(QFileDialog& dialog)
{
    if (fileDialogTestHook)
        return fileDialogTestHook(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return QFile::encodeName(dialog.selectedFiles().front()).toStdString();
}
