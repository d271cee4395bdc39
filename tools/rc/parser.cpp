// The resource compiler's parser: expressions, and the statements of a
// script (STRINGTABLE, DIALOG, MENU, ACCELERATORS, BITMAP, CURSOR, ICON,
// RCDATA and user-defined types), each turned into the bytes that
// resource_formats.h describes.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "rc.h"
#include "resource_formats.h"

namespace rc {

namespace fs = std::filesystem;

// --- Expressions -------------------------------------------------------------

namespace {

// Evaluates an expression while reading it, with one method per precedence level from LogicalOr,
// the loosest, down to Unary. A level gets its operands from the next tighter one, so in 1 + 2 * 3
// Additive reads 1, receives 6 from Multiplicative and returns 7. Parsing stops at the first token
// that cannot continue the expression and leaves it for the caller.
class ExpressionParser {
 public:
  ExpressionParser(TokenSource& in, bool unknownIsZero) : in_(in), unknownIsZero_(unknownIsZero) {}

  Value Parse() { return LogicalOr(); }

 private:
  using Step = Value (ExpressionParser::*)();

  // The L suffix and the NOT bits of either operand survive the operator, whichever it is. 0x10 |
  // NOT 0x20 thus yields the value 0x10 with notMask 0x20, which ScriptParser::Style applies
  // later.
  static Value Combine(const Value& a, const Value& b, std::int64_t v) {
    return {v, a.isLong || b.isLong, a.notMask | b.notMask};
  }

  // A left-associative level of binary operators.
  template <typename F>
  Value Level(Step next, std::initializer_list<const char*> ops, F apply) {
    Value a = (this->*next)();
    for (;;) {
      const Token& t = in_.Peek();
      const char* op = nullptr;
      for (const char* o : ops)
        if (t.IsPunct(o)) op = o;
      if (!op) return a;
      // The operator's own position is kept, so that a bad shift count or a division by zero is
      // reported there.
      Location where = in_.Next().where;
      Value b = (this->*next)();
      // Folding into a and looping makes the level left-associative: 10 - 4 - 3 becomes 6 - 3 and
      // gives 3.
      a = Combine(a, b, apply(std::string(op), a.value, b.value, where));
    }
  }

  // The result is 0 or 1. There is no short circuit: the right side is evaluated while it is
  // parsed, so 1 || 1 / 0 still fails with a division by zero.
  Value LogicalOr() {
    return Level(&ExpressionParser::LogicalAnd, {"||"},
                 [](const std::string&, std::int64_t a, std::int64_t b, const Location&) {
                   return std::int64_t{a || b};
                 });
  }
  Value LogicalAnd() {
    return Level(&ExpressionParser::BitOr, {"&&"},
                 [](const std::string&, std::int64_t a, std::int64_t b, const Location&) {
                   return std::int64_t{a && b};
                 });
  }
  Value BitOr() {
    return Level(
        &ExpressionParser::BitXor, {"|"},
        [](const std::string&, std::int64_t a, std::int64_t b, const Location&) { return a | b; });
  }
  Value BitXor() {
    return Level(
        &ExpressionParser::BitAnd, {"^"},
        [](const std::string&, std::int64_t a, std::int64_t b, const Location&) { return a ^ b; });
  }
  // As in C, comparisons bind tighter than the bit operators: 6 & 2 == 2 means 6 & 1 and gives 0.
  Value BitAnd() {
    return Level(
        &ExpressionParser::Equality, {"&"},
        [](const std::string&, std::int64_t a, std::int64_t b, const Location&) { return a & b; });
  }
  Value Equality() {
    return Level(&ExpressionParser::Relation, {"==", "!="},
                 [](const std::string& op, std::int64_t a, std::int64_t b, const Location&) {
                   return std::int64_t{op == "==" ? a == b : a != b};
                 });
  }
  Value Relation() {
    return Level(&ExpressionParser::Shift, {"<", ">", "<=", ">="},
                 [](const std::string& op, std::int64_t a, std::int64_t b, const Location&) {
                   if (op == "<") return std::int64_t{a < b};
                   if (op == ">") return std::int64_t{a > b};
                   if (op == "<=") return std::int64_t{a <= b};
                   return std::int64_t{a >= b};
                 });
  }
  Value Shift() {
    return Level(&ExpressionParser::Additive, {"<<", ">>"},
                 [](const std::string& op, std::int64_t a, std::int64_t b, const Location& w) {
                   if (b < 0 || b > 31) throw CompileError(w, "shift count out of range");
                   // A left shift works on 32 bits and drops what leaves them, so -1 << 4 gives
                   // 0xFFFFFFF0 and not -16. A right shift keeps the sign: -8 >> 1 gives -4.
                   return op == "<<" ? static_cast<std::int64_t>(static_cast<std::uint32_t>(a) << b)
                                     : a >> b;
                 });
  }
  Value Additive() {
    return Level(&ExpressionParser::Multiplicative, {"+", "-"},
                 [](const std::string& op, std::int64_t a, std::int64_t b, const Location&) {
                   return op == "+" ? a + b : a - b;
                 });
  }
  Value Multiplicative() {
    return Level(&ExpressionParser::Unary, {"*", "/", "%"},
                 [](const std::string& op, std::int64_t a, std::int64_t b, const Location& w) {
                   if (op == "*") return a * b;
                   if (b == 0) throw CompileError(w, "division by zero");
                   // Both follow C++ and round toward zero: -7 / 2 is -3 and -7 % 2 is -1.
                   return op == "/" ? a / b : a % b;
                 });
  }

  // Nesting is capped, so that a runaway expression gives an error rather
  // than exhausting the stack.
  Value Unary() {
    // The destructor lowers the count on return and on a throw alike, so depth_ measures nesting
    // and not length: 1 + 1 + 1 stays at depth 1, while a parenthesis or a prefix operator adds
    // one level.
    struct Depth {
      int& d;
      explicit Depth(int& depth) : d(depth) { ++d; }
      ~Depth() { --d; }
    } depth(depth_);
    Token t = in_.Next();
    if (depth_ > kMaxDepth) throw CompileError(t.where, "expression nested too deeply");
    if (t.IsPunct("-")) {
      Value v = Unary();
      v.value = -v.value;
      return v;
    }
    if (t.IsPunct("+")) return Unary();
    if (t.IsPunct("~")) {
      Value v = Unary();
      // The complement is cut to 32 bits, so ~0 is 0xFFFFFFFF rather than -1. It therefore fits a
      // style or a DWORD, but is out of range where a WORD is read.
      v.value = static_cast<std::uint32_t>(~v.value);
      return v;
    }
    if (t.IsPunct("!")) {
      Value v = Unary();
      v.value = !v.value;
      return v;
    }
    if (t.IsWord("NOT")) {
      Value v = Unary();
      // The operand moves into the mask and the value becomes 0, so joining it with | adds no
      // bits. NOT takes only the next unary operand: in NOT A | B just A is masked.
      return {0, v.isLong, v.notMask | static_cast<std::uint32_t>(v.value)};
    }
    if (t.IsPunct("(")) {
      Value v = Parse();
      Token close = in_.Next();
      if (!close.IsPunct(")")) throw CompileError(close.where, "missing ')'");
      return v;
    }
    if (t.kind == TokenKind::Number) return {t.value, t.isLong, 0};
    if (t.kind == TokenKind::Identifier) {
      // Built-in constants are tried first, so unknownIsZero affects only names that
      // BuiltinConstant does not know.
      if (auto c = BuiltinConstant(t.text)) return {*c, false, 0};
      if (unknownIsZero_) return {};
      throw CompileError(t.where, "unknown name '" + t.text + "'");
    }
    if (t.kind == TokenKind::End) throw CompileError(t.where, "expression expected at end of file");
    throw CompileError(t.where, "expression expected, found '" + t.text + "'");
  }

  TokenSource& in_;
  bool unknownIsZero_;
  static constexpr int kMaxDepth = 200;
  int depth_ = 0;
};

}  // namespace

Value EvaluateExpression(TokenSource& in, bool unknownIsZero) {
  // Values stay within 32 bits, as the resource formats store them.
  Value v = ExpressionParser(in, unknownIsZero).Parse();
  // Only the final result is checked, since intermediate values are held in 64 bits. The range
  // covers signed and unsigned 32-bit numbers together. The reported position is that of the token
  // after the expression, which has been read by then.
  if (v.value > 0xFFFFFFFFll || v.value < -0x80000000ll) {
    Location where = in.Peek().where;
    throw CompileError(where, "value out of range");
  }
  return v;
}

// --- Statements --------------------------------------------------------------

namespace {

// Collects the bytes of one resource, low byte first. Values are cut to the width written, so the
// readers of ScriptParser check ranges beforehand.
class ByteWriter {
 public:
  void Byte(std::uint32_t v) { bytes.push_back(static_cast<std::uint8_t>(v)); }
  void Word(std::uint32_t v) {
    Byte(v & 0xFF);
    Byte((v >> 8) & 0xFF);
  }
  void Dword(std::uint32_t v) {
    Word(v & 0xFFFF);
    Word(v >> 16);
  }
  // The terminator is the only mark of the end, so a 0 byte inside the text would cut it short for
  // a reader; TemplateText rejects such strings.
  void Sz(const std::string& s) {
    bytes.insert(bytes.end(), s.begin(), s.end());
    Byte(0);
  }
  // Unlike PutKey in output.cpp, which writes a length, a text here ends with a 0 byte.
  void NameOrOrdinal(const Key& k) {
    if (k.isId) {
      Byte(platform::kNameIsId);
      Word(k.id);
    } else {
      Byte(platform::kNameIsText);
      Sz(k.text);
    }
  }
  std::vector<std::uint8_t> bytes;
};

// Names match without regard to case, ids by number, and the id 5 is not the name "5". The casts
// to unsigned char are needed because toupper is undefined for negative values, which a plain char
// may hold.
bool SameKey(const Key& a, const Key& b) {
  if (a.isId != b.isId) return false;
  if (a.isId) return a.id == b.id;
  if (a.text.size() != b.text.size()) return false;
  for (std::size_t i = 0; i < a.text.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a.text[i])) !=
        std::toupper(static_cast<unsigned char>(b.text[i])))
      return false;
  return true;
}

std::string KeyToString(const Key& k) {
  return k.isId ? std::to_string(k.id) : "\"" + k.text + "\"";
}

bool IsMemoryOption(const Token& t) {
  static const char* const kOptions[] = {"PRELOAD",  "LOADONCALL",  "FIXED",
                                         "MOVEABLE", "DISCARDABLE", "PURE",
                                         "IMPURE",   "SHARED",      "NONSHARED"};
  if (t.kind != TokenKind::Identifier) return false;
  for (const char* o : kOptions)
    if (t.text == o) return true;
  return false;
}

// The two spellings are interchangeable even within one block: a block opened with BEGIN may close
// with "}".
bool IsBegin(const Token& t) {
  return t.IsWord("BEGIN") || t.IsPunct("{");
}
bool IsEnd(const Token& t) {
  return t.IsWord("END") || t.IsPunct("}");
}

// A control statement. An explicit style is added to the statement's
// default style, except that kind bits it gives (a button's BS_ kind, a
// combo box's CBS_ kind, a static's SS_ kind, an edit's alignment) replace
// the default kind: "COMBOBOX ..., CBS_DROPDOWN" is a drop-down combo box.
struct Control {
  const char* keyword;
  const char* className;
  std::uint32_t style;  // besides WS_CHILD | WS_VISIBLE
  // The shape decides which fields DialogItem reads: kText has a text before the id, kNoText
  // starts with the id, and kIcon has a text but may leave out its width and height.
  enum Shape { kText, kNoText, kIcon } shape;
  // Bits that hold one number rather than separate flags. With 0 an explicit style is simply added
  // to the default.
  std::uint32_t kindMask;
};

constexpr std::uint32_t kTabStop = 0x00010000;
constexpr std::uint32_t kGroup = 0x00020000;
constexpr std::uint32_t kBorder = 0x00800000;
constexpr std::uint32_t kChildVisible = 0x40000000 | 0x10000000;

// Within these bits, joining two kinds with OR would make a third one: the combo box default 1
// with an explicit 2 would become 3. Style clears the default kind first for that reason.
constexpr std::uint32_t kButtonKind = 0x000F;
constexpr std::uint32_t kStaticKind = 0x001F;
constexpr std::uint32_t kComboKind = 0x0003;
constexpr std::uint32_t kEditAlign = 0x0003;

// Searched by DialogItem for the statement's keyword. Tab stops are part of the default only where
// kTabStop appears, so a LISTBOX or SCROLLBAR that should have one needs it in its explicit style.
constexpr Control kControls[] = {
    {"LTEXT", "static", 0x0000 | kGroup, Control::kText, kStaticKind},
    {"RTEXT", "static", 0x0002 | kGroup, Control::kText, kStaticKind},
    {"CTEXT", "static", 0x0001 | kGroup, Control::kText, kStaticKind},
    {"PUSHBUTTON", "button", 0x0000 | kTabStop, Control::kText, kButtonKind},
    {"DEFPUSHBUTTON", "button", 0x0001 | kTabStop, Control::kText, kButtonKind},
    {"CHECKBOX", "button", 0x0002 | kTabStop, Control::kText, kButtonKind},
    {"AUTOCHECKBOX", "button", 0x0003 | kTabStop, Control::kText, kButtonKind},
    {"RADIOBUTTON", "button", 0x0004 | kTabStop, Control::kText, kButtonKind},
    {"AUTORADIOBUTTON", "button", 0x0009 | kTabStop, Control::kText, kButtonKind},
    {"STATE3", "button", 0x0005 | kTabStop, Control::kText, kButtonKind},
    {"AUTO3STATE", "button", 0x0006 | kTabStop, Control::kText, kButtonKind},
    {"GROUPBOX", "button", 0x0007, Control::kText, kButtonKind},
    {"EDITTEXT", "edit", 0x0000 | kBorder | kTabStop, Control::kNoText, kEditAlign},
    {"LISTBOX", "listbox", 0x0001 | kBorder, Control::kNoText, 0},
    {"COMBOBOX", "combobox", 0x0001 | kTabStop, Control::kNoText, kComboKind},
    {"SCROLLBAR", "scrollbar", 0x0000, Control::kNoText, 0},
    {"ICON", "static", 0x0003, Control::kIcon, kStaticKind},
};

// Unquoted class words of a CONTROL statement; a quoted class name does not go through this table.
const char* const kClassKeywords[][2] = {{"BUTTON", "button"},       {"EDIT", "edit"},
                                         {"STATIC", "static"},       {"LISTBOX", "listbox"},
                                         {"SCROLLBAR", "scrollbar"}, {"COMBOBOX", "combobox"}};

// Reads the preprocessed tokens once, without going back. Statement chooses the reader for a
// resource, the reader returns the finished bytes, and the result is added to out_. The first
// error throws out of Run, so out_ may by then hold the resources that came before it.
class ScriptParser {
 public:
  ScriptParser(Preprocessor& in, ResourceSet& out) : in_(in), out_(out) {}

  void Run() {
    while (in_.Peek().kind != TokenKind::End) Statement();
  }

 private:
  // --- small readers ---
  Token Expect(TokenKind kind, const char* what) {
    Token t = in_.Next();
    if (t.kind != kind) throw Unexpected(t, what);
    return t;
  }
  // Builds the error and leaves the throw to the caller. The end of the file is a case of its own,
  // as it has no text to quote.
  CompileError Unexpected(const Token& t, const std::string& what) {
    if (t.kind == TokenKind::End) return CompileError(t.where, what + " expected at end of file");
    return CompileError(t.where, what + " expected, found '" + t.text + "'");
  }
  void Comma() {
    Token t = in_.Next();
    if (!t.IsPunct(",")) throw Unexpected(t, "','");
  }
  // The return value tells the caller whether a comma was taken, which decides in DialogItem and
  // Accelerators whether another optional field follows.
  bool OptionalComma() {
    if (!in_.Peek().IsPunct(",")) return false;
    in_.Next();
    return true;
  }
  void Begin() {
    Token t = in_.Next();
    if (!IsBegin(t)) throw Unexpected(t, "BEGIN");
  }
  // The options are accepted and dropped; they do not reach the image.
  void SkipMemoryOptions() {
    while (IsMemoryOption(in_.Peek())) in_.Next();
  }
  Value Expression() { return EvaluateExpression(in_, false); }
  std::int64_t Number(const char* what) {
    // Taken before the expression is read, so that the error points to its start.
    Location where = in_.Peek().where;
    Value v = Expression();
    // Only Style can apply a NOT mask; here it would be lost without a word, hence the error.
    if (v.notMask) throw CompileError(where, std::string("NOT is not allowed in ") + what);
    return v.value;
  }
  std::uint16_t Word(const char* what) {
    Location where = in_.Peek().where;
    std::int64_t v = Number(what);
    // Signed and unsigned spellings are both accepted: -1 and 65535 are stored as the same 0xFFFF,
    // which lets a script write -1 as a control id.
    if (v < -32768 || v > 65535) throw CompileError(where, std::string(what) + " out of range");
    return static_cast<std::uint16_t>(v);
  }
  std::int16_t Coordinate() {
    Location where = in_.Peek().where;
    std::int64_t v = Number("a coordinate");
    // Coordinates are signed, so 40000, which Word would accept, is an error here instead of
    // turning negative.
    if (v < -32768 || v > 32767) throw CompileError(where, "coordinate out of range");
    return static_cast<std::int16_t>(v);
  }
  std::uint32_t Style(std::uint32_t base, std::uint32_t kindMask = 0) {
    Value v = Expression();
    std::uint32_t given = static_cast<std::uint32_t>(v.value);
    // A COMBOBOX starts with 0x50010001; an explicit 0x0002 clears the default kind 1 and gives
    // 0x50010002. A given kind of 0 looks the same as no kind, so the default stays.
    if (given & kindMask) base &= ~kindMask;
    // The mask is applied last, so NOT also removes bits that come from the default, for example
    // WS_VISIBLE from a control.
    return (base | given) & ~v.notMask;
  }
  std::string StringBytes(const char* what) { return Expect(TokenKind::String, what).bytes; }
  // A text that templates store NUL-terminated.
  std::string TemplateText(const char* what) {
    Token t = Expect(TokenKind::String, what);
    if (t.bytes.find('\0') != std::string::npos)
      throw CompileError(t.where, std::string("a 0 byte cannot be part of ") + what);
    return t.bytes;
  }
  // A built-in constant counts as a number here, any other identifier as a name. NameOrId relies
  // on that distinction.
  bool StartsExpression(const Token& t) {
    return t.kind == TokenKind::Number || t.IsPunct("(") || t.IsPunct("-") || t.IsPunct("~") ||
           t.IsPunct("+") ||
           (t.kind == TokenKind::Identifier && BuiltinConstant(t.text).has_value());
  }
  // A name or an id: a string, an identifier (a name), or an expression.
  Key NameOrId(const char* what) {
    const Token& t = in_.Peek();
    Key k;
    // Quoting makes a name of anything: "12" is the name of two characters, while a bare 12 is the
    // id.
    if (t.kind == TokenKind::String) {
      k.text = in_.Next().bytes;
    } else if (t.kind == TokenKind::Identifier && !StartsExpression(t)) {
      k.text = in_.Next().text;
    } else if (StartsExpression(t)) {
      // Copied because t refers to the peeked token, which may no longer be valid once Number
      // reads on.
      Location where = t.where;
      std::int64_t v = Number(what);
      if (v < 0 || v > 65535) throw CompileError(where, std::string(what) + " out of range");
      k.isId = true;
      k.id = static_cast<std::uint16_t>(v);
    } else {
      throw Unexpected(t, what);
    }
    return k;
  }

  // --- statements ---
  void Statement() {
    const Token& t = in_.Peek();
    if (t.IsWord("STRINGTABLE")) {
      in_.Next();
      StringTable();
      return;
    }
    // The language is parsed but not stored, so two resources that differ only in their language
    // count as a duplicate.
    if (t.IsWord("LANGUAGE")) {
      in_.Next();
      Number("a language");
      Comma();
      Number("a sublanguage");
      return;
    }
    Location where = t.where;
    Resource r;
    r.where = where;
    r.name = NameOrId("a resource name");
    Token type = in_.Next();
    // The numbers select the reader in the switch below and are written to the image as the type.
    static const std::pair<const char*, std::uint16_t> kTypes[] = {
        {"CURSOR", 1}, {"BITMAP", 2},       {"ICON", 3},   {"MENU", 4},
        {"DIALOG", 5}, {"ACCELERATORS", 9}, {"RCDATA", 10}};
    bool known = false;
    for (auto& [word, id] : kTypes)
      if (type.IsWord(word)) {
        r.type.isId = true;
        r.type.id = id;
        known = true;
      }
    if (!known) {
      if (type.kind == TokenKind::Number) {
        // A number is equal to the keyword: type 5 is read as a DIALOG. Type 0 is refused, and the
        // switch below uses 0 for types that have a name.
        if (type.value == 0 || type.value > 65535)
          throw CompileError(type.where, "resource type out of range");
        r.type.isId = true;
        r.type.id = static_cast<std::uint16_t>(type.value);
      } else if (type.kind == TokenKind::Identifier) {
        r.type.text = type.text;
      } else if (type.kind == TokenKind::String) {
        r.type.text = type.bytes;
      } else {
        throw Unexpected(type, "a resource type");
      }
    }
    SkipMemoryOptions();
    switch (r.type.isId ? r.type.id : 0) {
      case 1:
      case 3:
        // Cursor and icon files are stored whole, with their headers; only bitmaps are reshaped.
        r.data = ReadFileBytes(FileName(), where);
        if (r.data.empty()) throw CompileError(where, "the file is empty");
        break;
      case 2:
        r.data = BitmapBytes(ReadFileBytes(FileName(), where), where);
        break;
      case 4:
        r.data = Menu();
        break;
      case 5:
        r.data = Dialog();
        break;
      case 9:
        r.data = Accelerators();
        break;
      default:
        // RCDATA and types of the script's own give their data either in a block or in a file, and
        // the file may be empty.
        r.data = IsBegin(in_.Peek()) ? RawData() : ReadFileBytes(FileName(), where);
        break;
    }
    // Compared with the resources of earlier statements, by type and name together, so a menu and
    // a dialog may share a name. The location kept in each resource lets the message show where
    // the first one stands.
    for (const auto& other : out_.resources)
      if (SameKey(other.type, r.type) && SameKey(other.name, r.name))
        throw CompileError(where, "resource " + KeyToString(r.name) + " of type " +
                                      KeyToString(r.type) + " is defined twice (first at " +
                                      other.where.ToString() + ")");
    out_.resources.push_back(std::move(r));
  }

  void StringTable() {
    SkipMemoryOptions();
    Begin();
    while (!IsEnd(in_.Peek())) {
      Location where = in_.Peek().where;
      std::int64_t id = Number("a string id");
      if (id < 0 || id > 65535) throw CompileError(where, "string id out of range");
      OptionalComma();
      StringDef def;
      def.where = where;
      // Neighbouring strings are joined into one: "ab" "cd" is stored as abcd. A 0 byte is
      // allowed, because the image stores a length with it.
      def.bytes = StringBytes("a string");
      while (in_.Peek().kind == TokenKind::String) def.bytes += in_.Next().bytes;
      if (def.bytes.size() > 65535) throw CompileError(where, "string too long");
      // The ids are shared by the string tables of the whole script. emplace leaves an existing
      // entry alone, so on a duplicate the iterator leads to the first definition and its
      // location.
      auto [it, inserted] = out_.strings.emplace(static_cast<std::uint16_t>(id), def);
      if (!inserted)
        throw CompileError(where, "string " + std::to_string(id) + " is defined twice (first at " +
                                      it->second.where.ToString() + ")");
    }
    in_.Next();
  }

  // A file named by a resource statement: a string (taken as written, "\"
  // as a directory separator) or a bare word such as nx_tabs.bmp, relative
  // to the script that names it.
  std::string FileName() {
    Token t = in_.Next();
    std::string name;
    if (t.kind == TokenKind::String) {
      // The text as written is used instead of the decoded bytes, so that a backslash before a
      // letter is not taken for an escape sequence.
      name = t.text;
      std::string collapsed;
      for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '\\') {
          collapsed += '/';
          // Skips the second of two backslashes, so "img\\a.bmp" and "img\a.bmp" both name
          // img/a.bmp.
          if (i + 1 < name.size() && name[i + 1] == '\\') ++i;
        } else {
          collapsed += name[i];
        }
      }
      name = collapsed;
    } else if (t.kind == TokenKind::Identifier) {
      name = t.text;
      // A bare word ends before the slash, so without this check only the first directory would be
      // taken as the file name. A slash on a later line is not part of it.
      if (in_.Peek().IsPunct("/") && in_.Peek().where.line == t.where.line)
        throw CompileError(t.where, "quote a file name that has a directory");
    } else {
      throw Unexpected(t, "a file name");
    }
    fs::path p(name);
    // Uses the file in which the token stands: in an included res/icons.rc, a.ico means res/a.ico,
    // whatever the working directory.
    if (p.is_relative() && t.where.file) p = fs::path(*t.where.file).parent_path() / p;
    return p.lexically_normal().string();
  }

  std::vector<std::uint8_t> ReadFileBytes(const std::string& path, const Location& where) {
    std::error_code ec;
    std::ifstream f;
    // On some systems a directory can be opened as a stream, so the kind is checked first. The
    // error_code form keeps a failed check from throwing a filesystem error in place of the
    // CompileError below.
    if (fs::is_regular_file(path, ec)) f.open(path, std::ios::binary);
    if (!f.is_open() || !f) throw CompileError(where, "cannot read \"" + path + "\"");
    std::ostringstream ss;
    ss << f.rdbuf();
    std::string s = ss.str();
    // Noted only after the file could be opened, and as an absolute path, for the list that the
    // program writes with --depfile.
    in_.NoteDependency(fs::absolute(path).lexically_normal().string());
    return {s.begin(), s.end()};
  }

  // A .bmp file becomes a packed DIB: its 14-byte file header goes, the
  // rest must follow it without a gap.
  static std::vector<std::uint8_t> BitmapBytes(std::vector<std::uint8_t> file,
                                               const Location& where) {
    // Puts the number together byte by byte, independent of the machine's byte order. There is no
    // bounds check, so the file size must be tested before a field is read.
    auto dword = [&](std::size_t at) {
      return static_cast<std::uint32_t>(file[at]) |
             (static_cast<std::uint32_t>(file[at + 1]) << 8) |
             (static_cast<std::uint32_t>(file[at + 2]) << 16) |
             (static_cast<std::uint32_t>(file[at + 3]) << 24);
    };
    auto word = [&](std::size_t at) {
      return static_cast<std::uint32_t>(file[at] | (file[at + 1] << 8));
    };
    // 26 bytes are the 14-byte file header and the smallest info header of 12, enough for the
    // fields read before the next size check.
    if (file.size() < 26 || file[0] != 'B' || file[1] != 'M')
      throw CompileError(where, "not a BMP file");
    std::uint32_t offBits = dword(10);
    std::uint32_t headerSize = dword(14);
    std::uint32_t bpp, colors, masks = 0;
    if (headerSize == 12) {
      bpp = word(24);
      // The old 12-byte header has colour entries of 3 bytes: at 8 bits per pixel that is 256 * 3
      // = 768 bytes, and the pixels must start at 14 + 12 + 768 = 794.
      colors = bpp <= 8 ? (1u << bpp) * 3 : 0;
    } else if (headerSize >= 40 && file.size() >= 14 + 40) {
      bpp = word(28);
      std::uint32_t compression = dword(30);
      std::uint32_t used = dword(46);
      // Keeps the table size computed from it small, so the multiplication by 4 cannot overflow.
      if (used > 256) throw CompileError(where, "BMP file with a bad colour count");
      // A count of 0 means a full table up to 8 bits per pixel and none above. At 4 bits that is
      // 16 * 4 = 64 bytes, and the pixels start at 14 + 40 + 64 = 118.
      colors = (used ? used : (bpp <= 8 ? 1u << bpp : 0)) * 4;
      // Compression 3 is BI_BITFIELDS: after a 40-byte header three DWORD colour masks follow,
      // while longer headers contain them.
      if (compression == 3 && headerSize == 40) masks = 12;
    } else {
      throw CompileError(where, "BMP file with an unknown header");
    }
    if (bpp > 32) throw CompileError(where, "BMP file with a bad bit count");
    // Added in 64 bits, because a huge header size from the file could wrap a 32-bit sum around to
    // a plausible offset.
    std::uint64_t expected = 14ull + headerSize + colors + masks;
    // The pixel offset is lost with the file header, so a reader must be able to work it out from
    // the info header and the colour table alone.
    if (offBits != expected || expected > file.size())
      throw CompileError(where, "BMP file whose pixels do not follow its colour table");
    file.erase(file.begin(), file.begin() + 14);
    return file;
  }

  // Strings go in without a terminator, numbers as a WORD or, with L, as a DWORD: 1, 2L, "ab"
  // gives 01 00 02 00 00 00 61 62. One L makes the whole expression long, so 1 + 0L takes four
  // bytes.
  std::vector<std::uint8_t> RawData() {
    Begin();
    ByteWriter w;
    while (!IsEnd(in_.Peek())) {
      if (in_.Peek().kind == TokenKind::String) {
        std::string b = in_.Next().bytes;
        w.bytes.insert(w.bytes.end(), b.begin(), b.end());
      } else {
        Location where = in_.Peek().where;
        Value v = Expression();
        if (v.notMask) throw CompileError(where, "NOT is not allowed in data");
        if (v.isLong) {
          w.Dword(static_cast<std::uint32_t>(v.value));
        } else {
          if (v.value < -32768 || v.value > 65535)
            throw CompileError(where, "value does not fit a WORD (add L for a DWORD)");
          w.Word(static_cast<std::uint32_t>(v.value));
        }
      }
      // The comma may be left out, but a sign then joins two numbers: 1 -2 is read as one
      // expression and stored as -1.
      OptionalComma();
    }
    in_.Next();
    // A member of a local object is not moved by a plain return; without std::move the bytes would
    // be copied.
    return std::move(w.bytes);
  }

  // --- menus ---
  void MenuItems(ByteWriter& w, int depth) {
    if (depth > platform::kMaxMenuDepth)
      throw CompileError(in_.Peek().where, "popups nest too deeply");
    Begin();
    // The item count is stored before the items but is known only at END, so they are gathered
    // here first.
    ByteWriter items;
    std::uint32_t count = 0;
    while (!IsEnd(in_.Peek())) {
      Token t = in_.Next();
      if (t.IsWord("MENUITEM")) {
        if (in_.Peek().IsWord("SEPARATOR")) {
          in_.Next();
          // A separator has the same three fields as an item, with the id 0 and an empty text.
          items.Word(platform::kMenuSeparator);
          items.Word(0);
          items.Sz("");
        } else {
          std::string text = TemplateText("a menu item text");
          Comma();
          std::uint16_t id = Word("a menu item id");
          std::uint16_t flags = MenuOptions();
          items.Word(flags);
          items.Word(id);
          items.Sz(text);
        }
      } else if (t.IsWord("POPUP")) {
        std::string text = TemplateText("a popup text");
        std::uint16_t flags = MenuOptions() | platform::kMenuPopup;
        items.Word(flags);
        items.Word(0);
        items.Sz(text);
        // The popup's own count and items follow directly after its text, so the nesting shows in
        // the order of the bytes. The count of this level includes the popup as one item, not its
        // contents.
        MenuItems(items, depth + 1);
      } else {
        throw Unexpected(t, "MENUITEM, POPUP or END");
      }
      if (++count > 65535) throw CompileError(t.where, "too many menu items");
    }
    in_.Next();
    w.Word(count);
    w.bytes.insert(w.bytes.end(), items.bytes.begin(), items.bytes.end());
  }

  std::uint16_t MenuOptions() {
    static const std::pair<const char*, std::uint16_t> kOptions[] = {
        {"GRAYED", platform::kMenuGrayed},   {"INACTIVE", platform::kMenuInactive},
        {"CHECKED", platform::kMenuChecked}, {"MENUBARBREAK", platform::kMenuBarBreak},
        {"MENUBREAK", platform::kMenuBreak}, {"HELP", platform::kMenuHelp}};
    std::uint16_t flags = 0;
    for (;;) {
      // Options may be separated by a comma or only by a space, so the search looks past a comma
      // without taking it yet.
      std::size_t ahead = in_.Peek().IsPunct(",") ? 1 : 0;
      const Token& t = in_.Peek(ahead);
      bool matched = false;
      for (auto& [word, flag] : kOptions)
        if (t.IsWord(word)) {
          flags |= flag;
          matched = true;
        }
      if (!matched) {
        // After a comma an option is required. Without one, an unknown word simply ends the list
        // and stays unread for MenuItems, usually the next MENUITEM or END.
        if (ahead) throw Unexpected(in_.Peek(1), "a menu option");
        return flags;
      }
      if (ahead) in_.Next();
      in_.Next();
    }
  }

  std::vector<std::uint8_t> Menu() {
    ByteWriter w;
    MenuItems(w, 1);
    return std::move(w.bytes);
  }

  // --- accelerators ---
  std::vector<std::uint8_t> Accelerators() {
    Begin();
    ByteWriter entries;
    std::uint32_t count = 0;
    while (!IsEnd(in_.Peek())) {
      Location where = in_.Peek().where;
      // Kept as text until the options are read, because VIRTKEY, which stands after the key,
      // changes what the text means.
      std::optional<std::string> keyText;
      std::uint32_t key = 0;
      if (in_.Peek().kind == TokenKind::String) {
        keyText = in_.Next().bytes;
      } else {
        std::int64_t v = Number("an accelerator key");
        if (v < 0 || v > 65535) throw CompileError(where, "accelerator key out of range");
        key = static_cast<std::uint32_t>(v);
      }
      Comma();
      std::uint16_t id = Word("a command id");
      std::uint8_t flags = 0;
      // ASCII is the default and sets no flag; it is remembered only to reject it together with
      // VIRTKEY.
      bool ascii = false;
      while (OptionalComma()) {
        Token t = in_.Next();
        if (t.IsWord("VIRTKEY"))
          flags |= platform::kAccelVirtKey;
        else if (t.IsWord("ASCII"))
          ascii = true;
        else if (t.IsWord("NOINVERT"))
          flags |= platform::kAccelNoInvert;
        else if (t.IsWord("SHIFT"))
          flags |= platform::kAccelShift;
        else if (t.IsWord("CONTROL"))
          flags |= platform::kAccelControl;
        else if (t.IsWord("ALT"))
          flags |= platform::kAccelAlt;
        else
          throw Unexpected(t, "an accelerator option");
      }
      bool virtKey = flags & platform::kAccelVirtKey;
      if (ascii && virtKey) throw CompileError(where, "an accelerator cannot be ASCII and VIRTKEY");
      if (keyText) {
        const std::string& k = *keyText;
        unsigned char c;
        if (k.size() == 2 && k[0] == '^') {
          c = static_cast<unsigned char>(std::toupper(static_cast<unsigned char>(k[1])));
          if (c < 'A' || c > 'Z') throw CompileError(where, "\"^\" must be followed by a letter");
          if (virtKey) throw CompileError(where, "a \"^\" key cannot be VIRTKEY");
          // Turns the letter into its control code: "^C" and "^c" both give 0x43 - 0x40 = 3.
          c = static_cast<unsigned char>(c - 0x40);
        } else if (k.size() == 1) {
          c = static_cast<unsigned char>(k[0]);
          // A virtual key named by a letter is the upper-case letter's code.
          if (virtKey && c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 0x20);
        } else {
          throw CompileError(where, "an accelerator key is one character or \"^\" and a letter");
        }
        key = c;
      }
      // An entry has a fixed size of five bytes: the flags, then the key and the command id as
      // WORDs.
      entries.Byte(flags);
      entries.Word(key);
      entries.Word(id);
      if (++count > 65535) throw CompileError(where, "too many accelerators");
    }
    in_.Next();
    ByteWriter w;
    w.Word(count);
    w.bytes.insert(w.bytes.end(), entries.bytes.begin(), entries.bytes.end());
    return std::move(w.bytes);
  }

  // --- dialogs ---
  std::vector<std::uint8_t> Dialog() {
    std::int16_t x = Coordinate();
    Comma();
    std::int16_t y = Coordinate();
    Comma();
    std::int16_t cx = Coordinate();
    Comma();
    std::int16_t cy = Coordinate();
    // Without a STYLE statement a dialog is a popup with a border and a
    // system menu; CAPTION adds the caption bar and FONT the DS_SETFONT bit.
    std::uint32_t style = 0x80000000 | 0x00800000 | 0x00080000;
    std::uint32_t exStyle = 0;
    std::string caption;
    // If the script does not set them, they are written as empty names, so the fields after them
    // are still found.
    Key menu, className;
    std::uint16_t pointSize = 0;
    std::string face;
    bool hasCaption = false, hasFont = false;
    for (;;) {
      const Token& t = in_.Peek();
      if (IsBegin(t)) break;
      Token word = in_.Next();
      if (word.IsWord("STYLE")) {
        // With a base of 0 the statement replaces the default style altogether, including its
        // popup, border and system menu bits.
        style = Style(0);
      } else if (word.IsWord("EXSTYLE")) {
        exStyle = Style(0);
      } else if (word.IsWord("CAPTION")) {
        caption = TemplateText("a caption");
        hasCaption = true;
      } else if (word.IsWord("FONT")) {
        // Only a size and a face are accepted; a further comma ends in the error for an unknown
        // dialog option.
        pointSize = Word("a point size");
        Comma();
        face = TemplateText("a font name");
        hasFont = true;
      } else if (word.IsWord("CLASS")) {
        className = NameOrId("a class name");
      } else if (word.IsWord("MENU")) {
        menu = NameOrId("a menu name");
      } else if (word.IsWord("LANGUAGE")) {
        Number("a language");
        Comma();
        Number("a sublanguage");
      } else if (word.IsWord("CHARACTERISTICS") || word.IsWord("VERSION")) {
        Number("a number");
      } else {
        throw Unexpected(word, "a dialog option or BEGIN");
      }
    }
    // Added after the loop, so that CAPTION and FONT work on either side of a STYLE statement,
    // which would otherwise overwrite their bits.
    if (hasCaption) style |= 0x00C00000;
    if (hasFont) style |= 0x0040;
    Begin();
    ByteWriter items;
    std::uint32_t count = 0;
    while (!IsEnd(in_.Peek())) {
      DialogItem(items);
      if (++count > 65535) throw CompileError(in_.Peek().where, "too many controls");
    }
    in_.Next();
    ByteWriter w;
    w.Dword(style);
    w.Dword(exStyle);
    w.Word(static_cast<std::uint16_t>(x));
    w.Word(static_cast<std::uint16_t>(y));
    w.Word(static_cast<std::uint16_t>(cx));
    w.Word(static_cast<std::uint16_t>(cy));
    w.NameOrOrdinal(menu);
    w.NameOrOrdinal(className);
    w.Sz(caption);
    // Size and face are written even without a FONT statement, as 0 and an empty text, which keeps
    // the layout the same.
    w.Word(pointSize);
    w.Sz(face);
    w.Word(count);
    w.bytes.insert(w.bytes.end(), items.bytes.begin(), items.bytes.end());
    return std::move(w.bytes);
  }

  // A control's text: a string, or a number or name (an icon's).
  Key ControlText() {
    Key k;
    if (in_.Peek().kind == TokenKind::String) {
      // Strings are handled here and not left to NameOrId, which would let a 0 byte through.
      k.text = TemplateText("a control text");
      return k;
    }
    return NameOrId("a control text");
  }

  // CONTROL and the short statements order their fields differently, but both fill the same
  // variables, and the common end writes them in one layout.
  void DialogItem(ByteWriter& w) {
    Token word = in_.Next();
    Key text;
    std::string className;
    std::uint32_t style = kChildVisible, exStyle = 0;
    std::int16_t rect[4] = {0, 0, 0, 0};
    std::uint16_t id;
    auto readRect = [&](int n) {
      for (int i = 0; i < n; ++i) {
        if (i) Comma();
        rect[i] = Coordinate();
      }
    };
    if (word.IsWord("CONTROL")) {
      text = ControlText();
      Comma();
      id = Word("a control id");
      Comma();
      Token cls = in_.Next();
      if (cls.kind == TokenKind::String) {
        className = cls.bytes;
      } else {
        for (auto& [kw, name] : kClassKeywords)
          if (cls.IsWord(kw)) className = name;
        if (className.empty()) throw Unexpected(cls, "a control class (quote a class of your own)");
      }
      Comma();
      // CONTROL has no default kind to replace, so the style is added to child and visible; NOT
      // can still take either away. It stands before the rectangle, whereas the short statements
      // have it after.
      style = Style(kChildVisible);
      Comma();
      readRect(4);
      if (OptionalComma()) exStyle = Style(0);
    } else {
      const Control* c = nullptr;
      for (const auto& k : kControls)
        if (word.IsWord(k.keyword)) c = &k;
      if (!c) throw Unexpected(word, "a control statement or END");
      className = c->className;
      if (c->shape != Control::kNoText) {
        text = ControlText();
        Comma();
      }
      id = Word("a control id");
      Comma();
      style |= c->style;
      if (c->shape == Control::kIcon) {
        // An ICON may end after its position, leaving the size at 0 by 0. A size needs both
        // numbers, and a style can follow only after a size.
        readRect(2);
        if (OptionalComma()) {
          rect[2] = Coordinate();
          Comma();
          rect[3] = Coordinate();
          // The style collected so far is passed as the base, so the statement's defaults remain
          // unless the script replaces the kind or removes bits with NOT.
          if (OptionalComma()) style = Style(style, c->kindMask);
          if (OptionalComma()) exStyle = Style(0);
        }
      } else {
        readRect(4);
        if (OptionalComma()) style = Style(style, c->kindMask);
        if (OptionalComma()) exStyle = Style(0);
      }
    }
    // Coordinates keep their bits when cast: -1 is stored as 0xFFFF.
    for (std::int16_t v : rect) w.Word(static_cast<std::uint16_t>(v));
    w.Word(id);
    w.Dword(style);
    w.Dword(exStyle);
    w.Sz(className);
    w.NameOrOrdinal(text);
  }

  Preprocessor& in_;
  ResourceSet& out_;
};

}  // namespace

// Adds to whatever out already holds. The parser keeps only references, so both objects must exist
// until the call returns, and a CompileError may leave out partly filled.
void ParseScript(Preprocessor& in, ResourceSet& out) {
  ScriptParser(in, out).Run();
}

}  // namespace rc
