// Resources: the index over a resource image (the program's, compiled from
// res/noctil.rc, or one a test installs), LoadString, FindResource and the
// load/lock calls, and the decoders of the dialog, menu and accelerator
// layouts described in resource_formats.h.
//
// Every count, length and offset of an image is checked against its bytes;
// a damaged image is refused as a whole (the program's own gets an empty
// index and a log line) rather than read in part.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "byte_reader.h"
#include "kernel_resources.h"
#include "layer_log.h"
#include "resource_formats.h"

namespace platform {

// Written by tools/rc into the generated source of the res library.
extern const unsigned char kProgramResourceImage[];
extern const std::size_t kProgramResourceImageSize;

namespace {

// A dialog's menu, class or control text: an ordinal or a NUL-terminated
// text after its kind byte.
NameOrId ReadNameOrOrdinal(ByteReader& r) {
  NameOrId n;
  BYTE kind = r.U8();
  if (kind == kNameIsId) {
    n.isId = true;
    n.id = r.U16();
  } else if (kind == kNameIsText) {
    n.text = r.Sz();
  } else {
    r.Fail();
  }
  return n;
}

BYTE FoldCase(BYTE c) {
  if (c >= 'a' && c <= 'z') return static_cast<BYTE>(c - 0x20);
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<BYTE>(c - 0x20);
  return c;
}

bool SameTextIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (FoldCase(static_cast<BYTE>(a[i])) != FoldCase(static_cast<BYTE>(b[i]))) return false;
  return true;
}

// A resource key as stored in the image or as asked for by a caller.
struct Key {
  bool isId = false;
  WORD id = 0;
  std::string text;
};

// The caller's LPCSTR: a number below 0x10000, "#123", or a text.
std::optional<Key> KeyFromName(LPCSTR name) {
  Key k;
  if (IS_INTRESOURCE(name)) {
    k.isId = true;
    k.id = static_cast<WORD>(reinterpret_cast<std::uintptr_t>(name));
    return k;
  }
  std::string_view s(name);
  if (s.size() > 1 && s[0] == '#') {
    unsigned long v = 0;
    for (char c : s.substr(1)) {
      if (c < '0' || c > '9') return std::nullopt;
      v = v * 10 + static_cast<unsigned long>(c - '0');
      if (v > 0xFFFF) return std::nullopt;
    }
    k.isId = true;
    k.id = static_cast<WORD>(v);
    return k;
  }
  k.text = std::string(s);
  return k;
}

bool KeysMatch(const Key& stored, const Key& wanted) {
  if (stored.isId != wanted.isId) return false;
  return stored.isId ? stored.id == wanted.id : SameTextIgnoringCase(stored.text, wanted.text);
}

struct ResourceEntry {
  Key type;
  Key name;
  std::span<const BYTE> data;
};

struct StringEntry {
  WORD id;
  std::span<const BYTE> text;
};

struct Module {
  std::vector<BYTE> owned;           // a test's copy of its image; empty for the program's
  std::vector<StringEntry> strings;  // sorted by id
  std::vector<ResourceEntry> entries;
};

Key ReadKey(ByteReader& r) {
  Key k;
  BYTE kind = r.U8();
  if (kind == kNameIsId) {
    k.isId = true;
    k.id = r.U16();
  } else if (kind == kNameIsText) {
    auto bytes = r.Bytes(r.U16());
    k.text.assign(bytes.begin(), bytes.end());
  } else {
    r.Fail();
  }
  return k;
}

// Indexes `image` into `m`; false when any check fails.
bool IndexImage(std::span<const BYTE> image, Module& m, std::string& why) {
  ByteReader r(image);
  auto magic = r.Bytes(4);
  if (r.Failed() || std::memcmp(magic.data(), kResourceImageMagic, 4) != 0) {
    why = "bad magic";
    return false;
  }
  if (r.U16() != kResourceImageVersion) {
    why = "unknown version";
    return false;
  }
  DWORD stringCount = r.U32();
  // Each string takes at least 4 bytes, so the count is capped by the size.
  if (r.Failed() || stringCount > image.size() / 4) {
    why = "string count out of range";
    return false;
  }
  for (DWORD i = 0; i < stringCount && !r.Failed(); ++i) {
    WORD id = r.U16();
    auto text = r.Bytes(r.U16());
    m.strings.push_back({id, text});
  }
  DWORD resourceCount = r.U32();
  if (r.Failed() || resourceCount > image.size() / 10) {
    why = "resource count out of range or strings truncated";
    return false;
  }
  for (DWORD i = 0; i < resourceCount && !r.Failed(); ++i) {
    ResourceEntry e;
    e.type = ReadKey(r);
    e.name = ReadKey(r);
    e.data = r.Bytes(r.U32());
    m.entries.push_back(std::move(e));
  }
  if (r.Failed()) {
    why = "resources truncated";
    return false;
  }
  if (!r.AtEnd()) {
    why = "bytes after the last resource";
    return false;
  }
  std::stable_sort(m.strings.begin(), m.strings.end(),
                   [](const StringEntry& a, const StringEntry& b) { return a.id < b.id; });
  for (std::size_t i = 1; i < m.strings.size(); ++i)
    if (m.strings[i].id == m.strings[i - 1].id) {
      why = "string " + std::to_string(m.strings[i].id) + " twice";
      return false;
    }
  return true;
}

constexpr WORD kProgramInstanceValue = 1;

// A resource found by FindResource: the HRSRC value is its index + 1 here.
struct FoundResource {
  WORD instance;
  std::size_t entry;
};

// A loaded resource: the HGLOBAL value of LoadResource is the HRSRC value.
struct LoadedResource {
  std::vector<BYTE> copy;
  int usage = 0;
  int locks = 0;
};

struct ResourceState {
  std::map<WORD, std::unique_ptr<Module>> modules;
  std::unique_ptr<Module> savedProgram;  // while a test has replaced it
  WORD nextInstance = kProgramInstanceValue + 1;
  std::vector<FoundResource> found;
  std::map<WORD, LoadedResource> loaded;
};

ResourceState& State() {
  static ResourceState state;
  return state;
}

std::unique_ptr<Module> ModuleFromProgramImage() {
  auto m = std::make_unique<Module>();
  std::string why;
  if (!IndexImage({kProgramResourceImage, kProgramResourceImageSize}, *m, why)) {
    LayerLog("resources: the program's resource image is damaged (%s)", why.c_str());
    return std::make_unique<Module>();
  }
  return m;
}

// A module over its own copy of `image`; null, with a log line, when the
// image does not index.
std::unique_ptr<Module> ModuleFromImage(std::span<const BYTE> image) {
  auto m = std::make_unique<Module>();
  m->owned.assign(image.begin(), image.end());
  std::string why;
  if (!IndexImage(m->owned, *m, why)) {
    LayerLog("resources: image refused (%s)", why.c_str());
    return nullptr;
  }
  return m;
}

// Found and loaded handles refer to entries of a module; they die with it.
void ForgetHandlesOf(WORD instance) {
  auto& s = State();
  for (std::size_t i = 0; i < s.found.size(); ++i)
    if (s.found[i].instance == instance) {
      s.found[i].instance = 0;
      s.loaded.erase(static_cast<WORD>(i + 1));
    }
}

Module* FindModule(HINSTANCE instance, const char* call) {
  auto& s = State();
  WORD v = instance.Value();
  if (v == kProgramInstanceValue && !s.modules.count(v)) s.modules[v] = ModuleFromProgramImage();
  auto it = s.modules.find(v);
  if (it == s.modules.end()) {
    LayerLog("%s: unknown instance %u", call, v);
    return nullptr;
  }
  return it->second.get();
}

std::optional<std::size_t> FindEntry(const Module& m, LPCSTR type, LPCSTR name) {
  if (!type || !name) return std::nullopt;
  auto typeKey = KeyFromName(type);
  auto nameKey = KeyFromName(name);
  if (!typeKey || !nameKey) return std::nullopt;
  for (std::size_t i = 0; i < m.entries.size(); ++i)
    if (KeysMatch(m.entries[i].type, *typeKey) && KeysMatch(m.entries[i].name, *nameKey)) return i;
  return std::nullopt;
}

const ResourceEntry* EntryOf(HINSTANCE instance, HRSRC resource, const char* call) {
  auto& s = State();
  WORD v = resource.Value();
  if (v == 0 || v > s.found.size() || s.found[v - 1].instance == 0 ||
      s.found[v - 1].instance != instance.Value()) {
    LayerLog("%s: unknown resource handle %u", call, v);
    return nullptr;
  }
  Module* m = FindModule(instance, call);
  if (!m) return nullptr;
  return &m->entries[s.found[v - 1].entry];
}

LoadedResource* LoadedOf(HGLOBAL loaded, const char* call) {
  auto& s = State();
  auto it = s.loaded.find(loaded.Value());
  if (it == s.loaded.end()) {
    LayerLog("%s: unknown resource handle %u", call, loaded.Value());
    return nullptr;
  }
  return &it->second;
}

}  // namespace

HINSTANCE ProgramInstance() {
  return HINSTANCE(kProgramInstanceValue);
}

std::optional<std::span<const BYTE>> FindResourceData(HINSTANCE instance, LPCSTR type,
                                                      LPCSTR name) {
  Module* m = FindModule(instance, "FindResourceData");
  if (!m) return std::nullopt;
  auto i = FindEntry(*m, type, name);
  if (!i) return std::nullopt;
  return m->entries[*i].data;
}

bool ParseDialogTemplate(std::span<const BYTE> bytes, DialogTemplate& out) {
  ByteReader r(bytes);
  out = DialogTemplate{};
  out.style = r.U32();
  out.exStyle = r.U32();
  out.x = r.I16();
  out.y = r.I16();
  out.cx = r.I16();
  out.cy = r.I16();
  out.menu = ReadNameOrOrdinal(r);
  out.className = ReadNameOrOrdinal(r);
  out.caption = r.Sz();
  out.pointSize = r.U16();
  out.faceName = r.Sz();
  WORD count = r.U16();
  // An item takes at least 25 bytes; a count beyond that is damage.
  if (r.Failed() || count > bytes.size() / 25) return false;
  out.items.resize(count);
  for (auto& item : out.items) {
    item.x = r.I16();
    item.y = r.I16();
    item.cx = r.I16();
    item.cy = r.I16();
    item.id = r.U16();
    item.style = r.U32();
    item.exStyle = r.U32();
    item.className = r.Sz();
    item.text = ReadNameOrOrdinal(r);
  }
  return !r.Failed() && r.AtEnd();
}

namespace {

bool ParseMenuItems(ByteReader& r, std::size_t total, int depth,
                    std::vector<MenuItemTemplate>& out) {
  if (depth > kMaxMenuDepth) return false;
  WORD count = r.U16();
  // An item takes at least 5 bytes.
  if (r.Failed() || count > total / 5) return false;
  out.resize(count);
  for (auto& item : out) {
    item.flags = r.U16();
    item.id = r.U16();
    item.text = r.Sz();
    if (r.Failed()) return false;
    if ((item.flags & kMenuPopup) && !ParseMenuItems(r, total, depth + 1, item.items)) return false;
  }
  return !r.Failed();
}

}  // namespace

bool ParseMenuTemplate(std::span<const BYTE> bytes, MenuTemplate& out) {
  ByteReader r(bytes);
  out = MenuTemplate{};
  return ParseMenuItems(r, bytes.size(), 1, out.items) && r.AtEnd();
}

bool ParseAcceleratorTable(std::span<const BYTE> bytes, std::vector<AccelEntry>& out) {
  ByteReader r(bytes);
  out.clear();
  WORD count = r.U16();
  if (r.Failed() || count > bytes.size() / 5) return false;
  out.resize(count);
  for (auto& e : out) {
    e.flags = r.U8();
    e.key = r.U16();
    e.cmd = r.U16();
  }
  return !r.Failed() && r.AtEnd();
}

namespace testing {

HINSTANCE AddResourceModule(std::span<const BYTE> image) {
  auto& s = State();
  auto m = ModuleFromImage(image);
  if (!m) return HINSTANCE();
  while (s.modules.count(s.nextInstance) || s.nextInstance <= kProgramInstanceValue)
    ++s.nextInstance;
  WORD v = s.nextInstance++;
  s.modules[v] = std::move(m);
  return HINSTANCE(v);
}

void RemoveResourceModule(HINSTANCE instance) {
  if (instance.Value() == kProgramInstanceValue) return;
  ForgetHandlesOf(instance.Value());
  State().modules.erase(instance.Value());
}

bool ReplaceProgramResources(std::span<const BYTE> image) {
  auto& s = State();
  auto m = ModuleFromImage(image);
  if (!m) return false;
  ForgetHandlesOf(kProgramInstanceValue);
  auto& slot = s.modules[kProgramInstanceValue];
  if (!s.savedProgram) s.savedProgram = slot ? std::move(slot) : ModuleFromProgramImage();
  slot = std::move(m);
  return true;
}

void RestoreProgramResources() {
  auto& s = State();
  if (!s.savedProgram) return;
  ForgetHandlesOf(kProgramInstanceValue);
  s.modules[kProgramInstanceValue] = std::move(s.savedProgram);
}

}  // namespace testing

}  // namespace platform

using platform::FindModule;

int LoadString(HINSTANCE instance, UINT id, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  buffer[0] = '\0';
  platform::Module* m = FindModule(instance, "LoadString");
  if (!m || id > 0xFFFF) return 0;
  auto it =
      std::lower_bound(m->strings.begin(), m->strings.end(), static_cast<WORD>(id),
                       [](const platform::StringEntry& e, WORD wanted) { return e.id < wanted; });
  if (it == m->strings.end() || it->id != id) return 0;
  std::size_t n = std::min(it->text.size(), static_cast<std::size_t>(size - 1));
  if (n) std::memcpy(buffer, it->text.data(), n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

HRSRC FindResource(HINSTANCE instance, LPCSTR name, LPCSTR type) {
  platform::Module* m = FindModule(instance, "FindResource");
  if (!m) return HRSRC();
  auto i = platform::FindEntry(*m, type, name);
  if (!i) return HRSRC();
  auto& found = platform::State().found;
  for (std::size_t k = 0; k < found.size(); ++k)
    if (found[k].instance == instance.Value() && found[k].entry == *i)
      return HRSRC(static_cast<WORD>(k + 1));
  if (found.size() >= 0xFFFF) {
    platform::LayerLog("FindResource: out of resource handles");
    return HRSRC();
  }
  found.push_back({instance.Value(), *i});
  return HRSRC(static_cast<WORD>(found.size()));
}

HGLOBAL LoadResource(HINSTANCE instance, HRSRC resource) {
  const platform::ResourceEntry* e = platform::EntryOf(instance, resource, "LoadResource");
  if (!e) return HGLOBAL();
  auto& loaded = platform::State().loaded[resource.Value()];
  // The copy gets one 0 byte past the resource's end, so that a text read
  // from an RCDATA without its own terminator stops there; it also gives an
  // empty resource a pointer that is not NULL.
  if (loaded.usage++ == 0) {
    loaded.copy.assign(e->data.begin(), e->data.end());
    loaded.copy.push_back(0);
  }
  return HGLOBAL(resource.Value());
}

void* LockResource(HGLOBAL handle) {
  platform::LoadedResource* r = platform::LoadedOf(handle, "LockResource");
  if (!r) return nullptr;
  ++r->locks;
  return r->copy.data();
}

BOOL UnlockResource(HGLOBAL handle) {
  platform::LoadedResource* r = platform::LoadedOf(handle, "UnlockResource");
  if (!r) return TRUE;
  if (r->locks > 0) --r->locks;
  return r->locks > 0 ? TRUE : FALSE;
}

BOOL FreeResource(HGLOBAL handle) {
  platform::LoadedResource* r = platform::LoadedOf(handle, "FreeResource");
  if (!r) return TRUE;
  if (--r->usage <= 0) platform::State().loaded.erase(handle.Value());
  return FALSE;
}

DWORD SizeofResource(HINSTANCE instance, HRSRC resource) {
  const platform::ResourceEntry* e = platform::EntryOf(instance, resource, "SizeofResource");
  return e ? static_cast<DWORD>(e->data.size()) : 0;
}
