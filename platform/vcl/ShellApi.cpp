/*
 * Opens a folder through the desktop's handler for file URLs and turns a refusal into an
 * Exception.
 */
#include "platform/vcl/ShellApi.h"

#include "platform/Exception.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QUrl>

void ShellOpenFolder(const std::string& folder)
{
    // Made absolute because a file URL has no working directory.
    const QString path = QDir(QFile::decodeName(folder.c_str())).absolutePath();
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        throw Exception(QFile::encodeName(path).toStdString() +
                        ": the folder could not be opened: the desktop has no file manager to show it");
}
