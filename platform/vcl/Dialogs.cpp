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

// "BMP pictures|*.bmp;*.dib|All files|*" as Qt's name filters:
// "BMP pictures (*.bmp *.dib)", "All files (*)".
QStringList NameFilters(const std::string& filter)
{
    const QStringList parts = ToQString(filter).split('|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        filters << parts[i].trimmed() + " (" + parts[i + 1].split(';', Qt::SkipEmptyParts).join(' ') + ")";
    return filters;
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
    // The folder first: a name selected below is taken relative to it.
    dialog->setDirectory(initialDir_.empty() ? QDir::currentPath() : QFile::decodeName(initialDir_.c_str()));
    const QString name = ToQString(fileName_);
    if (!filter_.empty()) {
        // The types limit the listing; a wildcard in the name box stays as
        // text there until the user types over it.
        dialog->setFilter(dialog->filter() & ~QDir::CaseSensitive);
        dialog->setNameFilters(NameFilters(filter_));
        if (!name.isEmpty())
            dialog->selectFile(name);
    } else if (IsWildcard(fileName_)) {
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
