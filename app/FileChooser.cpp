#include "app/FileChooser.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QTimer>

#include <utility>

namespace {

FileDialogHook fileDialogTestHook;

// The completion list of the dialog's name box is a popup window of its own,
// which takes the keyboard while it is open, and Qt does not close it with
// the dialog: Enter typed while the list is open accepts and hides the dialog
// but leaves the list on the screen, and a folder that the dialog's file
// model finishes reading after the dialog is gone opens the list again.
// Either way the window below gets no key until the list is closed. This
// watch closes the list on Enter before the dialog sees the key, so that the
// keyboard goes back through the dialog to the window below, and keeps the
// lists closed while the dialog is hidden.
class CompletionsWithDialog : public QObject {
public:
    static constexpr const char* name = "completionsWithDialog";

    explicit CompletionsWithDialog(QFileDialog* dialog) : QObject(dialog), dialog_(dialog)
    {
        setObjectName(QString::fromLatin1(name));
        dialog->installEventFilter(this);
        for (QCompleter* completer : dialog->findChildren<QCompleter*>())
            completer->popup()->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == dialog_) {
            if (event->type() == QEvent::Hide)
                HideCompletions();
            return false;
        }
        if (event->type() == QEvent::KeyPress) {
            // The list's own filter, installed before this one, then passes
            // the key on to the name box.
            const int key = static_cast<const QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter)
                static_cast<QWidget*>(watched)->hide();
        } else if (event->type() == QEvent::Show && !dialog_->isVisible())
            // Once Qt has finished opening the popup.
            QTimer::singleShot(0, this, [this] {
                if (!dialog_->isVisible())
                    HideCompletions();
            });
        return false;
    }

private:
    void HideCompletions()
    {
        for (QCompleter* completer : dialog_->findChildren<QCompleter*>())
            if (completer->popup()->isVisible())
                completer->popup()->hide();
    }

    QFileDialog* dialog_;
};

}  // namespace

void SetFileDialogHookForTesting(FileDialogHook hook)
{
    fileDialogTestHook = std::move(hook);
}

std::optional<std::string> ChooseFile(QFileDialog& dialog)
{
    if (fileDialogTestHook)
        return fileDialogTestHook(dialog);
    if (!dialog.findChild<QObject*>(QString::fromLatin1(CompletionsWithDialog::name), Qt::FindDirectChildrenOnly))
        new CompletionsWithDialog(&dialog);  // owned by the dialog
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return QFile::encodeName(dialog.selectedFiles().front()).toStdString();
}
