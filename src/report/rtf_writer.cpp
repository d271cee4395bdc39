// The RTF writer (see rtf_writer.h). The character and paragraph state of
// one body live in a Writer; the font lists live for the header written
// last. Lengths in 1/16 inch become twips at the window's resolution:
// v x 8640 / LOGPIXELSX, 90 twips per unit at 96 dpi.
#include "report/rtf_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "imaging.h"
#include "report/export_command.h"
#include "report/export_output.h"
#include "report/output_buffer.h"
#include "shell/command_dispatch.h"
#include "shell/meter_spin.h"
#include "shell/statusline.h"
#include "store/link_entries.h"
#include "store/loader.h"
#include "store/open_file.h"
#include "view/ole_client.h"
#include "shell/fonts.h"
#include "store/docfile.h"
#include "store/linestore.h"
#include "store/stored_objects.h"
#include "view/colours_zoom.h"
#include "view/docwindow.h"

namespace {
// Every slot starts as 255, the end mark, so a list that has not been filled reads as empty and
// not as a list of font 0.
template <std::size_t N>
std::array<BYTE, N> EmptyFontList() {
  std::array<BYTE, N> list;
  list.fill(255);
  return list;
}
}  // namespace

// The position in the list is the RTF font number and the value is the program font.
// WriteRtfFontTable fills it and RtfFontNumber searches it, so the table has to be built, if only
// with write = FALSE, before a body is written.
std::array<BYTE, kUsedFontSlots> UsedFontList = EmptyFontList<kUsedFontSlots>();
// Distinct program fonts of a line range in order of appearance, closed by 255.
// CollectFontsInRange stores at most 255 of them, so the last slot keeps the end mark.
std::array<BYTE, 256> RangeFontList = EmptyFontList<256>();

namespace {

constexpr BYTE kListEnd = 255;
// The output column after which a line break is added. Breaks come only after a complete piece, so
// output lines can be longer than this.
constexpr int kWrapColumn = 80;
constexpr std::size_t kFileLeftMargin = 201;
constexpr std::size_t kFileRightMargin = 203;
// Offsets inside one font table entry: byte 0 holds the program font, bytes 1 to 32 the face name,
// byte 33 the pitch and family.
constexpr std::size_t kFontEntryFace = 1;
constexpr std::size_t kFontEntryFaceSize = 32;
constexpr std::size_t kFontEntryPitch = 33;

// Pixels per inch for the twips conversions. 96 stays in force when no device context can be had,
// and TakeResolution never stores less than 1, so the divisions hold.
int gPixelsX = 96;
int gPixelsY = 96;

// Does not touch the Writer's column_. A Writer method that calls this directly has to adjust
// column_ itself, or the wrapping loses count.
void Append(LPCSTR text) { OutputAppendText(text); }

// Output longer than 159 characters is cut by snprintf.
void AppendFormat(LPCSTR format, auto... values) {
  char text[160];
  std::snprintf(text, sizeof text, format, values...);
  Append(text);
}

// The two differ only when 8640 / gPixelsX is not whole: at 110 dpi, one unit gives 79 twips here
// and 78 from TwipsDown.
int TwipsUp(int v) { return (v * 8640 + gPixelsX - 1) / gPixelsX; }
int TwipsDown(int v) { return v * 8640 / gPixelsX; }

// A zero in the file header counts as not set and reads as 96 units, six inches. The value is a
// position measured from the left edge of the page, not the width of a margin.
BYTE FileRightMargin() {
  const BYTE right = HeaderByte(kFileRightMargin);
  return right == 0 ? 96 : right;
}

void TakeResolution() {
  HWND hwnd = CurrentDocWindow;
  HDC dc = GetDC(hwnd);
  if (!dc) return;
  gPixelsX = std::max(1, GetDeviceCaps(dc, LOGPIXELSX));
  gPixelsY = std::max(1, GetDeviceCaps(dc, LOGPIXELSY));
  ReleaseDC(hwnd, dc);
}

// The RTF number of a program font: its last position among the listed
// fonts and the one after them; 0 when it is not listed.
int RtfFontNumber(BYTE font) {
  int count = 0;
  while (count < kUsedFontSlots && UsedFontList[count] != kListEnd) ++count;
  // Zero stands both for the first font and for one not found; either way the text ends up in the
  // default font. With the list 5, 9, 255, font 9 gives 1 and font 7 gives 0.
  int number = 0;
  for (int i = 0; i <= count && i < kUsedFontSlots; ++i)
    if (UsedFontList[i] == font) number = i;
  return number;
}

// The character formatting at one place in the text. The Writer compares two of these to decide
// whether new control words are needed, so each attribute that is written must be a member here.
struct CharState {
  BYTE font = 0;  // program font
  // The unit of \fs: twice the point size, so 24 is 12 points.
  int halfPoints = 24;
  BYTE colour = 0;
  BYTE background = 0;
  bool bold = false, italic = false, underline = false, strikeOut = false;
  bool subscript = false, superscript = false;

  bool operator==(const CharState&) const = default;
};

// The paragraph settings that ParagraphStart compares with those written last, to see whether a
// wrapped line still belongs to the same RTF paragraph format.
struct ParagraphBlock {
  BYTE alignment = 0, left = 0, right = 0, firstLine = 0, spacing = 0, tabCount = 0;
  // Slots beyond tabCount stay zero, which lets the comparison run over the whole array.
  std::array<TabStop, kMaxTabStops> tabs{};

  bool operator==(const ParagraphBlock& o) const {
    if (alignment != o.alignment || left != o.left || right != o.right ||
        firstLine != o.firstLine || spacing != o.spacing || tabCount != o.tabCount)
      return false;
    for (int i = 0; i < kMaxTabStops; ++i)
      if (tabs[i].position != o.tabs[i].position || tabs[i].type != o.tabs[i].type) return false;
    return true;
  }
};

ParagraphBlock BlockOf(const LineBuffer& b) {
  ParagraphBlock p;
  p.alignment = b.attributes.alignment;
  p.left = b.attributes.leftMargin;
  p.right = b.attributes.rightMargin;
  p.firstLine = b.attributes.firstLineMargin;
  p.spacing = b.attributes.spacing;
  // The count is limited here because the copy below and the array both rely on it.
  p.tabCount = std::min<BYTE>(b.tabCount, kMaxTabStops);
  for (int i = 0; i < p.tabCount; ++i) p.tabs[i] = b.tabs[i];
  return p;
}

// Spacing codes 2, 3 and 4 become 12, 18 and 24 points, in twips. Other codes give null, and the
// callers then write no spacing word.
LPCSTR SpacingWord(BYTE spacing) {
  switch (spacing) {
    case 2: return "\\sl240";
    case 3: return "\\sl360";
    case 4: return "\\sl480";
    default: return nullptr;
  }
}

// Text from the file inside a control group: "\\", "{" and "}" escaped,
// bytes above 127 as hexadecimal.
std::string EscapedText(const char* text, std::size_t size) {
  // Stops at the first zero byte or at size, so a fixed-length field that is filled to the end
  // needs no terminator. A brace followed by byte E4 becomes \{\'e4.
  std::string out;
  for (std::size_t i = 0; i < size && text[i]; ++i) {
    // Without the unsigned type, a byte above 127 could be negative, and both the comparison and
    // the index into kHex would go wrong.
    const BYTE c = static_cast<BYTE>(text[i]);
    if (c == '\\' || c == '{' || c == '}') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c > 127) {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\'";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// A stream that collects what an object writes into it; the stream
// structure comes first, so the callbacks find the collection behind it.
struct MemoryStream {
  OLESTREAM base;
  // Belongs to the caller, who must keep it alive for as long as the stream is in use.
  std::vector<BYTE>* bytes;
};
// Reading is not supported, the stream only takes data in.
DWORD MemoryStreamGet(LPOLESTREAM, void*, DWORD) { return 0; }
DWORD MemoryStreamPut(LPOLESTREAM stream, const void* buffer, DWORD count) {
  std::vector<BYTE>& bytes = *reinterpret_cast<MemoryStream*>(stream)->bytes;
  // A block is taken whole or not at all. Returning 0 instead of count reports a failed write to
  // the OLE library once the limit would be passed.
  if (bytes.size() + count > kMaxOleDataBytes) return 0;
  const auto* data = static_cast<const BYTE*>(buffer);
  bytes.insert(bytes.end(), data, data + count);
  return count;
}
OLESTREAMVTBL gMemoryStreamTable{MemoryStreamGet, MemoryStreamPut};

// Writes one body line by line. Character formatting is lazy: runs change current_ and set dirty_,
// and the control words go out only when text follows. Tabs and link marks wait in the same way,
// so the order in which CharByChar releases them decides where they land.
class Writer {
 public:
  explicit Writer(RtfTarget target) : target_(target) {}

  // Lines are inclusive. firstColumn applies to the first line, and lastColumn counts only with
  // selection set; otherwise the last line is written to its end.
  void Body(int firstLine, int firstColumn, int lastLine, int lastColumn, bool selection) {
    const bool file = target_ == RtfTarget::File;
    HWND meter = file && ExportProgressDialog ? GetDlgItem(ExportProgressDialog, 104) : HWND();
    if (meter) {
      SendMessage(meter, MTM_SETRANGE, 0, lastLine);
      SendMessage(meter, MTM_SETPOS, 0, 0);
    }
    for (int index = firstLine; index <= lastLine; ++index) {
      // Progress and messages are handled on every tenth line number only. When PumpExportMessages
      // returns true the body ends early, and the text gathered so far is still flushed.
      if (file && index % 10 == 0) {
        if (meter) SendMessage(meter, MTM_SETPOS, 0, index);
        if (PumpExportMessages()) {
          OutputFlushToExport();
          return;
        }
      }
      LineBuffer* b = LockLine(index);
      // A line that cannot be locked is left out together with its paragraph end, and
      // previousFlags_ keeps the value of the line before it.
      if (!b) continue;
      const int length = b->textLength;
      // from never exceeds the length, which std::clamp below needs for its limits. On a
      // 20-character line with from = 5, a lastColumn of 2 gives to = 5, an empty piece, and 30
      // gives 20.
      int from = index == firstLine ? std::min(firstColumn, length) : 0;
      int to = (selection && index == lastLine) ? std::clamp(lastColumn, from, length) : length;
      // ParagraphStart goes first, since it reads the previous line's flags and writes the
      // paragraph words at once. SetCharStateAt only prepares the state for the text that follows.
      ParagraphStart(*b, index, index == firstLine);
      SetCharStateAt(*b, from);
      // Start and end of the bookmark stand together, so it marks a point and encloses no text.
      if (LPCSTR anchor = AnchorNameText(b->attributes.anchorName); anchor && anchor[0]) {
        const std::string name = EscapedText(anchor, kLinkNameSize - 1);
        Write(("{\\*\\bkmkstart " + name + "}{\\*\\bkmkend " + name + "}").c_str());
      }
      if (!file && b->attributes.hyperlink) {
        // Links do not nest in the output, so one still open from the line before is closed first.
        if (linkOpen_) Write("{\\*\\hlinkend}");
        WriteHyperlinkStart(b->attributes.hyperlink);
      }
      // OnePiece knows neither runs nor hexadecimal escapes, so a line with either one has to go
      // through CharByChar.
      if (HasRuns(*b) || HasHighBytes(*b, from, to)) {
        CharByChar(*b, from, to, index == firstLine);
      } else {
        OnePiece(*b, from, to);
      }
      // Copied while the line is still locked, because LineEnd works after the unlock and locks
      // the following line itself.
      const BYTE flags = b->attributes.flags;
      const BYTE spacing = b->attributes.spacing;
      UnlockLineDiscard(index);
      LineEnd(index, flags, spacing, index == lastLine);
    }
    // A link end can still be waiting when its run was followed by no more text. One end mark
    // covers both cases.
    if (linkOpen_ || linkEndPending_) Write("{\\*\\hlinkend}");
    linkOpen_ = linkEndPending_ = false;
    if (file) {
      if (meter) SendMessage(meter, MTM_SETPOS, 0, lastLine);
      OutputFlushToExport();
    }
  }

  // Builds on the \pard just written: only settings that differ from the defaults or from the
  // file's margins get a word. The words are gathered first so that they count as one piece for
  // the wrapping.
  void WriteParagraphProps(const LineBuffer& b) {
    char words[400] = "";
    auto add = [&](LPCSTR text) {
      // The limit leaves room for the terminator; words that do not fit in the 400 bytes are cut.
      std::strncat(words, text, sizeof words - std::strlen(words) - 1);
    };
    char piece[64];
    const BYTE first = b.attributes.firstLineMargin;
    const BYTE left = b.attributes.leftMargin;
    // Both indents are written together as soon as one of the conditions holds. At 96 dpi a left
    // margin of 16 units becomes \li1440, one inch.
    if (first != 0 || (b.attributes.flags & kLineSoftWrap) || left != HeaderByte(kFileLeftMargin)) {
      std::snprintf(piece, sizeof piece, "\\fi%d\\li%d", TwipsUp(first), TwipsUp(left));
      add(piece);
    }
    // \ri is the distance inward from the file's right margin. With the file at 96 units and the
    // paragraph at 80, 96 dpi gives 8640 - 7200 = 1440; a paragraph reaching further out gives a
    // negative value.
    if (b.attributes.rightMargin != FileRightMargin()) {
      std::snprintf(piece, sizeof piece, "\\ri%d",
                    TwipsDown(FileRightMargin()) - TwipsDown(b.attributes.rightMargin));
      add(piece);
    }
    switch (b.attributes.alignment) {
      case 2: add("\\ql"); break;
      case 3: add("\\qc"); break;
      case 4: add("\\qr"); break;
      default: break;
    }
    const int tabs = std::min<int>(b.tabCount, kMaxTabStops);
    // In RTF the kind of a tab stop precedes its position, so the \tq word must come before \tx. A
    // type without a word here is an ordinary left tab.
    for (int i = 0; i < tabs; ++i) {
      switch (b.tabs[i].type) {
        case 3: add("\\tqc "); break;
        case 4: add("\\tqr "); break;
        case 5: add("\\tqdec "); break;
        default: break;
      }
      if (b.tabs[i].position > 0) {
        std::snprintf(piece, sizeof piece, "\\tx%.0f", b.tabs[i].position * 8640.0 / gPixelsX);
        add(piece);
      }
    }
    if (LPCSTR word = SpacingWord(b.attributes.spacing)) add(word);
    // The closing space ends the last control word, so that the text after it is not read as part
    // of the word.
    if (words[0]) {
      add(" ");
      Write(words);
    }
  }

 private:
  static bool HasRuns(const LineBuffer& b) { return b.runCount > 0 && b.runs[0].code != 0; }
  static bool HasHighBytes(const LineBuffer& b, int from, int to) {
    for (int c = from; c < to; ++c)
      if (static_cast<BYTE>(b.text[c]) > 127) return true;
    return false;
  }
  // The run list ends at its count, at kMaxRuns or at the first run with code 0, whichever comes
  // first.
  static int RunCount(const LineBuffer& b) {
    int n = 0;
    while (n < std::min<int>(b.runCount, kMaxRuns) && b.runs[n].code != 0) ++n;
    return n;
  }

  // Writes control words or text and keeps the output lines short.
  void Write(LPCSTR text) {
    Append(text);
    column_ += static_cast<int>(std::strlen(text));
    // Checked after the whole text is out, so a control word is never split. RTF readers ignore
    // plain line breaks.
    if (column_ > kWrapColumn) NewLine();
  }
  void NewLine() {
    Append("\r\n");
    column_ = 0;
  }

  void ParagraphStart(const LineBuffer& b, int index, bool first) {
    const ParagraphBlock block = BlockOf(b);
    const bool hardEndBefore = !first && !(previousFlags_ & kLineSoftWrap);
    // A line that continues a soft-wrapped one with the same settings writes nothing, and its text
    // flows on in the same paragraph. After a hard end, all settings are stated again, even when
    // they are equal.
    if (first || hardEndBefore || !(block == written_)) {
      Append("\\pard");
      column_ += 5;
      WriteParagraphProps(b);
      written_ = block;
    }
    (void)index;
  }

  // Takes over a formatting run. Codes that are not character formatting leave the state and
  // dirty_ alone.
  void Apply(CharState& s, const FormatRun& run) {
    switch (static_cast<FormatCode>(run.code)) {
      case FormatCode::Font: s.font = run.value; break;
      case FormatCode::Colour: s.colour = run.value; break;
      case FormatCode::Size: s.halfPoints = run.value * 2; break;
      case FormatCode::Bold: s.bold = run.value != 0; break;
      case FormatCode::Italic: s.italic = run.value != 0; break;
      case FormatCode::Underline: s.underline = run.value != 0; break;
      case FormatCode::StrikeOut: s.strikeOut = run.value != 0; break;
      case FormatCode::Script:
        // One value sets both, so superscript and subscript exclude each other.
        s.superscript = run.value == 1;
        s.subscript = run.value == 2;
        break;
      case FormatCode::Background: s.background = run.value; break;
      default: return;
    }
    // Only ever switched on here. A change that is undone before the next character still causes
    // one more set of words, which has no effect on the look.
    dirty_ = dirty_ || !(s == lastWritten_);
  }

  void SetCharStateAt(const LineBuffer& b, int start) {
    const LineAttributes& a = b.attributes;
    current_.font = a.font;
    current_.halfPoints = a.size * 2;
    current_.colour = a.colour;
    current_.background = a.background;
    current_.bold = a.bold != 0;
    current_.italic = a.italic != 0;
    current_.underline = a.underline != 0;
    current_.strikeOut = a.strikeOut != 0;
    current_.superscript = a.script == 1;
    current_.subscript = a.script == 2;
    const int runs = RunCount(b);
    // Starts from the line's own attributes and replays the runs before start. Runs exactly at
    // start are left to CharByChar: with start = 5, a run at column 3 is applied here and one at
    // column 5 is not.
    for (int i = 0; i < runs && b.runs[i].column < start; ++i) Apply(current_, b.runs[i]);
    if (!(current_ == lastWritten_)) dirty_ = true;
  }

  void WriteCharProps() {
    char words[160];
    // \plain switches everything off, so only attributes that are on need a word. Font number 0
    // needs none either, because \plain returns to the \deff0 font. Bold 12 point in font 1 and
    // colour 1 gives \plain\f1\fs24\cf1\cb0\b and a space.
    int n = std::snprintf(words, sizeof words, "\\plain");
    if (int number = RtfFontNumber(current_.font); number != 0)
      n += std::snprintf(words + n, sizeof words - n, "\\f%d", number);
    n += std::snprintf(words + n, sizeof words - n, "\\fs%d\\cf%d\\cb%d", current_.halfPoints,
                       current_.colour, current_.background);
    if (current_.bold) n += std::snprintf(words + n, sizeof words - n, "\\b");
    if (current_.italic) n += std::snprintf(words + n, sizeof words - n, "\\i");
    if (current_.underline) n += std::snprintf(words + n, sizeof words - n, "\\ul");
    if (current_.strikeOut) n += std::snprintf(words + n, sizeof words - n, "\\strike");
    if (current_.subscript) n += std::snprintf(words + n, sizeof words - n, "\\dn");
    if (current_.superscript) n += std::snprintf(words + n, sizeof words - n, "\\up");
    std::snprintf(words + n, sizeof words - n, " ");
    Write(words);
    lastWritten_ = current_;
    dirty_ = false;
  }

  // One character with the escapes; `hex` allows bytes above 127.
  void Character(char c) {
    // The longest form, a hexadecimal escape, takes four characters and the terminator.
    char out[5];
    const BYTE byte = static_cast<BYTE>(c);
    if (c == '\\' || c == '{' || c == '}') {
      out[0] = '\\', out[1] = c, out[2] = 0;
    } else if (c == '-') {
      // A hyphen goes out as the RTF non-breaking hyphen, here and in OnePiece.
      std::strcpy(out, "\\_");
    } else if (byte > 127) {
      static constexpr char kHex[] = "0123456789abcdef";
      out[0] = '\\', out[1] = '\'', out[2] = kHex[byte >> 4], out[3] = kHex[byte & 15], out[4] = 0;
    } else {
      out[0] = c, out[1] = 0;
    }
    Append(out);
    // An escape counts as one column, and the break can only follow the complete escape.
    if (++column_ > kWrapColumn) NewLine();
  }

  void CharByChar(const LineBuffer& b, int from, int to, bool firstLine) {
    const int runs = RunCount(b);
    int next = 0;
    // SetCharStateAt has already applied the formatting of these runs, and pictures, objects or
    // tabs before the start column are not part of the range.
    if (firstLine)
      while (next < runs && b.runs[next].column < from) ++next;
    for (int column = from; column < to; ++column) {
      bool skip = false;
      // Several runs can share a column and are handled in list order. One that lies behind the
      // current column is passed over without effect.
      for (; next < runs && b.runs[next].column <= column; ++next) {
        const FormatRun& run = b.runs[next];
        if (run.column < column) continue;
        switch (static_cast<FormatCode>(run.code)) {
          case FormatCode::InlineTab:
            // Only counted here, so that a format change at the next character is written before
            // the tabs.
            ++pendingTabs_;
            skip = true;
            if (linkEndPending_) {
              Write("{\\*\\hlinkend}");
              linkEndPending_ = linkOpen_ = false;
            }
            break;
          case FormatCode::Picture:
            if (target_ == RtfTarget::File) SetStatusMessage("Schreibe Bild...");
            // Waiting tabs and a link start belong before the picture, so they have to go out now.
            FlushPending();
            WritePicture(run.value);
            if (target_ == RtfTarget::File) SetStatusMessage("Exportiere...");
            skip = true;
            break;
          case FormatCode::OleObject:
            FlushPending();
            if (run.value < OleObjectTable.size() && OleObjectTable[run.value])
              WriteOleObject(*OleObjectTable[run.value]);
            skip = true;
            break;
          case FormatCode::Hyperlink:
            // Value 0 ends a link, any other value is the index of the link that starts here. Both
            // marks wait for the next character.
            if (target_ != RtfTarget::Clipboard) break;
            if (run.value) {
              linkStartPending_ = run.value;
            } else {
              linkEndPending_ = true;
            }
            break;
          default:
            Apply(current_, run);
            break;
        }
      }
      // The column of a tab, picture or object is a placeholder, so its stored character is not
      // written.
      if (skip) continue;
      // The order matters: formatting, then tabs and a link start, then a link end, then the
      // character itself.
      if (dirty_) WriteCharProps();
      FlushPending();
      if (linkEndPending_) {
        Write("{\\*\\hlinkend}");
        linkEndPending_ = linkOpen_ = false;
      }
      Character(b.text[column]);
    }
    // Tabs at the end of the line have no character after them to release them, and they must come
    // before \par.
    FlushTabs();
  }

  void FlushPending() {
    FlushTabs();
    if (linkStartPending_) {
      if (linkOpen_) Write("{\\*\\hlinkend}");
      WriteHyperlinkStart(linkStartPending_);
      linkStartPending_ = 0;
      // When one link ends and another starts at the same column, the old one was closed just
      // above. Clearing the mark keeps CharByChar from closing the new link at once.
      linkEndPending_ = false;
    }
  }

  // The program's own link destination; only its own readers know it.
  void WriteHyperlinkStart(int index) {
    const HyperlinkRecord* link =
        index > 0 && static_cast<std::size_t>(index) < HyperlinkTable.size() ? HyperlinkTable[index] : nullptr;
    // Index 0, an index outside the table and an empty entry all write nothing and leave linkOpen_
    // as it was, so no end mark follows a start that was never written.
    if (!link) return;
    const int kind = static_cast<int>(link->kind);
    const std::string file = EscapedText(DocFilePath, kDocFilePathSize);
    const std::string first = EscapedText(link->first.data(), link->first.size());
    const std::string second = EscapedText(link->second.data(), link->second.size());
    std::string words = "{\\*\\hlinkstart {\\type " + std::to_string(kind) + ";\\file " + file + ";";
    // Kinds 3, 5 and 7 carry two names, kind 6 a command number, and the others a title alone.
    switch (kind) {
      case 3:
      case 5:
      case 7:
        words += "\\title " + first + ";\\fname " + second + ";}}";
        break;
      case 6:
        words += "\\command " + std::to_string(link->command) + ";}}";
        break;
      default:
        words += "\\title " + first + ";}}";
        break;
    }
    Append(words.c_str());
    column_ += static_cast<int>(words.size());
    if (column_ > kWrapColumn) NewLine();
    linkOpen_ = true;
  }

  // Bytes as hexadecimal, 40 bytes (80 digits) a line.
  void HexLines(const BYTE* data, DWORD n) {
    char digits[81];
    // The last piece may be shorter: 100 bytes give lines of 40, 40 and 20 bytes. HexEncode adds
    // no terminator, so it is set here for each piece.
    for (DWORD at = 0; at < n; at += 40) {
      const int piece = static_cast<int>(std::min<DWORD>(40, n - at));
      HexEncode(data + at, digits, piece);
      digits[2 * piece] = 0;
      Append(digits);
      Append("\r\n");
    }
    column_ = 0;
  }

  void BitmapGroup(HBITMAP bitmap, const PictureHead& head, bool goal) {
    BITMAP bm{};
    // The real bitmap's measurements take precedence over the stored head. Without a usable
    // bitmap, the group is still written from the head, but holds no data.
    const bool have = bitmap && GetObject(bitmap, sizeof bm, &bm) == sizeof bm;
    if (!have) {
      bm.bmWidth = head.width;
      bm.bmHeight = head.height;
      bm.bmWidthBytes = head.bytesPerRow;
      bm.bmPlanes = head.planes;
      bm.bmBitsPixel = head.bitsPerPixel;
    }
    char words[256];
    std::snprintf(words, sizeof words,
                  "{\\pict\\wbitmap0\\wbmbitspixel%d\\wbmplanes%d\\wbmwidthbytes%d\\picw%d\\pich%d",
                  bm.bmBitsPixel, bm.bmPlanes, bm.bmWidthBytes, bm.bmWidth, bm.bmHeight);
    Append(words);
    if (goal) {
      // The wanted size in twips, each direction with its own resolution: a display width of 32 at
      // 96 dpi gives 2880, two inches.
      std::snprintf(words, sizeof words, "\\picwgoal%.0f\\pichgoal%.0f",
                    head.displayWidth * 8640.0 / gPixelsX, head.displayHeight * 8640.0 / gPixelsY);
      Append(words);
    }
    Append("\r\n");
    column_ = 0;
    // Rows are padded, so the size comes from the row bytes and not from the width. A one-plane
    // bitmap of 50 rows with 14 bytes each gives 700 bytes, written as 18 lines of digits.
    const DWORD size = have && bm.bmWidthBytes > 0 && bm.bmHeight > 0 && bm.bmPlanes > 0
                           ? static_cast<DWORD>(bm.bmPlanes) * static_cast<DWORD>(bm.bmHeight) *
                                 static_cast<DWORD>(bm.bmWidthBytes)
                           : 0;
    if (size > 0) {
      std::string bits(size, '\0');
      const LONG got = GetBitmapBits(bitmap, static_cast<LONG>(size), bits.data());
      if (got > 0) HexLines(reinterpret_cast<const BYTE*>(bits.data()), static_cast<DWORD>(got));
    }
    Append("}");
  }

  void WritePicture(int index) {
    PictureRecord* table = LockPictureTable();
    if (!table || index < 0 || static_cast<std::size_t>(index) >= kPictureSlots) {
      if (table) UnlockPictureTable();
      return;
    }
    // Copied so that the table can be unlocked before the slow conversion and output.
    const PictureRecord picture = table[index];
    UnlockPictureTable();
    HBITMAP bitmap;
    // Set only for a bitmap created here from an image, which has to be deleted afterwards. A
    // handle taken from the table stays with the table.
    bool own = false;
    if (picture.head.kind == kPictureKindImaging && picture.handle) {
      const HIMAGE image = static_cast<HIMAGE>(picture.handle);
      int width = 0, height = 0, bits = 0;
      if (ImageGetDib(image, &width, &height, &bits) && width > 0 && height > 0) {
        bitmap = ImageCreateBitmap(image, width, height);
        own = true;
      }
    } else if (picture.handle) {
      bitmap = HBITMAP(picture.handle);
    }
    BitmapGroup(bitmap, picture.head, true);
    if (own && bitmap) DeleteObject(bitmap);
  }

  // An object: its class and kind, its size, and its picture as the
  // result when it gives one.
  void WriteOleObject(const OleClientObject& object) {
    if (object.type != OT_LINK && object.type != OT_EMBEDDED) return;
    char words[160];
    const int width = object.bounds.right - object.bounds.left;
    const int height = object.bounds.bottom - object.bounds.top;
    // Object bounds are in pixels, hence 1440 / dpi and not the 8640 used for 1/16 inch: 96 pixels
    // at 96 dpi make 1440 twips.
    std::snprintf(words, sizeof words, "{\\object%s\\rsltmerge\\objsetsize\\objw%.0f\\objh%.0f{\r\n\\*\\objdata ",
                  object.type == OT_LINK ? "\\objlink" : "\\objemb", width * 1440.0 / gPixelsX,
                  height * 1440.0 / gPixelsY);
    Append(words);
    column_ = 0;
    if (object.object) {
      // The object's stream (what OleSaveToStream writes) as its data.
      std::vector<BYTE> bytes;
      MemoryStream stream{{&gMemoryStreamTable}, &bytes};
      // When saving fails, the data group stays empty, and the picture below is still tried.
      if (OleSaveToStream(object.object, &stream.base) == OLE_OK && !bytes.empty())
        HexLines(bytes.data(), static_cast<DWORD>(bytes.size()));
    }
    Append("}");
    HANDLE data;
    if (object.object && OleGetData(object.object, CF_BITMAP, &data) == OLE_OK && data) {
      Append("{\\result ");
      // No wanted size is given because \objw and \objh already carry it. The empty head only
      // serves when the bitmap cannot be queried.
      BitmapGroup(HBITMAP(data.Value()), PictureHead{}, false);
      Append("}");
    }
    Append("}");
  }

  void FlushTabs() {
    for (; pendingTabs_ > 0; --pendingTabs_) Write("\\tab ");
  }

  void OnePiece(const LineBuffer& b, int from, int to) {
    // Comes before the text even when the piece is empty, so an empty line still records its
    // formatting.
    if (dirty_) WriteCharProps();
    std::string text;
    for (int c = from; c < to; ++c) {
      const char ch = b.text[c];
      if (ch == '\\' || ch == '{' || ch == '}') text += '\\';
      if (ch == '-') {
        text += "\\_";
        continue;
      }
      text += ch;
    }
    Append(text.c_str());
    // The piece is written without a break inside it, and escapes are not counted. LineEnd adds
    // the break once the column is past the limit.
    column_ += to - from;
  }

  void LineEnd(int index, BYTE flags, BYTE spacing, bool last) {
    // ParagraphStart of the next line reads this to tell a wrapped line from a new paragraph.
    previousFlags_ = flags;
    // A wrapped line gets no \par. A change of spacing on the following line is written here as a
    // word of its own.
    if (flags & kLineSoftWrap) {
      if (!last) {
        const BYTE nextSpacing = LineSpacingOf(index + 1);
        if (nextSpacing != spacing) {
          if (LPCSTR word = SpacingWord(nextSpacing)) {
            Append(word);
            Append(" ");
            column_ += 6;
          }
          // Noted as written, so that ParagraphStart does not take the spacing alone for a new
          // format and write \pard within the paragraph.
          written_.spacing = nextSpacing;
        }
      }
    } else if (!last) {
      // When the next line has a link of its own, Body closes the open one before it starts that
      // link. In all other cases the link ends with its paragraph.
      if (linkOpen_ && !NextLineHasLink(index)) {
        Write("{\\*\\hlinkend}");
        linkOpen_ = false;
      }
      // The last line gets no paragraph mark, so the body ends inside its paragraph.
      Write("\\par ");
    }
    if (flags & kLineHardPageBreak) Write("\\page ");
    if (column_ > kWrapColumn) NewLine();
  }

  // Looks ahead to the following line. A line that cannot be locked counts as having no link.
  static bool NextLineHasLink(int index) {
    LineBuffer* b = LockLine(index + 1);
    if (!b) return false;
    const bool link = b->attributes.hyperlink != 0;
    UnlockLineDiscard(index + 1);
    return link;
  }

  static BYTE LineSpacingOf(int index) {
    LineBuffer* b = LockLine(index);
    if (!b) return 0;
    const BYTE spacing = b->attributes.spacing;
    UnlockLineDiscard(index);
    return spacing;
  }

  RtfTarget target_;
  bool linkOpen_ = false;
  bool linkEndPending_ = false;
  // Index of the link to start before the next text, 0 for none.
  int linkStartPending_ = 0;
  CharState current_{};
  // The state the reader of the output has now. Only WriteCharProps updates it, together with
  // clearing dirty_.
  CharState lastWritten_{};
  bool dirty_ = false;
  ParagraphBlock written_{};
  BYTE previousFlags_ = 0;
  int column_ = 0;
  int pendingTabs_ = 0;
};

void FontEntry(int number, BYTE pitchAndFamily, LPCSTR face) {
  AppendFormat("\r\n{\\f%d\\%s %s;}", number, LoadRtfFontFamily(pitchAndFamily), face);
}

// Face names from the file are written as they stand, with the RTF
// escapes, so that a brace in a name cannot end the table.
void EscapedFace(const char* face, std::size_t size, char* out, std::size_t outSize) {
  // The semicolon is escaped too, because it ends a font table entry. The loop condition keeps
  // room for an escape, its character and the terminator.
  std::size_t n = 0;
  for (std::size_t i = 0; i < size && face[i] && n + 3 < outSize; ++i) {
    if (face[i] == '\\' || face[i] == '{' || face[i] == '}' || face[i] == ';') out[n++] = '\\';
    out[n++] = face[i];
  }
  out[n] = 0;
}

}  // namespace

LPCSTR LoadRtfFontFamily(BYTE pitchAndFamily) {
  // Only the upper four bits, the family, count; the pitch bits below are ignored. 0x22 gives
  // fswiss.
  switch (pitchAndFamily & 0xF0) {
    case 0x10: return "froman";
    case 0x20: return "fswiss";
    case 0x30: return "fmodern";
    case 0x40: return "fscript";
    case 0x50: return "fdecor";
    default: return "fnil";
  }
}

// Fills exactly 2 * n characters and adds no terminator, so the caller provides the room and the
// end.
void HexEncode(const BYTE* src, char* dst, int n) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (int i = 0; i < n; ++i) {
    dst[2 * i] = kHex[src[i] >> 4];
    dst[2 * i + 1] = kHex[src[i] & 15];
  }
}

// With write = FALSE only the numbering in UsedFontList is rebuilt. An entry's place in that list
// must equal the number written for it, so n grows only when a font is really listed.
void WriteRtfFontTable(BOOL write) {
  UsedFontList.fill(kListEnd);
  if (write) Append("{\\fonttbl");
  char face[80];
  // Here the numbering follows RangeFontList, so CollectFontsInRange has to run first; otherwise
  // the font table comes out empty.
  if (ResultsWindowFlag) {
    int n = 0;
    for (std::size_t i = 0; i < RangeFontList.size() && RangeFontList[i] != kListEnd && n < kUsedFontSlots; ++i) {
      const FontListEntry entry = FaceTableEntry(RangeFontList[i]);
      UsedFontList[n] = RangeFontList[i];
      EscapedFace(entry.faceName, sizeof entry.faceName, face, sizeof face);
      if (write) FontEntry(n, entry.pitchAndFamily, face);
      ++n;
    }
    if (write) Append("}\r\n");
    return;
  }
  const int defaultFont = DefaultProgramFontIndex();
  const FontListEntry defaultEntry = FaceTableEntry(defaultFont);
  const BYTE* table = FontTableBlock ? static_cast<const BYTE*>(GlobalLock(FontTableBlock)) : nullptr;
  const int entries = table ? FontTableCount() : 0;
  // Without a font table in the file, the default font is the only entry.
  if (entries <= 0) {
    if (table) GlobalUnlock(FontTableBlock);
    UsedFontList[0] = static_cast<BYTE>(defaultFont);
    EscapedFace(defaultEntry.faceName, sizeof defaultEntry.faceName, face, sizeof face);
    if (write)
      AppendFormat("{\\f0\\%s %s;}}", LoadRtfFontFamily(defaultEntry.pitchAndFamily), face);
    return;
  }
  int n = 0;
  // The default font takes number 0, the one \deff0 in the header names.
  if (defaultEntry.faceName[0]) {
    UsedFontList[n++] = static_cast<BYTE>(defaultFont);
    EscapedFace(defaultEntry.faceName, sizeof defaultEntry.faceName, face, sizeof face);
    if (write) FontEntry(0, defaultEntry.pitchAndFamily, face);
  }
  for (int i = 0; i < entries && n < kUsedFontSlots; ++i) {
    const BYTE* entry = table + static_cast<std::size_t>(i) * kFontTableEntrySize;
    const BYTE font = entry[0];
    // 255 cannot be listed, since it would end UsedFontList early.
    if (font == kListEnd) continue;
    // The first entry for a font wins. With default font 3 and table fonts 3, 7, 7, the numbers
    // are 0 for font 3 and 1 for font 7.
    if (std::find(UsedFontList.begin(), UsedFontList.begin() + n, font) != UsedFontList.begin() + n)
      continue;
    const char* name = reinterpret_cast<const char*>(entry + kFontEntryFace);
    const FontListEntry program = FaceTableEntry(font);
    // An entry without a face name borrows the program's name for that font. If there is none
    // either, the font is left out, and its text falls back to number 0.
    if (!name[0]) name = program.faceName;
    if (!name[0]) continue;
    EscapedFace(name, kFontEntryFaceSize, face, sizeof face);
    UsedFontList[n] = font;
    if (write) FontEntry(n, entry[kFontEntryPitch], face);
    ++n;
  }
  GlobalUnlock(FontTableBlock);
  if (write) Append("}\r\n");
}

void WriteRtfColorTable() {
  // The semicolon right after the keyword makes entry 0 the automatic colour, so \cf1 picks
  // ColourTable[0] and \cf16 the last colour.
  Append("{\\colortbl;");
  for (int i = 0; i < 16; ++i) {
    const COLORREF c = ColourTable[static_cast<std::size_t>(i)].colour;
    AppendFormat("\\red%d\\green%d\\blue%d;", GetRValue(c), GetGValue(c), GetBValue(c));
    if (i == 4 || i == 8 || i == 12) Append("\r\n");
  }
  Append("}\r\n");
}

void WriteRtfHeader(RtfTarget target) {
  TakeResolution();
  Append("{\\rtf1\\ansi \\deff0");
  WriteRtfFontTable(TRUE);
  WriteRtfColorTable();
  // The clipboard form needs no page settings. In both cases the outer group opened above is still
  // open on return.
  if (target == RtfTarget::Clipboard) return;
  // 8.5 by 11 inches in twips. The right margin is what remains of that width: at position 96 and
  // 96 dpi, 12240 - 8640 = 3600.
  Append("\\paperw12240\\paperh15840 ");
  AppendFormat("\\margl%d\\margr%d", TwipsDown(HeaderByte(kFileLeftMargin)),
               12240 - TwipsDown(FileRightMargin()));
  AppendFormat("\\margt%d\\margb%d", TwipsDown(DocPage.top), TwipsDown(DocPage.bottom));
}

int RtfFontNumberOf(BYTE font) { return RtfFontNumber(font); }

void WriteSeparatorTextRtf() {
  std::string out;
  for (const char* p = SeparatorText; *p && p < SeparatorText + kSeparatorTextSize; ++p) {
    const BYTE c = static_cast<BYTE>(*p);
    if (c == '\r') {
      out += "\\par ";
      // Skips the line feed that follows a carriage return. The test keeps the loop from stepping
      // over the terminator when the return is the last character.
      if (p[1]) ++p;
    } else if (c > 127) {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\'";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else if (c == '\\' || c == '{' || c == '}') {
      out += '\\';
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(c);
    }
  }
  // The separator is written straight to the file, so text still in the output buffer must go out
  // first to keep the order.
  OutputFlushToExport();
  WriteExportChecked(ExportOutputFile, out.data(), static_cast<DWORD>(out.size()));
}

void WriteRtfBody(int firstLine, int firstColumn, int lastLine, int lastColumn, RtfTarget target) {
  // The writer starts with fresh state for each body, so the first line written always states its
  // paragraph settings. The resolution is read again because a body does not depend on the header
  // having been written before.
  TakeResolution();
  Writer writer(target);
  writer.Body(firstLine, firstColumn, lastLine, lastColumn,
              target == RtfTarget::Clipboard || MarkedTextExport);
}

void CollectFontsInRange(int firstLine, int firstColumn, int lastLine, int lastColumn) {
  RangeFontList.fill(kListEnd);
  int count = 0;
  // Skips the end mark, duplicates and anything beyond 255 fonts.
  auto add = [&](BYTE font) {
    if (font == kListEnd || count >= 255) return;
    if (std::find(RangeFontList.begin(), RangeFontList.begin() + count, font) == RangeFontList.begin() + count)
      RangeFontList[count++] = font;
  };
  for (int index = firstLine; index <= lastLine; ++index) {
    LineBuffer* b = LockLine(index);
    if (!b) continue;
    const int runs = std::min<int>(b->runCount, kMaxRuns);
    BYTE start = b->attributes.font;
    // In the first line, the font in force at firstColumn counts, not the one the line begins
    // with: the last font run at or before that column replaces it.
    if (index == firstLine) {
      for (int i = 0; i < runs && b->runs[i].code != 0; ++i)
        if (b->runs[i].code == static_cast<BYTE>(FormatCode::Font) && b->runs[i].column <= firstColumn)
          start = b->runs[i].value;
    }
    add(start);
    for (int i = 0; i < runs && b->runs[i].code != 0; ++i) {
      const FormatRun& run = b->runs[i];
      if (run.code != static_cast<BYTE>(FormatCode::Font)) continue;
      // lastColumn is exclusive. For columns 4 to 10 of one line with font runs at 2, 6 and 10,
      // the run at 2 gives the starting font, the one at 6 is added and the one at 10 is left out.
      if (index == firstLine && run.column < firstColumn) continue;
      if (index == lastLine && run.column >= lastColumn) continue;
      add(run.value);
    }
    UnlockLineDiscard(index);
  }
}

// Sets the selection globals from the picture or object run exactly at the column. Nothing is
// cleared when there is none, and if several runs of one kind share the column, the last one
// counts.
void SelectObjectAtColumn(int line, int column) {
  LineBuffer* b = LockLine(line);
  if (!b) return;
  const int runs = std::min<int>(b->runCount, kMaxRuns);
  for (int i = 0; i < runs && b->runs[i].code != 0; ++i) {
    const FormatRun& run = b->runs[i];
    if (run.column != column) continue;
    if (run.code == static_cast<BYTE>(FormatCode::Picture)) {
      SelectedPicture = run.value;
      PictureSelected = 1;
    } else if (run.code == static_cast<BYTE>(FormatCode::OleObject)) {
      SelectedObject = run.value;
      ObjectSelected = 1;
    }
  }
  UnlockLineDiscard(line);
}
