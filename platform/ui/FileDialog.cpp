/*
 * Gets a file path for opening or saving, from a registered answerer function if there is one and
 * otherwise from a desktop chooser run under x11. The constructor fills the request, and
 * ParseFileFilter turns the filter text into names and patterns. DoModal then asks through Ask,
 * passes the answer through Acceptable and stores the path only when both succeed, so the name
 * getters give text only after an IDOK. The answerer is shared by all dialogs and guarded by a
 * mutex; the request and the path belong to one dialog.
 */
#include "platform/ui/FileDialog.h"

#include <mutex>
#include <sys/stat.h>

#include "platform/ui/Log.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StringTable.h"
#include "platform/win/Window.h"
#include "platform/ui/detail/DesktopChooser.h"
#include "platform/win/Display.h"

namespace ui {
namespace {

// Guards gAnswerer, and is held only to replace or copy it, not while a dialog is open.
std::mutex gMutex;
FileDialogAnswerer gAnswerer;

// The message when no chooser opens, in the program's language.
std::string NoChooserText() {
    return GetStringLanguage() == kLanguageChinese ? "无法打开选择文件的窗口。请安装 zenity 后再试。"
                                                   : "The file chooser cannot open. Please install zenity and try again.";
}
// The chooser runs but cannot open the display.
std::string NoDisplayText(const std::string& chooser, const std::string& address) {
    return GetStringLanguage() == kLanguageChinese
               ? "选择文件的窗口无法打开。\n" + chooser + " 连接不上显示器（" + address + "）。"
               : "The file chooser cannot open.\n" + chooser + " cannot connect to the display (" + address +
                     ").";
}
// The chooser ended wrongly or gave no file.
std::string ChooserFailedText(const std::string& chooser) {
    return GetStringLanguage() == kLanguageChinese
               ? "选择文件的窗口（" + chooser + "）出错了，没有选到文件。\n请再试一次。"
               : "The file chooser (" + chooser + ") failed; no file was chosen.\nPlease try again.";
}
// The chooser named no existing file.
std::string NoFileText(const std::string& path) {
    return GetStringLanguage() == kLanguageChinese
               ? "找不到文件：\n" + path + "\n请再选一次。"
               : "The file cannot be found:\n" + path + "\nPlease choose again.";
}
std::string NoChooserCaption() { return GetStringLanguage() == kLanguageChinese ? "选择文件" : "Choose a file"; }

// Keeps empty pieces, so the result has one part more than there are separators: "a||" gives "a",
// "" and "", and an empty text gives one empty part.
std::vector<std::string> Split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        // The end of the text closes the last piece like a separator; the index is tested first so
        // that the character past the end is not read.
        if (i < text.size() && text[i] != separator) continue;
        parts.emplace_back(text.substr(start, i - start));
        start = i + 1;
    }
    return parts;
}

// stat follows symbolic links, so a link to a regular file passes, while a folder or a path that
// cannot be examined does not.
bool IsRegularFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

// Takes the parts in pairs of name and patterns. "Text|*.txt;*.log|All|*.*||" splits into six
// parts: two pairs make filters and the third, both empty, ends the loop. In "A|*.a|B" the name B
// has no partner and is not reached.
std::vector<FileFilter> ParseFileFilter(std::string_view filter) {
    std::vector<FileFilter> filters;
    std::vector<std::string> parts = Split(filter, '|');
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].empty() && parts[i + 1].empty()) break;  // the closing "||"
        FileFilter entry{parts[i], {}};
        for (std::string& pattern : Split(parts[i + 1], ';'))
            if (!pattern.empty()) entry.patterns.push_back(std::move(pattern));
        // A pair whose patterns are all empty, such as "Name|;", makes no filter, so each filter
        // returned has at least one pattern.
        if (!entry.patterns.empty()) filters.push_back(std::move(entry));
    }
    return filters;
}

void SetFileDialogAnswerer(FileDialogAnswerer answerer) {
    std::lock_guard<std::mutex> lock(gMutex);
    gAnswerer = std::move(answerer);
}

FileDialog::FileDialog(bool open, const std::string& defaultExt, const std::string& fileName, DWORD flags,
                       const std::string& filter, HWND parent)
    : mParent(parent) {
    mRequest.open = open;
    // Both ".txt" and "txt" are kept as "txt", because Acceptable puts the dot in itself.
    mRequest.defaultExt = defaultExt.starts_with('.') ? defaultExt.substr(1) : defaultExt;
    mRequest.fileName = fileName;
    mRequest.flags = flags;
    mRequest.filters = ParseFileFilter(filter);
}

// The old path is cleared first, so a cancel after an earlier IDOK leaves none behind. An empty
// answer counts as a cancel. Acceptable may add an extension to the answer, so the path is stored
// after it.
intptr_t FileDialog::DoModal() {
    mPath.clear();
    std::optional<std::string> answer = Ask();
    if (!answer || answer->empty()) return IDCANCEL;
    if (!Acceptable(*answer)) return IDCANCEL;
    mPath = *answer;
    return IDOK;
}

std::optional<std::string> FileDialog::Ask() {
    FileDialogAnswerer answerer;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        // The answerer is copied and called after the lock is released, so it may open another
        // dialog or replace itself without a deadlock on gMutex.
        answerer = gAnswerer;
    }
    // This comes before the display is looked at, so a script works on any display. Its answer is
    // not checked here but in Acceptable.
    if (answerer) return answerer(mRequest);
    win::DisplayBackend& display = win::GetDisplayBackend();
    const std::string kind = mRequest.open ? "open" : "save";
    if (display.Name() != "x11") {
        Log(LogLevel::Info, kind + " dialog cancelled: no file chooser on this display");
        return std::nullopt;
    }
    std::optional<std::string> chooser = detail::FindDesktopChooser();
    if (!chooser) {
        Log(LogLevel::Error, kind + " dialog: no file chooser could open (install zenity or kdialog)");
        MessageBox(mParent, NoChooserText(), NoChooserCaption(), MB_OK | MB_ICONERROR);
        return std::nullopt;
    }
    std::vector<std::string> args = ChooserArguments(*chooser, mRequest);
    // Transient for the window that asks, so the desktop stacks it above that one (the layer makes it
    // so where the chooser sets no hint).
    const HWND owner = mParent ? win::GetAncestorRoot(mParent) : win::GetActiveWindow();
    // A native handle of zero leaves both options out, and kdialog does not get them. The owner
    // still goes to RunDesktopChooser in either case.
    if (const unsigned long native = owner ? display.NativeWindow(owner) : 0;
        native && *chooser == "zenity") {
        args.push_back("--modal");
        args.push_back("--attach=" + std::to_string(native));
    }
    detail::ChooserAnswer answer = detail::RunDesktopChooser(args, mParent, owner);
    // Chosen, Cancelled and NoDisplay return from inside the switch; only Failed breaks out to the
    // general failure message below it.
    switch (answer.end) {
        case detail::ChooserAnswer::End::Chosen:
            // A name typed into the chooser may be of no file: the member is told which.
            if (mRequest.open && !IsRegularFile(answer.path)) {
                Log(LogLevel::Error, "open dialog answer is no existing file: " + answer.path);
                MessageBox(mParent, NoFileText(answer.path), NoChooserCaption(), MB_OK | MB_ICONERROR);
                return std::nullopt;
            }
            return std::move(answer.path);
        case detail::ChooserAnswer::End::Cancelled: return std::nullopt;
        case detail::ChooserAnswer::End::NoDisplay:
            MessageBox(mParent, NoDisplayText(*chooser, display.Address()), NoChooserCaption(),
                       MB_OK | MB_ICONERROR);
            return std::nullopt;
        case detail::ChooserAnswer::End::Failed:
            break;
    }
    Log(LogLevel::Error, kind + " dialog: the file chooser " + *chooser + " failed");
    MessageBox(mParent, ChooserFailedText(*chooser), NoChooserCaption(), MB_OK | MB_ICONERROR);
    return std::nullopt;
}

// An open answer must exist; this repeats the check in Ask for chooser answers and is the only one
// for scripted answers. A save answer needs a name after its last slash and may be of a new file.
bool FileDialog::Acceptable(std::string& path) const {
    if (mRequest.open) {
        if (IsRegularFile(path)) return true;
        Log(LogLevel::Error, "open dialog answer is no existing file: " + path);
        return false;
    }
    const size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty()) return false;
    // Only the last element is searched for a dot: with "txt", "/a.b/notes" becomes
    // "/a.b/notes.txt", while "notes.md" and ".hidden" stay as they are.
    if (!mRequest.defaultExt.empty() && name.find('.') == std::string::npos) path += "." + mRequest.defaultExt;
    return true;
}

std::string FileDialog::GetFileName() const {
    const size_t slash = mPath.find_last_of('/');
    return slash == std::string::npos ? mPath : mPath.substr(slash + 1);
}

// Starts from the file name, so a dot in a folder does not count: "/a.b/notes" gives an empty text
// and "x.tar.gz" gives "gz".
std::string FileDialog::GetFileExt() const {
    const std::string name = GetFileName();
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

// Each option and value is an element of its own, so spaces in paths or filter names need no
// quoting. A chooser name other than "kdialog" gets zenity's options.
std::vector<std::string> ChooserArguments(const std::string& chooser, const FileDialogRequest& request) {
    std::string start = request.initialFolder;
    // The folder "/home/a" and the name "b.txt" give "/home/a/b.txt"; without a name, "/home/a/"
    // remains and still names the folder.
    if (!start.empty() && !start.ends_with('/')) start += '/';
    start += request.fileName;
    if (chooser == "kdialog") {
        std::string filter;
        for (const FileFilter& entry : request.filters) {
            // kdialog takes one filter text with a line per filter, patterns first: "*.txt
            // *.log|Text", a newline, then "*.*|All".
            if (!filter.empty()) filter += '\n';
            for (size_t i = 0; i < entry.patterns.size(); ++i) filter += (i ? " " : "") + entry.patterns[i];
            filter += '|' + entry.name;
        }
        // The start path and the filter are told apart by position alone, so an empty start
        // becomes "."; otherwise the filter would be taken for the path.
        std::vector<std::string> args{"kdialog", request.open ? "--getopenfilename" : "--getsavefilename",
                                      start.empty() ? "." : start};
        if (!filter.empty()) args.push_back(filter);
        return args;
    }
    std::vector<std::string> args{"zenity", "--file-selection"};
    if (!request.open) {
        args.push_back("--save");
        if (request.flags & OFN_OVERWRITEPROMPT) args.push_back("--confirm-overwrite");
    }
    if (!start.empty()) args.push_back("--filename=" + start);
    for (const FileFilter& entry : request.filters) {
        std::string patterns;
        // Each pattern brings its own leading space, which gives "Text | *.txt *.log" after the
        // name and the bar.
        for (const std::string& pattern : entry.patterns) patterns += " " + pattern;
        args.push_back("--file-filter=" + entry.name + " |" + patterns);
    }
    return args;
}

}  // namespace ui
