// GetOpenFileName and GetSaveFileName: the Win 3.1 file dialogs over the
// Linux file system. The dialog keeps its current directory as a native
// path; the file list (lst1) shows the files of that directory matching
// the chosen filter, the directory list (lst2) the path from "/" down and
// the subdirectories below it, the drive combo (cmb2) "/" and the drives
// mapped in [Drives]. The current directory text (stc1) and every path
// handed back are ANSI. The process's working directory changes only when
// the dialog ends with OK (unless OFN_NOCHANGEDIR), as Win 3.1 leaves it
// in the directory of the chosen file.
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "commdlg.h"
#include "kernel_files.h"
#include "kernel_paths.h"
#include "kernel_text.h"
#include "platform/commdlg/commdlg_internal.h"
#include "user_controls.h"
#include "user_lists.h"
#include "user_msgbox.h"

namespace platform {

namespace {
// Full ANSI paths from the last dialog that ended with OK. A cancelled or failed dialog leaves the
// earlier list in place.
std::vector<std::string> gLastChosen;
}  // namespace

const std::vector<std::string>& LastChosenFiles() {
  return gLastChosen;
}

}  // namespace platform

namespace platform::commdlg {

namespace {

// Bounds on what the dialog reads from the caller and from the disk.
constexpr std::size_t kMaxFilterBytes = 32768;
constexpr std::size_t kMaxFilters = 256;
// Counts every directory entry read, hidden ones included, not only those that end up in a list.
constexpr std::size_t kMaxListed = 32767;
// Measured on the ANSI name. OnDrawItem sizes its text buffer from this value.
constexpr std::size_t kMaxNameLength = 255;
// The EndDialog value of a dialog that ends with an error code set.
constexpr int kEndedWithError = 0x7FFF;

// State of one running dialog. RunFileDialog owns it for the duration of RunModal; `ofn` stays the
// caller's structure, and results are written straight into it. The positions in `filters` and
// `drives` are the positions in their combos, while `dirTargets` is reached through the item data
// of lst2.
struct FileDialog {
  OPENFILENAME* ofn = nullptr;
  bool save = false;
  bool multi = false;
  std::string dir;      // native, absolute, without a trailing slash ("/" for the root)
  std::string pattern;  // ANSI masks separated by ';'
  std::vector<std::pair<std::string, std::string>> filters;  // ANSI description, masks
  bool customFilter = false;            // filters[0] is the caller's custom filter
  std::vector<std::string> dirTargets;  // native directory of each lst2 entry
  std::vector<char> drives;             // drive letter of each cmb2 entry, 0 for "/"
};

// Finds the state from the window handle, which is all that messages after WM_INITDIALOG carry.
// The pointers own nothing, so an entry must be gone before RunFileDialog frees its FileDialog.
std::map<WORD, FileDialog*> gDialogs;

// The flag is read on each call, and a hook pointer without OFN_ENABLEHOOK is ignored.
LPOFNHOOKPROC HookOf(const FileDialog& fd) {
  return (fd.ofn->Flags & OFN_ENABLEHOOK) ? fd.ofn->lpfnHook : nullptr;
}

// stat follows symbolic links, so a link to a directory counts as a directory.
bool IsDirectory(const std::string& native) {
  struct stat st {};
  return !native.empty() && stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Whatever exists and is not a directory counts as a file, devices and pipes included; a dangling
// link does not, because stat fails on it.
bool IsFile(const std::string& native) {
  struct stat st {};
  return !native.empty() && stat(native.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// Works on the text alone, without looking at the disk: "/a/b/../c/" becomes "/a/c". The
// comparisons in UnderRoot and AcceptMany rely on directories having passed through here, so that
// equal paths are equal strings.
std::string Normal(const std::string& native) {
  std::string n = std::filesystem::path(native).lexically_normal().string();
  while (n.size() > 1 && n.back() == '/') n.pop_back();
  return n.empty() ? std::string("/") : n;
}

// The root already ends in a slash, so it gets no second one.
std::string Join(const std::string& dir, const std::string& name) {
  return dir == "/" ? "/" + name : dir + "/" + name;
}

std::string CurrentDirectory() {
  char buf[4096];
  return getcwd(buf, sizeof buf) ? std::string(buf) : std::string("/");
}

bool HasWildcard(const std::string& s) {
  return s.find_first_of("*?") != std::string::npos;
}

std::string Trim(const std::string& s) {
  std::size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  std::size_t b = s.find_last_not_of(' ');
  return s.substr(a, b - a + 1);
}

// Tries the masks one by one, without the blanks around them, so "*.txt; *.doc" works as two
// masks. Empty pieces are skipped; an empty list therefore matches nothing.
bool MatchesAny(const std::string& masks, const std::string& name) {
  std::size_t start = 0;
  while (start <= masks.size()) {
    std::size_t end = masks.find(';', start);
    if (end == std::string::npos) end = masks.size();
    std::string mask = Trim(masks.substr(start, end - start));
    if (!mask.empty() && MatchDosWildcard(mask, name)) return true;
    start = end + 1;
  }
  return false;
}

bool LessNoCase(const std::string& a, const std::string& b) {
  return lstrcmpi(a.c_str(), b.c_str()) < 0;
}

// The visible entries of a directory (hidden names skipped), as ANSI.
void ReadDirectory(const std::string& native, std::vector<std::string>* files,
                   std::vector<std::pair<std::string, std::string>>* dirs) {
  // A directory that cannot be opened gives empty lists, not an error.
  DIR* d = opendir(native.c_str());
  if (!d) return;
  std::size_t count = 0;
  while (dirent* e = readdir(d)) {
    if (++count > kMaxListed) break;
    std::string utf8 = e->d_name;
    // The test for a leading dot also drops "." and "..".
    if (utf8.empty() || utf8[0] == '.') continue;
    std::string name = Utf8ToAnsi(utf8);
    if (name.empty() || name.size() > kMaxNameLength) continue;
    std::string full = Join(native, utf8);
    if (IsDirectory(full)) {
      // The name as it is on disk is kept beside the ANSI text, so that the path of a chosen
      // directory is built from the former and only the latter is shown.
      if (dirs) dirs->emplace_back(name, utf8);
    } else if (files && IsFile(full)) {
      files->push_back(name);
    }
  }
  closedir(d);
  if (files) std::sort(files->begin(), files->end(), LessNoCase);
  if (dirs)
    std::sort(dirs->begin(), dirs->end(),
              [](const auto& a, const auto& b) { return LessNoCase(a.first, b.first); });
}

// Collects the pairs of description and masks. The caller's custom filter, if it has masks, takes
// slot 0 and shifts the meaning of nFilterIndex; InitialFilter and StoreResult both depend on
// `customFilter` for that.
void ParseFilters(FileDialog& fd) {
  const OPENFILENAME& ofn = *fd.ofn;
  if (ofn.lpstrCustomFilter && ofn.nMaxCustFilter > 0 && ofn.lpstrCustomFilter[0]) {
    std::size_t max = ofn.nMaxCustFilter;
    std::string desc = BoundedText(ofn.lpstrCustomFilter, max);
    std::string masks;
    // The masks follow the description's NUL. For "Text" in a buffer of 12 bytes they start at
    // offset 5 and at most 12 - 4 - 1 = 7 bytes are read. A description that fills the buffer
    // leaves no masks.
    if (desc.size() + 1 < max)
      masks = BoundedText(ofn.lpstrCustomFilter + desc.size() + 1, max - desc.size() - 1);
    if (!masks.empty()) {
      fd.filters.emplace_back(desc, masks);
      fd.customFilter = true;
    }
  }
  if (!ofn.lpstrFilter) return;
  const char* p = ofn.lpstrFilter;
  std::size_t left = kMaxFilterBytes;
  // The list ends at an empty description. With "Text", "*.txt" and the closing NUL, the first
  // round moves `p` on by 5 and then by 6 bytes, and the second finds the NUL and stops.
  while (left > 0 && *p && fd.filters.size() < kMaxFilters) {
    std::size_t dn = strnlen(p, left);
    // strnlen returns `left` when no NUL lies within the bound; the unfinished piece is dropped
    // and the pairs read so far are kept.
    if (dn >= left) break;
    std::string desc(p, dn);
    p += dn + 1;
    left -= dn + 1;
    if (left == 0) break;
    std::size_t mn = strnlen(p, left);
    // A description with no masks after it ends the list as well.
    if (mn >= left || mn == 0) break;
    fd.filters.emplace_back(desc, std::string(p, mn));
    p += mn + 1;
    left -= mn + 1;
  }
}

// Turns nFilterIndex into a slot of `filters`. The caller's pairs count from 1, so without a
// custom filter index 2 means slot 1. With one in slot 0, index 0 is the custom filter and index 1
// the first pair, so the number fits as it is. Values out of range fall back to slot 0, and -1
// means there are no filters.
int InitialFilter(const FileDialog& fd) {
  if (fd.filters.empty()) return -1;
  int index = static_cast<int>(fd.ofn->nFilterIndex);
  if (fd.customFilter) {
    if (index < 0 || index >= static_cast<int>(fd.filters.size())) index = 0;
  } else {
    index -= 1;
    if (index < 0 || index >= static_cast<int>(fd.filters.size())) index = 0;
  }
  return index;
}

// An ANSI name or path typed by the user, relative to the dialog's
// directory, as a native path.
std::string Resolve(const FileDialog& fd, const std::string& ansi) {
  // A leading slash or backslash, or a colon in second place as in "c:", keeps the text from being
  // joined to the dialog's directory.
  bool absolute =
      !ansi.empty() && (ansi[0] == '/' || ansi[0] == '\\' || (ansi.size() >= 2 && ansi[1] == ':'));
  // NativePath takes an ANSI path, so the native directory is converted before the typed text is
  // added to it.
  std::string joined = absolute ? ansi : Utf8ToAnsi(fd.dir) + (fd.dir == "/" ? "" : "/") + ansi;
  std::string native = NativePath(joined);
  if (native.empty()) return {};
  // A result that is still relative is taken from the process's working directory, not from
  // fd.dir.
  if (native[0] != '/') native = Join(CurrentDirectory(), native);
  return Normal(native);
}

// The template may be the program's own, so the real style of the list decides whether it can be
// asked for several selections.
bool IsMultiList(HWND list) {
  LONG_PTR style = GetWindowLong(list, GWL_STYLE);
  return (style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
}

void FillFiles(HWND dlg, FileDialog& fd) {
  HWND list = GetDlgItem(dlg, lst1);
  if (!list) return;
  // Emptied before each fill, since the function runs again after every change of directory or
  // filter.
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  std::vector<std::string> files;
  ReadDirectory(fd.dir, &files, nullptr);
  for (const std::string& f : files)
    if (MatchesAny(fd.pattern, f))
      SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.c_str()));
}

// Lists the path from the root down and then the subdirectories, two blanks deeper per level. For
// "/home/user" holding "docs" the entries are "/", "home" after 2 blanks, "user" after 4 and
// "docs" after 6, with targets "/", "/home", "/home/user" and "/home/user/docs".
void FillDirectories(HWND dlg, FileDialog& fd) {
  fd.dirTargets.clear();
  HWND list = GetDlgItem(dlg, lst2);
  std::vector<std::string> parts;
  // The first part of an absolute path is "/" itself, which has its own entry below.
  for (const auto& part : std::filesystem::path(fd.dir))
    if (part != "/" && !part.empty()) parts.push_back(part.string());
  std::vector<std::pair<std::string, std::string>> entries;  // text, target
  entries.emplace_back("/", "/");
  std::string path = "/";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    path = Join(path, parts[i]);
    entries.emplace_back(std::string(2 * (i + 1), ' ') + Utf8ToAnsi(parts[i]), path);
  }
  // Taken before the subdirectories are added, so it is the entry of the dialog's own directory,
  // the one to select.
  std::size_t current = entries.size() - 1;
  std::vector<std::pair<std::string, std::string>> subdirs;
  ReadDirectory(fd.dir, nullptr, &subdirs);
  for (const auto& [ansi, utf8] : subdirs)
    entries.emplace_back(std::string(2 * (parts.size() + 1), ' ') + ansi, Join(fd.dir, utf8));
  if (!list) {
    for (auto& e : entries) fd.dirTargets.push_back(e.second);
    return;
  }
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    fd.dirTargets.push_back(entries[i].second);
    LRESULT at =
        SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entries[i].first.c_str()));
    // A sorted list box may place the text elsewhere than at position `i`, so the index into
    // dirTargets travels with the item; OnDirectoryChosen reads it back.
    if (at >= 0) SendMessage(list, LB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(i));
    if (i == current && at >= 0) SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(at), 0);
  }
}

// The character after the prefix must be a slash: root "/mnt/c" covers "/mnt/c/docs" but not
// "/mnt/cd". `dir` has to be normalised already, whereas the root is normalised here.
bool UnderRoot(const std::string& dir, const std::string& root) {
  if (root.empty()) return false;
  std::string r = Normal(root);
  if (r == "/") return true;
  return dir == r ||
         (dir.size() > r.size() && dir.compare(0, r.size(), r) == 0 && dir[r.size()] == '/');
}

void FillDrives(HWND dlg, FileDialog& fd) {
  fd.drives.clear();
  HWND combo = GetDlgItem(dlg, cmb2);
  if (combo) SendMessage(combo, CB_RESETCONTENT, 0, 0);
  std::vector<std::pair<std::string, char>> entries{{"/", 0}};
  // Entry 0, the "/" line, is selected unless a drive covers the directory.
  int best = 0;
  std::size_t bestLength = 0;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    std::string root = DriveRoot(letter);
    if (root.empty()) continue;
    entries.emplace_back(
        std::string(1, static_cast<char>(letter - 'A' + 'a')) + ": " + Utf8ToAnsi(root), letter);
    std::string r = Normal(root);
    // The longest root wins: with drives at "/mnt" and "/mnt/data", the directory "/mnt/data/x"
    // selects the second (9 characters against 4). Of two equal roots the earlier letter stays.
    if (UnderRoot(fd.dir, r) && r.size() > bestLength) {
      best = static_cast<int>(entries.size()) - 1;
      bestLength = r.size();
    }
  }
  for (auto& e : entries) {
    // OnDriveChosen looks the letter up by combo position, so entries must be stored and added in
    // the same order.
    fd.drives.push_back(e.second);
    if (combo) SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(e.first.c_str()));
  }
  if (combo) SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(best), 0);
}

// The single way to move the dialog. fd.dir is set first because the three fill functions read it;
// fd.pattern must be set already. A path that is not a directory changes nothing, and the
// process's working directory is left alone.
void ChangeDirectory(HWND dlg, FileDialog& fd, const std::string& native) {
  if (!IsDirectory(native)) return;
  fd.dir = Normal(native);
  SetDlgItemText(dlg, stc1, Utf8ToAnsi(fd.dir).c_str());
  FillFiles(dlg, fd);
  FillDirectories(dlg, fd);
  FillDrives(dlg, fd);
}

// The counterpart of SplitNames: a name with a blank must come back from the edit text as one
// name.
std::string QuotedIfBlank(const std::string& name) {
  return name.find(' ') == std::string::npos ? name : "\"" + name + "\"";
}

// The names of a multi-select edit text: blank-separated, with double
// quotes around a name that holds blanks.
std::vector<std::string> SplitNames(const std::string& text) {
  std::vector<std::string> names;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    if (i >= text.size()) break;
    std::string name;
    if (text[i] == '"') {
      // A missing closing quote lets the name run to the end of the text.
      std::size_t end = text.find('"', i + 1);
      if (end == std::string::npos) end = text.size();
      name = text.substr(i + 1, end - i - 1);
      // Steps over the closing quote. Without one, `i` ends at size + 1, which stops both loops.
      i = end + 1;
    } else {
      std::size_t end = text.find(' ', i);
      if (end == std::string::npos) end = text.size();
      name = text.substr(i, end - i);
      i = end;
    }
    if (!name.empty()) names.push_back(name);
  }
  return names;
}

// Copies the list selection into the edit field, since OnOk reads nothing but that field.
void SelectionToEdit(HWND dlg, FileDialog& fd) {
  HWND list = GetDlgItem(dlg, lst1);
  if (!list) return;
  auto textAt = [&](int index) {
    LRESULT n = SendMessage(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (n < 0) return std::string();
    // LB_GETTEXTLEN does not count the NUL that LB_GETTEXT writes, hence one byte more; the resize
    // below removes it.
    std::string s(static_cast<std::size_t>(n) + 1, '\0');
    SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(s.data()));
    s.resize(strnlen(s.c_str(), s.size()));
    return s;
  };
  if (fd.multi && IsMultiList(list)) {
    LRESULT count = SendMessage(list, LB_GETCOUNT, 0, 0);
    std::string joined;
    for (int i = 0; i < count; ++i) {
      // A positive answer means selected; 0 is unselected and a negative value an error.
      if (SendMessage(list, LB_GETSEL, static_cast<WPARAM>(i), 0) <= 0) continue;
      if (!joined.empty()) joined += ' ';
      joined += QuotedIfBlank(textAt(i));
    }
    SetDlgItemText(dlg, edt1, joined.c_str());
    return;
  }
  LRESULT sel = SendMessage(list, LB_GETCURSEL, 0, 0);
  // With no selection the answer is negative, and what the user typed stays.
  if (sel >= 0) SetDlgItemText(dlg, edt1, textAt(static_cast<int>(sel)).c_str());
}

std::string LastComponent(const std::string& path) {
  std::size_t cut = path.find_last_of('/');
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// "/a.txt" gives "/", since cutting at the slash would leave nothing, and a name without a slash
// gives ".".
std::string Parent(const std::string& path) {
  std::size_t cut = path.find_last_of('/');
  if (cut == std::string::npos) return ".";
  return cut == 0 ? std::string("/") : path.substr(0, cut);
}

// Shows why the input was not accepted and keeps the dialog open. The whole edit text is then
// selected, so that the next key typed replaces it; the range 0 to 0xFFFF is packed into lParam.
void Refuse(HWND dlg, const std::string& text, UINT style = MB_OK | MB_ICONEXCLAMATION) {
  DialogMessage(dlg, text, style);
  if (HWND edit = GetDlgItem(dlg, edt1)) {
    SetFocus(edit);
    SendMessage(edit, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
  }
}

// Writes the result into the caller's structure. False (with the error
// set and the dialog ended) when lpstrFile is too small.
bool StoreResult(HWND dlg, FileDialog& fd, const std::string& result, WORD offset, WORD extension,
                 const std::string& title) {
  OPENFILENAME& ofn = *fd.ofn;
  // The NUL needs room too: a result of 8 bytes does not fit nMaxFile 8. The needed size, here 9,
  // then goes into the first two bytes of lpstrFile as a WORD, capped at 65535.
  if (result.size() + 1 > ofn.nMaxFile) {
    if (ofn.lpstrFile && ofn.nMaxFile >= 2) {
      WORD need = static_cast<WORD>(std::min<std::size_t>(result.size() + 1, 0xFFFF));
      std::memcpy(ofn.lpstrFile, &need, sizeof need);
    }
    SetLastError(FNERR_BUFFERTOOSMALL);
    // This value is neither IDOK nor -1, so RunFileDialog returns FALSE and leaves the error set
    // above as it is.
    EndDialog(dlg, kEndedWithError);
    return false;
  }
  CopyOut(ofn.lpstrFile, ofn.nMaxFile, result);
  ofn.nFileOffset = offset;
  ofn.nFileExtension = extension;
  // Several names have no single title, so AcceptMany passes an empty one and the caller's title
  // buffer is left untouched.
  if (!title.empty() || !fd.multi) CopyOut(ofn.lpstrFileTitle, ofn.nMaxFileTitle, title);
  // Only a box the user can see may change OFN_READONLY; with the box hidden the caller's flag
  // stays as given.
  if (GetDlgItem(dlg, chx1) && IsWindowVisible(GetDlgItem(dlg, chx1))) {
    if (IsChecked(dlg, chx1))
      ofn.Flags |= OFN_READONLY;
    else
      ofn.Flags &= ~OFN_READONLY;
  }
  if (HWND types = GetDlgItem(dlg, cmb1)) {
    LRESULT sel = SendMessage(types, CB_GETCURSEL, 0, 0);
    // The reverse of InitialFilter: slot 0 is reported as 1, or as 0 when it holds the custom
    // filter.
    if (sel >= 0) ofn.nFilterIndex = static_cast<DWORD>(fd.customFilter ? sel : sel + 1);
  }
  return true;
}

// A name typed alone: a wildcard pattern, a directory, or the file.
void AcceptSingle(HWND dlg, FileDialog& fd, const std::string& text) {
  OPENFILENAME& ofn = *fd.ofn;
  if (HasWildcard(text)) {
    std::size_t cut = text.find_last_of("/\\");
    if (cut != std::string::npos) {
      std::string dir = Resolve(fd, text.substr(0, cut + 1));
      if (!IsDirectory(dir)) {
        Refuse(dlg, text + "\nDer Pfad existiert nicht.");
        return;
      }
      fd.dir = Normal(dir);
    }
    fd.pattern = cut == std::string::npos ? text : text.substr(cut + 1);
    SetDlgItemText(dlg, edt1, fd.pattern.c_str());
    // Called even when the directory is the same, because the file list has to be read again with
    // the new pattern.
    ChangeDirectory(dlg, fd, fd.dir);
    return;
  }
  std::string native = Resolve(fd, text);
  if (native.empty()) {
    Refuse(dlg, text + "\nDer Dateiname ist ungültig.");
    return;
  }
  // A directory is entered, not returned; the dialog goes on with the pattern back in the edit
  // field.
  if (IsDirectory(native)) {
    ChangeDirectory(dlg, fd, native);
    SetDlgItemText(dlg, edt1, fd.pattern.c_str());
    return;
  }
  std::string defExt = BoundedText(ofn.lpstrDefExt, 3);
  // The default extension, at most 3 characters, is added only to a name without a dot: "report"
  // becomes "report.txt" for "txt". When opening, a file that exists exactly as typed is
  // preferred; when saving, the extension is added regardless.
  if (LastComponent(native).find('.') == std::string::npos && !defExt.empty() &&
      (fd.save || !IsFile(native)))
    native = NativePath(Utf8ToAnsi(native) + "." + defExt);
  // OFN_NOVALIDATE switches off all the checks and questions that follow. They run from the path
  // to the file, so that the user is told of the first thing that is wrong.
  bool validate = !(ofn.Flags & OFN_NOVALIDATE);
  std::string shown = Utf8ToAnsi(native);
  bool exists = IsFile(native);
  // OFN_FILEMUSTEXIST alone is enough for this test, so a wrong directory is reported as such and
  // not as a missing file.
  if (validate && (ofn.Flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) &&
      !IsDirectory(Parent(native))) {
    Refuse(
        dlg,
        shown +
            "\nDer Pfad existiert nicht.\nÜberprüfen Sie, ob der richtige Pfad angegeben wurde.");
    return;
  }
  if (validate && (ofn.Flags & OFN_FILEMUSTEXIST) && !exists) {
    Refuse(dlg, shown +
                    "\nDie Datei wurde nicht gefunden.\nÜberprüfen Sie, ob der richtige Pfad und "
                    "Dateiname angegeben wurden.");
    return;
  }
  // Any answer but Yes returns without EndDialog, so the user can go on editing the name.
  if (validate && !fd.save && (ofn.Flags & OFN_CREATEPROMPT) && !exists &&
      DialogMessage(dlg, shown + "\nDiese Datei existiert nicht.\nSoll sie erstellt werden?",
                    MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  if (validate && exists && (ofn.Flags & OFN_NOREADONLYRETURN) &&
      access(native.c_str(), W_OK) != 0) {
    Refuse(dlg, shown + "\nDie Datei ist schreibgeschützt.\nGeben Sie einen anderen Namen an.");
    return;
  }
  if (validate && fd.save && (ofn.Flags & OFN_OVERWRITEPROMPT) && exists &&
      DialogMessage(dlg, shown + " existiert bereits.\nMöchten Sie die Datei ersetzen?",
                    MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
    return;

  std::string name = Utf8ToAnsi(LastComponent(native));
  // Offsets count from the start of the returned path. For "/home/user/a.txt" (16 characters, name
  // 5) nFileOffset is 11; the dot is at 1 in the name, so nFileExtension is 11 + 1 + 1 = 13.
  // Without a dot it points at the closing NUL.
  WORD offset = static_cast<WORD>(std::min<std::size_t>(shown.size() - name.size(), 0xFFFF));
  std::size_t dot = name.find_last_of('.');
  WORD extension = static_cast<WORD>(
      std::min<std::size_t>(dot == std::string::npos ? shown.size() : offset + dot + 1, 0xFFFF));
  // Compared without regard to case. A name without an extension, or a caller without a default
  // one, clears the flag.
  if (!defExt.empty() && dot != std::string::npos &&
      lstrcmpi(name.substr(dot + 1).c_str(), defExt.c_str()) != 0)
    ofn.Flags |= OFN_EXTENSIONDIFFERENT;
  else
    ofn.Flags &= ~OFN_EXTENSIONDIFFERENT;
  if (!StoreResult(dlg, fd, shown, offset, extension, name)) return;
  // The hook gets the structure with the result already in it, so StoreResult must come first. A
  // nonzero answer keeps the dialog open, with gLastChosen unchanged.
  if (HookOf(fd) && CallHook(HookOf(fd), dlg, FileOkMessage(), 0, reinterpret_cast<LPARAM>(fd.ofn)))
    return;
  gLastChosen = {shown};
  // The typed path may lead out of the directory shown; RunFileDialog makes this one the working
  // directory.
  fd.dir = Normal(Parent(native));
  EndDialog(dlg, IDOK);
}

void AcceptMany(HWND dlg, FileDialog& fd, const std::vector<std::string>& names) {
  OPENFILENAME& ofn = *fd.ofn;
  std::vector<std::string> chosen;
  std::string dirAnsi = Utf8ToAnsi(fd.dir);
  std::string result = dirAnsi;
  for (const std::string& typed : names) {
    std::string native = Resolve(fd, typed);
    std::string shown = Utf8ToAnsi(native);
    // The result has room for one directory only, so each name must resolve to a file directly in
    // fd.dir.
    if (native.empty() || HasWildcard(typed) || Parent(native) != fd.dir) {
      Refuse(dlg, typed + "\nDer Dateiname ist ungültig.");
      return;
    }
    if (!(ofn.Flags & OFN_NOVALIDATE) && (ofn.Flags & OFN_FILEMUSTEXIST) && !IsFile(native)) {
      Refuse(dlg, shown +
                      "\nDie Datei wurde nicht gefunden.\nÜberprüfen Sie, ob der richtige Pfad und "
                      "Dateiname angegeben wurden.");
      return;
    }
    chosen.push_back(shown);
    result += ' ';
    result += Utf8ToAnsi(LastComponent(native));
  }
  // Points at the first name, past the directory and one blank: 10 + 1 = 11 for "/home/user". The
  // extension offset is 0, as it would fit only one name.
  WORD offset = static_cast<WORD>(std::min<std::size_t>(dirAnsi.size() + 1, 0xFFFF));
  if (!StoreResult(dlg, fd, result, offset, 0, "")) return;
  if (HookOf(fd) && CallHook(HookOf(fd), dlg, FileOkMessage(), 0, reinterpret_cast<LPARAM>(fd.ofn)))
    return;
  gLastChosen = chosen;
  EndDialog(dlg, IDOK);
}

void OnOk(HWND dlg, FileDialog& fd) {
  std::string text = Trim(ItemText(dlg, edt1));
  if (text.empty()) {
    MessageBeep(0);
    return;
  }
  // The whole text is tried as one file first, so an existing "my file.txt" typed without quotes
  // is not split at its blank.
  if (fd.multi && text.find_first_of(" \"") != std::string::npos && !IsFile(Resolve(fd, text))) {
    std::vector<std::string> names = SplitNames(text);
    if (names.size() > 1) {
      AcceptMany(dlg, fd, names);
      return;
    }
    // A single name in quotes goes on without them.
    if (names.size() == 1) text = names[0];
  }
  AcceptSingle(dlg, fd, text);
}

void OnFilterChanged(HWND dlg, FileDialog& fd) {
  LRESULT sel = SendDlgItemMessage(dlg, cmb1, CB_GETCURSEL, 0, 0);
  if (sel < 0 || static_cast<std::size_t>(sel) >= fd.filters.size()) return;
  fd.pattern = fd.filters[static_cast<std::size_t>(sel)].second;
  std::string text = Trim(ItemText(dlg, edt1));
  // A file name the user has typed survives the change of filter; only an empty field or an old
  // pattern is replaced.
  if (text.empty() || HasWildcard(text)) SetDlgItemText(dlg, edt1, fd.pattern.c_str());
  FillFiles(dlg, fd);
}

void OnDirectoryChosen(HWND dlg, FileDialog& fd) {
  LRESULT sel = SendDlgItemMessage(dlg, lst2, LB_GETCURSEL, 0, 0);
  if (sel < 0) return;
  LRESULT index = SendDlgItemMessage(dlg, lst2, LB_GETITEMDATA, static_cast<WPARAM>(sel), 0);
  // An error from the list comes back as a negative number and ends here too.
  if (index < 0 || static_cast<std::size_t>(index) >= fd.dirTargets.size()) return;
  ChangeDirectory(dlg, fd, fd.dirTargets[static_cast<std::size_t>(index)]);
}

void OnDriveChosen(HWND dlg, FileDialog& fd) {
  LRESULT sel = SendDlgItemMessage(dlg, cmb2, CB_GETCURSEL, 0, 0);
  if (sel < 0 || static_cast<std::size_t>(sel) >= fd.drives.size()) return;
  char letter = fd.drives[static_cast<std::size_t>(sel)];
  std::string root = letter ? DriveRoot(letter) : std::string("/");
  // A letter that no longer has a root gives an empty path, which is no directory, so the choice
  // has no effect.
  if (IsDirectory(root)) ChangeDirectory(dlg, fd, root);
}

BOOL OnCommand(HWND dlg, FileDialog& fd, WPARAM wParam, LPARAM lParam) {
  WORD code = CommandCode(lParam);
  switch (CommandId(wParam)) {
    case IDOK:
      OnOk(dlg, fd);
      return TRUE;
    case IDCANCEL:
      EndDialog(dlg, IDCANCEL);
      return TRUE;
    case pshHelp:
      // The owner learns of the help button through the registered message, with the dialog's
      // handle in wParam and the structure in lParam.
      if (fd.ofn->hwndOwner)
        SendMessage(fd.ofn->hwndOwner, HelpMessage(), dlg.Value(),
                    reinterpret_cast<LPARAM>(fd.ofn));
      return TRUE;
    case lst1:
      if (code == LBN_SELCHANGE) SelectionToEdit(dlg, fd);
      if (code == LBN_DBLCLK) {
        // The edit field must hold the clicked name before OnOk reads it.
        SelectionToEdit(dlg, fd);
        OnOk(dlg, fd);
      }
      return TRUE;
    case lst2:
      if (code == LBN_DBLCLK) OnDirectoryChosen(dlg, fd);
      return TRUE;
    case cmb1:
      if (code == CBN_SELCHANGE) OnFilterChanged(dlg, fd);
      return TRUE;
    case cmb2:
      if (code == CBN_SELCHANGE) OnDriveChosen(dlg, fd);
      return TRUE;
    default:
      return FALSE;
  }
}

// Tries the directory part of lpstrFile, then lpstrInitialDir, then the working directory.
// `nameOut` gets what belongs in the edit field: "docs\*.txt" with an existing "docs" leaves
// "*.txt", while a directory that does not exist leaves the whole text.
std::string StartDirectory(FileDialog& fd, std::string* nameOut) {
  const OPENFILENAME& ofn = *fd.ofn;
  std::string file = ofn.lpstrFile ? BoundedText(ofn.lpstrFile, ofn.nMaxFile) : std::string();
  std::size_t cut = file.find_last_of("/\\");
  if (cut != std::string::npos && !HasWildcard(file.substr(0, cut))) {
    std::string dir = NativePath(file.substr(0, cut + 1));
    if (IsDirectory(dir)) {
      *nameOut = file.substr(cut + 1);
      return dir[0] == '/' ? dir : Join(CurrentDirectory(), dir);
    }
  }
  *nameOut = file;
  std::string initial = BoundedText(ofn.lpstrInitialDir, _MAX_PATH);
  if (!initial.empty()) {
    std::string dir = NativePath(initial);
    if (IsDirectory(dir)) return dir[0] == '/' ? dir : Join(CurrentDirectory(), dir);
  }
  return CurrentDirectory();
}

BOOL OnInitDialog(HWND dlg, FileDialog& fd) {
  OPENFILENAME& ofn = *fd.ofn;
  if (ofn.lpstrTitle) SetWindowText(dlg, BoundedText(ofn.lpstrTitle, 256).c_str());
  ParseFilters(fd);
  std::string name;
  fd.dir = Normal(StartDirectory(fd, &name));
  int filter = InitialFilter(fd);
  fd.pattern = filter >= 0 ? fd.filters[static_cast<std::size_t>(filter)].second : "*.*";
  // A pattern in lpstrFile takes precedence over the masks of the chosen filter, although cmb1
  // still shows that filter.
  if (HasWildcard(name)) {
    fd.pattern = name;
    name.clear();
  }
  if (HWND types = GetDlgItem(dlg, cmb1)) {
    for (const auto& f : fd.filters)
      SendMessage(types, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.first.c_str()));
    if (filter >= 0) SendMessage(types, CB_SETCURSEL, static_cast<WPARAM>(filter), 0);
  }
  SetDlgItemText(dlg, edt1, name.empty() ? fd.pattern.c_str() : name.c_str());
  // Fills the directory text and all lists, so fd.dir and fd.pattern have to be final by now.
  ChangeDirectory(dlg, fd, fd.dir);
  if (ofn.Flags & OFN_HIDEREADONLY) ShowItem(dlg, chx1, false);
  if (GetDlgItem(dlg, chx1))
    CheckDlgButton(dlg, chx1, (ofn.Flags & OFN_READONLY) ? BST_CHECKED : 0);
  if (!(ofn.Flags & OFN_SHOWHELP)) ShowItem(dlg, pshHelp, false);
  // The hook comes last, when the controls are filled and it can change them. Its answer becomes
  // that of WM_INITDIALOG, where FALSE says that the hook has set the focus itself.
  if (HookOf(fd))
    return static_cast<BOOL>(
        CallHook(HookOf(fd), dlg, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(fd.ofn)));
  return TRUE;
}

// Owner-drawn lists of a program's template that keep their strings are
// drawn as plain text lines.
BOOL OnDrawItem(LPARAM lParam) {
  auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
  if (!item || (item->CtlType != ODT_LISTBOX && item->CtlType != ODT_COMBOBOX)) return FALSE;
  bool combo = item->CtlType == ODT_COMBOBOX;
  char text[kMaxNameLength + 64] = {};
  // An empty list is drawn with item -1; then only the background is painted and no text is
  // fetched.
  if (static_cast<int>(item->itemID) >= 0) {
    LRESULT n =
        SendMessage(item->hwndItem, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, item->itemID, 0);
    // A text that does not fit with its NUL is not fetched at all, and the line stays blank.
    if (n >= 0 && static_cast<std::size_t>(n) < sizeof text)
      SendMessage(item->hwndItem, combo ? CB_GETLBTEXT : LB_GETTEXT, item->itemID,
                  reinterpret_cast<LPARAM>(text));
  }
  bool selected = (item->itemState & ODS_SELECTED) != 0;
  // A system colour number plus 1 stands for a brush in FillRect, so no brush is created or
  // deleted.
  FillRect(item->hDC, &item->rcItem,
           HBRUSH(static_cast<WORD>((selected ? COLOR_HIGHLIGHT : COLOR_WINDOW) + 1)));
  SetBkMode(item->hDC, TRANSPARENT);
  SetTextColor(item->hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  TextOut(item->hDC, item->rcItem.left + 2, item->rcItem.top, text, lstrlen(text));
  return TRUE;
}

BOOL CALLBACK FileDialogProc(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* fd = reinterpret_cast<FileDialog*>(lParam);
    // Must come before OnInitDialog: filling the controls can send notifications back into this
    // procedure, which need the entry.
    gDialogs[dlg.Value()] = fd;
    return OnInitDialog(dlg, *fd);
  }
  auto it = gDialogs.find(dlg.Value());
  // Messages that arrive before WM_INITDIALOG have no state yet and get the default handling.
  if (it == gDialogs.end()) return FALSE;
  FileDialog& fd = *it->second;
  // The hook sees each message first, and a nonzero answer ends the handling here. That may
  // include WM_DESTROY, so RunFileDialog removes the entry as well.
  if (HookOf(fd) && CallHook(HookOf(fd), dlg, message, wParam, lParam)) return TRUE;
  switch (message) {
    case WM_COMMAND:
      return OnCommand(dlg, fd, wParam, lParam);
    case WM_DRAWITEM:
      return OnDrawItem(lParam);
    case WM_DESTROY:
      gDialogs.erase(dlg.Value());
      return FALSE;
    default:
      return FALSE;
  }
}

BOOL RunFileDialog(LPOPENFILENAME ofn, bool save) {
  // After a plain cancel the error must read 0, which is how the program tells it from a failure.
  SetLastError(0);
  if (!ofn) {
    SetLastError(CDERR_INITIALIZATION);
    return FALSE;
  }
  if (ofn->lStructSize != sizeof(OPENFILENAME) && ofn->lStructSize != kOpenFileNameWin16Size) {
    SetLastError(CDERR_STRUCTSIZE);
    return FALSE;
  }
  if (!ofn->lpstrFile || ofn->nMaxFile == 0) {
    SetLastError(CDERR_INITIALIZATION);
    return FALSE;
  }
  if ((ofn->Flags & OFN_ENABLEHOOK) && !ofn->lpfnHook) {
    SetLastError(CDERR_NOHOOK);
    return FALSE;
  }
  // Multiple selection exists for opening only; the flag is ignored when saving.
  bool multi = !save && (ofn->Flags & OFN_ALLOWMULTISELECT);
  TemplateChoice tmpl;
  LPCSTR defaultName = save ? kSaveTemplate : multi ? kOpenMultiTemplate : kOpenTemplate;
  // With OFN_ENABLETEMPLATEHANDLE, hInstance holds the global block of the template and not an
  // instance, so the same field is passed in both roles.
  if (DWORD error =
          ChooseTemplate((ofn->Flags & OFN_ENABLETEMPLATE) != 0,
                         (ofn->Flags & OFN_ENABLETEMPLATEHANDLE) != 0, ofn->hInstance,
                         ofn->lpTemplateName, HGLOBAL(ofn->hInstance.Value()), defaultName, tmpl)) {
    SetLastError(error);
    return FALSE;
  }
  auto fd = std::make_unique<FileDialog>();
  fd->ofn = ofn;
  fd->save = save;
  fd->multi = multi;
  int result;
  try {
    result = RunModal(tmpl, ofn->hwndOwner, FileDialogProc, reinterpret_cast<LPARAM>(fd.get()));
  } catch (...) {
    // An exception can leave before WM_DESTROY was handled; without this, gDialogs would keep a
    // pointer to the FileDialog that is about to be freed.
    std::erase_if(gDialogs, [&](const auto& e) { return e.second == fd.get(); });
    throw;
  }
  std::erase_if(gDialogs, [&](const auto& e) { return e.second == fd.get(); });
  if (result == IDOK) {
    if (!(ofn->Flags & OFN_NOCHANGEDIR)) _chdir(Utf8ToAnsi(fd->dir).c_str());
    return TRUE;
  }
  // Only a dialog that could not be run gives -1. Cancel keeps the error at 0, and a buffer that
  // was too small keeps the code from StoreResult.
  if (result == -1) SetLastError(CDERR_DIALOGFAILURE);
  return FALSE;
}

}  // namespace

}  // namespace platform::commdlg

BOOL GetOpenFileName(LPOPENFILENAME ofn) {
  return platform::commdlg::RunFileDialog(ofn, false);
}

BOOL GetSaveFileName(LPOPENFILENAME ofn) {
  return platform::commdlg::RunFileDialog(ofn, true);
}

// Returns 0 on success, -1 for a path without a usable name, or else the size needed.
// "C:\DOCS\A.TXT" gives "A.TXT", which needs 6 bytes, so a size of 5 returns 6 and writes nothing.
short GetFileTitle(LPCSTR path, LPSTR title, WORD size) {
  if (!path) return -1;
  std::string p = platform::commdlg::BoundedText(path, _MAX_PATH);
  // The colon counts as a separator too, so "C:A.TXT" also gives "A.TXT".
  std::size_t cut = p.find_last_of("/\\:");
  std::string name = cut == std::string::npos ? p : p.substr(cut + 1);
  if (name.empty() || name.find_first_of("*?") != std::string::npos) return -1;
  if (name.size() + 1 > size || !title) return static_cast<short>(name.size() + 1);
  platform::commdlg::CopyOut(title, size, name);
  return 0;
}
