// The report template compiler: turns the layout of the selected report
// document (its lines 2 up to "^.") into the report code in QueryText, a
// query with the report's selection and sort followed by one brace command
// of layout codes that the interpreter runs per document.
//
// Positions in the template are measured in the template's own fonts (its
// stored formats applied to the report text style) and written in 1/16
// inch, so a template in a proportional font lines up in the output as it
// looks on screen.
#pragma once

#include <string>

#include "windows.h"

// Compiles the template of the report document whose first record is at
// CurrentReportPos into QueryText. Needs ReportRunApproved = 1; clears it
// when a run-time prompt is cancelled or the code dialog is cancelled.
void CompileReportTemplate();

// The compiler's working capacities: a field's option text, the template
// sort text, a field reference with its brackets and byte 28.
constexpr std::size_t kFieldOptionCapacity = 9;
constexpr std::size_t kTemplateSortCapacity = 99;
constexpr std::size_t kFieldReferenceCapacity = 79;
// The room the record cache leaves for the report code.
std::size_t ReportCodeCapacity();

// The code compiled last (also left in QueryText), for the code dialog.
const std::string& LastReportCode();
