// What the sort tests share: a fresh temporary directory as $TMPDIR for
// the work files, a fake drive for the disk budget, the collation table
// saved and restored, and the check that no work file stays behind.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "search/sort_engine.h"
#include "search/sort_work.h"
#include "shell/startup_tables.h"

namespace sort_test {

// The fake drive: gDiskSpace bytes, less what the files in the directory
// hold.
inline DWORD gDiskSpace = 0xFFFFFFFFu;
inline std::string gTempDir;

inline std::vector<std::string> TempFiles() {
  std::vector<std::string> names;
  if (DIR* d = opendir(gTempDir.c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(d);
  }
  return names;
}

inline DWORD FakeDiskSpace(LPCSTR) {
  std::uint64_t used = 0;
  for (const std::string& name : TempFiles()) {
    struct stat st;
    if (stat((gTempDir + "/" + name).c_str(), &st) == 0) used += static_cast<std::uint64_t>(st.st_size);
  }
  return used >= gDiskSpace ? 0 : static_cast<DWORD>(gDiskSpace - used);
}

// Collation ranks as the start-up builds them: the blank first, then the
// listed characters, then every other character.
inline void SetSortTable(const char* listed) {
  CollationTable.fill(0);
  if (!listed) return;
  BYTE rank = 0;
  CollationTable[0] = ++rank;
  for (const char* p = listed; *p; ++p) CollationTable[static_cast<BYTE>(*p) - 32] = ++rank;
  for (BYTE& entry : CollationTable)
    if (!entry) entry = ++rank;
}

class SortEnvironment {
 public:
  // Returns false when the directory cannot be made.
  bool Enter() {
    const char* old = std::getenv("TMPDIR");
    if (old) savedTmp_ = old, hadTmp_ = true;
    char pattern[] = "/tmp/sortXXXXXX";
    if (!mkdtemp(pattern)) return false;
    gTempDir = dir_ = pattern;
    setenv("TMPDIR", dir_.c_str(), 1);
    savedTable_ = CollationTable;
    CollationTable.fill(0);
    gDiskSpace = 0xFFFFFFFFu;
    MeasureSortDiskSpace = FakeDiskSpace;
    SortAreaSize = kDefaultSortAreaSize;
    return true;
  }
  // Call after the work files were closed; true when none was left.
  bool Leave() {
    const bool clean = TempFiles().empty();
    rmdir(dir_.c_str());
    if (hadTmp_)
      setenv("TMPDIR", savedTmp_.c_str(), 1);
    else
      unsetenv("TMPDIR");
    CollationTable = savedTable_;
    MeasureSortDiskSpace = MeasureFreeDiskSpace;
    SortAreaSize = kDefaultSortAreaSize;
    return clean;
  }
  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
  std::string savedTmp_;
  bool hadTmp_ = false;
  std::array<BYTE, kCollationTableSize> savedTable_{};
};

}  // namespace sort_test
