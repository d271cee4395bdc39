// LB_DIR and CB_DIR: the names of a directory that match a DOS wildcard
// pattern, with "[name]" for subdirectories and "[-x-]" for drives. The
// pattern's directory goes through the layer's one path function; the
// last part is matched without regard to case, with '*' and '?'.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kernel_paths.h"
#include "kernel_text.h"
#include "platform/user/listbox_internal.h"
#include "user_lists.h"

namespace platform::user {

namespace {

// Files and directories count together towards this cap, and reading stops once it is reached.
constexpr std::size_t kMaxNames = 32767;
// Measured in bytes of the converted name; longer names are skipped, not cut.
constexpr std::size_t kMaxNameLength = 255;

}  // namespace

LRESULT ListDirectory(HWND hwnd, UINT attributes, LPCSTR pattern) {
  std::string spec = pattern && *pattern ? pattern : "*.*";
  std::size_t cut = spec.find_last_of("\\/:");
  // "C:\DATEN\*.QEL" splits into "C:\DATEN\" and "*.QEL". The separator stays with the directory,
  // so "C:*.TXT" still names drive "C:". A spec that ends in a separator leaves the mask empty and
  // falls back to "*.*".
  std::string dir = cut == std::string::npos ? std::string(".") : spec.substr(0, cut + 1);
  std::string mask = cut == std::string::npos ? spec : spec.substr(cut + 1);
  if (mask.empty()) mask = "*.*";
  std::string native = NativePath(dir);
  if (native.empty()) native = ".";
  DIR* d = opendir(native.c_str());
  if (!d) return LB_ERR;
  bool exclusive = (attributes & DDL_EXCLUSIVE) != 0;
  // DDL_EXCLUSIVE with DDL_DIRECTORY alone therefore lists no regular files.
  bool wantFiles =
      !exclusive || (attributes & (DDL_READONLY | DDL_ARCHIVE | DDL_HIDDEN | DDL_SYSTEM)) != 0;
  std::vector<std::string> files, dirs;
  while (dirent* e = readdir(d)) {
    if (files.size() + dirs.size() >= kMaxNames) break;
    std::string utf8 = e->d_name;
    if (utf8 == ".") continue;
    // The converted name is for matching and display only; stat and access need the original bytes
    // to find the file.
    std::string name = Utf8ToAnsi(utf8);
    if (name.empty() || name.size() > kMaxNameLength) continue;
    struct stat st {};
    if (stat((native + "/" + utf8).c_str(), &st) != 0) continue;
    bool hidden = name[0] == '.' && name != "..";
    if (S_ISDIR(st.st_mode)) {
      if (!(attributes & DDL_DIRECTORY) || (hidden && !(attributes & DDL_HIDDEN))) continue;
      if (name == ".." && (native == "/" || native.empty())) continue;
      // Directories skip the mask: "*.QEL" still lists the subdirectories.
      dirs.push_back("[" + name + "]");
      continue;
    }
    if (!S_ISREG(st.st_mode) || !wantFiles) continue;
    if (hidden && !(attributes & DDL_HIDDEN)) continue;
    bool readOnly = access((native + "/" + utf8).c_str(), W_OK) != 0;
    // With DDL_READONLY as the only file flag, writable files drop out; adding DDL_ARCHIVE, for
    // example, lets them back in.
    if (exclusive && (attributes & DDL_READONLY) && !readOnly &&
        !(attributes & (DDL_ARCHIVE | DDL_HIDDEN | DDL_SYSTEM)))
      continue;
    if (!MatchDosWildcard(mask, name)) continue;
    files.push_back(name);
  }
  closedir(d);
  auto byName = [](const std::string& a, const std::string& b) {
    return lstrcmpi(a.c_str(), b.c_str()) < 0;
  };
  std::sort(files.begin(), files.end(), byName);
  std::sort(dirs.begin(), dirs.end(), byName);
  // Stays LB_ERR when nothing is added, the same result as for a directory that cannot be opened.
  LRESULT last = LB_ERR;
  auto add = [&](const std::string& s) {
    LRESULT r = SendMessage(hwnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.c_str()));
    if (r >= 0) last = r;
  };
  for (const auto& f : files) add(f);
  for (const auto& s : dirs) add(s);
  if (attributes & DDL_DRIVES) add("[-c-]");
  return last;
}

}  // namespace platform::user
