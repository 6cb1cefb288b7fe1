#pragma once

#include "platform/vcl/Classes.h"

#include <functional>
#include <memory>
#include <string>

class QFileDialog;

// The dialog that asks for an existing file to open.
class TOpenDialog : public TComponent {
public:
    explicit TOpenDialog(TComponent* AOwner);

    // The extension added to a name typed without one.
    const std::string& DefaultExt() const { return defaultExt_; }
    void SetDefaultExt(const std::string& ext) { defaultExt_ = ext; }
    // Before Execute: the text of the name box; a wildcard there ("*.BMP")
    // limits the listing to the matching files, whatever the case of their
    // names. After Execute: the full path of the chosen file.
    const std::string& FileName() const { return fileName_; }
    void SetFileName(const std::string& fileName) { fileName_ = fileName; }

    // The file-type list: pairs of a description and its patterns, written
    // "BMP pictures|*.bmp|All files|*"; patterns are separated by ';' and
    // match whatever the case of the names. The first type is chosen.
    const std::string& Filter() const { return filter_; }
    void SetFilter(const std::string& filter) { filter_ = filter; }

    // The folder the dialog opens in; empty: the working directory.
    const std::string& InitialDir() const { return initialDir_; }
    void SetInitialDir(const std::string& folder) { initialDir_ = folder; }

    // Shows the dialog; true when the user chose a file.
    bool Execute();

    // The Qt dialog that Execute shows, set up from the properties.
    std::unique_ptr<QFileDialog> CreateDialog() const;

    // Answers every Execute in place of the user while set (for tests).
    using ExecuteHook = std::function<bool(TOpenDialog& dialog)>;
    static void SetExecuteHookForTesting(ExecuteHook hook);

private:
    std::string defaultExt_;
    std::string initialDir_;
    std::string filter_;
    std::string fileName_;
};
