// libFuzzer entry point for the profile (INI) parser: the input is written
// as a settings file and read as the program reads its settings (the list
// of sections, the keys of each, every value as text and as a number, a
// value by its native path as the path function reads its drive map), then
// one value is written and read back. Whatever the file holds, the reads
// end with a bounded, NUL-terminated result.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "kernel_profile.h"

namespace {

constexpr int kListSize = 2048;
constexpr int kMostNames = 12;

// Calls `each` for every name of a NUL-separated list of `length` bytes.
template <typename F>
void ForEachName(const char* list, int length, F&& each) {
  int names = 0;
  for (int at = 0; at < length && list[at] && names < kMostNames; ++names) {
    each(list + at);
    at += static_cast<int>(std::strlen(list + at)) + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::StartSession();
  std::string path = fuzz::WriteWorkFile("fuzz.ini", data, size);
  static char sections[kListSize];
  static char keys[kListSize];
  char value[256];
  int n = GetPrivateProfileString(nullptr, nullptr, "", sections, kListSize, path.c_str());
  std::string first;
  ForEachName(sections, n, [&](const char* section) {
    if (first.empty()) first = section;
    int k = GetPrivateProfileString(section, nullptr, "", keys, kListSize, path.c_str());
    ForEachName(keys, k, [&](const char* key) {
      GetPrivateProfileString(section, key, "-", value, sizeof value, path.c_str());
      GetPrivateProfileInt(section, key, 7, path.c_str());
      platform::ReadProfileValueAt(path, section, key);
    });
  });
  platform::ReadProfileValueAt(path, "Drives", "C");
  if (!first.empty()) {
    WritePrivateProfileString(first.c_str(), "Neu", "Wert", path.c_str());
    GetPrivateProfileString(first.c_str(), "Neu", "", value, sizeof value, path.c_str());
  }
  return 0;
}
