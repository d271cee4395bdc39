// The clipboard: the open rule, the synchronous WM_DESTROYCLIPBOARD to
// the previous owner, data handles that belong to the clipboard,
// registered formats, rendering on demand, and the text handed to the
// display backend.
#include <cstring>
#include <memory>

#include "menu_test_support.h"
#include "platform/display/display.h"

namespace {

using namespace menutest;

// Returns an unlocked movable block holding the text and its terminator, so "Hallo" takes 6 bytes.
// A successful SetClipboardData hands the block to the clipboard, and the test must not free it
// afterwards.
HGLOBAL TextBlock(const char* text) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(std::strlen(text) + 1));
  std::strcpy(static_cast<char*>(GlobalLock(h)), text);
  GlobalUnlock(h);
  return h;
}

// The clipboard outlives a single window, so it is reset both before and after each test;
// otherwise data or an owner from one test would show in the next.
class ClipboardTest : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    platform::testing::ResetClipboard();
  }
  void TearDown() override {
    platform::testing::ResetClipboard();
    // RecordingBackend points at a vector local to its test, so it must not stay installed once
    // that test is over.
    platform::display::SetBackend(nullptr);
    UserTest::TearDown();
  }
};

TEST_F(ClipboardTest, OneOpenerAtATime) {
  HWND frame = MakeWindow("Frame");
  HWND other = MakeWindow("Other");
  ASSERT_TRUE(OpenClipboard(frame));
  EXPECT_EQ(GetOpenClipboardWindow(), frame);
  EXPECT_FALSE(OpenClipboard(other));
  EXPECT_TRUE(CloseClipboard());
  EXPECT_FALSE(CloseClipboard());
  EXPECT_TRUE(OpenClipboard(other));
  CloseClipboard();
  // Without an opening nothing can be set or read.
  EXPECT_FALSE(EmptyClipboard());
  EXPECT_FALSE(SetClipboardData(CF_TEXT, TextBlock("x")));
  EXPECT_FALSE(GetClipboardData(CF_TEXT));
}

// The frame forgets its clipboard handles in WM_DESTROYCLIPBOARD, and the
// copy code relies on that happening inside EmptyClipboard.
TEST_F(ClipboardTest, EmptyTellsThePreviousOwnerAtOnceAndFreesTheData) {
  HWND frame = MakeWindow("Frame");
  HGLOBAL clipText;
  CurrentHandler() = [&](HWND, UINT message, WPARAM, LPARAM, LRESULT&) {
    if (message == WM_DESTROYCLIPBOARD) clipText = HGLOBAL();
    return false;
  };
  ASSERT_TRUE(OpenClipboard(frame));
  // Emptying makes the window that opened the clipboard its owner, which is why the second round
  // below has somebody to notify.
  ASSERT_TRUE(EmptyClipboard());
  EXPECT_EQ(IndexOf(WM_DESTROYCLIPBOARD), -1);  // nobody owned it before
  clipText = TextBlock("Hallo");
  EXPECT_EQ(SetClipboardData(CF_TEXT, clipText), HANDLE(clipText));
  UINT rtf = RegisterClipboardFormat("Rich Text Format");
  SetClipboardData(rtf, TextBlock("{\\rtf1 Hallo}"));
  CloseClipboard();
  EXPECT_EQ(GetClipboardOwner(), frame);
  // The handler clears clipText through its reference, so a copy is needed to ask about the old
  // block later.
  HGLOBAL kept = clipText;

  ASSERT_TRUE(OpenClipboard(frame));
  ASSERT_TRUE(EmptyClipboard());
  // Two formats were set, but the owner hears of the loss once.
  EXPECT_EQ(Messages(WM_DESTROYCLIPBOARD).size(), 1u);
  EXPECT_FALSE(clipText);  // forgotten before EmptyClipboard returned
  EXPECT_EQ(GlobalFlags(kept), GMEM_INVALID_HANDLE);
  EXPECT_EQ(CountClipboardFormats(), 0);
  CloseClipboard();
}

TEST_F(ClipboardTest, FormatsDataAndRegistration) {
  HWND frame = MakeWindow("Frame");
  UINT rtf = RegisterClipboardFormat("Rich Text Format");
  EXPECT_GE(rtf, 0xC000u);
  // Names are compared without regard to case, so both spellings share one number.
  EXPECT_EQ(RegisterClipboardFormat("rich text format"), rtf);
  UINT link = RegisterClipboardFormat("ObjectLink");
  UINT owner = RegisterClipboardFormat("OwnerLink");
  EXPECT_NE(link, rtf);
  EXPECT_NE(owner, link);
  char name[32];
  // The result is the length without the terminator: "ObjectLink" has 10 characters.
  EXPECT_EQ(GetClipboardFormatName(link, name, sizeof name), 10);
  EXPECT_STREQ(name, "ObjectLink");
  // CF_TEXT is predefined and has no registered name, hence 0.
  EXPECT_EQ(GetClipboardFormatName(CF_TEXT, name, sizeof name), 0);

  ASSERT_TRUE(OpenClipboard(frame));
  EmptyClipboard();
  HGLOBAL first = TextBlock("eins");
  SetClipboardData(CF_TEXT, first);
  SetClipboardData(rtf, TextBlock("{\\rtf1}"));
  HGLOBAL second = TextBlock("zwei");
  SetClipboardData(CF_TEXT, second);  // replaces and frees the first
  EXPECT_EQ(GlobalFlags(first), GMEM_INVALID_HANDLE);
  // Enumeration starts from 0, takes the previous format each time and ends with 0. CF_TEXT keeps
  // its first place although its data was replaced after rtf was added.
  EXPECT_EQ(EnumClipboardFormats(0), CF_TEXT);
  EXPECT_EQ(EnumClipboardFormats(CF_TEXT), rtf);
  EXPECT_EQ(EnumClipboardFormats(rtf), 0u);
  EXPECT_EQ(GetClipboardData(CF_TEXT), HANDLE(second));
  CloseClipboard();

  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_TRUE(IsClipboardFormatAvailable(rtf));
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_BITMAP));
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_OEMTEXT));
  EXPECT_EQ(CountClipboardFormats(), 2);
  EXPECT_EQ(EnumClipboardFormats(0), 0u);  // only while open
  EXPECT_EQ(platform::testing::ClipboardText(), "zwei");
  // The length is given because the terminator belongs to the data: 7 characters and a zero make 8
  // bytes.
  EXPECT_EQ(platform::testing::ClipboardBytes(rtf), std::string("{\\rtf1}\0", 8));
  EXPECT_EQ(platform::testing::ClipboardFormats(), (std::vector<UINT>{CF_TEXT, rtf}));
}

TEST_F(ClipboardTest, OwnerRendersOnDemandAndWhenItGoes) {
  HWND frame = MakeWindow("Frame");
  CurrentHandler() = [&](HWND, UINT message, WPARAM wParam, LPARAM, LRESULT&) {
    // The reader has the clipboard open at this moment, so the owner sets the data without opening
    // it.
    if (message == WM_RENDERFORMAT) SetClipboardData(wParam, TextBlock("sp\xE4t"));
    return false;
  };
  ASSERT_TRUE(OpenClipboard(frame));
  EmptyClipboard();
  // A null handle promises the format; the data is made when somebody asks for it.
  SetClipboardData(CF_TEXT, HANDLE());
  CloseClipboard();
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  // Opening without a window leaves the ownership with frame, which still has to render.
  ASSERT_TRUE(OpenClipboard(HWND()));
  HANDLE data = GetClipboardData(CF_TEXT);
  ASSERT_TRUE(data);
  EXPECT_EQ(Messages(WM_RENDERFORMAT).size(), 1u);
  CloseClipboard();
  EXPECT_EQ(platform::testing::ClipboardText(), "sp\xE4t");

  // An owner that goes away with formats still to render is asked for all.
  ASSERT_TRUE(OpenClipboard(frame));
  EmptyClipboard();
  SetClipboardData(CF_TEXT, HANDLE());
  CloseClipboard();
  // Called directly, so the window itself lives on and its message log can still be read.
  platform::ClipboardOnWindowDestroyed(frame);
  EXPECT_EQ(Messages(WM_RENDERALLFORMATS).size(), 1u);
  EXPECT_FALSE(GetClipboardOwner());
}

class RecordingBackend : public platform::display::Backend {
 public:
  // The vector is borrowed and must outlive the backend.
  explicit RecordingBackend(std::vector<std::string>* texts) : texts_(texts) {}
  const char* Name() const override { return "recording"; }
  SIZE ScreenSize() const override { return {1024, 768}; }
  void ClipboardText(const char* utf8) override { texts_->push_back(utf8); }
  bool CanReceiveInput() const override { return false; }
  bool WaitForInput(int) override { return false; }

 private:
  std::vector<std::string>* texts_;
};

TEST_F(ClipboardTest, TextGoesToTheSystemClipboardAsUtf8) {
  std::vector<std::string> texts;
  platform::display::SetBackend(std::make_unique<RecordingBackend>(&texts));
  HWND frame = MakeWindow("Frame");
  ASSERT_TRUE(OpenClipboard(frame));
  EmptyClipboard();
  // The literal is split because e is a hex digit and would be taken into the \xDF escape.
  SetClipboardData(CF_TEXT, TextBlock("Gr\xF6\xDF"
                                      "e\r\n"));
  CloseClipboard();
  ASSERT_TRUE(OpenClipboard(frame));  // an opening that changes nothing
  CloseClipboard();
  // One entry proves that the second opening sent nothing. The single bytes F6 and DF must arrive
  // as two-byte UTF-8 sequences, with the line end untouched.
  EXPECT_EQ(texts, (std::vector<std::string>{"Gr\u00f6\u00dfe\r\n"}));
}

}  // namespace
