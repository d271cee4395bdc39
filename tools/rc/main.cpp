// noctil_rc: compiles a resource script into the program's resource image.
//
//   noctil_rc [-I dir]... [-D NAME[=VALUE]]... [-o out.cpp] [--image out.bin]
//             [--depfile out.d] script.rc
//
// -o writes the C++ source that is built into the program, --image the
// plain image (tests install it with platform::testing::AddResourceModule),
// --depfile a make-style list of every file the script read. Outputs are
// written only when the whole script compiled; on an error the message
// "file:line: message" goes to stderr, no output is left behind and the
// exit status is 1.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "rc.h"

namespace {

namespace fs = std::filesystem;

int Usage() {
  std::cerr << "usage: noctil_rc [-I dir]... [-D NAME[=VALUE]]... [-o out.cpp] [--image out.bin] "
               "[--depfile out.d] script.rc\n";
  return 2;
}

// Writes through a temporary file, so that a half-written output never
// looks up to date to the build.
bool WriteFileAtomically(const std::string& path, const std::string& bytes) {
  std::string tmp = path + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) return false;
  }
  std::error_code ec;
  fs::rename(tmp, path, ec);
  return !ec;
}

std::string EscapeForMake(const std::string& path) {
  std::string out;
  for (char c : path) {
    if (c == ' ' || c == '#') out += '\\';
    if (c == '$') out += '$';
    out += c;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> includeDirs;
  std::vector<std::pair<std::string, std::string>> defines;
  std::string cppOut, imageOut, depOut, script;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](std::string& into) {
      if (i + 1 >= argc) return false;
      into = argv[++i];
      return true;
    };
    if (a == "-I") {
      std::string d;
      if (!value(d)) return Usage();
      includeDirs.push_back(d);
    } else if (a.rfind("-I", 0) == 0) {
      includeDirs.push_back(a.substr(2));
    } else if (a == "-D") {
      std::string d;
      if (!value(d)) return Usage();
      auto eq = d.find('=');
      defines.emplace_back(d.substr(0, eq), eq == std::string::npos ? "1" : d.substr(eq + 1));
    } else if (a == "-o") {
      if (!value(cppOut)) return Usage();
    } else if (a == "--image") {
      if (!value(imageOut)) return Usage();
    } else if (a == "--depfile") {
      if (!value(depOut)) return Usage();
    } else if (!a.empty() && a[0] == '-') {
      return Usage();
    } else if (script.empty()) {
      script = a;
    } else {
      return Usage();
    }
  }
  if (script.empty() || (cppOut.empty() && imageOut.empty())) return Usage();

  try {
    rc::Preprocessor pre(includeDirs);
    for (auto& [name, val] : defines) pre.Define(name, val);
    pre.Open(script);
    rc::ResourceSet set;
    rc::ParseScript(pre, set);
    std::vector<std::uint8_t> image = rc::BuildImage(set);
    if (!imageOut.empty() &&
        !WriteFileAtomically(imageOut, std::string(image.begin(), image.end()))) {
      std::cerr << imageOut << ": cannot write the file\n";
      return 1;
    }
    if (!cppOut.empty() &&
        !WriteFileAtomically(
            cppOut, rc::BuildCppSource(set, image, fs::path(script).filename().string()))) {
      std::cerr << cppOut << ": cannot write the file\n";
      return 1;
    }
    if (!depOut.empty()) {
      std::string deps = EscapeForMake(cppOut.empty() ? imageOut : cppOut) + ":";
      for (const auto& d : pre.Dependencies()) deps += " \\\n  " + EscapeForMake(d);
      deps += "\n";
      if (!WriteFileAtomically(depOut, deps)) {
        std::cerr << depOut << ": cannot write the file\n";
        return 1;
      }
    }
  } catch (const rc::CompileError& e) {
    std::cerr << e.what() << "\n";
    std::error_code ec;
    if (!cppOut.empty()) fs::remove(cppOut, ec);
    if (!imageOut.empty()) fs::remove(imageOut, ec);
    return 1;
  }
  return 0;
}
