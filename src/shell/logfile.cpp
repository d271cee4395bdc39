// The log file (see logfile.h).
#include "shell/logfile.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "shell/settings.h"

WORD LogState = 0;
char LogFilePath[kLogFilePathSize];

namespace {

constexpr UINT kProductNameString = 8;
constexpr UINT kLogExtensionString = 23211;
constexpr UINT kLogSeparatorString = 23212;
constexpr UINT kLineEndString = 22851;
constexpr UINT kStartedString = 9063;
constexpr UINT kEndedString = 9064;
constexpr UINT kLogSizeKeyString = 9065;
constexpr int kDefaultLogSizeKb = 200;

HINSTANCE gLogInstance;

std::string LoadText(HINSTANCE instance, UINT id) {
  char buffer[256];
  LoadString(instance, id, buffer, sizeof buffer);
  return buffer;
}

bool FileExists(LPCSTR path) {
  return _access(path, 0) == 0;
}

bool CreateEmpty(LPCSTR path) {
  HFILE file = _lcreat(path, 0);
  if (file == HFILE_ERROR) return false;
  _lclose(file);
  return true;
}

// The limit in bytes. The kilobytes are taken as the unsigned number the
// profile gives, and the product is formed in 64 bits so that a large
// setting cannot wrap round to a small limit.
std::uint64_t LogSizeLimit(HINSTANCE instance) {
  char settingsFile[kSettingsPathSize];
  platform::FormatBounded(settingsFile, sizeof settingsFile, "%sZADEVOZ.INI", SettingsDirectory);
  std::string section = LoadText(instance, kProductNameString);
  std::string key = LoadText(instance, kLogSizeKeyString);
  UINT kilobytes =
      GetPrivateProfileInt(section.c_str(), key.c_str(), kDefaultLogSizeKb, settingsFile);
  return static_cast<std::uint64_t>(kilobytes) * 1024u;
}

}  // namespace

void OpenLogFile(HINSTANCE instance) {
  gLogInstance = instance;
  LogState = 0;
  LogFilePath[0] = 0;
  std::string path = SettingsDirectory;
  path += LoadText(instance, kProductNameString);
  path += LoadText(instance, kLogExtensionString);
  if (path.size() >= kLogFilePathSize) return;

  if (!FileExists(path.c_str())) {
    LogState = CreateEmpty(path.c_str()) ? 1 : 0;
  } else {
    // A name that cannot be opened (a directory, a FIFO or a device under
    // the log's name) cannot take lines: logging stays off.
    HFILE file = _lopen(path.c_str(), OF_READ);
    if (file == HFILE_ERROR) return;
    const LONG length = _llseek(file, 0, FILE_END);
    _lclose(file);
    if (length > 0 && static_cast<std::uint64_t>(length) > LogSizeLimit(instance)) {
      _unlink(path.c_str());
      LogState = CreateEmpty(path.c_str()) ? 1 : 0;
    } else {
      LogState = 1;
    }
  }
  if (LogState == 1) {
    lstrcpyn(LogFilePath, path.c_str(), sizeof LogFilePath);
    WriteLogLine(LoadText(instance, kStartedString).c_str());
  }
}

void WriteLogLine(LPCSTR text) {
  if (LogState == 0) return;
  if (!FileExists(LogFilePath) && !CreateEmpty(LogFilePath)) {
    LogState = 0;
    return;
  }
  HFILE file = _lopen(LogFilePath, OF_WRITE);
  if (file == HFILE_ERROR) return;
  char date[9];
  char time[9];
  _strdate(date);
  _strtime(time);
  std::string separator = LoadText(gLogInstance, kLogSeparatorString);
  std::string line = date;
  line += separator;
  line += time;
  line += separator;
  // The texts are Windows-1252 inside the program; the log is read with
  // Linux tools, so it is written in UTF-8.
  line += platform::AnsiToUtf8(text ? text : "");
  line += LoadText(gLogInstance, kLineEndString);
  if (_llseek(file, 0, FILE_END) != -1) {
    _lwrite(file, line.data(), static_cast<UINT>(line.size()));
  }
  _lclose(file);
}

void LogProgramEnd() {
  WriteLogLine(LoadText(gLogInstance, kEndedString).c_str());
  LogState = 0;
}
