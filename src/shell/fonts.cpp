// The font lists (see fonts.h).
#include "shell/fonts.h"

#include <cstring>

#include "shell/frame.h"

// Builds the face table through two nested enumerations that share one callback. EnumFontFaces
// sends each face to CollectFace, which stores its name and calls EnumFontSizes; that sends the
// sizes back through ENUMFUNC to CollectSize, with gCurrentEntry naming the record to fill. The
// table block must be allocated beforehand, since without it nothing is collected and lookups give
// their fallback or an empty entry.
HGLOBAL FaceTable;
int FaceCount = 0;
int DefaultFontIndex = 0;
std::array<DWORD, 32> SizeBitMasks{};

namespace {

constexpr LPARAM kCollectFaces = 0;
constexpr LPARAM kCollectSizes = 1;
constexpr int kMaxRasterSizes = 127;
// A scalable face offers exactly these sizes.
constexpr int kScalableSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 40, 48, 68, 127};

int gCurrentEntry = 0;
int gRasterSizeCount = 0;
// Each enumerated size's LOGFONT is copied here; at start it is zero but
// for the weight 200 and the pitch and family 2.
LOGFONT gSharedLogFont{0, 0, 0, 0, 200, 0, 0, 0, 0, 0, 0, 0, 2, {}};

// The table is locked only for the length of one step.
class LockedFaces {
 public:
  // A missing or too small block gives a null pointer, so get() must be tested before use. The
  // destructor unlocks just what was locked.
  LockedFaces() : entries_(FaceTable ? static_cast<FontListEntry*>(GlobalLock(FaceTable)) : nullptr) {
    if (entries_ && GlobalSize(FaceTable) < kFaceTableSize) {
      GlobalUnlock(FaceTable);
      entries_ = nullptr;
    }
  }
  ~LockedFaces() {
    if (entries_) GlobalUnlock(FaceTable);
  }
  LockedFaces(const LockedFaces&) = delete;
  LockedFaces& operator=(const LockedFaces&) = delete;
  FontListEntry* get() const { return entries_; }

 private:
  FontListEntry* entries_;
};

void SetSizeBit(FontListEntry& entry, int points) {
  if (points < 1 || points > 127) return;
  int bit = points - 1;
  // For example, 34 points is bit 33, which lands in sizeBits[1] under mask 1 << 1.
  entry.sizeBits[bit / 32] |= SizeBitMasks[bit % 32];
}

// The DC whose LOGPIXELSY measures raster sizes: the frame's, or the
// screen's while the frame does not exist yet.
HWND MeasuringWindow() { return FrameWindow && IsWindow(FrameWindow) ? FrameWindow : HWND(); }

int CollectFace(const LOGFONT& logFont) {
  if (FaceCount >= static_cast<int>(kFaceTableEntries)) return 0;
  int entry = FaceCount;
  bool isNew = true;
  {
    LockedFaces faces;
    if (!faces.get()) return 0;
    for (int i = 0; i < static_cast<int>(kFaceTableEntries); ++i) {
      // A face enumerated again, compared without regard to case, refreshes its old entry instead
      // of taking a new one.
      if (faces.get()[i].faceName[0] && lstrcmpi(faces.get()[i].faceName, logFont.lfFaceName) == 0) {
        entry = i;
        isNew = false;
        break;
      }
    }
    FontListEntry& e = faces.get()[entry];
    lstrcpyn(e.faceName, logFont.lfFaceName, kFaceNameSize);
    e.charSet = logFont.lfCharSet;
    e.pitchAndFamily = logFont.lfPitchAndFamily;
  }
  // The name must be in the table by now, because EnumFontSizes reads it from there. FaceCount
  // grows afterwards, so a new entry's index is the old count.
  EnumFontSizes(MeasuringWindow(), entry);
  if (isNew) ++FaceCount;
  return FaceCount;
}

int CollectSize(const LOGFONT& logFont, const TEXTMETRIC& metrics, int fontType) {
  gSharedLogFont = logFont;
  LockedFaces faces;
  if (!faces.get() || gCurrentEntry < 0 || gCurrentEntry >= static_cast<int>(kFaceTableEntries))
    return 0;
  FontListEntry& e = faces.get()[gCurrentEntry];
  if (fontType & RASTER_FONTTYPE) {
    HWND window = MeasuringWindow();
    HDC dc = GetDC(window);
    int perInch = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
    if (dc) ReleaseDC(window, dc);
    if (perInch <= 0) perInch = 96;
    // Height without internal leading, in points. At 96 pixels per inch, height 16 less leading 3
    // gives 13 * 72 / 96 = 9.75, which becomes 10.75 below and is cut to 10.
    double p = (metrics.tmHeight + 0.0001 - metrics.tmInternalLeading) * 72.0 / perInch;
    // A cell of 9.5 points or more lists as 10: the half rounds up.
    if (static_cast<long>(p + 0.5) > static_cast<long>(p)) p += 1;
    SetSizeBit(e, static_cast<int>(p));
    if (gRasterSizeCount >= kMaxRasterSizes) return 0;
    ++gRasterSizeCount;
    return gRasterSizeCount;
  }
  // One call settles a scalable face: the fixed list replaces the bits, and returning 0 ends the
  // size enumeration.
  std::memset(e.sizeBits, 0, sizeof e.sizeBits);
  for (int size : kScalableSizes) SetSizeBit(e, size);
  return 0;
}

}  // namespace

void FillSizeBitMasks() {
  for (int i = 0; i < 32; ++i) SizeBitMasks[i] = DWORD(1) << i;
}

void EnumFontFaces(HWND window) {
  // Entry 1 is 2 once the masks are filled. With zero masks SetSizeBit would record nothing.
  if (SizeBitMasks[1] == 0) FillSizeBitMasks();
  HDC dc = GetDC(window);
  if (!dc) return;
  FONTENUMPROC proc = MakeProcInstance(ENUMFUNC, platform::ProgramInstance());
  EnumFonts(dc, nullptr, proc, kCollectFaces);
  FreeProcInstance(proc);
  ReleaseDC(window, dc);
}

void EnumFontSizes(HWND window, int entry) {
  if (entry < 0 || entry >= static_cast<int>(kFaceTableEntries)) return;
  char face[kFaceNameSize];
  {
    LockedFaces faces;
    if (!faces.get()) return;
    std::memset(faces.get()[entry].sizeBits, 0, sizeof faces.get()[entry].sizeBits);
    // The name is copied out so that the table is not held locked by this function while the
    // callback locks it again.
    lstrcpyn(face, faces.get()[entry].faceName, sizeof face);
  }
  gCurrentEntry = entry;
  gRasterSizeCount = 0;
  HDC dc = GetDC(window);
  if (!dc) return;
  FONTENUMPROC proc = MakeProcInstance(ENUMFUNC, platform::ProgramInstance());
  EnumFonts(dc, face, proc, kCollectSizes);
  FreeProcInstance(proc);
  ReleaseDC(window, dc);
}

int ENUMFUNC(const LOGFONT* logFont, const TEXTMETRIC* metrics, int fontType, LPARAM lParam) {
  if (!logFont || !metrics) return 0;
  if (lParam == kCollectFaces) return CollectFace(*logFont);
  if (lParam == kCollectSizes) return CollectSize(*logFont, *metrics, fontType);
  return 0;
}

FontListEntry FaceTableEntry(int index) {
  FontListEntry entry{};
  if (index < 0 || index >= static_cast<int>(kFaceTableEntries)) return entry;
  LockedFaces faces;
  if (faces.get()) entry = faces.get()[index];
  return entry;
}

int FindFaceIndex(LPCSTR face, int limit, int fallback) {
  if (!face || !*face) return fallback;
  if (limit > static_cast<int>(kFaceTableEntries)) limit = kFaceTableEntries;
  LockedFaces faces;
  if (!faces.get()) return fallback;
  int found = fallback;
  for (int i = 0; i < limit; ++i) {
    // There is no break, so the last match wins: equal names at 3 and 8 give 8.
    if (std::strncmp(faces.get()[i].faceName, face, kFaceNameSize) == 0) found = i;
  }
  return found;
}

bool FaceHasSize(const FontListEntry& entry, int points) {
  if (points < 1 || points > 127) return false;
  // The mask is computed here, so the test does not depend on FillSizeBitMasks having run.
  int bit = points - 1;
  return (entry.sizeBits[bit / 32] & (DWORD(1) << (bit % 32))) != 0;
}
