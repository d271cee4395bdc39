// Printing. The layer's virtual default printer writes one PDF file per
// job (through cairo) into a folder that is a setting of the layer; CUPS
// queues that `lpstat -e` lists are offered too and get the finished PDF
// through `lp`. A printer DC draws with cairo in printer pixels
// (300 per inch, A4 or Letter, portrait or landscape from the DEVMODE);
// the abort procedure is called from EndPage, and returning FALSE from it
// cancels the job.
#include <cairo-pdf.h>
#include <cairo.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kernel_paths.h"
#include "layer_log.h"
#include "platform/gdi/gdi_objects.h"

// StartDoc opens a cairo PDF surface on a hidden temporary file, drawing reaches it through
// PrinterCanvas, EndPage emits pages, and EndDoc completes the file and then renames it or hands
// it to lp. The state of a job sits in a PrintJob that hangs on the DC and is created on first
// use, so the calls have to come as StartDoc, pages, EndDoc, with AbortDoc as the way out.
// Settings and the optional call recorder are shared by the whole process. Escape maps the older
// printer escapes onto the same functions.
extern char** environ;

namespace platform::gdi {

struct PrintJob {
  ABORTPROC abortProc = nullptr;
  bool started = false;
  bool inPage = false;
  // Set when the abort procedure returns FALSE. The surface and the temporary file stay until
  // EndDoc or AbortDoc discards them, and StartDoc refuses a new document until then.
  bool aborted = false;
  bool failed = false;
  // Counts finished pages, so the page being drawn is pages + 1.
  int pages = 0;
  std::string docName;
  std::string tempPath;
  cairo_surface_t* pdf = nullptr;
  cairo_t* cr = nullptr;
};

namespace {

constexpr const char* kVirtualPrinter = "Noctil PDF";
constexpr int kPrinterDpi = 300;

struct PrintSettings {
  std::string outputDir;
  std::string lastFile;
  // The mere presence of the variable turns CUPS off, whatever its value.
  bool cupsEnabled = std::getenv("NOCTIL_NO_CUPS") == nullptr;
  bool cupsListed = false;
  std::vector<std::string> cupsQueues;
};

PrintSettings& P() {
  static PrintSettings s;
  return s;
}

struct Recording {
  bool on = false;
  std::vector<PrinterCall> calls;
  std::function<void(const PrinterCall&)> watch;
};

Recording& R() {
  static Recording r;
  return r;
}

void Record(PrinterCall call) {
  Recording& r = R();
  if (!r.on) return;
  r.calls.push_back(call);
  if (r.watch) r.watch(call);
}

void RecordPage(const DC& d, PrinterCall::Kind kind) {
  if (!R().on) return;
  PrinterCall call;
  call.kind = kind;
  // EndPage records before it raises the count, so both calls of a page carry the same number:
  // after two finished pages, the next StartPage and EndPage both record 3.
  call.page = d.job ? d.job->pages + 1 : 0;
  Record(call);
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Runs a program (no shell) and returns its standard output; false when it
// cannot be started or fails.
bool RunProgram(const std::vector<std::string>& argv, std::string* output) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  // The pointers borrow from argv, which outlives the spawn call.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent has to give up its write end, or the read loop below would never see end of file.
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    return false;
  }
  char buf[4096];
  ssize_t n;
  // The pipe is drained before waitpid; waiting first could hang on a child whose output fills the
  // pipe.
  while ((n = read(fds[0], buf, sizeof buf)) > 0)
    if (output) output->append(buf, static_cast<std::size_t>(n));
  close(fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child killed by a signal counts as failed, like one with a nonzero exit code.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

const std::vector<std::string>& CupsQueues() {
  PrintSettings& s = P();
  if (!s.cupsEnabled) {
    static const std::vector<std::string> none;
    return none;
  }
  if (!s.cupsListed) {
    // Set before lpstat runs, so a failed listing is remembered as empty and not tried again until
    // SetCupsEnabled resets it.
    s.cupsListed = true;
    std::string out;
    if (RunProgram({"lpstat", "-e"}, &out)) {
      std::size_t pos = 0;
      while (pos < out.size()) {
        std::size_t end = out.find('\n', pos);
        if (end == std::string::npos) end = out.size();
        std::string name = out.substr(pos, end - pos);
        // Device name fields of CCHDEVICENAME characters include the terminating null, so a name
        // of that length or more is left out.
        if (!name.empty() && name.size() < CCHDEVICENAME) s.cupsQueues.push_back(name);
        pos = end + 1;
      }
    }
  }
  return s.cupsQueues;
}

bool SameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // tolower is undefined for negative values other than EOF, hence the casts for bytes
           // above 127.
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// A file name from the document's title (ANSI): no slashes or control
// characters, not empty.
std::string FileBaseName(const std::string& ansiTitle) {
  std::string clean;
  for (char ch : ansiTitle) {
    unsigned char u = static_cast<unsigned char>(ch);
    if (u < 32 || ch == '/' || ch == '\\' || ch == ':' || ch == '*' || ch == '?' || ch == '"')
      clean += '_';
    else
      clean += ch;
  }
  // The cut comes before the conversion to UTF-8, so it cannot split a converted character, and
  // before the trimming, because it may leave a space or dot at the end. For example "a/b: c. "
  // becomes "a_b_ c", and "..." becomes "Dokument".
  if (clean.size() > 100) clean.resize(100);
  while (!clean.empty() && (clean.back() == ' ' || clean.back() == '.')) clean.pop_back();
  if (clean.empty()) clean = "Dokument";
  return AnsiToUtf8(clean);
}

// Tries the plain name first, then numbers from 2: with "A.pdf" present the result is "A (2).pdf".
std::string UniquePath(const std::string& dir, const std::string& base) {
  std::string path = dir + "/" + base + ".pdf";
  for (int n = 2; access(path.c_str(), F_OK) == 0 && n < 10000; ++n)
    path = dir + "/" + base + " (" + std::to_string(n) + ").pdf";
  return path;
}

void CloseSurface(PrintJob& job) {
  if (job.cr) cairo_destroy(job.cr);
  job.cr = nullptr;
  if (job.pdf) {
    // Finishing writes out the rest of the PDF, so a write error may show only now; the status
    // must be read after this and before the surface is destroyed. The cleared pointers make a
    // second call harmless, as when EndDoc closes and then discards.
    cairo_surface_finish(job.pdf);
    if (cairo_surface_status(job.pdf) != CAIRO_STATUS_SUCCESS) job.failed = true;
    cairo_surface_destroy(job.pdf);
  }
  job.pdf = nullptr;
}

// Leaves the aborted and failed flags alone; StartDoc resets both.
void Discard(PrintJob& job) {
  CloseSurface(job);
  if (!job.tempPath.empty()) unlink(job.tempPath.c_str());
  job.tempPath.clear();
  job.started = false;
  job.inPage = false;
}

DC* PrinterDC(HDC dc, const char* caller) {
  DC* d = FindDC(dc, caller);
  if (!d) return nullptr;
  if (d->kind != DcKind::Printer) {
    LayerLog("%s: DC %u is not a printer DC", caller, dc.Value());
    return nullptr;
  }
  // Callers rely on this and use d->job without a null check.
  if (!d->job) d->job = std::make_shared<PrintJob>();
  return d;
}

}  // namespace

std::vector<std::string> PrinterNames() {
  std::vector<std::string> names{kVirtualPrinter};
  // EndDoc picks its output path by printer name, so a queue named like the virtual printer could
  // not be told apart from it.
  for (const std::string& q : CupsQueues())
    if (!SameName(q, kVirtualPrinter)) names.push_back(q);
  return names;
}

std::string DefaultPrinterName() {
  return kVirtualPrinter;
}

void SetPdfOutputDirectory(const std::string& utf8Dir) {
  P().outputDir = utf8Dir;
}

// A directory set through SetPdfOutputDirectory is returned unchecked, while the environment
// variables and home folders count only if they exist.
std::string PdfOutputDirectory() {
  if (!P().outputDir.empty()) return P().outputDir;
  if (const char* env = std::getenv("NOCTIL_PDF_DIR"); env && IsDirectory(env)) return env;
  if (const char* docs = std::getenv("XDG_DOCUMENTS_DIR"); docs && IsDirectory(docs)) return docs;
  const char* home = std::getenv("HOME");
  if (home) {
    for (const char* sub : {"/Documents", "/Dokumente"})
      if (IsDirectory(std::string(home) + sub)) return std::string(home) + sub;
    if (IsDirectory(home)) return home;
  }
  return "/tmp";
}

std::string LastPrintedFile() {
  return P().lastFile;
}

void SetCupsEnabled(bool enabled) {
  P().cupsEnabled = enabled;
  P().cupsListed = false;
  // CupsQueues appends to this list, so a new listing without the clear would hold duplicates.
  P().cupsQueues.clear();
}

void StartPrinterRecording(std::function<void(const PrinterCall&)> watch) {
  Recording& r = R();
  r.on = true;
  r.calls.clear();
  r.watch = std::move(watch);
}

std::vector<PrinterCall> StopPrinterRecording() {
  Recording& r = R();
  r.on = false;
  r.watch = nullptr;
  return std::move(r.calls);
}

void RecordPrinterText(const DC& d, int left, int baseline, const BYTE* text, int count) {
  if (!R().on || !d.job || !d.job->started) return;
  PrinterCall call;
  call.kind = PrinterCall::Text;
  call.page = d.job->pages + 1;
  call.at = POINT{left, baseline};
  call.text.assign(reinterpret_cast<const char*>(text), static_cast<std::size_t>(count));
  call.clipped = d.st.hasClip;
  if (d.st.hasClip) call.clip = d.st.clip.BoundingBox();
  Record(call);
}

bool KnownPrinter(const std::string& name) {
  for (const std::string& n : PrinterNames())
    if (SameName(n, name)) return true;
  return false;
}

void ConfigurePrinterDc(DC& d, const DEVMODE* mode) {
  d.logPixels = kPrinterDpi;
  // dmFields tells which members of the DEVMODE are valid; without its flag, dmPaperSize is
  // ignored.
  bool letter = mode && (mode->dmFields & DM_PAPERSIZE) && mode->dmPaperSize == DMPAPER_LETTER;
  // At 300 per inch, Letter's 8.5 x 11 inches give 2550 x 3300, and A4's 210 x 297 mm give about
  // 2480 x 3508. No DEVMODE, or any other paper, means A4.
  SIZE page = letter ? SIZE{2550, 3300} : SIZE{2480, 3508};
  if (mode && (mode->dmFields & DM_ORIENTATION) && mode->dmOrientation == DMORIENT_LANDSCAPE)
    std::swap(page.cx, page.cy);
  d.pageSize = page;
}

bool PrinterCanvas(DC& d, Canvas& c) {
  if (!d.job || !d.job->started || d.job->aborted || !d.job->cr) return false;
  if (!d.job->inPage) {
    // Drawing before the first StartPage (or after NEWFRAME) opens a page.
    d.job->inPage = true;
  }
  // The canvas only borrows the context, which CloseSurface destroys.
  c.vector = d.job->cr;
  c.width = d.pageSize.cx;
  c.height = d.pageSize.cy;
  c.clip = RectRegion(RECT{0, 0, d.pageSize.cx, d.pageSize.cy});
  return true;
}

}  // namespace platform::gdi

using namespace platform;
using namespace platform::gdi;

int SetAbortProc(HDC dc, ABORTPROC proc) {
  DC* d = PrinterDC(dc, "SetAbortProc");
  if (!d) return SP_ERROR;
  // Neither StartDoc nor Discard clears the procedure, so it may be set before the document starts
  // and stays for later ones.
  d->job->abortProc = proc;
  return 1;
}

int StartDoc(HDC dc, const DOCINFO* doc) {
  DC* d = PrinterDC(dc, "StartDoc");
  if (!d) return SP_ERROR;
  PrintJob& job = *d->job;
  if (job.started) return SP_ERROR;
  job.docName = doc && doc->lpszDocName ? doc->lpszDocName : "";
  job.aborted = job.failed = false;
  job.pages = 0;
  // The temporary file goes into the output directory because rename in EndDoc works only within
  // one file system.
  std::string dir = PdfOutputDirectory();
  char tmpl[] = "/.noctil-print-XXXXXX";
  std::string temp = dir + tmpl;
  // mkstemp replaces the X characters in place and needs a writable, null-terminated buffer.
  std::vector<char> path(temp.begin(), temp.end());
  path.push_back(0);
  int fd = mkstemp(path.data());
  if (fd < 0) {
    LayerLog("StartDoc: cannot create a file in %s", dir.c_str());
    return SP_ERROR;
  }
  close(fd);
  job.tempPath = path.data();
  // PDF sizes are in points, 72 per inch: an A4 width of 2480 pixels gives 2480 * 72 / 300 =
  // 595.2.
  double w = d->pageSize.cx * 72.0 / d->logPixels, h = d->pageSize.cy * 72.0 / d->logPixels;
  job.pdf = cairo_pdf_surface_create(job.tempPath.c_str(), w, h);
  if (cairo_surface_status(job.pdf) != CAIRO_STATUS_SUCCESS) {
    Discard(job);
    return SP_ERROR;
  }
  std::string title = AnsiToUtf8(job.docName);
  cairo_pdf_surface_set_metadata(job.pdf, CAIRO_PDF_METADATA_TITLE, title.c_str());
  cairo_pdf_surface_set_metadata(job.pdf, CAIRO_PDF_METADATA_CREATOR, "Noctil");
  job.cr = cairo_create(job.pdf);
  // Lets all drawing use printer pixels: 300 of them scale by 0.24 to 72 points.
  cairo_scale(job.cr, 72.0 / d->logPixels, 72.0 / d->logPixels);
  job.started = true;
  job.inPage = false;
  static int jobNumber = 0;
  return ++jobNumber;
}

int StartPage(HDC dc) {
  DC* d = PrinterDC(dc, "StartPage");
  if (!d || !d->job->started) return SP_ERROR;
  RecordPage(*d, PrinterCall::StartPage);
  if (d->job->aborted) return SP_ERROR;
  ResetDcState(*d);
  d->job->inPage = true;
  return 1;
}

int EndPage(HDC dc) {
  DC* d = PrinterDC(dc, "EndPage");
  if (!d || !d->job->started) return SP_ERROR;
  // This reference keeps the job alive if the abort procedure deletes the DC; d must not be used
  // after that call.
  std::shared_ptr<PrintJob> job = d->job;
  RecordPage(*d, PrinterCall::EndPage);
  if (job->aborted) return SP_APPABORT;
  cairo_show_page(job->cr);
  job->inPage = false;
  ++job->pages;
  // The abort procedure runs while the page "prints"; it may pump messages,
  // and the DC may be gone when it returns.
  if (job->abortProc && !job->abortProc(dc, 0)) {
    job->aborted = true;
    return SP_APPABORT;
  }
  return 1;
}

int EndDoc(HDC dc) {
  DC* d = PrinterDC(dc, "EndDoc");
  if (!d || !d->job->started) return SP_ERROR;
  PrintJob& job = *d->job;
  if (job.aborted) {
    Discard(job);
    return SP_APPABORT;
  }
  // Covers a last page that was drawn or started but not ended. After a final EndPage or NEWFRAME
  // the flag is false, so no blank page is added.
  if (job.inPage) {
    cairo_show_page(job.cr);
    ++job.pages;
    job.inPage = false;
  }
  // The PDF is complete only once the surface is closed, so this has to precede both the rename
  // and lp.
  CloseSurface(job);
  job.started = false;
  if (job.failed) {
    Discard(job);
    return SP_ERROR;
  }
  std::string base = FileBaseName(job.docName);
  if (SameName(d->device, kVirtualPrinter)) {
    std::string final = UniquePath(PdfOutputDirectory(), base);
    if (rename(job.tempPath.c_str(), final.c_str()) != 0) {
      LayerLog("EndDoc: cannot write %s", final.c_str());
      Discard(job);
      return SP_ERROR;
    }
    job.tempPath.clear();
    P().lastFile = final;
    return 1;
  }
  // The arguments go to lp without a shell, so spaces or quotes in the title need no escaping.
  // RunProgram waits for lp to exit, and only then is the file deleted.
  bool sent = RunProgram({"lp", "-d", d->device, "-t", base, job.tempPath}, nullptr);
  Discard(job);
  if (!sent) {
    LayerLog("EndDoc: lp refused the job for %s", d->device.c_str());
    return SP_ERROR;
  }
  return 1;
}

// Also succeeds when no document is started, and keeps the abort procedure.
int AbortDoc(HDC dc) {
  DC* d = PrinterDC(dc, "AbortDoc");
  if (!d) return SP_ERROR;
  Discard(*d->job);
  d->job->aborted = false;
  return 1;
}

int Escape(HDC dc, int escape, int inSize, LPCSTR in, void* out) {
  DC* d = FindDC(dc, "Escape");
  if (!d) return 0;
  switch (escape) {
    case QUERYESCSUPPORT: {
      if (!in || inSize < static_cast<int>(sizeof(int))) return 0;
      int code;
      // Copied bytewise because a char pointer need not be aligned for int.
      std::memcpy(&code, in, sizeof code);
      return code == NEWFRAME || code == ABORTDOC || code == QUERYESCSUPPORT ||
                     code == SETABORTPROC || code == STARTDOC || code == ENDDOC ||
                     code == GETPHYSPAGESIZE || code == GETPRINTINGOFFSET
                 ? 1
                 : 0;
    }
    case NEWFRAME: {
      int r = EndPage(dc);
      return r > 0 ? 1 : r;
    }
    case ABORTDOC:
      return AbortDoc(dc);
    case SETABORTPROC:
      // The input pointer is itself the procedure's address, not a pointer to data.
      return SetAbortProc(dc, reinterpret_cast<ABORTPROC>(const_cast<char*>(in)));
    case STARTDOC: {
      std::string name = in ? std::string(in, static_cast<std::size_t>(std::max(0, inSize))) : "";
      // The input is inSize bytes and may hold a null before its end; the name stops at the first
      // one. The string must live through StartDoc, since info only points to it.
      name = name.substr(0, name.find('\0'));
      DOCINFO info{sizeof(DOCINFO), name.c_str(), nullptr};
      return StartDoc(dc, &info) > 0 ? 1 : SP_ERROR;
    }
    case ENDDOC:
      return EndDoc(dc);
    case GETPHYSPAGESIZE:
      if (out) *static_cast<POINT*>(out) = POINT{d->pageSize.cx, d->pageSize.cy};
      return 1;
    case GETPRINTINGOFFSET:
      if (out) *static_cast<POINT*>(out) = POINT{0, 0};
      return 1;
    default:
      return 0;
  }
}
