// A copied selection on the desktop's clipboard: the program runs on an
// Xvfb server with the SDL backend, copies a line with characters above
// 127, and another X client (Tk, asked from a child process while the
// program goes on serving the selection) reads the same text back as
// UTF-8. Skipped when Xvfb, Python's Tk or the SDL backend is missing.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "platform/display/display.h"
#include "platform/display/sdl_backend.h"
#include "shell/shell_program_support.h"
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

constexpr char kReader[] =
    "import sys, tkinter\n"
    "root = tkinter.Tk()\n"
    "root.withdraw()\n"
    "open(sys.argv[1], 'w', encoding='utf-8').write(root.clipboard_get())\n";

class DesktopClipboardTest : public shelltest::ProgramSession {
 protected:
  void SetUp() override {
    if (!support::OnPath("Xvfb")) GTEST_SKIP() << "no Xvfb";
    if (std::system("python3 -c 'import tkinter' >/dev/null 2>&1") != 0)
      GTEST_SKIP() << "no Python with Tk to read the clipboard";
    server_ = std::make_unique<support::XvfbServer>("640x480x24");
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

  // Runs the reader in a child process, serving the selection meanwhile;
  // the text it read, or "<none>".
  std::string ReadDesktopClipboard() {
    const std::string out = dir_.PathOf("clipboard.txt");
    pid_t child = fork();
    if (child == 0) {
      execlp("python3", "python3", "-c", kReader, out.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    if (child < 0) return "<none>";
    int status = 0;
    bool ended = false;
    for (int i = 0; i < 500 && !ended; ++i) {
      platform::display::CurrentBackend().WaitForInput(20);
      ended = waitpid(child, &status, WNOHANG) == child;
    }
    if (!ended) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return "<none>";
    }
    std::ifstream in(out, std::ios::binary);
    if (!in) return "<none>";
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  [[maybe_unused]] SystemLibraryAllocations libraries_;
  std::unique_ptr<support::XvfbServer> server_;
};

TEST_F(DesktopClipboardTest, ACopiedSelectionArrivesAsText) {
  const std::string path = MakeFile("gruss.qel", "file windows\ndocument\n  text \"Gr\\xFC\\xDFe aus K\\xF6ln\"\n");
  ASSERT_EQ(Start(path), 1);
  ASSERT_TRUE(CurrentDocWindow);
  ASSERT_EQ(LineText(0), "Gr\xFC\xDF" "e aus K\xF6ln");
  SelAnchorLine = SelExtentLine = CaretLine = 0;
  SelAnchorColumn = 0;
  SelExtentColumn = CaretColumn = 14;
  Command(2200);
  EXPECT_EQ(platform::testing::ClipboardText(), "Gr\xFC\xDF" "e aus K\xF6ln");
  EXPECT_EQ(ReadDesktopClipboard(), "Grüße aus Köln");
}

}  // namespace
