// Printer pagination (see pagination.h).
#include "report/pagination.h"

#include "report/print_layout.h"
#include "report/printing.h"
#include "shell/settings.h"
#include "store/docfile.h"
#include "store/linestore.h"
#include "store/loader.h"
#include "view/docwindow.h"
#include "view/line_layout.h"

namespace {
int LastPaginationOperation = 0;
}  // namespace

int PaginationState(int operation) {
  LastPaginationOperation = operation;
  return operation == 1 || operation == 2 ? 1 : 0;
}

// The driver, device and port names are read as offsets into the locked DEVNAMES block, so it
// stays locked until CreateIC returns. PrepareHeldDevMode runs first because CreateIC takes its
// settings from that block. The caller owns the context and must delete it.
HDC CreateHeldPrinterIC() {
  if (!PrinterDevMode || !PrinterDevNames) return HDC();
  PrepareHeldDevMode();
  const auto* names = static_cast<const char*>(GlobalLock(PrinterDevNames));
  if (!names) return HDC();
  const auto* head = reinterpret_cast<const DEVNAMES*>(names);
  const auto* mode = static_cast<const DEVMODE*>(GlobalLock(PrinterDevMode));
  HDC ic = CreateIC(names + head->wDriverOffset, names + head->wDeviceOffset,
                    names + head->wOutputOffset, mode);
  if (mode) GlobalUnlock(PrinterDevMode);
  GlobalUnlock(PrinterDevNames);
  return ic;
}

int PaginateForPrinter(HWND) {
  SelAnchorLine = SelExtentLine = 0;
  SelAnchorColumn = SelExtentColumn = 0;
  CaretLine = 0;
  CaretColumn = 0;
  CaretLineLength = GetLineLength(0);
  HDC ic = CreateHeldPrinterIC();
  if (!ic) return 0;
  int pages = 1;
  {
    // The inner block ends this object before DeleteDC, so the view has its own resolution and
    // font cache back by then.
    PrinterRendering rendering(ic);
    const PageGeometry g = ComputePageGeometry(ic);
    const int body = g.BodyHeight();
    int first = 0;
    // A results window of a report begins with its page header lines.
    if (ResultsWindowFlag && gSectionCounts[0] > 0 && g.header > 0) {
      int sum = 0;
      while (first <= LastLine && sum != g.header && sum < g.header) sum += LineHeightOf(ic, first++);
      if (sum != g.header) first = 0;
    }
    int used = 0;
    auto mark = [](int index, bool on) {
      if (index < 0) return;
      LineBuffer* b = LockLine(index);
      if (!b) return;
      const bool was = (b->attributes.flags & kLinePageBreak) != 0;
      if (was == on) {
        UnlockLineDiscard(index);
        return;
      }
      if (on) b->attributes.flags |= kLinePageBreak;
      else b->attributes.flags &= static_cast<BYTE>(~kLinePageBreak);
      UnlockLine(index);
    };
    for (int n = first; n <= LastLine; ++n) {
      LineBuffer* b = LockLine(n);
      if (!b) continue;
      const BYTE flags = b->attributes.flags;
      const int h = GetLineHeight(ic, b);
      UnlockLineDiscard(n);
      // The old mark is cleared before the breaks are decided. A new mark goes on line n - 1,
      // which the loop has passed, so it is not cleared again.
      mark(n, false);
      const bool firstOnPage = used == 0;
      used += h;
      if ((flags & kLineHardPageBreak) && n != LastLine) {
        ++pages;
        used = 0;
      } else if (gSettings.keepReportDocs && (flags & kLineReportOutput)) {
        // Adds up the record from its first line to the next flagged one. With a body of 1000, 700
        // used, and lines of 100, 150 and 100, the sum is 1050, so the page ends before the
        // record. A record already at the top of a page stays there, however long.
        int sum = used;
        for (int j = n + 1; j <= LastLine && sum <= body; ++j) {
          if (GetLineFlags(j) & kLineReportOutput) break;
          sum += LineHeightOf(ic, j);
        }
        if (sum > body && !firstOnPage) {
          mark(n - 1, true);
          ++pages;
          used = h;
        }
      } else if (used > body && !firstOnPage) {
        // A line that fills the body exactly still fits. One taller than the body stays if it is
        // first, which avoids an empty page.
        mark(n - 1, true);
        ++pages;
        used = h;
      }
    }
  }
  DeleteDC(ic);
  return pages;
}
