// The fuzz entry points' shared session and helpers (see fuzz_support.h).
#include "fuzz_support.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "kernel_files.h"
#include "shell/file_errors.h"
#include "shell/message_helpers.h"
#include "shell/recovery.h"
#include "shell/settings.h"
#include "store/docfile.h"
#include "store/linestore.h"
#include "store/loader.h"
#include "store/open_file.h"
#include "store/record_cache.h"
#include "store/swapmem.h"
#include "support/dialog_script.h"
#include "support/headless_session.h"
#include "support/message_boxes.h"
#include "platform/user/user_input.h"

namespace fuzz {

namespace {

struct Session {
  support::HeadlessSession session;
  support::ScriptedMessageBoxes boxes;
  support::ScriptedDialogs dialogs;
  std::string workDir;
  HDC dc{};

  Session() {
    std::string pattern = (std::filesystem::temp_directory_path() / "noctil-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data())) workDir = pattern + "/";
    // The headless queue counts the waits that find nothing over the whole
    // run, and the idle rule ends an unanswered dialog without a message
    // in between, so over thousands of inputs the count would run out. A
    // loop that really waits for ever is a hang that libFuzzer's timeout
    // reports.
    platform::user::SetStarvationHandler([] {});
  }
  ~Session() {
    std::error_code ec;
    if (!workDir.empty()) std::filesystem::remove_all(workDir, ec);
  }
};

Session* gSession = nullptr;

}  // namespace

void StartSession() {
  if (gSession) return;
  // Never destroyed: the entry points keep using it until the process ends,
  // and libFuzzer leaves through exit().
  gSession = new Session;
}

void ForgetRecordedBoxes() {
  StartSession();
  gSession->boxes.Clear();
  gSession->dialogs.Clear();
}

const std::string& WorkDirectory() {
  StartSession();
  return gSession->workDir;
}

void StartFileEngine() {
  static bool started = false;
  if (started) return;
  started = true;
  StartSession();
  SetSettingsDirectory(WorkDirectory().c_str());
  gSettings = ProgramSettings();
  platform::testing::SetLockRetryDelayMs(0);
  InitSwapMemory(WorkDirectory().c_str(), platform::ProgramInstance(), RecoveryPoint, 0);
  CreateLineTable();
  InitFileEngine();
}

void BeginDocumentFile(const std::string& path) {
  lstrcpyn(DocFilePath, path.c_str(), kDocFilePathSize);
  HeaderArea.fill(0);
  ResultsWindowFlag = 0;
  ReadOnlyRequest = 0;
  FileErrorLogged = 0;
  DocumentStartPos = 0;
  DriveRetryArmed = 1;
}

void EndDocumentFile() {
  FreeAllLines();
  if (DocFileHandle > 0) _lclose(DocFileHandle);
  DocFileHandle = 0;
}

std::string WriteWorkFile(const std::string& name, const std::uint8_t* data, std::size_t size) {
  std::string path = WorkDirectory() + name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  return path;
}

HDC DrawingDc() {
  StartSession();
  if (!gSession->dc) {
    gSession->dc = CreateCompatibleDC(HDC());
    SelectObject(gSession->dc, CreateBitmap(kDrawWidth, kDrawHeight, 1, 24, nullptr));
  }
  return gSession->dc;
}

void Put16(Bytes& out, unsigned v) {
  out.push_back(static_cast<BYTE>(v));
  out.push_back(static_cast<BYTE>(v >> 8));
}

void Put32(Bytes& out, DWORD v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(v >> (8 * i)));
}

void PutBytes(Bytes& out, const Bytes& bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

}  // namespace fuzz
