// The resource compiler's lexer and preprocessor: tokens of a UTF-8 script
// (strings turned into Windows-1252 bytes with their escapes applied),
// object-like macros, includes and conditional sections.
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "rc.h"

namespace rc {

namespace fs = std::filesystem;

namespace {

// Bound for self-referring macros. Each token copied from a macro body is one deeper than the name
// it replaced, so "#define A A" climbs to depth 32 and is then reported instead of looping
// forever.
constexpr int kMaxExpansionDepth = 32;
// Compared with the size of stack_, which also counts the script itself. It stops a file that
// includes itself without a guard.
constexpr std::size_t kMaxIncludeDepth = 32;

// Code points of the bytes 0x80..0x9F in Windows-1252; 0 where the byte is
// undefined.
constexpr char32_t kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Outside 0x80..0x9F the low 256 code points map to the byte of the same value. The rest must be
// found in the table, where the index gives the byte: U+20AC is entry 0 and becomes 0x80, U+0178
// is entry 31 and becomes 0x9F. The result is empty when no byte exists, as for U+0081.
std::optional<unsigned char> Windows1252Byte(char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<unsigned char>(c);
  for (int i = 0; i < 32; ++i)
    if (kHighControls[i] != 0 && kHighControls[i] == c) return static_cast<unsigned char>(0x80 + i);
  return std::nullopt;
}

std::string HexCodePoint(char32_t c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
  return buf;
}

// The cast matters because std::isalpha has undefined behaviour for a negative value, which a
// UTF-8 byte gives where char is signed.
bool IsIdentStart(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
// Identifiers may hold dots, so that an unquoted file name such as
// nx_tabs.bmp reads as one word.
bool IsIdentChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.';
}

}  // namespace

// The reading state of one open file, or of a single piece of text in LexLine. Preprocessor keeps
// the open files on stack_ with the innermost include last, and the lexing functions advance pos
// and line together.
struct Source {
  // Shared with the Location of each token read here, so error messages can still name the file
  // after the Source has been popped.
  std::shared_ptr<const std::string> path;
  // Directory of the file, tried first for quoted includes; empty when the path has no directory
  // part.
  std::string dir;
  std::string text;
  std::size_t pos = 0;
  // Code that steps over a newline must also raise this, or later error locations drift.
  int line = 1;
  // Set for headers: directives take effect and other lines are skipped, so C or C++ declarations
  // in a shared header do not reach the resource parser.
  bool directivesOnly = false;
  // Stays true across blanks and comments, so an indented '#' still begins a directive. The first
  // other character on the line clears it.
  bool atLineStart = true;
  // One entry per open #if: whether its current branch is taken, and
  // whether some branch of it has been.
  struct Conditional {
    bool active;
    bool taken;
    // Whether the text around the #if was active. Kept so that #elif and #else of a nested
    // conditional cannot switch on text inside a skipped section.
    bool parentActive;
    bool seenElse;
    // Position of the opening directive, used to report a missing #endif.
    Location where;
  };
  std::vector<Conditional> conditionals;

  bool Active() const { return conditionals.empty() || conditionals.back().active; }
  Location Here() const { return {path, line}; }
  // Gives NUL past the end, so callers can look a few characters ahead without bounds checks. A
  // NUL in the text looks the same, which is why loops that must stop at the end ask Done().
  char At(std::size_t k = 0) const { return pos + k < text.size() ? text[pos + k] : '\0'; }
  bool Done() const { return pos >= text.size(); }
};

// Decodes one code point per round and maps it to one byte. For the euro sign, E2 82 AC, the lead
// byte leaves 0x02, the next makes 0x82 and the last 0x20AC, which becomes byte 0x80. Malformed
// input and characters without a mapping throw at the given location.
std::string Utf8ToWindows1252(const std::string& utf8, const Location& where) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    unsigned char b = static_cast<unsigned char>(utf8[i]);
    char32_t c;
    int extra;
    if (b < 0x80) {
      c = b;
      extra = 0;
    } else if ((b & 0xE0) == 0xC0) {
      c = b & 0x1F;
      extra = 1;
    } else if ((b & 0xF0) == 0xE0) {
      c = b & 0x0F;
      extra = 2;
    } else if ((b & 0xF8) == 0xF0) {
      c = b & 0x07;
      extra = 3;
    } else {
      throw CompileError(where, "invalid UTF-8 in string");
    }
    // The last continuation byte sits at i + extra, so it must lie inside the string before the
    // loop below reads it.
    if (i + extra >= utf8.size() && extra > 0) throw CompileError(where, "invalid UTF-8 in string");
    for (int k = 1; k <= extra; ++k) {
      unsigned char n = static_cast<unsigned char>(utf8[i + k]);
      if ((n & 0xC0) != 0x80) throw CompileError(where, "invalid UTF-8 in string");
      c = (c << 6) | (n & 0x3F);
    }
    // Smallest code point that needs each sequence length, indexed by the number of continuation
    // bytes. Overlong forms are refused: C0 80 decodes to 0, which is below 0x80. Surrogates need
    // no test here because Windows1252Byte finds no byte for them.
    static constexpr char32_t kSmallest[4] = {0, 0x80, 0x800, 0x10000};
    if (c < kSmallest[extra]) throw CompileError(where, "invalid UTF-8 in string");
    i += 1 + extra;
    auto mapped = Windows1252Byte(c);
    if (!mapped)
      throw CompileError(where, "character " + HexCodePoint(c) + " has no Windows-1252 form");
    out.push_back(static_cast<char>(*mapped));
  }
  return out;
}

TokenList::TokenList(std::vector<Token> tokens, Location end) : tokens_(std::move(tokens)) {
  end_.where = end;
}

// Positions past the last token all yield end_, so a parser may look ahead freely near the end.
const Token& TokenList::Peek(std::size_t ahead) {
  return pos_ + ahead < tokens_.size() ? tokens_[pos_ + ahead] : end_;
}

Token TokenList::Next() {
  // Copied before pos_ moves, since Peek returns a reference to the current position. At the end
  // pos_ stays put and further calls return end_ again.
  Token t = Peek();
  if (pos_ < tokens_.size()) ++pos_;
  return t;
}

Preprocessor::Preprocessor(std::vector<std::string> includeDirs)
    : includeDirs_(std::move(includeDirs)) {}

// Defined here, where Source is complete, because destroying the unique_ptr elements of stack_
// needs the full type.
Preprocessor::~Preprocessor() = default;

namespace {

// Reads in binary mode so the bytes arrive unchanged; LexRaw treats the '\r' of a CRLF line end as
// blank. An empty file gives an empty string, while an empty optional means the file could not be
// opened or read.
std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return ss.str();
}

// The extension is compared in lower case, so RESOURCE.H counts as a header too.
bool IsHeaderName(const std::string& path) {
  std::string ext = fs::path(path).extension().string();
  for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".h" || ext == ".hpp" || ext == ".hh";
}

}  // namespace

void Preprocessor::Open(const std::string& path) {
  auto text = ReadFile(path);
  if (!text) throw CompileError({std::make_shared<std::string>(path), 0}, "cannot read the file");
  auto s = std::make_unique<Source>();
  s->path = std::make_shared<std::string>(path);
  s->dir = fs::path(path).parent_path().string();
  s->text = std::move(*text);
  s->directivesOnly = IsHeaderName(path);
  dependencies_.insert(fs::absolute(path).lexically_normal().string());
  stack_.push_back(std::move(s));
}

// The value is lexed at once, so a malformed one throws here and not at its first use. An empty
// value gives an empty body: the name counts as defined and expands to nothing. An earlier
// definition of the name is replaced.
void Preprocessor::Define(const std::string& name, const std::string& value) {
  Location where{std::make_shared<std::string>("<command line>"), 0};
  macros_[name] = Macro{LexLine(value, where), false, where};
}

// Fills ahead_ until the wanted token or End is in it. Looking ahead carries out the directives it
// passes, and the queued tokens are already expanded, so a later #define or #undef does not change
// them.
const Token& Preprocessor::Peek(std::size_t ahead) {
  while (ahead_.size() <= ahead) {
    ahead_.push_back(Produce());
    if (ahead_.back().kind == TokenKind::End) break;
  }
  return ahead < ahead_.size() ? ahead_[ahead] : ahead_.back();
}

Token Preprocessor::Next() {
  if (!ahead_.empty()) {
    Token t = ahead_.front();
    // End is left in the queue, so that repeated calls keep returning it.
    if (t.kind != TokenKind::End) ahead_.pop_front();
    return t;
  }
  return Produce();
}

// The next token after macro expansion.
Token Preprocessor::Produce() {
  for (;;) {
    Token t;
    // Tokens of an expanded macro come before anything further from the file. They pass through
    // the same lookup below, which is how macros inside macro bodies get expanded.
    if (!pending_.empty()) {
      t = pending_.front();
      pending_.pop_front();
    } else {
      // With all sources finished this returns the same end token on each call, located where the
      // last source popped below ended.
      if (stack_.empty()) return end_;
      Source& s = *stack_.back();
      t = LexRaw(s);
      if (t.kind == TokenKind::End) {
        // Conditionals belong to one source, so an #if must be closed in the file that opened it.
        if (!s.conditionals.empty())
          throw CompileError(s.conditionals.back().where, "#if without #endif");
        end_.where = s.Here();
        stack_.pop_back();
        continue;
      }
    }
    if (t.kind == TokenKind::Identifier) {
      auto m = macros_.find(t.text);
      if (m != macros_.end()) {
        if (m->second.functionLike)
          throw CompileError(t.where,
                             "macro " + t.text + " takes arguments, which are not supported");
        if (t.expansionDepth >= kMaxExpansionDepth)
          throw CompileError(t.where, "macro " + t.text + " expands into itself");
        // The body is pushed in reverse because each push_front goes before the last one: for the
        // body 1 + 2, pushing 2, + and 1 leaves 1 at the front.
        for (auto it = m->second.body.rbegin(); it != m->second.body.rend(); ++it) {
          Token b = *it;
          // The token takes the place of use as its location, so later errors point at the script
          // line and not at the #define.
          b.where = t.where;
          b.expansionDepth = t.expansionDepth + 1;
          pending_.push_front(b);
        }
        continue;
      }
    }
    return t;
  }
}

namespace {

// Stops on the newline without consuming it, leaving LexRaw to count the line and set atLineStart.
void SkipToLineEnd(Source& s) {
  while (!s.Done() && s.At() != '\n') ++s.pos;
}

// Reads a string literal starting at the opening quote.
Token LexString(Source& s) {
  Token t;
  t.kind = TokenKind::String;
  t.where = s.Here();
  ++s.pos;
  std::string utf8Run;  // literal characters not yet converted
  auto flush = [&]() {
    t.bytes += Utf8ToWindows1252(utf8Run, t.where);
    utf8Run.clear();
  };
  for (;;) {
    if (s.Done() || s.At() == '\n') throw CompileError(t.where, "unterminated string");
    char c = s.At();
    if (c == '"') {
      // A doubled quote stands for one quote character, so "a""b" is a single string holding a"b
      // and not two adjacent strings.
      if (s.At(1) == '"') {
        utf8Run += '"';
        t.text += '"';
        s.pos += 2;
        continue;
      }
      ++s.pos;
      break;
    }
    if (c != '\\') {
      utf8Run += c;
      t.text += c;
      ++s.pos;
      continue;
    }
    t.text += c;
    char e = s.At(1);
    s.pos += 2;
    if (e != '\n' && e != '\0') t.text += e;
    // Characters before the escape must be converted first, or the escape's byte would land ahead
    // of them.
    flush();
    switch (e) {
      case 'n':
        t.bytes += '\n';
        break;
      case 't':
        t.bytes += '\t';
        break;
      case 'r':
        t.bytes += '\r';
        break;
      case 'a':
        t.bytes += '\a';
        break;
      case 'b':
        t.bytes += '\b';
        break;
      case 'f':
        t.bytes += '\f';
        break;
      case 'v':
        t.bytes += '\v';
        break;
      case '\\':
        t.bytes += '\\';
        break;
      case '"':
        t.bytes += '"';
        break;
      case '\'':
        t.bytes += '\'';
        break;
      case 'x':
      case 'X': {
        int v = 0, n = 0;
        // At most two digits are taken, so \x41BC is the byte 0x41 followed by the letters B and
        // C.
        while (n < 2 && std::isxdigit(static_cast<unsigned char>(s.At()))) {
          char h = s.At();
          t.text += h;
          v = v * 16 + (std::isdigit(static_cast<unsigned char>(h)) ? h - '0'
                                                                    : (std::tolower(h) - 'a' + 10));
          ++s.pos;
          ++n;
        }
        if (n == 0) throw CompileError(t.where, "\\x without hex digits");
        t.bytes += static_cast<char>(v);
        break;
      }
      default:
        if (e >= '0' && e <= '7') {
          int v = e - '0', n = 1;
          // Up to three octal digits, counting the one already read: \101 is 1*64 + 0*8 + 1 = 65.
          // Three digits can reach 511, hence the range check after the loop.
          while (n < 3 && s.At() >= '0' && s.At() <= '7') {
            t.text += s.At();
            v = v * 8 + (s.At() - '0');
            ++s.pos;
            ++n;
          }
          if (v > 0xFF) throw CompileError(t.where, "octal escape above \\377");
          t.bytes += static_cast<char>(v);
          break;
        }
        throw CompileError(t.where, std::string("unknown escape \\") +
                                        (e == '\n' ? std::string("<newline>") : std::string(1, e)));
    }
  }
  flush();
  return t;
}

// Reads a decimal or 0x number that must fit 32 bits. A leading zero does not mean octal: 010 is
// ten. An L suffix sets isLong, while U is accepted and has no effect on the token.
Token LexNumber(Source& s) {
  Token t;
  t.kind = TokenKind::Number;
  t.where = s.Here();
  std::uint64_t v = 0;
  std::size_t start = s.pos;
  if (s.At() == '0' && (s.At(1) == 'x' || s.At(1) == 'X')) {
    s.pos += 2;
    if (!std::isxdigit(static_cast<unsigned char>(s.At())))
      throw CompileError(t.where, "hex number without digits");
    while (std::isxdigit(static_cast<unsigned char>(s.At()))) {
      char h = static_cast<char>(std::tolower(static_cast<unsigned char>(s.At())));
      v = v * 16 + static_cast<unsigned>(
                       std::isdigit(static_cast<unsigned char>(h)) ? h - '0' : h - 'a' + 10);
      // Checked after each digit, so v is at most 0xFFFFFFFF before the next step and the 64-bit
      // arithmetic cannot wrap, however many digits follow.
      if (v > 0xFFFFFFFFu) throw CompileError(t.where, "number too large");
      ++s.pos;
    }
  } else {
    while (std::isdigit(static_cast<unsigned char>(s.At()))) {
      v = v * 10 + static_cast<unsigned>(s.At() - '0');
      if (v > 0xFFFFFFFFu) throw CompileError(t.where, "number too large");
      ++s.pos;
    }
  }
  while (s.At() == 'L' || s.At() == 'l' || s.At() == 'U' || s.At() == 'u') {
    if (s.At() == 'L' || s.At() == 'l') t.isLong = true;
    ++s.pos;
  }
  // A letter, digit or underscore right after the number makes it malformed, so 12ab is an error
  // instead of a number followed by a word.
  if (IsIdentChar(s.At()) && s.At() != '.')
    throw CompileError(t.where, "bad number '" + s.text.substr(start, s.pos - start + 1) + "'");
  t.value = static_cast<std::uint32_t>(v);
  t.text = s.text.substr(start, s.pos - start);
  return t;
}

}  // namespace

// The next token of one source, with directives carried out and inactive
// sections skipped; End at the end of the source.
Token Preprocessor::LexRaw(Source& s) {
  for (;;) {
    if (s.Done()) return Token{TokenKind::End, "", "", 0, false, 0, s.Here()};
    char c = s.At();
    if (c == '\n') {
      ++s.line;
      ++s.pos;
      s.atLineStart = true;
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
      ++s.pos;
      continue;
    }
    if (c == '/' && s.At(1) == '/') {
      SkipToLineEnd(s);
      continue;
    }
    if (c == '/' && s.At(1) == '*') {
      Location where = s.Here();
      s.pos += 2;
      while (!(s.At() == '*' && s.At(1) == '/')) {
        if (s.Done()) throw CompileError(where, "unterminated comment");
        // The newlines inside a comment are counted here because the newline case above does not
        // see them.
        if (s.At() == '\n') ++s.line;
        ++s.pos;
      }
      s.pos += 2;
      continue;
    }
    // Tested before the check for skipped text below, because directives in inactive sections must
    // still be seen to match each #endif with its #if.
    if (c == '#' && s.atLineStart) {
      Location where = s.Here();
      ++s.pos;
      Directive(s, where);
      // Include pushes a new Source, so a changed top of stack_ shows that a file was opened. The
      // reference s stays valid because stack_ holds pointers to the sources, not the sources
      // themselves.
      if (stack_.back().get() != &s) {
        // An include was opened: read from it first.
        Token t = LexRaw(*stack_.back());
        // The included file stays on the stack after its first token, and Produce goes on reading
        // from it. If it gives no token at all it is finished here, with the same #endif check
        // that Produce makes.
        if (t.kind != TokenKind::End) return t;
        if (!stack_.back()->conditionals.empty())
          throw CompileError(stack_.back()->conditionals.back().where, "#if without #endif");
        stack_.pop_back();
      }
      continue;
    }
    if (!s.Active() || s.directivesOnly) {
      s.atLineStart = false;
      SkipToLineEnd(s);
      continue;
    }
    s.atLineStart = false;
    if (c == '"') return LexString(s);
    // The L prefix is dropped and the string becomes Windows-1252 bytes like any other. This comes
    // before the identifier case, which would otherwise take the L as a word.
    if ((c == 'L' || c == 'l') && s.At(1) == '"') {
      ++s.pos;
      return LexString(s);
    }
    if (std::isdigit(static_cast<unsigned char>(c))) return LexNumber(s);
    if (IsIdentStart(c)) {
      Token t;
      t.kind = TokenKind::Identifier;
      t.where = s.Here();
      std::size_t start = s.pos;
      while (IsIdentChar(s.At())) ++s.pos;
      t.text = s.text.substr(start, s.pos - start);
      return t;
    }
    if (c == '\'') {
      Token t;
      t.kind = TokenKind::Number;
      t.where = s.Here();
      unsigned char ch = static_cast<unsigned char>(s.At(1));
      // Exactly one printable character must stand between the quotes, so an escape such as '\n'
      // is refused: its third character is n, not a quote.
      if (s.At(2) != '\'' || ch < 0x20 || ch >= 0x80)
        throw CompileError(t.where, "only plain ASCII character constants like 'A' are supported");
      t.value = ch;
      t.text = s.text.substr(s.pos, 3);
      s.pos += 3;
      return t;
    }
    // Tried before the single characters, so that << is one token and not two.
    static const char* const kTwoCharPuncts[] = {"||", "&&", "==", "!=", "<=", ">=", "<<", ">>"};
    Token t;
    t.kind = TokenKind::Punct;
    t.where = s.Here();
    for (const char* p : kTwoCharPuncts)
      if (c == p[0] && s.At(1) == p[1]) {
        t.text = p;
        s.pos += 2;
        return t;
      }
    if (std::string("|&+-*/%~!(),{}<>^=").find(c) == std::string::npos)
      throw CompileError(t.where, std::string("unexpected character '") + c + "'");
    t.text = std::string(1, c);
    ++s.pos;
    return t;
  }
}

// Lexes a macro value or #if expression from a temporary Source and gives each token the location
// of the directive. Names are left unexpanded; that happens at the point of use, so a body may
// name macros defined later.
std::vector<Token> Preprocessor::LexLine(const std::string& text, const Location& where) {
  Source s;
  s.path = where.file;
  s.line = where.line;
  s.text = text;
  // Keeps a '#' in the text from being run as a directive; it is reported as an unexpected
  // character instead.
  s.atLineStart = false;
  std::vector<Token> out;
  for (;;) {
    if (s.Done()) break;
    Token t = LexRaw(s);
    if (t.kind == TokenKind::End) break;
    t.where = where;
    out.push_back(std::move(t));
  }
  return out;
}

namespace {

// Splits "word rest" off a directive line.
std::string TakeWord(std::string& line) {
  std::size_t i = 0;
  while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
  std::size_t j = i;
  while (j < line.size() && (IsIdentChar(line[j]) && line[j] != '.')) ++j;
  std::string word = line.substr(i, j - i);
  line.erase(0, j);
  return word;
}

std::string Trim(const std::string& s) {
  std::size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return s.substr(a, b - a);
}

// Removes comments from a directive's text (a block comment may run on to
// later lines; `s` is advanced past it).
std::string ReadDirectiveLine(Source& s) {
  std::string line;
  while (!s.Done() && s.At() != '\n') {
    // A backslash before the line end continues the directive, for LF and CRLF alike. The join
    // becomes a space, so a word cannot run across it.
    if (s.At() == '\\' && (s.At(1) == '\n' || (s.At(1) == '\r' && s.At(2) == '\n'))) {
      s.pos += s.At(1) == '\n' ? 2 : 3;
      ++s.line;
      line += ' ';
      continue;
    }
    if (s.At() == '/' && s.At(1) == '/') {
      SkipToLineEnd(s);
      break;
    }
    if (s.At() == '/' && s.At(1) == '*') {
      s.pos += 2;
      while (!s.Done() && !(s.At() == '*' && s.At(1) == '/')) {
        if (s.At() == '\n') ++s.line;
        ++s.pos;
      }
      s.pos += 2;
      // A comment counts as a space, so the words on either side stay apart.
      line += ' ';
      continue;
    }
    if (s.At() == '"') {
      // Keep a string whole, so that "//" inside it is no comment.
      line += s.At();
      ++s.pos;
      while (!s.Done() && s.At() != '"' && s.At() != '\n') {
        // Copies the backslash together with the character after it, so that an escaped quote does
        // not end the string.
        if (s.At() == '\\' && s.At(1) != '\n') line += s.text[s.pos++];
        line += s.text[s.pos++];
      }
      if (s.At() == '"') line += s.text[s.pos++];
      continue;
    }
    line += s.At();
    ++s.pos;
  }
  return line;
}

}  // namespace

// Handles the conditional directives first, since they must be tracked even in skipped text, and
// the others only in active text. An include takes effect by pushing onto stack_, which LexRaw
// notices on return.
void Preprocessor::Directive(Source& s, const Location& where) {
  std::string line = ReadDirectiveLine(s);
  std::string name = TakeWord(line);
  std::string rest = Trim(line);

  if (name == "if" || name == "ifdef" || name == "ifndef") {
    bool parentActive = s.Active();
    bool value = false;
    // In skipped text the condition is not evaluated, so errors in it are not raised; the entry is
    // still pushed to pair with its #endif.
    if (parentActive) {
      if (name == "if") {
        value = EvaluateCondition(LexLine(rest, where), where);
      } else {
        std::string macro = TakeWord(rest);
        if (macro.empty()) throw CompileError(where, "#" + name + " without a name");
        value = macros_.count(macro) > 0;
        if (name == "ifndef") value = !value;
      }
    }
    s.conditionals.push_back({parentActive && value, value, parentActive, false, where});
    return;
  }
  if (name == "elif" || name == "else" || name == "endif") {
    if (s.conditionals.empty()) throw CompileError(where, "#" + name + " without #if");
    auto& c = s.conditionals.back();
    if (name == "endif") {
      s.conditionals.pop_back();
      return;
    }
    if (c.seenElse) throw CompileError(where, "#" + name + " after #else");
    if (name == "else") {
      c.seenElse = true;
      // #else is active only if no earlier branch was. For #if 0, #elif 1, #else, the #elif sets
      // both active and taken, so the #else stays off.
      c.active = c.parentActive && !c.taken;
      c.taken = true;
      return;
    }
    bool value = false;
    // Once a branch has been taken, later #elif expressions are not evaluated, so they may hold
    // something that would fail.
    if (c.parentActive && !c.taken) value = EvaluateCondition(LexLine(rest, where), where);
    c.active = c.parentActive && value;
    c.taken = c.taken || value;
    return;
  }
  // From here on directives act only in active text; a skipped #error or unknown directive is
  // ignored.
  if (!s.Active()) return;

  if (name == "define") {
    std::string macro = TakeWord(rest);
    if (macro.empty() || !IsIdentStart(macro[0]))
      throw CompileError(where, "#define without a name");
    Macro m;
    m.where = where;
    // Tested before trimming, because the blank decides: "#define A(x)" is function-like, while
    // "#define A (1)" has the body (1).
    if (!rest.empty() && rest[0] == '(') {
      // A function-like macro (as in a header shared with C++): kept so
      // that its use gives a clear error.
      m.functionLike = true;
    } else {
      rest = Trim(rest);
      if (s.directivesOnly) {
        // A header's macro that is no expression for us (a string, a cast)
        // is an error only where a script uses it.
        try {
          m.body = LexLine(rest, where);
        } catch (const CompileError&) {
          // The flag also serves for a body that could not be lexed: the name stays defined for
          // #ifdef, and Produce throws when a script uses it.
          m.functionLike = true;
        }
      } else {
        m.body = LexLine(rest, where);
      }
    }
    // A second definition replaces the first without comparing them.
    macros_[macro] = std::move(m);
    return;
  }
  if (name == "undef") {
    macros_.erase(TakeWord(rest));
    return;
  }
  if (name == "include") {
    // The name is taken as written up to the closing mark, with no macro expansion; text after the
    // mark is ignored.
    if (rest.size() >= 2 && rest.front() == '"' && rest.find('"', 1) != std::string::npos) {
      Include(rest.substr(1, rest.find('"', 1) - 1), false, where);
    } else if (rest.size() >= 2 && rest.front() == '<' && rest.find('>') != std::string::npos) {
      Include(rest.substr(1, rest.find('>') - 1), true, where);
    } else {
      throw CompileError(where, "#include needs \"file\" or <file>");
    }
    return;
  }
  if (name == "pragma" || name == "line") return;
  if (name == "error") throw CompileError(where, "#error " + rest);
  if (name.empty()) return;
  throw CompileError(where, "unknown directive #" + name);
}

std::optional<std::string> Preprocessor::FindInclude(const std::string& name,
                                                     const std::string& fromDir, bool angled) {
  std::vector<std::string> dirs;
  // Quoted names are looked for beside the including file before the include directories, which
  // are tried in the order given. Angled names skip the first step.
  if (!angled) dirs.push_back(fromDir);
  dirs.insert(dirs.end(), includeDirs_.begin(), includeDirs_.end());
  // Backslashes become slashes so that Windows-style paths in scripts also work on other systems.
  std::string native = name;
  for (auto& c : native)
    if (c == '\\') c = '/';
  if (fs::path(native).is_absolute())
    return fs::exists(native) ? std::optional(native) : std::nullopt;
  for (const auto& d : dirs) {
    // An empty directory leaves the name relative to the current working directory.
    fs::path p = (d.empty() ? fs::path(native) : fs::path(d) / native).lexically_normal();
    std::error_code ec;
    // The error_code overload reports failure as false instead of throwing, so an unreadable
    // directory just moves the search on. A directory with the wanted name does not match.
    if (fs::is_regular_file(p, ec)) return p.string();
  }
  return std::nullopt;
}

void Preprocessor::Include(const std::string& name, bool angled, const Location& where) {
  if (stack_.size() >= kMaxIncludeDepth) throw CompileError(where, "#include nested too deeply");
  // The top of stack_ is the file holding the directive, so nested quoted includes resolve
  // relative to their own file.
  auto path = FindInclude(name, stack_.back()->dir, angled);
  if (!path) throw CompileError(where, "cannot find include file \"" + name + "\"");
  auto text = ReadFile(*path);
  if (!text) throw CompileError(where, "cannot read include file \"" + *path + "\"");
  auto s = std::make_unique<Source>();
  s->path = std::make_shared<std::string>(*path);
  s->dir = fs::path(*path).parent_path().string();
  s->text = std::move(*text);
  s->directivesOnly = IsHeaderName(*path);
  dependencies_.insert(fs::absolute(*path).lexically_normal().string());
  stack_.push_back(std::move(s));
}

// Expands macros in a work queue, moves finished tokens to expanded and evaluates those. It does
// not use pending_, which belongs to the script's own token stream.
bool Preprocessor::EvaluateCondition(std::vector<Token> tokens, const Location& where) {
  std::vector<Token> expanded;
  std::deque<Token> work(tokens.begin(), tokens.end());
  while (!work.empty()) {
    Token t = work.front();
    work.pop_front();
    // Handled before macro lookup, so that the name after defined is tested and not expanded. Both
    // defined X and defined(X) are accepted, and function-like macros count as defined.
    if (t.IsWord("defined")) {
      bool paren = !work.empty() && work.front().IsPunct("(");
      if (paren) work.pop_front();
      if (work.empty() || work.front().kind != TokenKind::Identifier)
        throw CompileError(where, "defined without a name");
      Token n = work.front();
      work.pop_front();
      if (paren) {
        if (work.empty() || !work.front().IsPunct(")")) throw CompileError(where, "missing ')'");
        work.pop_front();
      }
      Token v;
      v.kind = TokenKind::Number;
      v.value = macros_.count(n.text) ? 1 : 0;
      v.where = where;
      expanded.push_back(v);
      continue;
    }
    if (t.kind == TokenKind::Identifier) {
      auto m = macros_.find(t.text);
      if (m != macros_.end() && !m->second.functionLike) {
        if (t.expansionDepth >= kMaxExpansionDepth)
          throw CompileError(where, "macro " + t.text + " expands into itself");
        // The body goes back to the front of the queue, in reverse as in Produce, so nested macros
        // and any defined inside the body are processed as well.
        for (auto it = m->second.body.rbegin(); it != m->second.body.rend(); ++it) {
          Token b = *it;
          b.expansionDepth = t.expansionDepth + 1;
          work.push_front(b);
        }
        continue;
      }
    }
    expanded.push_back(t);
  }
  if (expanded.empty()) throw CompileError(where, "#if without an expression");
  TokenList list(std::move(expanded), where);
  Value v = EvaluateExpression(list, true);
  // The expression must use up all tokens; something like "#if 1 2" is an error.
  if (list.Peek().kind != TokenKind::End)
    throw CompileError(where, "unexpected '" + list.Peek().text + "' in #if");
  return v.value != 0;
}

}  // namespace rc
