// What the document window's input tests share: a long document of a file
// description, its lines twenty to a record.
#pragma once

#include <string>

namespace docinput {

// The record lines of a document of `lines` lines, line i reading
// `lineText(i)`; a record holds twenty lines and the next record goes on
// with a new line.
template <typename LineText>
std::string LineRecords(int lines, LineText lineText) {
  std::string out;
  std::string text;
  for (int i = 0; i < lines; ++i) {
    text += lineText(i);
    if (i % 20 == 19 || i == lines - 1) {
      out += "  record\n  text \"" + text + "\"\n";
      text.clear();
    } else {
      text += "\\n";
    }
  }
  return out;
}

// Line i reads "Zeile i".
inline std::string NumberedLine(int i) { return "Zeile " + std::to_string(i); }

}  // namespace docinput
