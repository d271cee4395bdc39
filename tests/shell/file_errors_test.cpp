// The file errors: the boxes of a failed read or seek and of a damaged
// file, their log lines, the closing of the file, and the throw to the
// recovery point with -1.
#include "shell/file_errors.h"

#include <gtest/gtest.h>

#include <string>

#include "report/progress_window.h"
#include "search/sort_engine.h"
#include "shell/frame.h"
#include "shell/logfile.h"
#include "shell/message_helpers.h"
#include "shell/recovery.h"
#include "shell/settings.h"
#include "shell_test_support.h"
#include "store/open_file.h"
#include "support/headless_session.h"
#include "support/message_boxes.h"

namespace {

using shelltest::ReadWholeFile;

// Each test gets its own settings directory and log, a scripted set of message boxes, and a
// document path that is only text; a real file is opened just where closing it matters.
class FileErrorsTest : public ::testing::Test {
 protected:
  // The settings directory must be set before the log is opened, as the log is created there. The
  // log is then read once, so that what opening it wrote does not count as a line of the test.
  void SetUp() override {
    shelltest::RegisterTestClass("FileErrorTestWindow");
    FrameWindow = MakeWindow(HWND());
    SetSettingsDirectory(dir_.Dir().c_str());
    OpenLogFile(platform::ProgramInstance());
    logAtStart_ = ReadWholeFile(dir_.PathOf("Noctil.log"));
    lstrcpyn(DocFilePath, "C:\\DATEN\\ADRESSEN.QEL", kDocFilePathSize);
    FileErrorLogged = 0;
    DocFileHandle = 0;
    // The box for a damaged file beeps only with this set. The read and seek test sets it to 0 and
    // still expects a beep.
    gSettings.stopSound = 1;
  }
  void TearDown() override {
    LogProgramEnd();
    // FileErrorAbort closes the file and zeroes the handle when it throws, so a handle is left
    // here only where the error had already been reported.
    if (DocFileHandle > 0) _lclose(DocFileHandle);
    DocFileHandle = 0;
    DocFilePath[0] = 0;
    FileErrorLogged = 0;
    FrameWindow = HWND();
    ProgressWindow = HWND();
    gSettings = ProgramSettings();
  }
  static HWND MakeWindow(HWND owner) {
    return CreateWindow("FileErrorTestWindow", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, owner,
                        HMENU(), platform::ProgramInstance(), nullptr);
  }
  // The lines the test added to the log.
  std::string NewLogText() const {
    // Cuts by length, which works because the log only grows during a test; a log shorter than at
    // the start would make substr throw.
    return ReadWholeFile(dir_.PathOf("Noctil.log")).substr(logAtStart_.size());
  }
  // Runs `f`, which must throw -1 to the recovery point.
  template <typename F>
  void ExpectThrowToRecovery(F&& f) {
    // The jump to the recovery point arrives as a C++ exception. The signal must name
    // RecoveryPoint and carry -1; a return from f is reported as a failure.
    try {
      f();
      ADD_FAILURE() << "no throw";
    } catch (const platform::ThrowSignal& signal) {
      EXPECT_TRUE(signal.Targets(RecoveryPoint));
      EXPECT_EQ(signal.Value(), -1);
    }
  }
  HFILE OpenSomeFile() {
    std::string path = dir_.PathOf("doc.qel");
    shelltest::WriteWholeFile(path, "QEL");
    return _lopen(path.c_str(), OF_READ);
  }

  support::HeadlessSession session_;
  shelltest::TempSettingsDir dir_;
  support::ScriptedMessageBoxes boxes_;
  std::string logAtStart_;
};

// The abort functions are wrapped in lambdas without captures, which convert to plain function
// pointers and drop any return value.
struct AbortCase {
  const char* name;
  void (*abort)();
  const char* text;
};

const AbortCase kAbortCases[] = {
    {"read", [] { ReadErrorAbort(); }, "Lesen in C:\\DATEN\\ADRESSEN.QEL"},
    {"seek", [] { SeekErrorAbort(); }, "Zugriff in C:\\DATEN\\ADRESSEN.QEL"},
};

TEST_F(FileErrorsTest, FailedReadsAndSeeksBeepShowTheirBoxAndLeaveWithoutALogLine) {
  for (const AbortCase& c : kAbortCases) {
    SCOPED_TRACE(c.name);
    boxes_.Clear();
    gSettings.stopSound = 0;
    // Starts as non-zero so that the check for 0 below proves the abort cleared it.
    SortFlags = 0x03;
    ProgressWindow = MakeWindow(FrameWindow);
    HWND progress = ProgressWindow;
    // The responder runs while the box is being shown, so it proves that the progress window is
    // already gone by then. The handle was copied beforehand because the abort also clears
    // ProgressWindow.
    boxes_.RespondWith([&](const support::MessageBoxRecord&) {
      EXPECT_FALSE(IsWindow(progress));
      return 0;
    });
    ExpectThrowToRecovery(c.abort);
    ASSERT_EQ(boxes_.Count(), 1u);
    const auto& box = boxes_.Last();
    EXPECT_EQ(box.text, c.text);
    EXPECT_EQ(box.caption, "Fehler");
    EXPECT_EQ(box.icon(), MB_ICONSTOP);
    EXPECT_EQ(box.buttons(), MB_OK);
    EXPECT_EQ(box.owner, FrameWindow);
    EXPECT_TRUE(box.beepBefore);
    EXPECT_EQ(SortFlags, 0);
    EXPECT_FALSE(ProgressWindow);
    EXPECT_EQ(NewLogText(), "");
    EXPECT_STREQ(MessageText, "");
  }
}

TEST_F(FileErrorsTest, ALongPathIsCutInTheBox) {
  std::string path = "/" + std::string(400, 'p');
  ExpectThrowToRecovery([&] { AbortFileAccess("Lesen", path.c_str()); });
  // The full text is 410 characters: 9 for "Lesen in " and 401 for the path. The box may show
  // kMessageTextSize - 1 of them, which leaves room for the terminating zero.
  EXPECT_EQ(boxes_.Last().text, ("Lesen in " + path).substr(0, kMessageTextSize - 1));
}

TEST_F(FileErrorsTest, ADamagedFileIsLoggedShownClosedAndLeft) {
  DocFileHandle = OpenSomeFile();
  // Kept because FileErrorAbort zeroes the global. Closing the copy again at the end must fail,
  // which proves that the file was really closed and not just forgotten.
  HFILE handle = DocFileHandle;
  ASSERT_GT(handle, 0);
  const std::string text =
      "Ein Dateifehler wurde bei C:\\DATEN\\ADRESSEN.QEL entdeckt. Die Datei sollte reorganisiert "
      "werden.";
  ExpectThrowToRecovery([] { FileErrorAbort(); });
  ASSERT_EQ(boxes_.Count(), 1u);
  const auto& box = boxes_.Last();
  EXPECT_EQ(box.text, text);
  EXPECT_EQ(box.caption, "Fehler");
  EXPECT_EQ(box.icon(), MB_ICONSTOP);
  EXPECT_EQ(box.owner, FrameWindow);
  EXPECT_TRUE(box.beepBefore);
  EXPECT_EQ(NewLogText(), "03/05/24 | 14:07:09 | " + text + " -- C:\\DATEN\\ADRESSEN.QEL\r\n");
  EXPECT_EQ(DocFileHandle, 0);
  EXPECT_EQ(_lclose(handle), HFILE_ERROR);
  // The flag has to end at 0; left at 1, it would make the next FileErrorAbort return without a
  // box or a log line.
  EXPECT_EQ(FileErrorLogged, 0);
}

TEST_F(FileErrorsTest, ADamagedFileBeepsOnlyWithStopSound) {
  gSettings.stopSound = 0;
  ExpectThrowToRecovery([] { FileErrorAbort(); });
  EXPECT_FALSE(boxes_.Last().beepBefore);
}

// With the flag set, FileErrorAbort returns 1 instead of throwing and leaves the file open, so
// callers must be ready to continue after it.
TEST_F(FileErrorsTest, AnErrorAlreadyReportedLetsTheCallerGoOn) {
  FileErrorLogged = 1;
  DocFileHandle = OpenSomeFile();
  EXPECT_EQ(FileErrorAbort(), 1);
  EXPECT_EQ(boxes_.Count(), 0u);
  EXPECT_GT(DocFileHandle, 0);
  EXPECT_EQ(NewLogText(), "");
}

// The path after the separator comes from DocFilePath, not from the caller. No box appears, and
// the flag it sets keeps a following FileErrorAbort quiet.
TEST_F(FileErrorsTest, LogFileErrorWritesTextSeparatorAndPathAndMarksTheError) {
  LogFileError(0, "Unbekannter Formatcode 41");
  EXPECT_EQ(NewLogText(),
            "03/05/24 | 14:07:09 | Unbekannter Formatcode 41 -- C:\\DATEN\\ADRESSEN.QEL\r\n");
  EXPECT_EQ(FileErrorLogged, 1);
  EXPECT_EQ(boxes_.Count(), 0u);
}

}  // namespace
