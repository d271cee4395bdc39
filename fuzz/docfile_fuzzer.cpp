// libFuzzer entry point for the program's own reading path of document
// files: the input is written to a file and opened as the program opens
// one (OpenDocFile with its header checks and normalisation, the password
// questions answered by nobody), its bookmark chain searched by name, then
// paged through with the frame's commands (first, next, last, previous,
// each loading the document into the line table through the record cache,
// with its hyperlink entries) and positioned with GoToRecord on the places
// a bookmark or link could name, each loaded quietly as printing and
// export load. A damaged file must end in the file errors' box and the
// throw to the recovery point, never in a crash, a read outside a buffer
// or a hang (libFuzzer's -timeout).
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "kernel_files.h"
#include "shell/file_errors.h"
#include "shell/message_helpers.h"
#include "shell/recovery.h"
#include "shell/settings.h"
#include "store/docfile.h"
#include "store/link_entries.h"
#include "store/linestore.h"
#include "store/loader.h"
#include "store/navigation.h"
#include "store/open_file.h"
#include "store/record_cache.h"
#include "store/swapmem.h"

namespace {

// Steps of each walk: enough to pass a few documents and to run into a
// damaged link, few enough that one input stays quick.
constexpr int kSteps = 6;

DWORD Dword(const std::uint8_t* data, std::size_t size, std::size_t at) {
  if (size < at + 4) return 0;
  return static_cast<DWORD>(data[at]) | static_cast<DWORD>(data[at + 1]) << 8 |
         static_cast<DWORD>(data[at + 2]) << 16 | static_cast<DWORD>(data[at + 3]) << 24;
}

void ReadTheFile(const std::uint8_t* data, std::size_t size) {
  if (OpenDocFile() <= 0) return;
  // The bookmark chain, walked to its end by a name no bookmark has, and
  // by the first one's name.
  FindBookmarkTarget("\x01");
  BookmarkRecord first;
  if (ReadBookmark(HeaderDword(145), first) == static_cast<int>(kBookmarkRecordSize))
    FindBookmarkTarget(first.name.data());
  CmdFirstDocument();
  for (int i = 0; i < kSteps; ++i) CmdNextDocument();
  CmdLastDocument();
  for (int i = 0; i < kSteps; ++i) CmdPreviousDocument();
  // Places a bookmark or link may name: the middle of the data, the chain
  // head, and whatever the file's last four bytes say.
  for (DWORD pos : {NextRecordPos() / 2, kChainHeadPos, Dword(data, size, size - 4)}) {
    FreeAllLines();
    if (GoToRecord(pos)) {
      GoToDocumentStart();
      QuietLoad = 1;
      LoadDocument();
      QuietLoad = 0;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::StartFileEngine();
  fuzz::ForgetRecordedBoxes();
  std::string path = fuzz::WriteWorkFile("input.qel", data, size);
  fuzz::BeginDocumentFile(path);
  Catch(RecoveryPoint);
  try {
    ReadTheFile(data, size);
  } catch (const platform::ThrowSignal&) {
    // A damaged file ends here, as it ends at the program's recovery point.
  }
  QuietLoad = 0;
  fuzz::EndDocumentFile();
  return 0;
}
