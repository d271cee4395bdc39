// Where the shell tests write their screenshots: build/screenshots/, kept
// after the run so that a person can look at what the tests saw.
#pragma once

#include <filesystem>
#include <string>

namespace shelltest {

inline std::string ShotPath(const std::string& name) {
  std::filesystem::path dir = std::filesystem::path(NOCTIL_BINARY_DIR) / "screenshots";
  std::filesystem::create_directories(dir);
  return (dir / name).string();
}

}  // namespace shelltest
