// The printed page and the page loop (see print_layout.h).
#include "report/print_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "report/header_footer.h"
#include "report/printing.h"
#include "shell/settings.h"
#include "store/docfile.h"
#include "store/loader.h"
#include "store/navigation.h"
#include "view/colours_zoom.h"
#include "view/docwindow.h"
#include "view/font_cache.h"
#include "view/line_draw.h"
#include "view/line_layout.h"

namespace {

constexpr std::size_t kGapLines = 27;
constexpr std::size_t kGapChar = 28;
constexpr std::size_t kPageTop = 157, kPageBottom = 158, kPageLeft = 159, kPageRight = 160;
constexpr std::size_t kFileWidePage = 162;
constexpr int kAbortPage = 103;

int Trunc(double v) { return static_cast<int>(v); }

// The width of line `index`'s printed part and its x from the body's left.
int Place(BYTE alignment, int margin16, int right16, int w) {
  // Margins are sixteenths of an inch, and the right one is also measured from the left. At 300
  // dpi, margins 16 and 96 give ld = 301 and rd = 1801. A run 600 wide is then centred at 750 -
  // 300 + 301 = 751, or set flush right at 1201.
  const double ld = margin16 * static_cast<double>(LogPixelsX) / 16.0 + 1.0;
  const double rd = right16 * static_cast<double>(LogPixelsX) / 16.0 + 1.0;
  int x;
  switch (alignment) {
    case 3:
      x = w == 0 ? Trunc((rd - ld) / 2 + ld) : Trunc(std::fabs(Trunc((rd - ld) / 2) - w / 2) + ld);
      break;
    case 4: x = Trunc(rd) - w; break;
    case 6: x = Trunc(rd - w); break;
    default: x = Trunc(ld); break;
  }
  // A run wider than the space between the margins drops its alignment and starts at the left
  // margin, so it cannot begin to the left of it.
  if (w > Trunc(rd - ld)) x = margin16 * LogPixelsX / 16;
  TabOriginX = x;
  return x;
}

int MarginOf(int index, const LineBuffer* line) {
  // A line continues a paragraph when the line before it ends in a soft wrap; otherwise it takes
  // the first-line margin.
  const bool continued = index > 0 && (GetLineFlags(index - 1) & kLineSoftWrap);
  return continued ? line->attributes.leftMargin : line->attributes.firstLineMargin;
}

// Draws columns from..to of the line at (x, clip top), black on white,
// clipped to `clip`.
void DrawClipped(HDC dc, int x, const RECT& clip, LineBuffer* line, int from, int to) {
  FillRect(dc, &clip, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SetTextColor(dc, RGB(0, 0, 0));
  SetBkColor(dc, RGB(255, 255, 255));
  // IntersectClipRect can only shrink the clip region. Without the restore, the next line's strip,
  // which lies below this one, would meet it in nothing and print blank.
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
  DrawFormattedRun(dc, x, clip.top, line, from, to, nullptr);
  RestoreDC(dc, saved);
}

}  // namespace

void LoadDocumentQuietly() {
  // Both flags are put back as found, not cleared, so a caller that had already set them keeps its
  // setting.
  const BOOL quiet = QuietLoad, own = OwnProgress;
  QuietLoad = TRUE;
  OwnProgress = TRUE;
  FreeAllLines();
  LoadDocument();
  QuietLoad = quiet;
  OwnProgress = own;
}

// The values are sixteenths of an inch, from the file header when its page applies to the whole
// file, else from the current document. They can therefore change with each document loaded.
void PageMargins16(int& top, int& bottom, int& left, int& right) {
  if (HeaderByte(kFileWidePage)) {
    top = HeaderByte(kPageTop);
    bottom = HeaderByte(kPageBottom);
    left = HeaderByte(kPageLeft);
    right = HeaderByte(kPageRight);
  } else {
    top = DocPage.top;
    bottom = DocPage.bottom;
    left = DocPage.left;
    right = DocPage.right;
  }
}

PageGeometry ComputePageGeometry(HDC dc) {
  int top16, bottom16, left16, right16;
  PageMargins16(top16, bottom16, left16, right16);
  const int px = GetDeviceCaps(dc, LOGPIXELSX), py = GetDeviceCaps(dc, LOGPIXELSY);
  PageGeometry g;
  int top = top16 * py / 16, bottom = bottom16 * py / 16;
  int left = left16 * px / 16, right = right16 * px / 16;
  // This is 3/16 inch in device pixels, 56.25 at 300 dpi. A left margin of 16 is 300 pixels and
  // becomes 243. The right margin shrinks by the same amount, but only when the left one is larger
  // than this.
  const double rule = 0.1875 * px;
  if (left > rule) {
    left = Trunc(left - rule);
    right = Trunc(right - rule);
  }
  g.header = GetHeaderFooterHeight(dc, TRUE);
  g.footer = GetHeaderFooterHeight(dc, FALSE);
  // Header and footer heights are added to the margins, so the body holds document lines alone.
  // The header is drawn directly above body.top and the footer from body.bottom down.
  bottom += g.footer;
  top += g.header;
  g.leftMargin = left;
  g.rightMargin = right;
  g.body = RECT{left, top, GetDeviceCaps(dc, HORZRES) - right, GetDeviceCaps(dc, VERTRES) - bottom};
  return g;
}

void EmptyPrinterFontCache() {
  if (!PrinterFontCache) return;
  // The fonts must be deleted before the block is zeroed, since zeroing loses their handles.
  DeleteCachedFonts(PrinterFontCache);
  if (void* p = GlobalLock(PrinterFontCache)) {
    std::memset(p, 0, sizeof(FontCache));
    GlobalUnlock(PrinterFontCache);
  }
}

// Measuring and drawing read these globals, so while the object lives they work in printer pixels
// with no scroll offset. Objects may nest: a later batch of collected output is paginated inside a
// running job, and the inner object puts the job's values back. It also empties the shared printer
// cache, so the job first selects a stock font into its DC.
PrinterRendering::PrinterRendering(HDC dc)
    : logX_(LogPixelsX), logY_(LogPixelsY), topLine_(TopLine), topStrip_(TopStripHeight),
      origin_(HorizontalOrigin), cache_(CurrentFontCache) {
  EmptyPrinterFontCache();
  CurrentFontCache = PrinterFontCache;
  LogPixelsX = GetDeviceCaps(dc, LOGPIXELSX);
  LogPixelsY = GetDeviceCaps(dc, LOGPIXELSY);
  TopLine = 0;
  TopStripHeight = 0;
  HorizontalOrigin = 0;
}

PrinterRendering::~PrinterRendering() {
  EmptyPrinterFontCache();
  CurrentFontCache = cache_;
  LogPixelsX = logX_;
  LogPixelsY = logY_;
  TopLine = topLine_;
  TopStripHeight = topStrip_;
  HorizontalOrigin = origin_;
}

int PlaceLine(HDC dc, int index, LineBuffer* line, int from, int to, int& width) {
  width = MeasureFormattedRun(dc, line, from, to);
  return Place(line->attributes.alignment, MarginOf(index, line), line->attributes.rightMargin,
               width);
}

// ---------------------------------------------------------------------------
// The page loop

PageLoop::PageLoop(HDC dc, const PrintRequest& request) : dc_(dc), request_(request) {}

bool PageLoop::PrintCancelled_() { return PrintCancelled != FALSE; }

void PageLoop::ShowPageCounter() const {
  if (!PrintAbortDialog) return;
  char text[32];
  std::snprintf(text, sizeof text, "Page %lu", static_cast<unsigned long>(PrintedPageCounter));
  SetDlgItemText(PrintAbortDialog, kAbortPage, text);
}

void PageLoop::DrawHeader() const {
  if (!drawing_) return;
  DrawHeaderFooter(dc_, geometry_.body.left, geometry_.body.top - geometry_.header, &geometry_.body,
                   TRUE);
}

// Geometry is computed anew because a newly loaded document may have other margins. Pass false
// when BeginPage draws the header, or it would be drawn twice.
void PageLoop::SetUpLayout(bool drawHeader) {
  geometry_ = ComputePageGeometry(dc_);
  y_ = geometry_.body.top;
  used_ = 0;
  if (!drawHeader) return;
  ShowPageCounter();
  DrawHeader();
}

int PageLoop::ColumnStart(int index) const {
  if (request_.selection && index == request_.selFirstLine) return request_.selFirstColumn;
  return 0;
}

int PageLoop::ColumnEnd(int index) const {
  if (request_.selection && index == request_.selLastLine) return request_.selLastColumn;
  return GetLineLength(index);
}

// `used` must not yet include line `index`, because the loop adds its height. The flag on that
// line marks the record's own start, so only later flagged lines end the sum.
bool PageLoop::RecordFits(int index, int used) const {
  int sum = used;
  const int body = geometry_.BodyHeight();
  for (int j = index; j <= LastLine; ++j) {
    if (j > index && (GetLineFlags(j) & kLineReportOutput)) break;
    sum += LineHeightOf(dc_, j);
    if (sum > body) return false;
  }
  return true;
}

void PageLoop::DrawLine(int index, LineBuffer* line, int h) {
  const int from = ColumnStart(index), to = std::max(from, ColumnEnd(index));
  int w = 0;
  const int x = PlaceLine(dc_, index, line, from, to, w);
  const RECT clip{geometry_.body.left, y_, geometry_.body.right, y_ + h};
  DrawClipped(dc_, geometry_.body.left + x, clip, line, from, to);
  if (line->attributes.flags & kLineHorizontalRule) {
    HPEN pen = CreatePen(PS_SOLID, 4, RGB(0, 0, 0));
    HGDIOBJ old = SelectObject(dc_, pen);
    MoveTo(dc_, geometry_.body.left + 1, y_ + h - 1);
    LineTo(dc_, geometry_.body.right, y_ + h - 1);
    // The old pen goes back first, as a pen still selected into a DC must not be deleted.
    SelectObject(dc_, old);
    DeleteObject(pen);
  }
}

// PrintPageNumber counts every page laid out, skipped ones too, while PrintedPageCounter counts
// those drawn. The footer is drawn before the number goes up. For a range of 3 to 4, ending page 2
// makes the number 3 and turns drawing on, and ending page 4 makes it 5 and stops the loop.
void PageLoop::EndCurrentPage() {
  if (drawing_) {
    DrawHeaderFooter(dc_, geometry_.body.left, geometry_.body.bottom, &geometry_.body, FALSE);
    EndPage(dc_);
    ++PrintedPageCounter;
  }
  pageOpen_ = false;
  ++PrintPageNumber;
  if (request_.pageRange && PrintPageNumber > request_.toPage) stopped_ = true;
  if (!drawing_ && PrintPageNumber >= request_.fromPage) {
    drawing_ = true;  // the page to print from begins here
  }
}

void PageLoop::BeginPage() {
  // A cancel seen while the page ended begins no page.
  if (Stopped()) return;
  pageOpen_ = true;
  y_ = geometry_.body.top;
  used_ = 0;
  if (!drawing_) return;
  // The page CmdPrint began stays for the first printed page.
  if (!firstStarted_) StartPage(dc_);
  // PrintJob::Start has already called StartPage once. After skipped pages that sheet is still
  // blank, so the first page of the range uses it, and later pages start their own.
  firstStarted_ = false;
  SetTextAlign(dc_, TA_BASELINE);
  DrawHeader();
  ShowPageCounter();
}

void PageLoop::PrintFromStart() {
  PrintedPageCounter = 1;
  // For a range from page 3, pages 1 and 2 are only measured: drawing_ is off, and firstStarted_
  // remembers the sheet that is waiting.
  const bool skip = request_.pageRange && request_.fromPage > 1 && PrintPageNumber < request_.fromPage;
  drawing_ = !skip;
  firstStarted_ = skip;
  SetUpLayout(drawing_);
  RunLines(request_.selection ? request_.selFirstLine : 0);
}

void PageLoop::ContinueBatch() {
  if (Stopped()) return;
  // An open page is continued at the current y_, so a batch boundary leaves no trace on paper.
  if (!pageOpen_) BeginPage();
  RunLines(0);
}

void PageLoop::ContinueDocument() {
  if (Stopped()) return;
  // With page breaks on, the new document gets its own margins through SetUpLayout. Otherwise the
  // geometry already in use stays, and an open page is filled further from y_.
  if (!pageOpen_ && request_.breakPages && drawing_) {
    pageOpen_ = true;
    StartPage(dc_);
    SetTextAlign(dc_, TA_BASELINE);
    SetUpLayout(true);
  } else if (!pageOpen_) {
    BeginPage();
  }
  RunLines(0);
}

// Clearing pageOpen_ makes a second call harmless. PrintPageNumber is left alone, as PrintJob::End
// resets it.
void PageLoop::Finish() {
  if (pageOpen_ && drawing_) {
    DrawHeaderFooter(dc_, geometry_.body.left, geometry_.body.bottom, &geometry_.body, FALSE);
    EndPage(dc_);
  }
  pageOpen_ = false;
}

void PageLoop::RunLines(int first) {
  RunWindowLines(first);
  // The lines ended before the first page of the range was begun: laying
  // out goes on from the top of a page with the next documents of the
  // file; when there is none, the lines of the document reached print
  // from the start.
  while (!Stopped() && (!drawing_ || firstStarted_)) {
    // Ending the page may turn drawing on, but firstStarted_ stays set until BeginPage uses the
    // waiting sheet, so the loop still goes on to load a document.
    if (pageOpen_) EndCurrentPage();
    if (Stopped()) break;
    if (!GoToNextDocument()) {
      // The job's first sheet is already started, so the page is marked open here without
      // BeginPage, which could call StartPage again.
      drawing_ = true;
      firstStarted_ = false;
      SetUpLayout(true);
      pageOpen_ = true;
      RunWindowLines(request_.selection ? request_.selFirstLine : 0);
      return;
    }
    LoadDocumentQuietly();
    // The new document's geometry must be in place before BeginPage, which positions the header by
    // it.
    SetUpLayout(false);
    BeginPage();
    RunWindowLines(0);
  }
}

void PageLoop::RunWindowLines(int first) {
  const int last = request_.selection ? std::min(request_.selLastLine, LastLine) : LastLine;
  const int body = geometry_.BodyHeight();
  int lastMargin16 = 0;
  bool any = false;
  for (int i = first; i <= last && !Stopped();) {
    bool breakDue = false;
    LineBuffer* line = LockLine(i);
    if (line) {
      any = true;
      // The record moves to a new page only if something is already on this one. A record longer
      // than a page thus starts at the top, and its later lines break by the height test below.
      // SetUpLayout comes after BeginPage here and must not draw a second header.
      if (request_.keepRecords && (line->attributes.flags & kLineReportOutput) && used_ > 0 &&
          !RecordFits(i, used_)) {
        UnlockLineDiscard(i);
        EndCurrentPage();
        if (Stopped()) break;
        BeginPage();
        SetUpLayout(false);
        line = LockLine(i);
        if (!line) {
          ++i;
          continue;
        }
      }
      const int h = GetLineHeight(dc_, line);
      const bool firstOnPage = used_ == 0;
      used_ += h;
      // With a body of 1000 and 950 used, a line of 80 makes 1030, so it moves to the next page
      // and used_ restarts at 80. The line is unlocked while the page changes and locked again
      // after; if that fails, it is skipped.
      if (used_ > body && !firstOnPage) {
        UnlockLineDiscard(i);
        EndCurrentPage();
        if (Stopped()) break;
        BeginPage();
        used_ = h;
        line = LockLine(i);
        if (!line) {
          ++i;
          continue;
        }
      }
      lastMargin16 = MarginOf(i, line);
      if (drawing_) {
        DrawLine(i, line, h);
        UnlockLine(i);
      } else {
        UnlockLineDiscard(i);
      }
      y_ += h;
      breakDue = (GetLineFlags(i) & kLineHardPageBreak) != 0;
    }
    ++i;
    MSG msg{};
    // Messages are handled after each line so that the abort dialog can react during the job. A
    // cancel ends this loop at once and the line loop at its next test.
    while (!PrintCancelled && PeekMessage(&msg, HWND(), 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
    // A single line taller than the body passes the test above as first on its page; the page then
    // ends right after it.
    if (used_ > body) breakDue = true;
    // At the end of the lines, the page ends when page breaks are on or the file header asks for
    // it with gap 255 and 'P'; otherwise a separator may follow. Collected batches skip this,
    // since the next batch continues the same page.
    const bool exhausted = i > last;
    if (exhausted && !Stopped() && drawing_ && !request_.collected) {
      if (request_.breakPages) {
        breakDue = true;
      } else if (!request_.selection && any) {
        const BYTE gap = HeaderByte(kGapLines), ch = HeaderByte(kGapChar);
        if (gap == 255 && ch == 'P') breakDue = true;
        else PrintSeparator(lastMargin16);
      }
    }
    if (breakDue && !Stopped()) {
      EndCurrentPage();
      // After the last line no new page begins. ContinueDocument or ContinueBatch opens one if
      // more follows, so the job does not end with a blank sheet.
      if (!exhausted) BeginPage();
    }
  }
}

void PageLoop::PrintSeparator(int lastMargin16) {
  const BYTE gap = HeaderByte(kGapLines), ch = HeaderByte(kGapChar);
  int count = 0;
  // Gap 255 means one line filled with the character, if it is above 31; any other value is the
  // number of lines. Gap 2 with character 0 gives two empty lines, and gap 0 gives none.
  if (gap == 255) count = ch > 31 ? 1 : 0;
  else if (gap != 0) count = gap;
  if (count == 0 || !drawing_) return;
  LineBuffer line{};
  const NewLineDefaults& d = gNewLineDefaults;
  line.attributes.font = d.font;
  line.attributes.size = d.size;
  line.attributes.bold = d.bold;
  line.attributes.italic = d.italic;
  line.attributes.colour = d.colour;
  line.attributes.background = d.background;
  line.attributes.alignment = d.alignment;
  line.attributes.underline = d.underline;
  line.attributes.strikeOut = d.strikeOut;
  line.attributes.leftMargin = HeaderByte(201);
  line.attributes.firstLineMargin = HeaderByte(202);
  line.attributes.rightMargin = HeaderByte(203);
  if (ch != 0) {
    const char one = gap == 255 ? static_cast<char>(ch) : ' ';
    int w = 0;
    GetCharWidth(dc_, static_cast<BYTE>(one), static_cast<BYTE>(one), &w);
    // Enough characters to span the body: 2400 pixels at 20 each give 120. A width of zero gives
    // none, and the clamp keeps the count within the line's text array.
    int n = w > 0 ? (geometry_.body.right - geometry_.body.left) / w : 0;
    n = std::clamp(n, 0, kLineTextSize - 1);
    std::memset(line.text, static_cast<unsigned char>(ch), static_cast<std::size_t>(n));
    line.textLength = static_cast<BYTE>(n);
  }
  // The separator starts at the left margin of the last line printed. TabOriginX is set by hand
  // below because this line does not go through Place.
  const int x = Trunc(lastMargin16 * static_cast<double>(LogPixelsX) / 16.0 + 1.0);
  for (int k = 0; k < count; ++k) {
    const int h = GetLineHeight(dc_, &line);
    const RECT clip{geometry_.body.left, y_, geometry_.body.right, y_ + h};
    TabOriginX = x;
    DrawClipped(dc_, geometry_.body.left + x, clip, &line, 0, line.textLength);
    // y_ and used_ move together, so the next document starts below the separator and its first
    // line is tested against the space really left.
    y_ += h;
    used_ += h;
  }
}
