// File errors of the document store (see file_errors.h).
#include "shell/file_errors.h"

#include <cstring>

#include "report/progress_window.h"
#include "search/sort_engine.h"
#include "shell/logfile.h"
#include "shell/message_helpers.h"
#include "shell/recovery.h"
#include "shell/settings.h"
#include "store/open_file.h"

// Reports fatal errors of the document file and leaves through RecoveryPoint. The seek and read
// errors load their text and meet in AbortFileAccess, which shows it with the path; damage goes
// through FileErrorAbort, which also logs it. Both routes take the progress window down before the
// message appears, and put shared state in order before Throw, because nothing after that call
// runs.
WORD FileErrorLogged = 0;

namespace {

constexpr UINT kDamagedFileString = 207;
constexpr UINT kAccessString = 9008;
constexpr UINT kReadString = 9009;
constexpr UINT kInString = 16044;
constexpr UINT kLogSeparatorString = 25025;
constexpr int kStringSize = 256;

void CloseProgressWindow() {
  if (ProgressWindow && IsWindow(ProgressWindow)) DestroyWindow(ProgressWindow);
  ProgressWindow = HWND();
}

}  // namespace

void AbortFileAccess(LPCSTR text, LPCSTR path) {
  char in[kStringSize];
  LoadText(kInString, in, sizeof in);
  SetMessageText(text);
  AppendMessageText(in);
  AppendMessageText(path);
  CloseProgressWindow();
  BeepAndShowError(MessageText);
  SortFlags = 0;
  Throw(RecoveryPoint, -1);
}

void ReadErrorAbort() {
  char text[kStringSize];
  LoadText(kReadString, text, sizeof text);
  AbortFileAccess(text, DocFilePath);
}

void SeekErrorAbort() {
  char text[kStringSize];
  LoadText(kAccessString, text, sizeof text);
  AbortFileAccess(text, DocFilePath);
}

int FileErrorAbort() {
  // LogFileError sets this flag, so damage already logged gives no second box and control returns
  // to the caller.
  if (FileErrorLogged) return 1;
  CloseProgressWindow();
  char pattern[kStringSize];
  LoadText(kDamagedFileString, pattern, sizeof pattern);
  char text[kMessageTextSize];
  platform::FormatBounded(text, sizeof text, pattern, DocFilePath);
  if (gSettings.stopSound) MessageBeep(0);
  LogFileError(0, text);
  ShowErrorBox(text);
  // A failed open leaves a negative handle and 0 means no file, so neither is closed.
  if (DocFileHandle > 0) _lclose(DocFileHandle);
  DocFileHandle = 0;
  // LogFileError has just set the flag to 1; left so, the next damaged file would go unreported.
  FileErrorLogged = 0;
  Throw(RecoveryPoint, -1);
}

void LogFileError(int, LPCSTR text) {
  char separator[kStringSize];
  LoadText(kLogSeparatorString, separator, sizeof separator);
  char line[kMessageTextSize + kDocFilePathSize + 8];
  platform::FormatBounded(line, sizeof line, "%s%s%s", text ? text : "", separator, DocFilePath);
  WriteLogLine(line);
  FileErrorLogged = 1;
}
