// The registration database under HKEY_CLASSES_ROOT: a small table of OLE
// class names kept by the layer. Keys are paths of names separated by
// "\", each with a text value; "Package" is there from the start, and the
// OLE library adds every class a loaded object names. Open keys are
// handles of their own (2 and up; 1 is HKEY_CLASSES_ROOT).
#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "layer_log.h"
#include "platform/shellapi/shell_internal.h"
#include "shellapi.h"

namespace {

// Names compare without regard to case (Windows-1252 folding).
std::string Folded(const std::string& s) {
  std::string out = s;
  for (char& c : out) {
    unsigned char u = static_cast<unsigned char>(c);
    if ((u >= 'a' && u <= 'z') || (u >= 0xE0 && u <= 0xFE && u != 0xF7))
      c = static_cast<char>(u - 0x20);
  }
  return out;
}

struct Key {
  std::string path;  // as first written
  std::string value;
};

struct Registry {
  std::map<std::string, Key> keys;   // by folded path
  std::map<HKEY, std::string> open;  // handle -> folded path
  HKEY next = 2;
};

void AddKey(Registry& r, const std::string& path, const std::string& value) {
  std::string folded = Folded(path);
  auto it = r.keys.find(folded);
  if (it == r.keys.end()) r.keys[folded] = Key{path, value};
  // The parents exist too, with empty values.
  std::size_t cut = path.rfind('\\');
  if (cut != std::string::npos) {
    std::string parent = path.substr(0, cut);
    if (!r.keys.count(Folded(parent))) AddKey(r, parent, "");
  }
}

void Defaults(Registry& r) {
  AddKey(r, "Package", "Package");
  AddKey(r, "Package\\protocol\\StdFileEditing\\server", "packager");
  AddKey(r, "Package\\protocol\\StdFileEditing\\verb\\0", "&Aktivieren");
}

Registry& Reg() {
  static Registry r = [] {
    Registry fresh;
    Defaults(fresh);
    return fresh;
  }();
  return r;
}

// The folded path `key` names, or false for an unknown handle.
bool PathOf(HKEY key, std::string& path) {
  if (key == HKEY_CLASSES_ROOT) {
    path.clear();
    return true;
  }
  auto it = Reg().open.find(key);
  if (it == Reg().open.end()) return false;
  path = it->second;
  return true;
}

std::string Join(const std::string& base, LPCSTR sub) {
  std::string s = sub ? sub : "";
  while (!s.empty() && s.front() == '\\') s.erase(s.begin());
  while (!s.empty() && s.back() == '\\') s.pop_back();
  if (base.empty()) return Folded(s);
  if (s.empty()) return base;
  return base + "\\" + Folded(s);
}

}  // namespace

LONG RegOpenKey(HKEY key, LPCSTR subKey, HKEY* result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  std::string base;
  if (!PathOf(key, base)) return ERROR_BADKEY;
  std::string path = Join(base, subKey);
  if (!path.empty() && !Reg().keys.count(path)) return ERROR_BADKEY;
  if (path.empty()) {
    *result = HKEY_CLASSES_ROOT;
    return ERROR_SUCCESS;
  }
  HKEY handle = Reg().next++;
  Reg().open[handle] = path;
  *result = handle;
  return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
  if (key == HKEY_CLASSES_ROOT) return ERROR_SUCCESS;
  return Reg().open.erase(key) ? ERROR_SUCCESS : ERROR_BADKEY;
}

LONG RegEnumKey(HKEY key, DWORD index, LPSTR buffer, DWORD size) {
  std::string base;
  if (!PathOf(key, base)) return ERROR_BADKEY;
  if (!buffer || size == 0) return ERROR_INVALID_PARAMETER;
  std::string prefix = base.empty() ? "" : base + "\\";
  DWORD seen = 0;
  for (const auto& [folded, k] : Reg().keys) {
    if (folded.size() <= prefix.size() || folded.compare(0, prefix.size(), prefix) != 0) continue;
    if (folded.find('\\', prefix.size()) != std::string::npos) continue;
    if (seen++ != index) continue;
    std::string name = k.path.substr(prefix.size());
    std::size_t n = std::min<std::size_t>(name.size(), size - 1);
    std::memcpy(buffer, name.data(), n);
    buffer[n] = '\0';
    return ERROR_SUCCESS;
  }
  return ERROR_NO_MORE_ITEMS;
}

LONG RegQueryValue(HKEY key, LPCSTR subKey, LPSTR value, LONG* size) {
  std::string base;
  if (!PathOf(key, base)) return ERROR_BADKEY;
  if (!size || *size < 0) return ERROR_INVALID_PARAMETER;
  std::string path = Join(base, subKey);
  std::string text;
  if (!path.empty()) {
    auto it = Reg().keys.find(path);
    if (it == Reg().keys.end()) return ERROR_BADKEY;
    text = it->second.value;
  }
  if (!value) {
    *size = static_cast<LONG>(text.size() + 1);
    return ERROR_SUCCESS;
  }
  if (*size == 0) return ERROR_INVALID_PARAMETER;
  std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(*size) - 1);
  std::memcpy(value, text.data(), n);
  value[n] = '\0';
  *size = static_cast<LONG>(n + 1);
  return ERROR_SUCCESS;
}

namespace platform {

void RegisterOleClass(LPCSTR name, LPCSTR description) {
  if (!name || !*name || std::strchr(name, '\\')) return;
  if (std::strlen(name) > 255) return;
  AddKey(Reg(), name, description ? description : name);
}

namespace testing {
void ResetShell() {
  ResetDrops();
  Reg().keys.clear();
  Reg().open.clear();
  Reg().next = 2;
  Defaults(Reg());
}
}  // namespace testing

}  // namespace platform
