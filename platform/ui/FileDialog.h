#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Constants.h"

// Open and save dialogs. Answers come from a script (tests, headless runs) or, under x11, from the
// desktop's chooser (zenity or kdialog, started from an argument vector; zenity transient for the
// window that asks). Headless without a script the dialog is cancelled with a log line; under x11 a
// message box tells the member when no chooser is there, when it cannot open the display, when it fails
// and when it names no existing file to open; a cancel in it is silent. An open dialog's answer must be
// an existing regular file.
// Missing: multiple selection, the read-only check box, hook procedures and templates.
namespace ui {

constexpr DWORD OFN_READONLY = 0x1, OFN_OVERWRITEPROMPT = 0x2, OFN_HIDEREADONLY = 0x4, OFN_NOCHANGEDIR = 0x8,
                OFN_PATHMUSTEXIST = 0x800, OFN_FILEMUSTEXIST = 0x1000;

struct FileFilter {
    std::string name;
    std::vector<std::string> patterns;  // "*.txt"
};
// "Text (*.txt)|*.txt;*.log|All (*.*)|*.*||" → its filters; a dangling name is dropped.
std::vector<FileFilter> ParseFileFilter(std::string_view filter);

struct FileDialogRequest {
    bool open = true;
    std::string initialFolder;
    std::string fileName;
    std::string defaultExt;  // without the dot
    DWORD flags = 0;
    std::vector<FileFilter> filters;
};

// The chosen path, or nullopt for a cancel.
using FileDialogAnswerer = std::function<std::optional<std::string>(const FileDialogRequest& request)>;
void SetFileDialogAnswerer(FileDialogAnswerer answerer);  // empty: no script

// The argument vector that asks a desktop chooser ("zenity" or "kdialog") for the request.
std::vector<std::string> ChooserArguments(const std::string& chooser, const FileDialogRequest& request);

class FileDialog {
public:
    FileDialog(bool open, const std::string& defaultExt = "", const std::string& fileName = "",
               DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, const std::string& filter = "",
               HWND parent = nullptr);

    void SetInitialFolder(const std::string& folder) { mRequest.initialFolder = folder; }
    const FileDialogRequest& Request() const { return mRequest; }
    // IDOK with a path, or IDCANCEL.
    intptr_t DoModal();
    std::string GetPathName() const { return mPath; }
    std::string GetFileName() const;  // the last path element
    std::string GetFileExt() const;   // without the dot

private:
    std::optional<std::string> Ask();
    bool Acceptable(std::string& path) const;

    FileDialogRequest mRequest;
    HWND mParent = nullptr;
    std::string mPath;
};

}  // namespace ui
