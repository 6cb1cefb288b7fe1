#include "app/FolderLauncher.h"

#include "app/HandlerGuard.h"

#include <QProcess>
#include <QWidget>

void OpenFolder(QWidget* parent, const QString& folder)
{
    // The freedesktop launcher finds the file manager. It may fail only after
    // it has started (no file manager, no handler for folders): its reason
    // goes to the error box, not only to standard error. The launcher may
    // outlive the window, and the file manager it starts must survive it:
    // the process is owned by no one and deletes itself once it has ended.
    static const QString launcherName = QStringLiteral("xdg-open");
    const QString shown = folder + ": the folder could not be opened: ";
    auto* launcher = new QProcess;
    launcher->setProcessChannelMode(QProcess::ForwardedOutputChannel);
    QObject::connect(launcher, &QProcess::finished, launcher, &QObject::deleteLater);
    QObject::connect(launcher, &QProcess::errorOccurred, parent,
                     [parent, launcher, shown](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart)
                             return;
                         launcher->deleteLater();
                         ShowErrorBox(parent, shown + "the desktop's launcher " + launcherName + " is not installed");
                     });
    QObject::connect(
        launcher, &QProcess::finished, parent, [parent, launcher, shown](int status, QProcess::ExitStatus exit) {
            if (exit == QProcess::NormalExit && status == 0)
                return;
            const QString reason = QString::fromLocal8Bit(launcher->readAllStandardError()).trimmed();
            ShowErrorBox(
                parent,
                shown + (reason.isEmpty() ? launcherName + " ended with status " + QString::number(status) : reason));
        });
    launcher->start(launcherName, {folder});
}
