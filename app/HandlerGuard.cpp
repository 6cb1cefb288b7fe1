#include "app/HandlerGuard.h"

#include <QMessageBox>

#include <exception>
#include <utility>

namespace {

QString errorBoxTitle;
ErrorBoxHook errorBoxTestHook;

}  // namespace

void SetErrorBoxTitle(const QString& title)
{
    errorBoxTitle = title;
}

void SetErrorBoxHookForTesting(ErrorBoxHook hook)
{
    errorBoxTestHook = std::move(hook);
}

void ShowErrorBox(QWidget* parent, const QString& message)
{
    if (errorBoxTestHook) {
        errorBoxTestHook(errorBoxTitle, message);
        return;
    }
    QMessageBox box(QMessageBox::Critical, errorBoxTitle, message, QMessageBox::Ok, parent);
    box.exec();
}

void RunHandler(QWidget* parent, const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const std::exception& e) {
        ShowErrorBox(parent, QString::fromStdString(e.what()));
    } catch (...) {
        ShowErrorBox(parent, QStringLiteral("An unknown error ended the command."));
    }
}
