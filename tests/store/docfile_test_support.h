// The fixture of the document file engine's tests: a headless session with
// recorded message boxes and scripted dialogs, a temporary directory for
// the files the builder writes, the file engine started, swap memory and a
// line table for the loads, and a second process that plays another
// station holding write locks on a file.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "fixtures/qel_builder.h"
#include "fixtures/qel_description.h"
#include "shell/file_errors.h"
#include "shell/frame.h"
#include "shell/message_helpers.h"
#include "shell/recovery.h"
#include "shell/settings.h"
#include "shell/statusline.h"
#include "store/docfile.h"
#include "store/linestore.h"
#include "store/navigation.h"
#include "store/open_file.h"
#include "store/record_cache.h"
#include "store/swapmem.h"
#include "support/dialog_script.h"
#include "support/headless_session.h"
#include "support/message_boxes.h"
#include "windows.h"

namespace docfile_test {

// Another station: a child process that holds an F_OFD write lock on a
// byte range of a file until it is released or the test ends.
class OtherStation {
 public:
  OtherStation(const std::string& path, off_t start, off_t length) {
    int ready[2], release[2];
    EXPECT_EQ(pipe(ready), 0);
    EXPECT_EQ(pipe(release), 0);
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      close(release[1]);
      int fd = open(path.c_str(), O_RDWR);
      struct flock lock {};
      lock.l_type = F_WRLCK;
      lock.l_whence = SEEK_SET;
      lock.l_start = start;
      lock.l_len = length;
      char ok = (fd >= 0 && fcntl(fd, F_OFD_SETLK, &lock) == 0) ? 'y' : 'n';
      if (write(ready[1], &ok, 1) != 1) _exit(2);
      char c;
      while (read(release[0], &c, 1) < 0) {
      }
      _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    releaseFd_ = release[1];
    char ok = 0;
    EXPECT_EQ(read(ready[0], &ok, 1), 1);
    EXPECT_EQ(ok, 'y');
    close(ready[0]);
  }
  ~OtherStation() { Release(); }
  void Release() {
    if (pid_ <= 0) return;
    char c = 'x';
    if (write(releaseFd_, &c, 1) != 1) kill(pid_, SIGKILL);
    close(releaseFd_);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int releaseFd_ = -1;
};

class DocFileFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/noctil-docfile-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    SetSettingsDirectory((dir_ + "/").c_str());
    gSettings = ProgramSettings();
    platform::testing::SetLockRetryDelayMs(2);
    InitSwapMemory(dir_.c_str(), platform::ProgramInstance(), RecoveryPoint, 0);
    CreateLineTable();
    InitFileEngine();
    HeaderArea.fill(0);
    ResultsWindowFlag = 0;
    ReadOnlyRequest = 0;
    FileErrorLogged = 0;
    DocumentStartPos = 0;
    DriveRetryArmed = 1;
    Catch(RecoveryPoint);
  }
  void TearDown() override {
    if (DocFileHandle > 0) _lclose(DocFileHandle);
    DocFileHandle = 0;
    DocFilePath[0] = 0;
    FreeLineTable();
    ShutdownSwapMemory();
    FreeRecordCache();
    NetworkLocking = 0;
    platform::testing::SetLockRetryDelayMs(-1);
    store_testing::SetLockWaitHook(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  // Builds a file from a description and names it as the file to open.
  std::string Write(const std::string& description, const std::string& name = "test.qel") {
    std::string path = Path(name);
    qel::WriteFile(path, qel::BuildFromDescription(description));
    lstrcpyn(DocFilePath, path.c_str(), kDocFilePathSize);
    return path;
  }
  std::string Write(const qel::QelFile& file, qel::Layout& layout,
                    const std::string& name = "test.qel") {
    std::string path = Path(name);
    qel::WriteFile(path, qel::BuildQel(file, layout));
    lstrcpyn(DocFilePath, path.c_str(), kDocFilePathSize);
    return path;
  }

  HFILE Open(const std::string& description) {
    Write(description);
    return OpenDocFile();
  }

  // Runs `f`; true when it threw -1 to the recovery point.
  template <typename F>
  bool ThrowsToRecovery(F&& f) {
    try {
      f();
    } catch (const platform::ThrowSignal& signal) {
      EXPECT_EQ(signal.Value(), -1);
      return true;
    }
    return false;
  }

  static bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
  }

  std::string dir_;
  support::HeadlessSession session_;
  support::ScriptedMessageBoxes boxes_;
  support::ScriptedDialogs dialogs_;
};

// A UTF-8 text of the test as the program's Windows-1252 bytes.
inline std::string A(const char* utf8) {
  return platform::Utf8ToAnsi(utf8);
}

// The damaged-file message of the file errors.
inline const char* kDamagedText = "Ein Dateifehler wurde bei";

}  // namespace docfile_test
