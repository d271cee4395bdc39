// libFuzzer entry point for the report template compiler: the input is
// the stored text of a report document (its layout lines, the "^." end
// and the selection after it, in the record text's own coding: line
// breaks 28, blank runs as counts), put after a name line into the report
// of a small document file made per input. The report is selected by name
// and compiled as a report run compiles it; the run-time prompts and the
// code dialog are answered by nobody. A template the compiler cannot make
// sense of must end in its message box, never in a crash, a read or write
// outside a buffer or a hang.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fixtures/qel_builder.h"
#include "fixtures/qel_description.h"
#include "fuzz_support.h"
#include "kernel_files.h"
#include "report/report_documents.h"
#include "report/report_template.h"
#include "shell/file_errors.h"
#include "shell/message_helpers.h"
#include "shell/recovery.h"
#include "shell/settings.h"
#include "store/docfile.h"
#include "store/linestore.h"
#include "store/open_file.h"
#include "store/record_cache.h"
#include "store/swapmem.h"

namespace {

const char kFile[] =
    "file windows\n"
    "set caseOption 1\n"
    "document\n  text \"NAME[ Meier\\nORT[ Berlin\\nBETRAG[ 10\"\n"
    "document\n  text \"NAME[ Huber\\nORT[ Hamburg\\nBETRAG[ 2,50\"\n"
    "report\n  text \"F\\n^.\"\n";

qel::QelFile gBase;
std::string gPath;

void StartEngine() {
  static bool started = false;
  if (started) return;
  started = true;
  fuzz::StartFileEngine();
  gBase = qel::ParseDescription(kFile);
  gPath = fuzz::WorkDirectory() + "report.qel";
}

void Compile() {
  if (OpenDocFile() <= 0) return;
  lstrcpyn(CurrentReportName, "F", sizeof CurrentReportName);
  if (!SelectReportByName()) return;
  ReportRunApproved = 1;
  SetCurrentRecordPos(CurrentReportPos);
  FetchRecordDirect();
  CompileReportTemplate();
  RestoreQueryOptions();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  StartEngine();
  fuzz::ForgetRecordedBoxes();
  qel::QelFile file = gBase;
  std::vector<BYTE>& text = file.reports.at(0).records.at(0).text;
  text = qel::CodeRecordText("F\n");
  // The record text ends at its terminator (0 or 1), so neither is inside.
  for (std::size_t i = 0; i < size; ++i)
    if (data[i] > 1) text.push_back(data[i]);
  try {
    qel::WriteFile(gPath, qel::BuildQel(file));
  } catch (const qel::BuildError&) {
    return 0;
  }
  fuzz::BeginDocumentFile(gPath);
  Catch(RecoveryPoint);
  try {
    Compile();
  } catch (const platform::ThrowSignal&) {
    // A failure that ends at the program's recovery point ends here.
  }
  CurrentReportPos = 0;
  fuzz::EndDocumentFile();
  return 0;
}
