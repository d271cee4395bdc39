// The ANSI case tables and character classes (Windows 3.1 rules for
// Windows-1252) and the lstr* string functions built on them.
#include <array>
#include <cstdint>
#include <cstring>

#include "kernel_text.h"

namespace {

using Table = std::array<BYTE, 256>;

// 0xDF and 0xFF count as lower case although MakeUpper gives them no capital. 0xF7, the division
// sign, lies among the letters and is left out.
constexpr bool IsLowerByte(int b) {
  return (b >= 'a' && b <= 'z') || (b >= 0xDF && b != 0xF7);
}
constexpr bool IsUpperByte(int b) {
  return (b >= 'A' && b <= 'Z') || (b >= 0xC0 && b <= 0xDE && b != 0xD7);
}

constexpr Table MakeUpper() {
  Table t{};
  for (int b = 0; b < 256; ++b) {
    // Narrower than IsLowerByte: subtracting 0x20 would turn 0xDF into 0xBF and 0xFF into 0xDF,
    // and neither is its capital in Windows-1252, so both bytes map to themselves.
    const bool hasUpper = (b >= 'a' && b <= 'z') || (b >= 0xE0 && b <= 0xFE && b != 0xF7);
    t[b] = static_cast<BYTE>(hasUpper ? b - 0x20 : b);
  }
  return t;
}

constexpr Table MakeLower() {
  Table t{};
  for (int b = 0; b < 256; ++b) t[b] = static_cast<BYTE>(IsUpperByte(b) ? b + 0x20 : b);
  return t;
}

constexpr Table kUpper = MakeUpper();
constexpr Table kLower = MakeLower();

static_assert(kUpper[0xE4] == 0xC4 && kUpper[0xDF] == 0xDF && kUpper[0xFF] == 0xFF);
static_assert(kLower[0xC4] == 0xE4 && kLower[0xD7] == 0xD7);

// Windows passes a single character to AnsiUpper/AnsiLower as a "pointer"
// whose high word is zero; no real pointer lies that low.
bool IsCharArgument(LPCSTR p) {
  // Null falls in this range too, so ConvertCase treats it as character 0 and gives null back.
  return reinterpret_cast<std::uintptr_t>(p) <= 0xFFFF;
}

LPSTR ConvertCase(const Table& table, LPSTR text) {
  if (IsCharArgument(text)) {
    // The low byte is the character and comes back as a "pointer" as well: 0xE4 through kUpper
    // returns the value 0xC4.
    const BYTE c = static_cast<BYTE>(reinterpret_cast<std::uintptr_t>(text) & 0xFF);
    return reinterpret_cast<LPSTR>(static_cast<std::uintptr_t>(table[c]));
  }
  // The cast to BYTE matters where char is signed: 0xE4 would otherwise be a negative index.
  for (char* p = text; *p; ++p) *p = static_cast<char>(table[static_cast<BYTE>(*p)]);
  return text;
}

// Converts exactly `length` bytes; a NUL among them does not stop it, unlike ConvertCase.
UINT ConvertCaseBuff(const Table& table, LPSTR text, UINT length) {
  if (!text) return 0;
  for (UINT i = 0; i < length; ++i) text[i] = static_cast<char>(table[static_cast<BYTE>(text[i])]);
  return length;
}

}  // namespace

namespace platform {
BYTE AnsiUpperChar(BYTE c) {
  return kUpper[c];
}
BYTE AnsiLowerChar(BYTE c) {
  return kLower[c];
}
}  // namespace platform

LPSTR AnsiUpper(LPSTR text) {
  return ConvertCase(kUpper, text);
}
LPSTR AnsiLower(LPSTR text) {
  return ConvertCase(kLower, text);
}
UINT AnsiUpperBuff(LPSTR text, UINT length) {
  return ConvertCaseBuff(kUpper, text, length);
}
UINT AnsiLowerBuff(LPSTR text, UINT length) {
  return ConvertCaseBuff(kLower, text, length);
}

LPSTR AnsiNext(LPCSTR current) {
  if (!current) return nullptr;
  // Stays on the terminating NUL, so a loop that steps once too often does not run past the
  // string.
  return const_cast<LPSTR>(*current ? current + 1 : current);
}

LPSTR AnsiPrev(LPCSTR start, LPCSTR current) {
  if (!current) return nullptr;
  return const_cast<LPSTR>(current > start ? current - 1 : start);
}

BOOL IsCharUpper(char c) {
  return IsUpperByte(static_cast<BYTE>(c));
}
BOOL IsCharLower(char c) {
  return IsLowerByte(static_cast<BYTE>(c));
}
BOOL IsCharAlpha(char c) {
  return IsUpperByte(static_cast<BYTE>(c)) || IsLowerByte(static_cast<BYTE>(c));
}
BOOL IsCharAlphaNumeric(char c) {
  return IsCharAlpha(c) || (c >= '0' && c <= '9');
}

int lstrlen(LPCSTR text) {
  return text ? static_cast<int>(std::strlen(text)) : 0;
}

LPSTR lstrcpy(LPSTR dst, LPCSTR src) {
  if (!dst) return nullptr;
  if (!src) src = "";
  // memmove allows source and destination to overlap; the + 1 carries the NUL along.
  std::memmove(dst, src, std::strlen(src) + 1);
  return dst;
}

// `count` includes the NUL: with count 4, "Hello" becomes "Hel". With a count of 0 or less, dst
// stays untouched.
LPSTR lstrcpyn(LPSTR dst, LPCSTR src, int count) {
  if (!dst || count <= 0) return dst;
  if (!src) src = "";
  int n = 0;
  while (n < count - 1 && src[n]) ++n;
  std::memmove(dst, src, static_cast<std::size_t>(n));
  dst[n] = 0;
  return dst;
}

LPSTR lstrcat(LPSTR dst, LPCSTR src) {
  if (!dst) return nullptr;
  if (!src) return dst;
  // Both lengths are taken before any byte moves, so appending a string to itself works: "ab"
  // becomes "abab", given room.
  std::memmove(dst + std::strlen(dst), src, std::strlen(src) + 1);
  return dst;
}

// Orders by unsigned byte value, not by locale: "Z" (0x5A) comes before "a" (0x61). Null compares
// as an empty string.
int lstrcmp(LPCSTR a, LPCSTR b) {
  if (!a) a = "";
  if (!b) b = "";
  const auto* x = reinterpret_cast<const unsigned char*>(a);
  const auto* y = reinterpret_cast<const unsigned char*>(b);
  while (*x && *x == *y) ++x, ++y;
  return static_cast<int>(*x) - static_cast<int>(*y);
}

// Folds to lower case, which decides where the characters between "Z" and "a" sort: "_" (0x5F)
// comes before "A", compared as 0x61.
int lstrcmpi(LPCSTR a, LPCSTR b) {
  if (!a) a = "";
  if (!b) b = "";
  const auto* x = reinterpret_cast<const unsigned char*>(a);
  const auto* y = reinterpret_cast<const unsigned char*>(b);
  while (*x && kLower[*x] == kLower[*y]) ++x, ++y;
  return static_cast<int>(kLower[*x]) - static_cast<int>(kLower[*y]);
}

namespace platform {
namespace {

bool WildMatch(std::string_view pattern, std::size_t p, std::string_view name, std::size_t n,
               int depth) {
  // Each run of stars adds a level; more than this many runs cannot come
  // from a real file pattern.
  if (depth > 64) return false;
  while (p < pattern.size()) {
    char c = pattern[p];
    if (c == '*') {
      while (p < pattern.size() && pattern[p] == '*') ++p;
      if (p == pattern.size()) return true;
      // k starts at n so that the stars may match nothing, and runs up to name.size() so that the
      // rest of the pattern is also tried against an exhausted name.
      for (std::size_t k = n; k <= name.size(); ++k)
        if (WildMatch(pattern, p, name, k, depth + 1)) return true;
      return false;
    }
    // A name without an extension still matches a pattern that ends in one: for "*.*" and "README"
    // the star takes all six letters, and the ".*" left over is accepted here. Any other rest
    // fails, so "a?" does not match "a".
    if (n >= name.size()) {
      std::string_view rest = pattern.substr(p);
      return rest == ".*" || rest == ".";
    }
    if (c != '?' &&
        AnsiUpperChar(static_cast<BYTE>(c)) != AnsiUpperChar(static_cast<BYTE>(name[n])))
      return false;
    ++p;
    ++n;
  }
  // The pattern is used up, so the name must be too: "*.tx" does not match "a.txt".
  return n == name.size();
}

}  // namespace

bool MatchDosWildcard(std::string_view pattern, std::string_view name) {
  return WildMatch(pattern, 0, name, 0, 0);
}

}  // namespace platform
