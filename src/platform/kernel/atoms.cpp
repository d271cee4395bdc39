// Atoms: the local table (AddAtom, FindAtom, DeleteAtom, GetAtomName) and
// the global one (the GlobalAtom calls). String atoms take the values
// 0xC000..0xFFFF with a count of AddAtom calls; integer atoms (MAKEINTATOM
// or the text "#n") are their own value and need no entry.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "kernel_memory.h"
#include "layer_log.h"
#include "memory_internal.h"

namespace platform {
namespace {

constexpr ATOM kFirstStringAtom = 0xC000;
// 0x4000 entries, so the highest index, 0x3FFF, gives atom 0xFFFF and still fits an ATOM.
constexpr std::size_t kMaxEntries = 0x10000 - kFirstStringAtom;
constexpr std::size_t kMaxNameLength = 255;

// Windows-1252 letters to lower case, for comparing names.
unsigned char FoldCase(unsigned char c) {
  // In both ranges the small letter lies 32 above its capital; 0xD7 is the multiplication sign and
  // has no case.
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 32);
  // These capitals lie outside the Latin-1 range and have their own distances: 0x8A folds to 0x9A,
  // but 0x9F to 0xFF. The case tables behind AnsiLower leave all four unchanged, so the two
  // foldings are not interchangeable.
  switch (c) {
    case 0x8A:
    case 0x8C:
    case 0x8E:
      return static_cast<unsigned char>(c + 16);
    case 0x9F:
      return 0xFF;
    default:
      return c;
  }
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (FoldCase(static_cast<unsigned char>(a[i])) != FoldCase(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// What a name argument stands for: an integer atom, a string, or nothing
// usable (0 or too large a number, an empty or too long text).
struct AtomName {
  enum class Kind { kInvalid, kInteger, kString } kind = Kind::kInvalid;
  ATOM integer = 0;
  // Points into the caller's string, so it is good only while that string lives; Add copies it
  // into the entry.
  std::string_view text;
};

AtomName ParseName(LPCSTR name) {
  AtomName result;
  auto value = reinterpret_cast<std::uintptr_t>(name);
  // A value below 0x10000 is a number in pointer form and must not be read as text. Null ends up
  // here and stays kInvalid.
  if (value < 0x10000) {
    if (value >= 1 && value <= kMaxIntAtom) {
      result.kind = AtomName::Kind::kInteger;
      result.integer = static_cast<ATOM>(value);
    }
    return result;
  }
  // Looks at no more than 256 bytes, enough to tell a name of 255 from one that is too long.
  std::string_view text(name, strnlen(name, kMaxNameLength + 1));
  if (text.empty() || text.size() > kMaxNameLength) return result;
  // A lone "#" is an ordinary string name, and so is "#12a", because of its letter.
  if (text[0] == '#' && text.size() > 1) {
    unsigned long number = 0;
    bool digits = true;
    for (std::size_t i = 1; i < text.size() && digits; ++i) {
      // The limit is tested after every digit, so a long run of digits cannot overflow `number`;
      // the name is rejected as soon as the value passes kMaxIntAtom.
      if (text[i] < '0' || text[i] > '9')
        digits = false;
      else if ((number = number * 10 + static_cast<unsigned>(text[i] - '0')) > kMaxIntAtom)
        return result;
    }
    if (digits) {
      // "#0" is all digits but no valid atom, so it is refused rather than stored as a string.
      if (number >= 1) {
        result.kind = AtomName::Kind::kInteger;
        result.integer = static_cast<ATOM>(number);
      }
      return result;
    }
  }
  result.kind = AtomName::Kind::kString;
  result.text = text;
  return result;
}

class AtomTable {
 public:
  ATOM Add(LPCSTR name) {
    AtomName parsed = ParseName(name);
    if (parsed.kind == AtomName::Kind::kInteger) return parsed.integer;
    if (parsed.kind == AtomName::Kind::kInvalid) return 0;
    // Names that differ only in case share one entry; it keeps the spelling that was added first.
    if (ATOM found = Find(parsed.text)) {
      ++entries_[found - kFirstStringAtom].count;
      return found;
    }
    std::size_t index;
    // Freed indexes are reused only when the table has grown to its full size, and then the oldest
    // first. This delays the moment when a stale atom value means another name.
    if (entries_.size() < kMaxEntries) {
      index = entries_.size();
      entries_.emplace_back();
    } else if (!free_.empty()) {
      index = free_.front();
      free_.pop_front();
    } else {
      LayerLog("AddAtom: the atom table is full");
      return 0;
    }
    entries_[index].name.assign(parsed.text);
    entries_[index].count = 1;
    // The index is the atom's value: entry 5 is atom 0xC005.
    return static_cast<ATOM>(kFirstStringAtom + index);
  }

  ATOM FindByName(LPCSTR name) const {
    AtomName parsed = ParseName(name);
    if (parsed.kind == AtomName::Kind::kInteger) return parsed.integer;
    if (parsed.kind == AtomName::Kind::kInvalid) return 0;
    return Find(parsed.text);
  }

  // Returns 0 on success and for integer atoms, which have no count, and the atom itself when it
  // names no live entry.
  ATOM Delete(ATOM atom) {
    if (atom >= 1 && atom <= kMaxIntAtom) return 0;
    Entry* entry = EntryOf(atom);
    if (!entry) return atom;
    // The entry is emptied but stays in the vector, because erasing it would shift the later
    // entries and change their atoms.
    if (--entry->count == 0) {
      entry->name.clear();
      free_.push_back(static_cast<std::size_t>(atom - kFirstStringAtom));
    }
    return 0;
  }

  UINT Name(ATOM atom, LPSTR buffer, int size) const {
    if (!buffer || size <= 0) return 0;
    std::string text;
    if (atom >= 1 && atom <= kMaxIntAtom) {
      text = "#" + std::to_string(atom);
    } else if (const Entry* entry = EntryOf(atom)) {
      text = entry->name;
    } else {
      buffer[0] = '\0';
      return 0;
    }
    // Cuts the text to leave room for the NUL: with size 4, integer atom 1234 gives "#12" and the
    // result 3.
    std::size_t n = std::min(text.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return static_cast<UINT>(n);
  }

  // Both go together: an index left in free_ would point past the end of the emptied entries_.
  void Clear() {
    entries_.clear();
    free_.clear();
  }

 private:
  struct Entry {
    std::string name;
    int count = 0;  // 0: a free entry
  };

  ATOM Find(std::string_view text) const {
    for (std::size_t i = 0; i < entries_.size(); ++i)
      if (entries_[i].count > 0 && SameName(entries_[i].name, text))
        return static_cast<ATOM>(kFirstStringAtom + i);
    return 0;
  }

  // Gives only entries with a count above 0, so Delete cannot count below 0 and Name cannot return
  // a freed entry's empty text.
  const Entry* EntryOf(ATOM atom) const {
    if (atom < kFirstStringAtom) return nullptr;
    std::size_t index = atom - kFirstStringAtom;
    if (index >= entries_.size() || entries_[index].count == 0) return nullptr;
    return &entries_[index];
  }
  Entry* EntryOf(ATOM atom) {
    return const_cast<Entry*>(static_cast<const AtomTable*>(this)->EntryOf(atom));
  }

  std::vector<Entry> entries_;
  std::deque<std::size_t> free_;
};

// Built on first use and separate from GlobalAtoms, so the same name can have different values in
// the two tables.
AtomTable& LocalAtoms() {
  static AtomTable table;
  return table;
}

AtomTable& GlobalAtoms() {
  static AtomTable table;
  return table;
}

}  // namespace

namespace memory {
void ResetAtoms() {
  LocalAtoms().Clear();
  GlobalAtoms().Clear();
}
}  // namespace memory

}  // namespace platform

// The size is ignored, since the table grows as atoms are added.
BOOL InitAtomTable(int) {
  return TRUE;
}
ATOM AddAtom(LPCSTR name) {
  return platform::LocalAtoms().Add(name);
}
ATOM FindAtom(LPCSTR name) {
  return platform::LocalAtoms().FindByName(name);
}
ATOM DeleteAtom(ATOM atom) {
  return platform::LocalAtoms().Delete(atom);
}
UINT GetAtomName(ATOM atom, LPSTR buffer, int size) {
  return platform::LocalAtoms().Name(atom, buffer, size);
}

ATOM GlobalAddAtom(LPCSTR name) {
  return platform::GlobalAtoms().Add(name);
}
ATOM GlobalFindAtom(LPCSTR name) {
  return platform::GlobalAtoms().FindByName(name);
}
ATOM GlobalDeleteAtom(ATOM atom) {
  return platform::GlobalAtoms().Delete(atom);
}
UINT GlobalGetAtomName(ATOM atom, LPSTR buffer, int size) {
  return platform::GlobalAtoms().Name(atom, buffer, size);
}
