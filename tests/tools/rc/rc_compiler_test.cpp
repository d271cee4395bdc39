// Tests of noctil_rc: small scripts are compiled by the built compiler into
// resource images, which are installed as a module and read back through
// the layer's own calls (LoadString, FindResourceData and the template
// decoders); broken scripts must stop it with "file:line: message".
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kernel_resources.h"
#include "resource_formats.h"
#include "tools/rc/compile_script.h"

namespace {

namespace fs = std::filesystem;

// Joined from string literals at compile time, so NOCTIL_BINARY_DIR must itself be a quoted
// literal.
const char* const kCompiler = NOCTIL_BINARY_DIR "/tools/rc/noctil_rc";

// A file that cannot be opened reads as "", so a missing output shows up in the comparison that
// follows and not here.
std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteAll(const fs::path& p, const std::string& bytes) {
  // Lets a test name files in subdirectories, such as "areas/store.rc", without creating the
  // directories first.
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary);
  out << bytes;
}

struct RunResult {
  // Stays -1 when the command did not exit normally, which differs from the 1 that the tests
  // expect for a rejected script.
  int status = -1;
  std::string errors;
};

// Gives a test its own temporary directory. File() writes the inputs, Run() starts the compiler
// there, and Compile() does both and installs the image, which Load() and Data() then read back
// through the layer. Tests that need extra arguments or a failing run call Run() themselves.
class RcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/noctil_rc_test_XXXXXX";
    // A fatal failure here makes the test framework skip the test body, so no test runs with an
    // empty dir_.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    // Installed modules belong to the layer and not to the fixture, so those noted in modules_ are
    // taken out by hand.
    for (HINSTANCE h : modules_) platform::testing::RemoveResourceModule(h);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  void File(const std::string& name, const std::string& text) { WriteAll(dir_ / name, text); }

  // Runs the compiler on `script` (a file in the temporary directory).
  RunResult Run(const std::string& script, const std::string& extraArgs = "") {
    // The compiler runs inside the directory with relative names, so its messages start with plain
    // "t.rc:" and relative includes, "-I inc" and the outputs all resolve there. The script name
    // is not quoted and must hold no spaces.
    std::string cmd = std::string("cd '") + dir_.string() + "' && '" + kCompiler + "' " +
                      extraArgs + " --image out.bin " + script + " 2> errors.txt";
    // A compiler that crashes gives either a signal status, turned into -1, or the shell's 128
    // plus the signal number; neither passes for 1.
    int raw = std::system(cmd.c_str());
    RunResult r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.errors = ReadAll(dir_ / "errors.txt");
    return r;
  }

  // Compiles `text` as t.rc and installs the image; fails the test on an
  // error.
  HINSTANCE Compile(const std::string& text) {
    File("t.rc", text);
    RunResult r = Run("t.rc");
    EXPECT_EQ(r.status, 0) << r.errors;
    // ASSERT macros need a function returning void, so the failure is recorded above and an empty
    // handle is returned; the caller goes on with it.
    if (r.status != 0) return HINSTANCE();
    std::string image = ReadAll(dir_ / "out.bin");
    HINSTANCE h = platform::testing::AddResourceModule(
        std::span(reinterpret_cast<const BYTE*>(image.data()), image.size()));
    EXPECT_TRUE(h);
    // Noted for TearDown; a test that installs a module without this function has to do the same.
    modules_.push_back(h);
    return h;
  }

  std::string Load(HINSTANCE h, UINT id) {
    char buf[512];
    // LoadString returns the length without the terminator, and 0 for an id that has no string,
    // which makes Load() return "".
    int n = LoadString(h, id, buf, sizeof buf);
    return std::string(buf, static_cast<std::size_t>(n));
  }

  std::vector<BYTE> Data(HINSTANCE h, LPCSTR type, LPCSTR name) {
    auto d = platform::FindResourceData(h, type, name);
    // A missing resource is recorded as a failure and yields no bytes, so the caller's comparison
    // or parse fails as well instead of reading through an empty optional.
    EXPECT_TRUE(d.has_value());
    return d ? std::vector<BYTE>(d->begin(), d->end()) : std::vector<BYTE>{};
  }

  fs::path dir_;
  std::vector<HINSTANCE> modules_;
};

// The script is UTF-8, so the two bytes of \"Ä\" have to come out as the single byte 0xC4. The
// entries also cover a missing comma, a hexadecimal id and adjacent literals that are joined.
TEST_F(RcTest, StringsAreWindows1252BytesWithEscapes) {
  HINSTANCE h = Compile(
      "STRINGTABLE\n"
      "BEGIN\n"
      "  1, \"MÄR\"\n"
      "  2, \"a\\tb\"\n"
      "  3, \"\\n\\r\"\n"
      "  4, \"\\037JA\\034\"\n"
      "  5, \"\\x1f\\x7Fz\"\n"
      "  6, \"say \"\"hi\"\"\"\n"
      "  7 \"no comma\"\n"
      "  8, \"€ ß ÿ\"\n"
      "  9, \"back\\\\slash\"\n"
      "  0x0A, \"joined \" \"text\"\n"
      "  11, \"\\0033\"\n"
      "END\n");
  // Octal escapes take at most three digits: \037 is 0x1F, and \0033 is the byte 3 followed by the
  // character '3'. Hexadecimal ones take two here, so \x7Fz is 0x7F and then 'z'.
  struct Case {
    UINT id;
    std::string bytes;
  } cases[] = {
      {1, "M\xC4R"},
      {2, "a\tb"},
      {3, "\n\r"},
      {4, "\x1FJA\x1C"},
      {5, "\x1F\x7Fz"},
      {6, "say \"hi\""},
      {7, "no comma"},
      {8, "\x80 \xDF \xFF"},
      {9, "back\\slash"},
      {10, "joined text"},
      {11, std::string("\x03") + "3"},
  };
  for (const auto& c : cases) EXPECT_EQ(Load(h, c.id), c.bytes) << "string " << c.id;
  EXPECT_EQ(Load(h, 12), "");
}

TEST_F(RcTest, BrokenScriptsStopWithFileLineAndMessage) {
  struct Case {
    const char* script;
    const char* message;  // expected after "t.rc:<line>: "
    int line;
  } cases[] = {
      {"STRINGTABLE\nBEGIN\n  1, \"x\"\n", "expression expected at end of file", 4},
      {"STRINGTABLE\nBEGIN\n  1, \"a\"\n  1, \"b\"\nEND\n", "string 1 is defined twice", 4},
      {"STRINGTABLE\nBEGIN\n  1, \"open\nEND\n", "unterminated string", 3},
      {"STRINGTABLE\nBEGIN\n  1, \"Kő\"\nEND\n", "character U+0151 has no Windows-1252 form", 3},
      {"STRINGTABLE\nBEGIN\n  1, \"\\q\"\nEND\n", "unknown escape \\q", 3},
      {"STRINGTABLE\nBEGIN\n  NOSUCH, \"x\"\nEND\n", "unknown name 'NOSUCH'", 3},
      {"STRINGTABLE\nBEGIN\n  70000, \"x\"\nEND\n", "string id out of range", 3},
      {"D DIALOG 0, 0, 10, 10\nBEGIN\n  FROB \"x\", 1, 0, 0, 1, 1\nEND\n",
       "a control statement or END expected, found 'FROB'", 3},
      {"D DIALOG 0, 0, 10, 10\nBEGIN\n  LTEXT \"x\" 1, 0, 0, 1, 1\nEND\n",
       "',' expected, found '1'", 3},
      {"D DIALOG 0, 0, 10, 10\nBEGIN\n  CONTROL \"\", 1, Meter, 0, 0, 0, 1, 1\nEND\n",
       "a control class (quote a class of your own) expected, found 'Meter'", 3},
      {"D DIALOG 0, 0, 99999, 10\nBEGIN\nEND\n", "coordinate out of range", 1},
      {"M MENU\nBEGIN\n  MENUITEM \"a\\0b\", 1\nEND\n",
       "a 0 byte cannot be part of a menu item text", 3},
      {"M MENU\nBEGIN\n  MENUITEM \"x\", 1, BOLD\nEND\n", "a menu option expected, found 'BOLD'",
       3},
      {"A ACCELERATORS\nBEGIN\n  \"^1\", 5\nEND\n", "\"^\" must be followed by a letter", 3},
      {"A ACCELERATORS\nBEGIN\n  \"^C\", 5, VIRTKEY\nEND\n", "a \"^\" key cannot be VIRTKEY", 3},
      {"R RCDATA\nBEGIN\n  70000\nEND\n", "value does not fit a WORD (add L for a DWORD)", 3},
      {"B BITMAP missing.bmp\n", "cannot read", 1},
      {"B BITMAP art/b.bmp\n", "quote a file name that has a directory", 1},
      {"#include \"nothere.h\"\n", "cannot find include file \"nothere.h\"", 1},
      {"\n#ifdef X\n", "#if without #endif", 2},
      {"#endif\n", "#endif without #if", 1},
      {"#define F(x) x\nSTRINGTABLE\nBEGIN\n  F(1), \"x\"\nEND\n",
       "macro F takes arguments, which are not supported", 4},
      {"#define LOOP LOOP\nSTRINGTABLE\nBEGIN\n  LOOP, \"x\"\nEND\n",
       "macro LOOP expands into itself", 4},
      {"R RCDATA BEGIN 1 END\nr RCDATA BEGIN 2 END\n", "resource \"r\" of type 10 is defined twice",
       2},
      {"/* never closed\n", "unterminated comment", 1},
      {"STRINGTABLE\nBEGIN\n  1 / 0, \"x\"\nEND\n", "division by zero", 3},
  };
  for (const auto& c : cases) {
    File("t.rc", c.script);
    // An old output is planted first, so the check at the end of the loop shows that a failed run
    // removes it, not merely that it writes none.
    File("out.bin", "stale");
    RunResult r = Run("t.rc");
    EXPECT_EQ(r.status, 1) << c.script;
    std::string expected = "t.rc:" + std::to_string(c.line) + ": " + c.message;
    // Only the beginning is compared, so a message such as "cannot read" may go on with details
    // that depend on the system.
    EXPECT_EQ(r.errors.substr(0, expected.size()), expected) << c.script;
    EXPECT_FALSE(fs::exists(dir_ / "out.bin")) << "an output is left behind for " << c.script;
  }
}

// Inputs no script should hold end in an error, never in a crash or a hang.
TEST_F(RcTest, GarbageGivesAnErrorNotACrash) {
  std::string garbage;
  // 131 is odd, so the values run through all 256 bytes before repeating: 7, 138, 13 and so on,
  // sixteen rounds in 4096 bytes, zero bytes included.
  for (int i = 0; i < 4096; ++i) garbage += static_cast<char>((i * 131 + 7) % 256);
  // The long runs of '(' and '-' and the nested popups would exhaust the stack of a parser that
  // recurses without a limit, and the script that includes itself would never end. Of the two bad
  // UTF-8 strings, one breaks off after a lead byte and the other encodes 0x110000, one past the
  // last code point.
  const std::string inputs[] = {
      garbage,
      "STRINGTABLE BEGIN " + std::string(100000, '(') + "1, \"x\" END",
      "STRINGTABLE BEGIN " + std::string(100000, '-') + "1, \"x\" END",
      "M MENU " +
          [] {
            std::string s;
            // No popup is closed, so the depth grows to 5000.
            for (int i = 0; i < 5000; ++i) s += "BEGIN POPUP \"p\" ";
            return s;
          }(),
      "#include \"t.rc\"\n",
      std::string("STRINGTABLE BEGIN 1, \"\xC3\" END"),
      std::string("STRINGTABLE BEGIN 1, \"\xF4\x90\x80\x80\" END"),
      "D DIALOG 1, 2, 3\n",
      "#if\n#endif\n",
      "#define\n",
  };
  for (const auto& input : inputs) {
    File("t.rc", input);
    RunResult r = Run("t.rc");
    // The exact status matters: a crash would be non-zero too, but not 1.
    EXPECT_EQ(r.status, 1) << input.substr(0, 60);
    EXPECT_EQ(r.errors.rfind("t.rc:", 0), 0u) << r.errors.substr(0, 200);
  }
}

TEST_F(RcTest, ErrorsInIncludedFilesNameThatFile) {
  File("parts/area.rc", "STRINGTABLE\nBEGIN\n\n  2, \"x\" \"y\" )\nEND\n");
  File("t.rc", "#include \"parts/area.rc\"\n");
  RunResult r = Run("t.rc");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.errors.rfind("parts/area.rc:4: ", 0), 0u) << r.errors;
}

// One dialog uses the header statements and a wide range of control statements; a second has
// neither STYLE, FONT nor controls and shows the defaults.
TEST_F(RcTest, DialogTemplate) {
  HINSTANCE h = Compile(
      "#define IDC_LIST 102\n"
      "HISTORY DIALOG DISCARDABLE 71, 42, 268, 124\n"
      "STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU\n"
      "CAPTION \"Hypertext Historie\"\n"
      "FONT 8, \"MS Sans Serif\"\n"
      "CLASS \"NX_Ret\"\n"
      "MENU Noctil\n"
      "EXSTYLE WS_EX_TOPMOST\n"
      "BEGIN\n"
      "  LTEXT \"Hypertext Quellen:\", -1, 10, 11, 80, 8\n"
      "  LISTBOX IDC_LIST, 9, 21, 198, 102, LBS_NOTIFY | LBS_USETABSTOPS | WS_VSCROLL\n"
      "  DEFPUSHBUTTON \"&OK\", IDOK, 214, 6, 45, 14\n"
      "  PUSHBUTTON \"&Abbrechen\", IDCANCEL, 214, 23, 45, 14, NOT WS_TABSTOP\n"
      "  EDITTEXT 101, 1, 2, 3, 4, ES_PASSWORD | ES_AUTOHSCROLL, WS_EX_NOPARENTNOTIFY\n"
      "  CONTROL \"\", 100, \"NX Meter\", WS_BORDER, 5, 6, 7, 8\n"
      "  CONTROL \"Te&xt\", 351, BUTTON, BS_AUTORADIOBUTTON | WS_GROUP, 1, 1, 2, 2\n"
      "  ICON 32515, -1, 7, 15\n"
      "  COMBOBOX 301, 1, 1, 50, 60, CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL\n"
      "  GROUPBOX \"Auswahl:\", -1, 0, 0, 10, 10\n"
      "  AUTOCHECKBOX \"z\", 454, 0, 0, 1, 1\n"
      "  CTEXT \"c\", 1210, 0, 0, 1, 1, SS_NOPREFIX\n"
      "  SCROLLBAR 7, 0, 0, 1, 1, SBS_VERT\n"
      "END\n"
      "1536 DIALOG 0, 0, 10, 10\n"
      "BEGIN\n"
      "END\n");
  // The script says HISTORY; the lookup has to ignore case.
  auto bytes = Data(h, RT_DIALOG, "history");
  platform::DialogTemplate d;
  ASSERT_TRUE(platform::ParseDialogTemplate(bytes, d));
  // WS_POPUP 0x80000000, WS_CAPTION 0x00C00000, WS_SYSMENU 0x00080000 and DS_MODALFRAME 0x80 add
  // up to the first number.
  EXPECT_EQ(d.style, 0x80C80080u | 0x40u);  // plus DS_SETFONT from FONT
  EXPECT_EQ(d.exStyle, 0x0008u);
  EXPECT_EQ(d.x, 71);
  EXPECT_EQ(d.y, 42);
  EXPECT_EQ(d.cx, 268);
  EXPECT_EQ(d.cy, 124);
  EXPECT_EQ(d.caption, "Hypertext Historie");
  EXPECT_EQ(d.pointSize, 8);
  EXPECT_EQ(d.faceName, "MS Sans Serif");
  EXPECT_EQ(d.className.text, "NX_Ret");
  EXPECT_EQ(d.menu.text, "Noctil");
  struct Item {
    // Ids are 16 bits wide, so the -1 of the script is expected as 0xFFFF.
    WORD id;
    const char* cls;
    // What the statement implies plus what the script adds, on top of WS_CHILD | WS_VISIBLE
    // (0x50000000). EDITTEXT brings WS_BORDER 0x800000 and WS_TABSTOP 0x10000, and with
    // ES_PASSWORD 0x20 and ES_AUTOHSCROLL 0x80 that makes 0x508100A0. NOT takes an implied bit
    // away: the second push button loses WS_TABSTOP and ends at 0x50000000.
    DWORD style;
    DWORD exStyle;
    // The ICON statement in the script gives no size, so 0 by 0 is expected for it.
    SHORT x, y, cx, cy;
  } items[] = {
      {0xFFFF, "static", 0x50020000, 0, 10, 11, 80, 8},
      {102, "listbox", 0x50A00081, 0, 9, 21, 198, 102},
      {1, "button", 0x50010001, 0, 214, 6, 45, 14},
      {2, "button", 0x50000000, 0, 214, 23, 45, 14},
      {101, "edit", 0x508100A0, 0x0004, 1, 2, 3, 4},
      {100, "NX Meter", 0x50800000, 0, 5, 6, 7, 8},
      {351, "button", 0x50020009, 0, 1, 1, 2, 2},
      {0xFFFF, "static", 0x50000003, 0, 7, 15, 0, 0},
      {301, "combobox", 0x50210042, 0, 1, 1, 50, 60},
      {0xFFFF, "button", 0x50000007, 0, 0, 0, 10, 10},
      {454, "button", 0x50010003, 0, 0, 0, 1, 1},
      {1210, "static", 0x50020081, 0, 0, 0, 1, 1},
      {7, "scrollbar", 0x50000001, 0, 0, 0, 1, 1},
  };
  // Fatal on purpose: the loop and the checks after it index d.items by the length of the expected
  // table.
  ASSERT_EQ(d.items.size(), std::size(items));
  for (std::size_t i = 0; i < std::size(items); ++i) {
    const auto& got = d.items[i];
    const auto& want = items[i];
    EXPECT_EQ(got.id, want.id) << i;
    EXPECT_EQ(got.className, want.cls) << i;
    EXPECT_EQ(got.style, want.style) << i;
    EXPECT_EQ(got.exStyle, want.exStyle) << i;
    // Compared as one vector, so a failure prints all four numbers of the rectangle together.
    EXPECT_EQ((std::vector<int>{got.x, got.y, got.cx, got.cy}),
              (std::vector<int>{want.x, want.y, want.cx, want.cy}))
        << i;
  }
  EXPECT_EQ(d.items[0].text.text, "Hypertext Quellen:");
  EXPECT_EQ(d.items[6].text.text, "Te&xt");
  // ICON with a number refers to an icon resource by id, so the template must hold a number and
  // not the text "32515".
  EXPECT_TRUE(d.items[7].text.isId);
  EXPECT_EQ(d.items[7].text.id, 32515);
  EXPECT_TRUE(d.items[1].text.Empty());

  platform::DialogTemplate plain;
  ASSERT_TRUE(platform::ParseDialogTemplate(Data(h, RT_DIALOG, MAKEINTRESOURCE(1536)), plain));
  EXPECT_EQ(plain.style, 0x80880000u);  // popup, border, system menu
  // Without a FONT statement no point size is stored, and the style above lacks DS_SETFONT
  // accordingly.
  EXPECT_EQ(plain.pointSize, 0);
  EXPECT_TRUE(plain.items.empty());
  EXPECT_TRUE(plain.menu.Empty());
}

// The script mixes BEGIN/END with braces and separates options by commas or by spaces alone; both
// forms have to give the same kind of template.
TEST_F(RcTest, MenuTemplate) {
  HINSTANCE h = Compile(
      "Noctil MENU\n"
      "BEGIN\n"
      "  POPUP \"&Datei\"\n"
      "  BEGIN\n"
      "    MENUITEM \"Ö&ffnen...\\tStrg+O\", 1200\n"
      "    MENUITEM SEPARATOR\n"
      "    POPUP \"&Export\"\n"
      "    BEGIN\n"
      "      MENUITEM \"&Aktuelles Dokument...\", 1901, CHECKED\n"
      "    END\n"
      "    MENUITEM \"&Beenden\\tAlt+F4\", 1940, GRAYED, MENUBREAK\n"
      "  END\n"
      "  POPUP \"&?\", HELP\n"
      "  {\n"
      "    MENUITEM \"x\", 8200 INACTIVE MENUBARBREAK\n"
      "  }\n"
      "END\n");
  platform::MenuTemplate m;
  ASSERT_TRUE(platform::ParseMenuTemplate(Data(h, RT_MENU, "NOCTIL"), m));
  // The counts are asserted before the items are indexed, here and for the nested menus below.
  ASSERT_EQ(m.items.size(), 2u);
  const auto& file = m.items[0];
  EXPECT_EQ(file.flags, platform::kMenuPopup);
  EXPECT_EQ(file.text, "&Datei");
  // The separator and the nested popup count as items of their own, next to the two commands.
  ASSERT_EQ(file.items.size(), 4u);
  // The \t of the script is stored as a real tab between text and shortcut, and the umlaut as one
  // byte.
  EXPECT_EQ(file.items[0].text, "\xD6&ffnen...\tStrg+O");
  EXPECT_EQ(file.items[0].id, 1200);
  EXPECT_EQ(file.items[0].flags, 0);
  EXPECT_EQ(file.items[1].flags, platform::kMenuSeparator);
  EXPECT_EQ(file.items[2].flags, platform::kMenuPopup);
  ASSERT_EQ(file.items[2].items.size(), 1u);
  EXPECT_EQ(file.items[2].items[0].id, 1901);
  EXPECT_EQ(file.items[2].items[0].flags, platform::kMenuChecked);
  // Options are combined by OR, so GRAYED, MENUBREAK sets both bits on one item.
  EXPECT_EQ(file.items[3].flags, platform::kMenuGrayed | platform::kMenuBreak);
  EXPECT_EQ(m.items[1].flags, platform::kMenuPopup | platform::kMenuHelp);
  ASSERT_EQ(m.items[1].items.size(), 1u);
  EXPECT_EQ(m.items[1].items[0].flags, platform::kMenuInactive | platform::kMenuBarBreak);
}

TEST_F(RcTest, AcceleratorTable) {
  HINSTANCE h = Compile(
      "Noctil ACCELERATORS\n"
      "BEGIN\n"
      "  \"^C\", 2200\n"
      "  \"^b\", 4363, ASCII\n"
      "  VK_INSERT, 2200, VIRTKEY, CONTROL\n"
      "  VK_F3, 2400, VIRTKEY, SHIFT, NOINVERT\n"
      "  VK_HOME, 2630, VIRTKEY, ALT\n"
      "  \"a\", 7, VIRTKEY\n"
      "  \"a\", 8\n"
      "  0x41, 9\n"
      "END\n");
  std::vector<platform::AccelEntry> table;
  ASSERT_TRUE(platform::ParseAcceleratorTable(Data(h, RT_ACCELERATOR, "noctil"), table));
  using platform::kAccelAlt, platform::kAccelControl, platform::kAccelShift,
      platform::kAccelVirtKey, platform::kAccelNoInvert;
  // "^C" becomes the control character 3 ('C' minus 0x40), and "^b" becomes 2 although it is lower
  // case. With VIRTKEY a letter turns into its upper-case key code, so "a" is 'A'; without it the
  // character stays 'a'. A bare 0x41 without a type has no flags, like a character.
  struct Want {
    BYTE flags;
    WORD key, cmd;
  } want[] = {
      {0, 3, 2200},
      {0, 2, 4363},
      {kAccelVirtKey | kAccelControl, 0x2D, 2200},
      {kAccelVirtKey | kAccelShift | kAccelNoInvert, 0x72, 2400},
      {kAccelVirtKey | kAccelAlt, 0x24, 2630},
      {kAccelVirtKey, 'A', 7},
      {0, 'a', 8},
      {0, 0x41, 9},
  };
  // Sizes must agree before the loop, which indexes want by the length of table.
  ASSERT_EQ(table.size(), std::size(want));
  for (std::size_t i = 0; i < table.size(); ++i) {
    EXPECT_EQ(table[i].flags, want[i].flags) << i;
    EXPECT_EQ(table[i].key, want[i].key) << i;
    EXPECT_EQ(table[i].cmd, want[i].cmd) << i;
  }
}

TEST_F(RcTest, RcdataAndNamesAndNumbers) {
  HINSTANCE h = Compile(
      "EXPT1 RCDATA\n"
      "BEGIN\n"
      "  \"Textdateien (*.TXT)\\0\", \"*.txt\\0\", \"\\0\"\n"
      "END\n"
      "42 RCDATA { 1, -1, 0x12345678L, 2 + 3 | 8 }\n"
      "\"Quoted Name\" RCDATA BEGIN \"ü\" END\n"
      "Thing MYTYPE BEGIN 7 END\n"
      "5 300 BEGIN 1 END\n");
  auto expt = Data(h, RT_RCDATA, "expt1");
  // The length is given because the data holds zero bytes: 19 characters and a 0, 5 and a 0, then
  // one more 0 make 27. Nothing is appended to RCDATA strings beyond the zeros written in the
  // script.
  EXPECT_EQ(std::string(expt.begin(), expt.end()),
            std::string("Textdateien (*.TXT)\0*.txt\0\0", 27));
  auto numbers = Data(h, RT_RCDATA, "#42");
  // Plain numbers take two bytes, low byte first, so -1 is FF FF. The L suffix makes four bytes,
  // and 2 + 3 | 8 is 5 | 8 = 13.
  EXPECT_EQ(numbers, (std::vector<BYTE>{1, 0, 0xFF, 0xFF, 0x78, 0x56, 0x34, 0x12, 13, 0}));
  EXPECT_EQ(Data(h, RT_RCDATA, "QUOTED NAME"), (std::vector<BYTE>{0xFC}));
  EXPECT_EQ(Data(h, "mytype", "THING"), (std::vector<BYTE>{7, 0}));
  // Here both the type and the name are numbers, 300 and 5.
  EXPECT_EQ(Data(h, MAKEINTRESOURCE(300), MAKEINTRESOURCE(5)), (std::vector<BYTE>{1, 0}));
  EXPECT_FALSE(platform::FindResourceData(h, RT_RCDATA, "EXPT3").has_value());
  // The name exists, but under another type, so the lookup has to compare both.
  EXPECT_FALSE(platform::FindResourceData(h, RT_DIALOG, "EXPT1").has_value());
}

TEST_F(RcTest, HeadersIncludesDefinesAndConditions) {
  // The header is shared with C++ code: only its directives count.
  File("ids.h",
       "#pragma once\n"
       "#ifndef IDS_H\n"
       "#define IDS_H\n"
       "#define IDM_OPEN 1200  // comment\n"
       "#define IDM_BASE (IDM_OPEN + 100)\n"
       "#define MAKE(x) ((x) + 1)\n"
       "#define TITLE \"Noctil\"\n"
       "constexpr int kUnrelated = 5;\n"
       "inline int F() { return \"#\"[0]; }\n"
       "#endif\n");
  // IDM_BASE is used before this file includes anything, so it must still be known from the script
  // that includes it. The later \"../ids.h\" is found relative to areas/, and the guards keep its
  // second reading from defining names again.
  File("areas/store.rc",
       "STRINGTABLE\nBEGIN\n  IDM_BASE | 1, \"from store\"\nEND\n"
       "#include \"../ids.h\"\n");
  // The #elif is true but follows a branch already taken, so it must be skipped, and the #error in
  // the #else must not fire. MAKE(x) in the header takes arguments, yet causes no error as long as
  // it is not used.
  HINSTANCE h = Compile(
      "#include \"ids.h\"\n"
      "#include \"areas/store.rc\"\n"
      "#define LOCAL 7\n"
      "#if defined(IDM_OPEN) && IDM_OPEN > 1000\n"
      "STRINGTABLE BEGIN LOCAL, TITLE END\n"
      "#elif 1\n"
      "STRINGTABLE BEGIN 8, \"wrong\" END\n"
      "#else\n"
      "#error not here\n"
      "#endif\n"
      "#ifdef NOT_DEFINED\n"
      "STRINGTABLE BEGIN 9, \"wrong\" END\n"
      "#endif\n"
      "#undef LOCAL\n"
      "#ifndef LOCAL\n"
      "STRINGTABLE BEGIN IDM_OPEN, \"Öffnen\" END\n"
      "#endif\n");
  // IDM_BASE is 1200 + 100, and 1300 | 1 is 1301.
  EXPECT_EQ(Load(h, 1301), "from store");
  EXPECT_EQ(Load(h, 7), "Noctil");
  // Split in two because a hexadecimal escape in C++ would take the following f's as further
  // digits.
  EXPECT_EQ(Load(h, 1200),
            "\xD6"
            "ffnen");
  // Strings 8 and 9 stand in skipped branches, so their ids must have no text.
  EXPECT_EQ(Load(h, 8), "");
  EXPECT_EQ(Load(h, 9), "");
}

TEST_F(RcTest, CommandLineDefinesAndIncludeDirectories) {
  File("inc/consts.h", "#define FROM_DIR 11\n");
  File("t.rc", "#include <consts.h>\nSTRINGTABLE BEGIN FROM_DIR, \"a\" FROM_CMD, \"b\" END\n");
  // FROM_DIR comes from a header found only through -I, FROM_CMD only from -D, so losing either
  // option leaves an unknown name. Compile() passes no arguments, hence the installation by hand
  // below.
  RunResult r = Run("t.rc", "-I inc -D FROM_CMD=12");
  ASSERT_EQ(r.status, 0) << r.errors;
  std::string image = ReadAll(dir_ / "out.bin");
  HINSTANCE h = platform::testing::AddResourceModule(
      std::span(reinterpret_cast<const BYTE*>(image.data()), image.size()));
  ASSERT_TRUE(h);
  modules_.push_back(h);
  EXPECT_EQ(Load(h, 11), "a");
  EXPECT_EQ(Load(h, 12), "b");
}

// A 2x1, 4-bit .bmp file: file header, 40-byte info header, 16 colours,
// one row of 4 bytes.
std::string SmallBmp() {
  std::string info(40, '\0');
  // Writes the low byte first, as BMP headers require, whatever the byte order of the machine.
  auto put32 = [](std::string& s, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  // The header's own size, then width 2 and height 1; the two bytes set below are 1 plane and 4
  // bits per pixel.
  put32(info, 0, 40);
  put32(info, 4, 2);
  put32(info, 8, 1);
  info[12] = 1;
  info[14] = 4;
  std::string colours(64, '\x11');
  std::string bits = "\x12\x00\x00\x00";
  // The literal ends at its first zero byte, so bits holds one character until this pads the row
  // to four bytes. 0x12 is the two pixels, 1 and 2.
  bits.resize(4);
  std::string file(14, '\0');
  file[0] = 'B';
  file[1] = 'M';
  // The file size is 14 + 40 + 64 + 4 = 122, and the pixels start at 118, right behind the colour
  // table.
  put32(file, 2, static_cast<std::uint32_t>(14 + info.size() + colours.size() + bits.size()));
  put32(file, 10, static_cast<std::uint32_t>(14 + info.size() + colours.size()));
  return file + info + colours + bits;
}

TEST_F(RcTest, BitmapsLoseTheirFileHeaderCursorsAndIconsStayAsTheyAre) {
  std::string bmp = SmallBmp();
  File("art/tabs.bmp", bmp);
  // Lengths are given because these begin with zero bytes. The rest is no real cursor or icon,
  // which shows that such files are passed through unread.
  File("nx.cur", std::string("\0\0\2\0curbytes", 12));
  File("nx.ico", std::string("\0\0\1\0icobytes", 12));
  // After C++ unescaping the first path is art\\\\tabs.bmp in the script, which means a single
  // backslash; it has to find the same file as the path with a slash.
  HINSTANCE h = Compile(
      "NX_TABS BITMAP \"art\\\\tabs.bmp\"\n"
      "242 BITMAP DISCARDABLE \"art/tabs.bmp\"\n"
      "REV_CUR CURSOR nx.cur\n"
      "Noctil ICON \"nx.ico\"\n");
  // What remains without the 14-byte file header is the packed DIB: info header, colours and
  // pixels.
  std::vector<BYTE> dib(bmp.begin() + 14, bmp.end());
  EXPECT_EQ(Data(h, RT_BITMAP, "nx_tabs"), dib);
  EXPECT_EQ(Data(h, RT_BITMAP, MAKEINTRESOURCE(242)), dib);
  auto cur = Data(h, RT_CURSOR, "rev_cur");
  EXPECT_EQ(std::string(cur.begin(), cur.end()), std::string("\0\0\2\0curbytes", 12));
  auto ico = Data(h, RT_ICON, "NOCTIL");
  EXPECT_EQ(std::string(ico.begin(), ico.end()), std::string("\0\0\1\0icobytes", 12));

  // Pixels that do not follow the colour table cannot become a packed DIB.
  std::string gap = bmp;
  // Moves the pixel offset from 118 to 122, which still fits the one byte changed here; the four
  // bytes appended keep the row inside the file.
  gap[10] = static_cast<char>(gap[10] + 4);
  gap += "pad!";
  File("gap.bmp", gap);
  File("t.rc", "G BITMAP gap.bmp\n");
  RunResult r = Run("t.rc");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.errors.rfind("t.rc:1: BMP file whose pixels do not follow its colour table", 0), 0u)
      << r.errors;
  // The file exists but does not start with \"BM\", so the error must be about its format and not
  // about reading it.
  File("t.rc", "G BITMAP nx.cur\n");
  r = Run("t.rc");
  EXPECT_EQ(r.errors.rfind("t.rc:1: not a BMP file", 0), 0u) << r.errors;
}

// The C++ source carries the same image bytes, and the dependency file names
// every file the script read.
TEST_F(RcTest, CppSourceHoldsTheImageAndDepfileListsInputs) {
  File("art/b.bmp", SmallBmp());
  File("ids.h", "#define ONE 1\n");
  File("t.rc", "#include \"ids.h\"\nSTRINGTABLE BEGIN ONE, \"x\" END\nB BITMAP \"art/b.bmp\"\n");
  // Run() adds --image as well, so both forms of the output come from the same run and can be
  // compared.
  RunResult r = Run("t.rc", "-o out.cpp --depfile out.d");
  ASSERT_EQ(r.status, 0) << r.errors;
  std::string cpp = ReadAll(dir_ / "out.cpp");
  std::string image = ReadAll(dir_ / "out.bin");
  std::string fromCpp;
  auto open = cpp.find("kProgramResourceImage[] = {");
  ASSERT_NE(open, std::string::npos);
  // Takes the two digits after each 0x up to the closing brace, then continues behind them. This
  // relies on bytes being written with two digits, such as 0x0A.
  for (auto p = cpp.find("0x", open); p != std::string::npos && p < cpp.find("};", open);
       p = cpp.find("0x", p + 4))
    fromCpp += static_cast<char>(std::stoi(cpp.substr(p + 2, 2), nullptr, 16));
  EXPECT_EQ(fromCpp, image);
  EXPECT_NE(cpp.find("kProgramResourceImageSize"), std::string::npos);
  std::string deps = ReadAll(dir_ / "out.d");
  EXPECT_EQ(deps.rfind("out.cpp:", 0), 0u) << deps;
  // The leading slash requires a directory in front of each name, so a bare file name in the list
  // would not do.
  for (const char* name : {"/t.rc", "/ids.h", "/art/b.bmp"})
    EXPECT_NE(deps.find(name), std::string::npos) << name << " missing in " << deps;
}

TEST(RcHelper, ScopedProgramResourcesReplacesAndRestoresTheProgramTable) {
  char buf[16];
  {
    rc_testing::ScopedProgramResources res("STRINGTABLE BEGIN 65000, \"scoped\" END\n");
    ASSERT_TRUE(res.Ok()) << res.Errors();
    // LoadString returns the length, and \"scoped\" has 6 letters. The 0 after the block shows
    // that the destructor took the script's table away again.
    EXPECT_EQ(LoadString(platform::ProgramInstance(), 65000, buf, sizeof buf), 6);
  }
  EXPECT_EQ(LoadString(platform::ProgramInstance(), 65000, buf, sizeof buf), 0);
  std::string errors;
  EXPECT_FALSE(rc_testing::CompileResourceScript("STRINGTABLE BEGIN\n", &errors));
  EXPECT_EQ(errors.rfind("script.rc:2: ", 0), 0u) << errors;
}

// Started with no arguments at all. The exit must be a normal one, so death by a signal does not
// count as a usage error.
TEST_F(RcTest, UsageErrorsExitNonZero) {
  std::string cmd = std::string("'") + kCompiler + "' 2>/dev/null";
  int raw = std::system(cmd.c_str());
  EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) != 0);
}

}  // namespace
