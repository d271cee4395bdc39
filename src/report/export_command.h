// The export to a file: the save dialog with its hook (append, settings,
// separator label), the export settings dialog, the progress dialog that
// runs the export, the loop over the documents of the export range, the
// separator after each document and the checked writes with their disk
// budget. The writers are in export_text.h (plain text and comma-separated
// values) and rtf_writer.h (RTF with the output buffer).
//
// The export range is chosen by the command: bit 5 of header byte 14 the
// current document, bit 6 the marked document, neither the documents that
// QueryText finds; MarkedTextExport limits the current document to the
// selection. Exports never change the document file: the settings live in
// the in-memory header and in ZADEVOZ.INI, section [Import Export].
#pragma once

#include <cstddef>

#include "windows.h"

// The export types.
enum : WORD { kExportText = 0, kExportCsv = 4, kExportRtf = 10 };

// Header fields of the separator settings (in-memory only).
namespace export_field {
constexpr std::size_t kScope = 14;               // bit 5 current, 6 marked, 7 separator lines
constexpr std::size_t kSeparatorDefined = 24;
constexpr std::size_t kGapLines = 27;            // RecordGapLines
constexpr std::size_t kGapChar = 28;             // RecordSeparatorChar
constexpr std::size_t kShowAll = 20;
constexpr std::size_t kImageOutput = 29;
constexpr std::size_t kFieldNames = 30;
constexpr std::size_t kTemplateHead = 69;        // u32
constexpr std::size_t kSeparatorTextPos = 149;   // u32
constexpr std::size_t kSeparatorLabelHold = 208;
constexpr std::size_t kSeparatorLineCount = 209;
constexpr std::size_t kSeparatorIsText = 210;
constexpr std::size_t kSeparatorKind = 211;      // 1 none, 2 page break, 0 blank line / text
constexpr std::size_t kMarkedDocument = 225;     // u32
}  // namespace export_field

constexpr int kExportPathSize = 260;
constexpr int kSeparatorTextSize = 256;

extern WORD ExportType;
// The user's stop request (Cancel in the progress dialog, or the disk
// budget): every checked write refuses once it is set.
extern WORD StopRequested;
extern BOOL DiskFullFlag;
extern BOOL ExportDone;
extern DWORD ExportFreeBytes;
extern char ExportPath[kExportPathSize];
// The own separator text, in the Windows code page.
extern char SeparatorText[kSeparatorTextSize];
// Set when the text was typed in the export settings: it is the one
// written, the file's stored text is not read over it.
extern BOOL SeparatorTextTyped;
// The progress dialog while it is up.
extern HWND ExportProgressDialog;
extern BYTE ExportSelection;
extern BYTE OutputSelection;
// 1 while the running RTF export appends into an RTF file that was there:
// its closing brace was taken back and no second header is written.
extern BOOL RtfAppendInto;

// The choice of documents for the selected-documents export: fills
// QueryText and returns TRUE, or FALSE when the user cancelled. The query
// dialogs set it to their combined query (REPORT_SELECTION); without it
// the export ends as on Cancel.
extern BOOL (*ChooseExportSelection)(HWND owner);

// Returns 1 when an export ran, 0 when the save dialog was cancelled.
int RunExportToFile(HWND owner, LPCSTR title);

BOOL CALLBACK EXPORTHOOKPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK EXPDELMSGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK ExportProgressDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The loop over the export range; run by the progress dialog.
void ExportDocuments();
// Shows the count in the progress dialog and lets waiting messages
// through.
void UpdateExportProgress(DWORD count);
// Lets waiting messages through; 1 when a stop has been requested.
int PumpExportMessages();
// Free bytes on the drive of ExportPath.
DWORD GetExportDiskFree();
// Writes through the disk budget; the bytes written, 0 when refused.
UINT WriteExportChecked(HFILE file, const void* data, DWORD length);
// Reads the file's stored separator text into SeparatorText, unless it
// already holds one.
void LoadSeparatorText();
// The separator label (control 1210) of the save dialog.
void ShowSeparatorLabel(HWND dialog);
// The separator after a document, for the running export's type.
void WriteExportSeparator();
// TRUE when an own separator text is to be written.
BOOL HasSeparatorText();
// The "ANSI Format" key (1: the Windows code page, 0: CP850).
BOOL ExportAnsiFormat();
