// noctil_rc, the resource compiler: shared declarations of its preprocessor,
// expression evaluator, parser and writers.
//
// The compiler reads a Windows-style resource script in UTF-8, stores its
// texts as Windows-1252 bytes and writes the resource image that
// src/platform/include/resource_formats.h describes, either as a C++ source
// file (built into the program) or as a plain binary file (for tests).
// Any error stops it with "file:line: message".
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace rc {

struct Location {
  std::shared_ptr<const std::string> file;
  int line = 0;

  std::string ToString() const {
    return (file ? *file : std::string("?")) + ":" + std::to_string(line);
  }
};

class CompileError : public std::runtime_error {
 public:
  CompileError(const Location& where, const std::string& message)
      : std::runtime_error(where.ToString() + ": " + message) {}
};

enum class TokenKind { End, Identifier, Number, String, Punct };

struct Token {
  TokenKind kind = TokenKind::End;
  std::string text;   // identifier, punctuator, or a string's source text (for file names)
  std::string bytes;  // a string's Windows-1252 bytes, escapes applied
  std::uint32_t value = 0;
  bool isLong = false;  // a number with an L suffix
  int expansionDepth = 0;
  Location where;

  bool Is(TokenKind k, const char* t) const { return kind == k && text == t; }
  bool IsPunct(const char* t) const { return Is(TokenKind::Punct, t); }
  bool IsWord(const char* t) const { return Is(TokenKind::Identifier, t); }
};

// Anything tokens can be read from: the preprocessor, or a list of tokens
// (the rest of a #if line).
class TokenSource {
 public:
  virtual ~TokenSource() = default;
  virtual const Token& Peek(std::size_t ahead = 0) = 0;
  virtual Token Next() = 0;
};

class TokenList : public TokenSource {
 public:
  TokenList(std::vector<Token> tokens, Location end);
  const Token& Peek(std::size_t ahead = 0) override;
  Token Next() override;

 private:
  std::vector<Token> tokens_;
  std::size_t pos_ = 0;
  Token end_;
};

// UTF-8 text to Windows-1252 bytes; throws at the first character that
// Windows-1252 lacks or at bad UTF-8.
std::string Utf8ToWindows1252(const std::string& utf8, const Location& where);

struct Source;
struct Macro {
  std::vector<Token> body;
  bool functionLike = false;
  Location where;
};

// Reads tokens from a script and the files it includes, applying #define,
// #include, #if/#ifdef/#ifndef/#elif/#else/#endif, #undef and #pragma.
// Included headers (.h) contribute their directives only, so a header of
// constants can be shared with C++ code.
class Preprocessor : public TokenSource {
 public:
  explicit Preprocessor(std::vector<std::string> includeDirs);
  ~Preprocessor() override;

  void Open(const std::string& path);
  void Define(const std::string& name, const std::string& value);
  const Token& Peek(std::size_t ahead = 0) override;
  Token Next() override;

  // Every file read so far (scripts, headers, and files named by
  // resources through NoteDependency).
  const std::set<std::string>& Dependencies() const { return dependencies_; }
  void NoteDependency(const std::string& path) { dependencies_.insert(path); }

 private:
  Token Produce();
  Token LexRaw(Source& s);
  void Directive(Source& s, const Location& where);
  void Include(const std::string& name, bool angled, const Location& where);
  std::vector<Token> LexLine(const std::string& text, const Location& where);
  bool EvaluateCondition(std::vector<Token> tokens, const Location& where);
  std::optional<std::string> FindInclude(const std::string& name, const std::string& fromDir,
                                         bool angled);

  std::vector<std::string> includeDirs_;
  std::vector<std::unique_ptr<Source>> stack_;
  std::deque<Token> pending_;  // macro expansions waiting to be read
  std::deque<Token> ahead_;    // tokens peeked at
  std::map<std::string, Macro> macros_;
  std::set<std::string> dependencies_;
  Token end_;
};

// The value of an expression in a script. `notMask` holds the bits named
// with NOT (style expressions: "NOT WS_TABSTOP" takes that bit off the
// statement's default style).
struct Value {
  std::int64_t value = 0;
  bool isLong = false;
  std::uint32_t notMask = 0;
};

// The built-in constants (window, dialog and control styles, dialog
// command ids, virtual keys); nullopt for an unknown name.
std::optional<std::int64_t> BuiltinConstant(const std::string& name);

// Evaluates one expression: numbers, built-in constants, parentheses,
// unary - ~ ! NOT, and * / % + - << >> < > <= >= == != & ^ | && ||.
// `unknownIsZero` makes unknown identifiers 0 (for #if) instead of an error.
Value EvaluateExpression(TokenSource& in, bool unknownIsZero);

// A resource's type or name: a number or a text.
struct Key {
  bool isId = false;
  std::uint16_t id = 0;
  std::string text;
};

struct Resource {
  Key type;
  Key name;
  std::vector<std::uint8_t> data;
  Location where;
};

struct StringDef {
  std::string bytes;
  Location where;
};

struct ResourceSet {
  std::map<std::uint16_t, StringDef> strings;
  std::vector<Resource> resources;
};

// Parses the whole script into `out`.
void ParseScript(Preprocessor& in, ResourceSet& out);

// The resource image's bytes.
std::vector<std::uint8_t> BuildImage(const ResourceSet& set);
// The C++ source that defines the program's resource image.
std::string BuildCppSource(const ResourceSet& set, const std::vector<std::uint8_t>& image,
                           const std::string& scriptName);

}  // namespace rc
