#include "platform/vcl/Dialogs.h"

#include "platform/vcl/Forms.h"
#include "platform/vcl/QtBridge.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>

namespace {

TOpenDialog::ExecuteHook& Hook()
{
    static TOpenDialog::ExecuteHook hook;
    return hook;
}

bool IsWildcard(const std::string& name)
{
    return name.find_first_of("*?") != std::string::npos;
}

}  // namespace

TOpenDialog::TOpenDialog(TComponent* AOwner) : TComponent(AOwner) {}

void TOpenDialog::SetExecuteHookForTesting(ExecuteHook hook)
{
    Hook() = std::move(hook);
}

std::unique_ptr<QFileDialog> TOpenDialog::CreateDialog() const
{
    auto dialog = std::make_unique<QFileDialog>(QApplication::activeWindow());
    // Qt's own dialog everywhere, so that the listing follows the rules below
    // whatever the desktop offers.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setDefaultSuffix(ToQString(defaultExt_));
    const QString name = ToQString(fileName_);
    if (IsWildcard(fileName_)) {
        // The listing ignores case, as file names on the desktop this tool
        // was made for do: "*.BMP" lists face.bmp too.
        dialog->setFilter(dialog->filter() & ~QDir::CaseSensitive);
        dialog->setNameFilter(name);
        dialog->selectFile(name);
    } else if (!name.isEmpty()) {
        dialog->selectFile(name);
    }
    return dialog;
}

bool TOpenDialog::Execute()
{
    if (Hook())
        return Hook()(*this);
    std::unique_ptr<QFileDialog> dialog = CreateDialog();
    int result = QDialog::Rejected;
    Application->RunEventLoop([&] { result = dialog->exec(); });
    if (result != QDialog::Accepted)
        return false;
    const QStringList chosen = dialog->selectedFiles();
    if (chosen.isEmpty())
        return false;
    fileName_ = QFile::encodeName(chosen.front()).toStdString();
    return true;
}
