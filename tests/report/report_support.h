// Shared pieces of the report tests: a started program on a file with
// stored reports, and readable forms of compiled report code.
#pragma once

#include <string>

#include "report/report_documents.h"
#include "report/report_output.h"
#include "report/report_template.h"
#include "shell/shell_program_support.h"
#include "store/docfile.h"
#include "store/record_cache.h"

namespace reporttest {

// The report code with its byte-28 separators shown as "|".
inline std::string Readable(const std::string& code) {
  std::string out = code;
  for (char& c : out)
    if (c == 28) c = '|';
  return out;
}

// The measured position in 1/16 inch of `prefix` in the default report
// font, as the compiler measures the columns of a template line.
inline int Column(const std::string& prefix, BYTE size = 0, BYTE bold = 0, BYTE italic = 0) {
  ResetTextStyle();
  if (size) CurrentTextStyle.size = size;
  CurrentTextStyle.bold = bold;
  CurrentTextStyle.italic = italic;
  return PixelsToSixteenths(MeasureReportText(prefix.data(), static_cast<int>(prefix.size())));
}

class ReportSession : public shelltest::ProgramSession {
 protected:
  // Starts the program on a file of `documents` and the given reports
  // (each "name\nline\n...", written as report documents).
  void StartWith(const std::string& description) {
    ASSERT_EQ(Start(MakeFile("berichte.qel", description)), 1);
  }
  // Compiles the report of that name; its code.
  std::string Compile(const std::string& name) {
    std::snprintf(CurrentReportName, sizeof CurrentReportName, "%s", name.c_str());
    if (!SelectReportByName()) return "<missing>";
    ReportRunApproved = 1;
    SetCurrentRecordPos(CurrentReportPos);
    FetchRecordDirect();
    CompileReportTemplate();
    std::string code = Readable(LastReportCode());
    // The options the report set go back, as after a run.
    RestoreQueryOptions();
    return code;
  }
};

}  // namespace reporttest
