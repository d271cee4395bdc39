// Atoms, procedure instances and the system information calls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel.h"

namespace {

class Atoms : public ::testing::Test {
 protected:
  void SetUp() override { platform::testing::ResetMemoryState(); }
  void TearDown() override { platform::testing::ResetMemoryState(); }
};

// Returns the atom's name and checks that the reported length matches it. The buffer is filled
// beforehand, so a call that returned 0 without writing a terminator would show as 0 against 9.
// `size` must not exceed 256.
std::string NameOf(ATOM atom, int size = 256) {
  char buffer[256] = "unchanged";
  UINT n = GetAtomName(atom, buffer, size);
  EXPECT_EQ(n, std::string(buffer).size());
  return buffer;
}

TEST_F(Atoms, StringAtomsIgnoreCaseAndCountTheirAdds) {
  ATOM a = AddAtom("Bericht.QEL");
  // String atoms start at 0xC000; the values below are left to integer atoms.
  ASSERT_GE(a, 0xC000);
  EXPECT_EQ(AddAtom("BERICHT.qel"), a);
  EXPECT_EQ(FindAtom("bericht.qel"), a);
  EXPECT_EQ(NameOf(a), "Bericht.QEL") << "the first spelling is kept";
  // The hex escapes end at the r, which is no hex digit, so each literal starts with a single
  // accented byte.
  EXPECT_EQ(AddAtom("\xC4rger"), AddAtom("\xE4RGER")) << "Windows-1252 letters fold too";
  EXPECT_NE(AddAtom("Other"), a);

  // DeleteAtom returns 0 on success and the atom itself on failure. Two adds need two deletes
  // before the name is gone.
  EXPECT_EQ(DeleteAtom(a), 0);
  EXPECT_EQ(FindAtom("Bericht.QEL"), a) << "added twice, deleted once";
  EXPECT_EQ(DeleteAtom(a), 0);
  EXPECT_EQ(FindAtom("Bericht.QEL"), 0);
  EXPECT_EQ(DeleteAtom(a), a) << "no such atom any more";
  EXPECT_EQ(NameOf(a), "");
}

TEST_F(Atoms, IntegerAtomsAndBadNames) {
  // Integer atoms run from 1 to 0xBFFF, which is 49151. Zero, 49152 and a number too long for 32
  // bits give 0, whether written as a pointer value or as "#" and digits.
  struct Case {
    LPCSTR name;
    ATOM expected;
  } cases[] = {
      {MAKEINTATOM(5), 5},
      {"#5", 5},
      {"#49151", 0xBFFF},
      {MAKEINTATOM(0), 0},
      {MAKEINTATOM(0xC000), 0},
      {"#0", 0},
      {"#49152", 0},
      {"#99999999999999999999", 0},
      {"", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AddAtom(c.name), c.expected);
    EXPECT_EQ(GlobalAddAtom(c.name), c.expected);
  }
  EXPECT_EQ(NameOf(1234), "#1234");
  EXPECT_EQ(DeleteAtom(1234), 0);
  ATOM text = AddAtom("#12x");
  EXPECT_GE(text, 0xC000) << "not all digits: a string atom";

  // 255 characters is the longest name accepted; one more gives 0.
  std::string longest(255, 'n');
  EXPECT_NE(AddAtom(longest.c_str()), 0);
  EXPECT_EQ(AddAtom((longest + "n").c_str()), 0);
}

TEST_F(Atoms, NamesAreTruncatedToTheBuffer) {
  ATOM a = GlobalAddAtom("Verknuepfung");
  char buffer[8] = "xxxxxxx";
  // The size includes the terminator, so 5 leaves room for four characters.
  EXPECT_EQ(GlobalGetAtomName(a, buffer, 5), 4u);
  EXPECT_STREQ(buffer, "Verk");
  EXPECT_EQ(GlobalGetAtomName(a, buffer, 0), 0u);
  EXPECT_EQ(GlobalGetAtomName(a, nullptr, 5), 0u);
}

TEST_F(Atoms, LocalAndGlobalTablesAreSeparate) {
  ATOM global = GlobalAddAtom("Link");
  EXPECT_EQ(FindAtom("Link"), 0);
  EXPECT_EQ(GlobalFindAtom("LINK"), global);
  EXPECT_EQ(GlobalDeleteAtom(global), 0);
  EXPECT_EQ(GlobalFindAtom("Link"), 0);
}

BOOL CALLBACK SomeDialogProc(HWND, UINT, WPARAM, LPARAM) {
  return 0;
}

TEST(SystemInformation, VersionModeAndResources) {
  platform::testing::ResetMemoryState();
  DWORD version = GetVersion();
  // The low byte is the major version, 3, and the high byte the minor, 0x0A = 10. As a number this
  // is 2563, above the 777 (0x0309) compared below.
  EXPECT_EQ(LOWORD(version), 0x0A03);
  EXPECT_GT(LOWORD(version), 777) << "Windows 3.1 or later";
  EXPECT_EQ(GetWinFlags() & (WF_ENHANCED | WF_STANDARD | WF_PMODE), WF_ENHANCED | WF_PMODE);
  EXPECT_GT(GetFreeSpace(0), 0u);
  const DWORD free = GetFreeSpace(0);
  std::vector<char> taken(16u << 20, 1);
  EXPECT_EQ(GetFreeSpace(0), free) << "one figure for the whole run";
  for (UINT kind : {GFSR_SYSTEMRESOURCES, GFSR_GDIRESOURCES, GFSR_USERRESOURCES}) {
    UINT percent = GetFreeSystemResources(kind);
    EXPECT_GT(percent, 0u);
    EXPECT_LE(percent, 100u);
  }
  EXPECT_TRUE(GetCurrentTask());

  DLGPROC proc = MakeProcInstance(SomeDialogProc, HINSTANCE());
  // The procedure itself comes back, with no thunk around it, both for the typed call and for the
  // FARPROC one.
  EXPECT_EQ(proc, &SomeDialogProc);
  FARPROC cast = MakeProcInstance((FARPROC)SomeDialogProc, HINSTANCE());
  EXPECT_EQ((DLGPROC)cast, &SomeDialogProc);
  FreeProcInstance(cast);
}

}  // namespace
