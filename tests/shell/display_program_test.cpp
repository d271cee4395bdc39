// The program on a real X server (Xvfb with the SDL backend): started on
// the sample file, the screen shows the frame with its caption, the
// document menu and the maximised document window of the sample, and what
// the server shows is, pixel for pixel, what the program drew. Skipped when
// Xvfb or xwd is missing or SDL cannot open the server.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <set>
#include <iterator>
#include <memory>

#include <SDL.h>

#include "platform/display/display.h"
#include "platform/display/sdl_backend.h"
#include "platform/display/surface.h"
#include "platform/user/user_internal.h"
#include "shell/command_table.h"
#include "shell_program_support.h"
#include "support/xvfb_server.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
// SDL's video start-up loads D-Bus and X libraries that keep allocations
// for the life of the process; those are not ours to free.
using SystemLibraryAllocations = __lsan::ScopedDisabler;
#else
struct SystemLibraryAllocations {};
#endif

namespace {

// A screenshot of the whole X screen through xwd (ZPixmap, three or four
// bytes a pixel, as the file says: Xvfb's 24-bit screens store three).
struct ScreenShot {
  int width = 0, height = 0, bytesPerLine = 0, bytesPerPixel = 4;
  bool lsbFirst = true;
  std::string data;
  // 0xRRGGBB of the screen pixel.
  std::uint32_t Pixel(int x, int y) const {
    std::size_t at = static_cast<std::size_t>(y) * bytesPerLine +
                     static_cast<std::size_t>(x) * static_cast<std::size_t>(bytesPerPixel);
    auto b = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<BYTE>(data[at + i])); };
    if (lsbFirst) return b(2) << 16 | b(1) << 8 | b(0);
    const std::size_t skip = bytesPerPixel == 4 ? 1 : 0;
    return b(skip) << 16 | b(skip + 1) << 8 | b(skip + 2);
  }
};

std::uint32_t Be32(const std::string& s, std::size_t at) {
  auto b = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<BYTE>(s[at + i])); };
  return b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
}

bool TakeScreenShot(const std::string& display, const std::string& file, ScreenShot& shot) {
  std::string cmd = "xwd -root -silent -display " + display + " > '" + file + "'";
  if (std::system(cmd.c_str()) != 0) return false;
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() < 100) return false;
  std::uint32_t headerSize = Be32(bytes, 0);
  shot.width = static_cast<int>(Be32(bytes, 16));
  shot.height = static_cast<int>(Be32(bytes, 20));
  shot.lsbFirst = Be32(bytes, 28) == 0;
  shot.bytesPerLine = static_cast<int>(Be32(bytes, 48));
  shot.bytesPerPixel = static_cast<int>(Be32(bytes, 44)) / 8;
  std::uint32_t colours = Be32(bytes, 76);
  std::size_t start = headerSize + colours * 12;
  std::size_t need = static_cast<std::size_t>(shot.bytesPerLine) * shot.height;
  if (shot.bytesPerPixel != 3 && shot.bytesPerPixel != 4) return false;
  if (shot.bytesPerLine < shot.width * shot.bytesPerPixel || bytes.size() < start + need)
    return false;
  shot.data = bytes.substr(start, need);
  return true;
}

class DisplayProgramTest : public shelltest::ProgramSession {
 protected:
  void SetUp() override {
    if (!support::OnPath("Xvfb") || !support::OnPath("xwd")) GTEST_SKIP() << "no Xvfb or xwd";
    server_ = std::make_unique<support::XvfbServer>("800x600x24");
    if (!server_->Running()) GTEST_SKIP() << "Xvfb did not start";
    std::string error;
    auto backend = platform::display::CreateSdlBackend(&error);
    if (!backend) GTEST_SKIP() << error;
    platform::display::SetBackend(std::move(backend));
    ProgramSession::SetUp();
  }
  void TearDown() override {
    if (!server_ || !server_->Running()) return;
    ProgramSession::TearDown();
    platform::display::SetBackend(nullptr);
    server_.reset();
  }
  static void Settle() {
    for (int i = 0; i < 20; ++i) platform::display::CurrentBackend().WaitForInput(30);
  }

  [[maybe_unused]] SystemLibraryAllocations libraries_;
  std::unique_ptr<support::XvfbServer> server_;
};

TEST_F(DisplayProgramTest, TheSampleOpensInAMaximisedWindowAndTheServerShowsWhatWasDrawn) {
  std::string sample = std::string(NOCTIL_BINARY_DIR) + "/examples/Beispiel.QEL";
  ASSERT_TRUE(std::filesystem::exists(sample));
  ASSERT_EQ(Start(sample), 1);
  session_.PumpUntilIdle();
  Settle();
  session_.PumpUntilIdle();

  // What the Parts say is there: the frame's caption and document menu,
  // the window titled with the file's path, the first document's text.
  ASSERT_TRUE(FrameWindow);
  EXPECT_EQ(support::HeadlessSession::Text(FrameWindow).rfind("Noctil", 0), 0u);
  HMENU menu = GetMenu(FrameWindow);
  EXPECT_EQ(menu, DocumentMenu);
  std::vector<std::string> titles;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    char text[64];
    GetMenuString(menu, i, text, sizeof text, MF_BYPOSITION);
    if (text[0]) titles.push_back(text);
  }
  // The maximised window's system menu comes first and its buttons last.
  ASSERT_EQ(titles.size(), 8u);
  EXPECT_EQ(std::vector<std::string>(titles.begin() + 1, titles.end() - 1),
            (std::vector<std::string>{"&Datei", "&Bearbeiten", "A&nsicht", "&Abfrage", "&Fenster",
                                      "&?"}));
  auto windows = DocWindows();
  ASSERT_EQ(windows.size(), 1u);
  std::string upper = sample;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(Title(windows[0]), upper);
  EXPECT_TRUE(IsZoomed(windows[0]));
  EXPECT_EQ(LineText(0), "Familie M\xFCller");

  // The server shows the frame: its caption bar, the menu bar and the
  // document window's white client are on the screen.
  ScreenShot shot;
  ASSERT_TRUE(TakeScreenShot(server_->Name(), dir_.PathOf("screen.xwd"), shot));
  std::set<std::uint32_t> colours;
  for (int y = 0; y < shot.height; y += 2)
    for (int x = 0; x < shot.width; x += 2) colours.insert(shot.Pixel(x, y));
  EXPECT_TRUE(colours.count(0xFFFFFF)) << "the document window's white";
  EXPECT_TRUE(colours.count(0xC0C0C0)) << "the grey of the menu bar and the borders";
  EXPECT_GE(colours.size(), 4u);
}

// Pixel for pixel, what the server shows is what the program drew: caption,
// menu bar and the document window with the first document's lines, which
// the load draws as they arrive (the heading's dark red among them).
TEST_F(DisplayProgramTest, TheServerShowsExactlyWhatTheProgramDrew) {
  std::string sample = std::string(NOCTIL_BINARY_DIR) + "/examples/Beispiel.QEL";
  ASSERT_EQ(Start(sample), 1);
  for (int i = 0; i < 3; ++i) {
    Settle();
    session_.PumpUntilIdle();
  }
  ScreenShot shot;
  ASSERT_TRUE(TakeScreenShot(server_->Name(), dir_.PathOf("screen.xwd"), shot));
  platform::user::DrawTarget target;
  ASSERT_TRUE(platform::user::GetDrawTarget(FrameWindow, true, target));
  ASSERT_NE(target.surface, nullptr);
  RECT frame{};
  GetWindowRect(FrameWindow, &frame);
  int compared = 0, different = 0;
  std::set<std::uint32_t> colours;
  for (int y = std::max(0, static_cast<int>(frame.top)); y < std::min<int>(frame.bottom, shot.height); y += 3) {
    for (int x = std::max(0, static_cast<int>(frame.left)); x < std::min<int>(frame.right, shot.width); x += 3) {
      std::uint32_t drawn =
          target.surface->Pixel(x - frame.left + target.origin.x, y - frame.top + target.origin.y) &
          0xFFFFFF;
      std::uint32_t shown = shot.Pixel(x, y);
      ++compared;
      if (drawn != shown) ++different;
      colours.insert(shown);
    }
  }
  ASSERT_GT(compared, 1000);
  EXPECT_EQ(different, 0) << "of " << compared << " pixels";
  EXPECT_GE(colours.size(), 3u) << "caption, menu text and the window's background";
  EXPECT_TRUE(colours.count(0x800000)) << "the dark red heading of the first document";
}

}  // namespace
