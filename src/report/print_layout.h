// The printed page: its geometry (margins of the file or of the document,
// the 3/16-inch rule, the page header and footer heights), the renderer
// switched to a printer's resolution and font cache, the horizontal
// placement of a line, and the page loop that lays the lines of the
// current window out on printer pages and draws them.
#pragma once

#include "store/linestore.h"
#include "windows.h"

// The page geometry of a printer context, in its device units.
struct PageGeometry {
  RECT body{};        // PageBody
  int header = 0;     // page header height
  int footer = 0;     // page footer height
  int leftMargin = 0;
  int rightMargin = 0;
  int BodyHeight() const { return body.bottom - body.top; }
};

// Brings the document whose first record is current into the window,
// without drawing or pumping.
void LoadDocumentQuietly();

// The page margins in 1/16 inch: the file's when it keeps one page for
// all documents, else the current document's own.
void PageMargins16(int& top, int& bottom, int& left, int& right);
// Margins converted, the 3/16-inch rule applied, header and footer heights
// measured on `dc`; the body spans the device's printable area.
PageGeometry ComputePageGeometry(HDC dc);

// While one of these lives the renderer draws and measures for `dc`: the
// printer font cache (emptied at both ends), the context's resolution, no
// horizontal scroll, no top strip.
class PrinterRendering {
 public:
  explicit PrinterRendering(HDC dc);
  ~PrinterRendering();
  PrinterRendering(const PrinterRendering&) = delete;
  PrinterRendering& operator=(const PrinterRendering&) = delete;

 private:
  int logX_, logY_, topLine_, topStrip_, origin_;
  HGLOBAL cache_;
};

// Deletes the printer cache's fonts and zeroes its slots.
void EmptyPrinterFontCache();

// The x (from the body's left edge) of columns from..to of line `index`,
// by its alignment and margins at the context's resolution; `width` gets
// the measured width of the columns.
int PlaceLine(HDC dc, int index, LineBuffer* line, int from, int to, int& width);

// What the print dialog asked for the lines of the window.
struct PrintRequest {
  bool pageRange = false;  // PD_PAGENUMS with the current-window range
  int fromPage = 1, toPage = 0xFFFF;
  bool selection = false;  // marked text
  int selFirstLine = 0, selLastLine = 0;
  int selFirstColumn = 0, selLastColumn = 0;
  bool breakPages = false;
  bool keepRecords = true;
  // The lines are collected report output, which holds its own separation
  // after each document: a batch's end adds no separator or page break.
  bool collected = false;
};

// The page loop over the lines of the current window on an open printer
// page (StartPage done by the caller).
class PageLoop {
 public:
  PageLoop(HDC dc, const PrintRequest& request);
  // The start of the job: the layout is set up and the lines are printed
  // from the first one.
  void PrintFromStart();
  // The next batch of lines on the current page (y and used height kept).
  void ContinueBatch();
  // The next document, now loaded into the window: with "Break Pages" on
  // a page of its own laid out again, else on the current page.
  void ContinueDocument();
  // Ends the open page, if any (footer, EndPage): the end of the job.
  void Finish();
  // The loop stopped for good: the page range is complete or the job was
  // cancelled.
  bool Stopped() const { return stopped_ || PrintCancelled_(); }
  bool PageOpen() const { return pageOpen_; }
  const PageGeometry& Geometry() const { return geometry_; }

 private:
  static bool PrintCancelled_();
  void SetUpLayout(bool drawHeader);
  void SkipToFromPage();
  void RunLines(int first);
  // One pass of the line loop over the window's lines from `first`.
  void RunWindowLines(int first);
  // Whether the report record starting at `index` fits below `used`.
  bool RecordFits(int index, int used) const;
  void DrawLine(int index, LineBuffer* line, int h);
  void PrintSeparator(int lastMargin16);
  void EndCurrentPage();
  void BeginPage();
  void ShowPageCounter() const;
  void DrawHeader() const;
  int ColumnEnd(int index) const;  // the column the line's print ends at
  int ColumnStart(int index) const;

  HDC dc_;
  PrintRequest request_;
  PageGeometry geometry_;
  int y_ = 0;
  int used_ = 0;
  bool pageOpen_ = true;
  bool stopped_ = false;
  bool drawing_ = true;
  bool firstStarted_ = false;  // a page is begun and not drawn on yet
};
