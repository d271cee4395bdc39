// The resource compiler's writers: the resource image (laid out as
// resource_formats.h describes) and the C++ source that holds it.
#include <cstdio>

#include "rc.h"
#include "resource_formats.h"

namespace rc {

namespace {

// Low byte first: 0x1234 goes out as 34 12. Bits above the 16th are dropped without an error, so
// the range has to be checked before the call.
void PutWord(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

void PutDword(std::vector<std::uint8_t>& out, std::uint32_t v) {
  PutWord(out, v & 0xFFFF);
  PutWord(out, v >> 16);
}

// A tag byte tells the two forms apart: an id follows as a WORD, a text as a WORD length and its
// bytes without a terminator. The length limit is the largest value that WORD can hold.
void PutKey(std::vector<std::uint8_t>& out, const Key& k, const Location& where) {
  if (k.isId) {
    out.push_back(platform::kNameIsId);
    PutWord(out, k.id);
    return;
  }
  if (k.text.size() > 65535) throw CompileError(where, "resource name too long");
  out.push_back(platform::kNameIsText);
  PutWord(out, static_cast<std::uint32_t>(k.text.size()));
  out.insert(out.end(), k.text.begin(), k.text.end());
}

// A name for the comment index of the generated source: printable ASCII
// only, so that the comment stays one clean line.
std::string Printable(const Key& k) {
  if (k.isId) return std::to_string(k.id);
  std::string s = "\"";
  for (unsigned char c : k.text)
    s += (c >= 0x20 && c < 0x7F && c != '\\') ? static_cast<char>(c) : '?';
  return s + "\"";
}

// Indexed by the type id, with the same numbers as kTypes in parser.cpp. Gaps in the table and ids
// from 11 up fall through to the plain number.
std::string TypeName(const Key& k) {
  static const char* const kNames[] = {nullptr, "CURSOR",       "BITMAP", "ICON",
                                       "MENU",  "DIALOG",       nullptr,  nullptr,
                                       nullptr, "ACCELERATORS", "RCDATA"};
  if (k.isId && k.id < 11 && kNames[k.id]) return kNames[k.id];
  return Printable(k);
}

}  // namespace

std::vector<std::uint8_t> BuildImage(const ResourceSet& set) {
  std::vector<std::uint8_t> out(platform::kResourceImageMagic, platform::kResourceImageMagic + 4);
  PutWord(out, platform::kResourceImageVersion);
  PutDword(out, static_cast<std::uint32_t>(set.strings.size()));
  for (const auto& [id, def] : set.strings) {
    PutWord(out, id);
    // The length fits a WORD because the parser rejects strings of more than 65535 bytes.
    PutWord(out, static_cast<std::uint32_t>(def.bytes.size()));
    out.insert(out.end(), def.bytes.begin(), def.bytes.end());
  }
  PutDword(out, static_cast<std::uint32_t>(set.resources.size()));
  for (const auto& r : set.resources) {
    PutKey(out, r.type, r.where);
    PutKey(out, r.name, r.where);
    // The size is written as a DWORD; a larger one would be cut and the reader would lose its
    // place in the image.
    if (r.data.size() > 0xFFFFFFFFu) throw CompileError(r.where, "resource too large");
    PutDword(out, static_cast<std::uint32_t>(r.data.size()));
    out.insert(out.end(), r.data.begin(), r.data.end());
  }
  return out;
}

std::string BuildCppSource(const ResourceSet& set, const std::vector<std::uint8_t>& image,
                           const std::string& scriptName) {
  std::string s;
  s += "// The program's compiled resources, written by noctil_rc from " + scriptName + ".\n";
  s += "// Generated at build time: edit the script, not this file. The image's\n";
  s += "// layout is described in resource_formats.h.\n//\n";
  s += "// " + std::to_string(set.strings.size()) + " strings; resources:\n";
  for (const auto& r : set.resources)
    s += "//   " + TypeName(r.type) + " " + Printable(r.name) + " (" +
         std::to_string(r.data.size()) + " bytes)\n";
  s += "#include <cstddef>\n\nnamespace platform {\n\n";
  // A const at namespace scope has internal linkage in C++, so without these extern declarations
  // other source files could not link to the array and its size.
  s += "extern const unsigned char kProgramResourceImage[];\n";
  s += "extern const std::size_t kProgramResourceImageSize;\n\n";
  s += "const unsigned char kProgramResourceImage[] = {\n";
  // One item such as " 0x1f," takes six characters and the terminator, so it fits.
  char buf[8];
  for (std::size_t i = 0; i < image.size(); ++i) {
    if (i % 16 == 0) s += "   ";
    std::snprintf(buf, sizeof buf, " 0x%02x,", image[i]);
    s += buf;
    // Ends a full row of 16 or the last, shorter one: 20 bytes give rows of 16 and 4. A last row
    // that is exactly full still gets a single line break.
    if (i % 16 == 15 || i + 1 == image.size()) s += "\n";
  }
  s += "};\n\nconst std::size_t kProgramResourceImageSize = sizeof kProgramResourceImage;\n\n";
  s += "}  // namespace platform\n";
  return s;
}

}  // namespace rc
