// Test helper for any test binary: compiles a resource script with the
// built noctil_rc and installs the result, so that a test of menus,
// accelerators or dialogs can use templates of its own:
//
//   ScopedProgramResources res(
//       "T DIALOG 0, 0, 100, 50\nBEGIN\n  PUSHBUTTON \"OK\", IDOK, 5, 5, 40, 14\nEND\n");
//   ASSERT_TRUE(res.Ok()) << res.Errors();
//   DialogBox(platform::ProgramInstance(), "T", ...);
//
// Header-only, because each test folder builds only its own sources.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "kernel_resources.h"

namespace rc_testing {

// Compiles `script` (UTF-8 resource script text; #include names files
// relative to `includeDir` when given). Returns the image, or nullopt with
// the compiler's message ("file:line: message") in `errors`.
inline std::optional<std::vector<BYTE>> CompileResourceScript(const std::string& script,
                                                              std::string* errors = nullptr,
                                                              const std::string& includeDir = "") {
  namespace fs = std::filesystem;
  char tmpl[] = "/tmp/noctil_rc_script_XXXXXX";
  if (!mkdtemp(tmpl)) return std::nullopt;
  fs::path dir = tmpl;
  {
    std::ofstream out(dir / "script.rc", std::ios::binary);
    out << script;
  }
  std::string cmd = std::string("cd '") + dir.string() +
                    "' && '" NOCTIL_BINARY_DIR "/tools/rc/noctil_rc' " +
                    (includeDir.empty() ? std::string() : "-I '" + includeDir + "' ") +
                    "--image image.bin script.rc 2> errors.txt";
  int raw = std::system(cmd.c_str());
  auto slurp = [](const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
  };
  std::optional<std::vector<BYTE>> image;
  if (WIFEXITED(raw) && WEXITSTATUS(raw) == 0) {
    std::string bytes = slurp(dir / "image.bin");
    image.emplace(bytes.begin(), bytes.end());
  } else if (errors) {
    *errors = slurp(dir / "errors.txt");
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
  return image;
}

// Replaces the program's resources (platform::ProgramInstance()) by the
// compiled script for the lifetime of the object.
class ScopedProgramResources {
 public:
  explicit ScopedProgramResources(const std::string& script) {
    auto image = CompileResourceScript(script, &errors_);
    ok_ = image && platform::testing::ReplaceProgramResources(*image);
  }
  ~ScopedProgramResources() { platform::testing::RestoreProgramResources(); }
  ScopedProgramResources(const ScopedProgramResources&) = delete;
  ScopedProgramResources& operator=(const ScopedProgramResources&) = delete;

  bool Ok() const { return ok_; }
  const std::string& Errors() const { return errors_; }

 private:
  bool ok_ = false;
  std::string errors_;
};

}  // namespace rc_testing
