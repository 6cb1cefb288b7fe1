#include "app/FolderLauncher.h"

#include "app/HandlerGuard.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QWidget>

namespace {

const QString launcherName = QStringLiteral("xdg-open");

// The longest reason shown; a longer line is cut at a word.
constexpr qsizetype mostReasonLength = 200;

// The one line of the launcher's standard error that says why it failed.
// The freedesktop launcher is a shell script that tries one program after
// another, and its error output is mostly the trace of that search: warnings
// about the folder's type and the shell's "not found" for every browser it
// tried. Its own verdict is the line it starts with its name ("xdg-open: no
// method available for opening '/home/me'"); failing that, the first line
// that is neither a warning nor a program not found.
QString LauncherReason(const QString& standardError)
{
    static const QRegularExpression programNotFound(QStringLiteral(R"(^\S+: (line )?\d+: .*: not found$)"));
    QStringList lines;
    for (const QString& line : standardError.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty() && !trimmed.startsWith(QStringLiteral("Warning:")) &&
            !programNotFound.match(trimmed).hasMatch())
            lines.append(trimmed);
    }
    QString reason;
    for (const QString& line : lines)
        if (line.startsWith(launcherName + QStringLiteral(": ")))
            reason = line;
    if (reason.isEmpty() && !lines.isEmpty())
        reason = lines.front();
    if (reason.size() > mostReasonLength) {
        const qsizetype space = reason.lastIndexOf(QLatin1Char(' '), mostReasonLength);
        reason = reason.left(space > 0 ? space : mostReasonLength) + QStringLiteral(" …");
    }
    return reason;
}

}  // namespace

void OpenFolder(QWidget* parent, const QString& folder)
{
    // The freedesktop launcher finds the file manager. It is started and left
    // to run: the window goes on at once, and the launcher's end, which may
    // come seconds later while it tries one program after another, is
    // answered when it comes. A failure is told in the error box in one line,
    // not only on standard error. The launcher may outlive the window, and
    // the file manager it starts must survive it: the process is owned by no
    // one and deletes itself once it has ended.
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
            const QString reason = LauncherReason(QString::fromLocal8Bit(launcher->readAllStandardError()));
            ShowErrorBox(
                parent,
                shown + (reason.isEmpty() ? launcherName + " ended with status " + QString::number(status) : reason));
        });
    launcher->start(launcherName, {folder});
}
