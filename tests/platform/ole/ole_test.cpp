// The OLE 1 client over inert objects: objects read from streams the test
// builds, drawn into a window, written back byte for byte, asked for their
// data, copied to the clipboard, activated (no server), ended; damaged
// streams; a "Package" object made from a file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "ole1.h"
#include "shellapi.h"
#include "support/headless_session.h"
#include "windows.h"

namespace {

using Bytes = std::vector<BYTE>;

// An OLESTREAM over a byte vector, as the program's stream procedures
// work over a file.
struct MemoryStream {
  // This must stay the first member. The client passes back only the address of the OLESTREAM, and
  // Get and Put cast it to a MemoryStream, which works only while both start at the same address.
  OLESTREAM stream;
  Bytes data;
  std::size_t pos = 0;
  // Counts calls to Get, so a test can tell a refusal made before reading from one made after it.
  int gets = 0;

  // Hands out at most what is left and returns that count, so a truncated stream shows itself as a
  // short read and then as 0. Since pos never passes the size, the unsigned subtraction cannot
  // wrap. With 3 bytes left and 10 asked for, 3 are copied.
  static DWORD Get(LPOLESTREAM s, void* buffer, DWORD count) {
    auto* m = reinterpret_cast<MemoryStream*>(s);
    ++m->gets;
    std::size_t n = std::min<std::size_t>(count, m->data.size() - m->pos);
    if (n) std::memcpy(buffer, m->data.data() + m->pos, n);
    m->pos += n;
    return static_cast<DWORD>(n);
  }
  // Appends at the end whatever pos is, and reports the full count. A stream that was written must
  // be wrapped anew, as with Load(out.data), to be read from its start.
  static DWORD Put(LPOLESTREAM s, const void* buffer, DWORD count) {
    auto* m = reinterpret_cast<MemoryStream*>(s);
    const BYTE* b = static_cast<const BYTE*>(buffer);
    m->data.insert(m->data.end(), b, b + count);
    return count;
  }
};

// Each stream holds only a pointer to this table. It is global so that the pointer stays good when
// a MemoryStream is returned by value or assigned.
OLESTREAMVTBL gStreamTable = {MemoryStream::Get, MemoryStream::Put};

// The result starts with pos and gets at 0, so assigning a new one to a used variable also rewinds
// it.
MemoryStream StreamOf(Bytes data) {
  MemoryStream m;
  m.stream.lpstbl = &gStreamTable;
  m.data = std::move(data);
  return m;
}

// Writes the low byte first on any host: 0x0501 becomes 01 05 00 00.
void U32(Bytes& out, DWORD v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(v >> (8 * i)));
}
// The length counts the closing zero byte, which is written too. "PBrush" is stored as 7, then its
// six letters, then 0.
void Str(Bytes& out, const std::string& s) {
  U32(out, static_cast<DWORD>(s.size() + 1));
  out.insert(out.end(), s.begin(), s.end());
  out.push_back(0);
}
// Unlike Str, the length is exactly the number of bytes and no terminator follows: the native data
// "native" is stored as 6 and six bytes.
void Blob(Bytes& out, const Bytes& b) {
  U32(out, static_cast<DWORD>(b.size()));
  out.insert(out.end(), b.begin(), b.end());
}

// A 2 x 1 packed 24-bit DIB: red, blue.
Bytes TwoPixelDib() {
  Bytes dib(40, 0);
  dib[0] = 40;
  dib[4] = 2;
  dib[8] = 1;
  dib[12] = 1;
  dib[14] = 24;
  // Pixels are stored blue, green, red, so 0, 0, 255 is red. Two pixels take 6 bytes and each row
  // is padded to a multiple of four, hence the two closing zeros. The whole DIB is 40 + 8 = 48
  // bytes.
  for (BYTE b : {0, 0, 255, 255, 0, 0, 0, 0}) dib.push_back(b);
  return dib;
}

// A presentation: version, format 5, class, 2000 x 1000 HIMETRIC, data.
void Picture(Bytes& out, const std::string& cls, const Bytes& data, bool header = true) {
  // A static object is nothing but its presentation, so its stream already begins with a version
  // and a kind. StaticBitmapStream writes those itself and passes false to keep them from
  // appearing twice.
  if (header) {
    U32(out, 0x0501);
    U32(out, 5);
  }
  Str(out, cls);
  U32(out, 2000);
  // HIMETRIC heights run upwards, so the bottom edge is negative. The cast keeps the two's
  // complement bits, 0xFFFFFC18, and OleQueryBounds gives them back as -1000.
  U32(out, static_cast<DWORD>(-1000));
  Blob(out, data);
}

// The order of the fields is the format: version, kind, three strings, native data, then a
// presentation with its own version and format. DamagedStreamsGiveNoObject cuts and imitates this
// layout, so a change here must be carried over there.
Bytes EmbeddedStream() {
  Bytes s;
  U32(s, 0x0501);
  U32(s, OT_EMBEDDED);
  Str(s, "PBrush");
  Str(s, "");
  Str(s, "");
  Blob(s, Bytes{'n', 'a', 't', 'i', 'v', 'e'});
  Picture(s, "DIB", TwoPixelDib());
  return s;
}

Bytes LinkedStream() {
  Bytes s;
  U32(s, 0x0501);
  U32(s, OT_LINK);
  Str(s, "ExcelWorksheet");
  Str(s, "C:\\DATEN\\UMSATZ.XLS");
  Str(s, "R1C1:R2C2");
  Str(s, "");
  U32(s, 0);
  // LinkDataAndLinkOptions starts from oleupdate_always and expects this other value back, which
  // shows that the option came from the stream.
  U32(s, oleupdate_oncall);
  U32(s, 0x0501);
  U32(s, 0);  // no presentation
  return s;
}

// Static, a Win16 bitmap: 2 x 1 mono, white then black.
Bytes StaticBitmapStream() {
  Bytes s;
  U32(s, 0x0501);
  U32(s, OT_STATIC);
  Bytes bitmap = {0, 0, 2, 0, 1, 0, 2, 0, 1, 1, 0, 0, 0, 0, 0x80, 0};
  Picture(s, "BITMAP", bitmap, false);
  return s;
}

// A metafile with nothing but its header and the end record.
Bytes EmptyMetafile() {
  return {1, 0, 9, 0, 0, 3, 12, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0,  // header, 12 words
          3, 0, 0, 0, 0, 0};                                      // end record
}

// Embedded, with a metafile presentation: mapping mode 8, 2000 x 1000.
Bytes MetafileStream() {
  Bytes s;
  U32(s, 0x0501);
  U32(s, OT_EMBEDDED);
  Str(s, "MSDraw");
  Str(s, "");
  Str(s, "");
  Blob(s, Bytes{1});
  // The extents are 16-bit values with the low byte first: 0x07D0 is 2000 and 0x03E8 is 1000. They
  // are positive here, while the height that Picture writes is negative.
  Bytes pict = {8, 0, 0xD0, 0x07, 0xE8, 0x03, 0, 0};
  Bytes wmf = EmptyMetafile();
  pict.insert(pict.end(), wmf.begin(), wmf.end());
  Picture(s, "METAFILEPICT", pict);
  return s;
}

class Ole : public ::testing::Test {
 protected:
  // A fatal failure in SetUp skips the test body, so no test runs with a document handle that was
  // never filled in.
  void SetUp() override {
    ASSERT_EQ(OleRegisterClientDoc("Noctil", "/tmp/a.qel", 0, &doc), OLE_OK);
  }
  // Each test has to end the objects it loaded, or the count fails here. The count is taken before
  // ResetOle, which would otherwise hide a leak, and ResetShell drops the classes that loading has
  // registered.
  void TearDown() override {
    EXPECT_EQ(OleRevokeClientDoc(doc), OLE_OK);
    EXPECT_EQ(platform::ole::testing::LiveObjectCount(), 0) << "every object ended";
    platform::ole::testing::ResetOle();
    platform::testing::ResetShell();
  }

  // The stream is a local and is gone when this returns, so the object has to hold all it needs by
  // then. A failed load is reported but does not stop the test. The caller must end the object
  // with OleDelete or OleRelease.
  LPOLEOBJECT Load(Bytes data, const char* protocol = "StdFileEditing") {
    MemoryStream m = StreamOf(std::move(data));
    LPOLEOBJECT object = nullptr;
    EXPECT_EQ(OleLoadFromStream(&m.stream, protocol, &client, doc, "Noctil0007", &object), OLE_OK);
    return object;
  }

  HWND Window() {
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "OleTest";
    RegisterClass(&wc);
    HWND w = CreateWindow("OleTest", "", WS_POPUP | WS_VISIBLE, 0, 0, 120, 80, HWND(), HMENU(),
                          HINSTANCE(), nullptr);
    // Lets the messages from creating and showing the window run first, so that they do not come
    // between a test's drawing and its look at the pixels.
    session.PumpUntilIdle();
    return w;
  }

  support::HeadlessSession session;
  // The client holds a pointer to this table, and every loaded object is given a pointer to the
  // client. Both are members of the fixture, so they outlive the objects, which have to be gone by
  // TearDown.
  OLECLIENTVTBL clientTable{[](LPOLECLIENT, OLE_NOTIFICATION, LPOLEOBJECT) { return 0; }};
  OLECLIENT client{&clientTable};
  LHCLIENTDOC doc = 0;
};

TEST_F(Ole, AnEmbeddedObjectKeepsWhatItsStreamHolds) {
  Bytes data = EmbeddedStream();
  data.push_back(0xEE);  // whatever follows in the file is not read
  MemoryStream m = StreamOf(data);
  LPOLEOBJECT object = nullptr;
  ASSERT_EQ(OleLoadFromStream(&m.stream, "StdFileEditing", &client, doc, "Noctil0007", &object),
            OLE_OK);
  // Exactly the object's bytes were consumed. A reader that fetched ahead would leave the file
  // position wrong for the data that comes after the object.
  EXPECT_EQ(m.pos, data.size() - 1);

  platform::ole::ObjectInfo info;
  ASSERT_TRUE(platform::ole::QueryObjectInfo(object, info));
  EXPECT_EQ(info.type, OT_EMBEDDED);
  EXPECT_EQ(info.className, "PBrush");
  EXPECT_EQ(info.native, (Bytes{'n', 'a', 't', 'i', 'v', 'e'}));
  EXPECT_EQ(info.presentationClass, "DIB");
  LONG type = 0;
  EXPECT_EQ(OleQueryType(object, &type), OLE_OK);
  EXPECT_EQ(type, OT_EMBEDDED);

  RECT bounds{};
  EXPECT_EQ(OleQueryBounds(object, &bounds), OLE_OK);
  EXPECT_EQ(bounds.right, 2000);
  EXPECT_EQ(bounds.bottom, -1000);

  char name[14];
  // The size goes in as the room in the buffer and comes out as the length without the closing
  // zero, 10 for "Noctil0007". With room for 5, four letters and the zero fit.
  UINT size = sizeof name;
  EXPECT_EQ(OleQueryName(object, name, &size), OLE_OK);
  EXPECT_STREQ(name, "Noctil0007");
  EXPECT_EQ(size, 10u);
  size = 5;
  EXPECT_EQ(OleQueryName(object, name, &size), OLE_OK);
  EXPECT_STREQ(name, "Noct") << "cut at the buffer";

  EXPECT_EQ(OleSetHostNames(object, "Noctil", name), OLE_OK);
  // The new bounds replace those from the stream: the width read back is 500, no longer 2000.
  RECT newBounds{0, 0, 500, -500};
  EXPECT_EQ(OleSetBounds(object, &newBounds), OLE_OK);
  EXPECT_EQ(OleQueryBounds(object, &bounds), OLE_OK);
  EXPECT_EQ(bounds.right, 500);
  OLEOPT_UPDATE option;
  EXPECT_EQ(OleGetLinkUpdateOptions(object, &option), OLE_ERROR_NOT_LINK);

  HKEY key;
  EXPECT_EQ(RegOpenKey(HKEY_CLASSES_ROOT, "PBrush", &key), ERROR_SUCCESS)
      << "the class of a loaded object is registered";
  RegCloseKey(key);
  EXPECT_EQ(OleDelete(object), OLE_OK);
}

TEST_F(Ole, DrawingShowsThePresentationAtTheBounds) {
  HWND w = Window();
  LPOLEOBJECT dib = Load(EmbeddedStream());
  LPOLEOBJECT bitmap = Load(StaticBitmapStream(), "Static");
  ASSERT_TRUE(dib && bitmap);
  HDC dc = GetDC(w);
  // The right and bottom edges are exclusive. The two pixels stretched over 20 columns give red at
  // x 10 to 19 and blue at 20 to 29, with 30 untouched. In the second rectangle, 8 wide, white
  // covers 40 to 43 and black 44 to 47.
  RECT r1{10, 10, 30, 20}, r2{40, 10, 48, 14};
  EXPECT_EQ(OleDraw(dib, dc, &r1, nullptr, HDC()), OLE_OK);
  EXPECT_EQ(OleDraw(bitmap, dc, &r2, nullptr, HDC()), OLE_OK);
  ReleaseDC(w, dc);
  using S = support::HeadlessSession;
  EXPECT_EQ(S::ClientPixel(w, 10, 10), RGB(255, 0, 0));
  EXPECT_EQ(S::ClientPixel(w, 19, 19), RGB(255, 0, 0));
  EXPECT_EQ(S::ClientPixel(w, 20, 10), RGB(0, 0, 255));
  EXPECT_EQ(S::ClientPixel(w, 29, 19), RGB(0, 0, 255));
  EXPECT_NE(S::ClientPixel(w, 30, 10), RGB(0, 0, 255)) << "nothing past the bounds";
  EXPECT_EQ(S::ClientPixel(w, 41, 11), RGB(255, 255, 255));
  EXPECT_EQ(S::ClientPixel(w, 45, 13), RGB(0, 0, 0));
  OleDelete(dib);
  OleDelete(bitmap);
}

TEST_F(Ole, SavingWritesTheStreamBackByteForByte) {
  for (const Bytes& original :
       {EmbeddedStream(), LinkedStream(), StaticBitmapStream(), MetafileStream()}) {
    // All four kinds load under the default protocol here, the static bitmap included, although
    // other tests load it as "Static".
    LPOLEOBJECT object = Load(original);
    ASSERT_TRUE(object);
    MemoryStream out = StreamOf({});
    EXPECT_EQ(OleSaveToStream(object, &out.stream), OLE_OK);
    EXPECT_EQ(out.data, original);
    // OleRelease ends the object just as OleDelete does. The live count in TearDown would show it
    // if it did not.
    OleRelease(object);
  }
}

TEST_F(Ole, ServerCallsAnswerAsAMissingServer) {
  LPOLEOBJECT embedded = Load(EmbeddedStream());
  LPOLEOBJECT linked = Load(LinkedStream());
  LPOLEOBJECT still = Load(StaticBitmapStream(), "Static");
  RECT shown{0, 0, 10, 10};
  // The kind of object decides the answer. An embedded or linked object would need its server and
  // reports a failed launch, while a static one has no server at all and is refused as static.
  EXPECT_EQ(OleActivate(embedded, 0, TRUE, TRUE, HWND(), &shown), OLE_ERROR_LAUNCH);
  EXPECT_EQ(OleActivate(linked, 0, TRUE, TRUE, HWND(), &shown), OLE_ERROR_LAUNCH);
  EXPECT_EQ(OleActivate(still, 0, TRUE, TRUE, HWND(), &shown), OLE_ERROR_STATIC);
  EXPECT_EQ(OleUpdate(linked), OLE_ERROR_LAUNCH);
  EXPECT_EQ(OleUpdate(still), OLE_ERROR_STATIC);
  EXPECT_EQ(OleQueryOpen(embedded), OLE_ERROR_NOT_OPEN);
  EXPECT_EQ(OleQueryCreateFromClip("StdFileEditing", olerender_draw, 0), OLE_ERROR_FORMAT);
  EXPECT_EQ(OleQueryCreateFromClip("Static", olerender_draw, 0), OLE_ERROR_FORMAT);
  EXPECT_EQ(OleQueryLinkFromClip("StdFileEditing", olerender_draw, 0), OLE_ERROR_FORMAT);
  for (LPOLEOBJECT o : {embedded, linked, still}) {
    EXPECT_EQ(OleClose(o), OLE_OK);
    EXPECT_EQ(OleQueryReleaseStatus(o), OLE_OK) << "nothing pending, no wait";
    EXPECT_EQ(OleDelete(o), OLE_OK);
    // The stale pointer is passed on purpose. These calls must recognise that it names no live
    // object before they look at what it points to.
    EXPECT_EQ(OleQueryReleaseStatus(o), OLE_ERROR_OBJECT) << "the pointer names nothing now";
    EXPECT_EQ(OleDelete(o), OLE_ERROR_OBJECT);
  }
}

TEST_F(Ole, LinkDataAndLinkOptions) {
  LPOLEOBJECT linked = Load(LinkedStream());
  OLEOPT_UPDATE option = oleupdate_always;
  EXPECT_EQ(OleGetLinkUpdateOptions(linked, &option), OLE_OK);
  EXPECT_EQ(option, oleupdate_oncall);
  HANDLE data;
  // OLE_WARN_DELETE_DATA is the success answer that makes the caller the owner of the handle, so
  // each block fetched this way is freed. After OLE_ERROR_FORMAT there is nothing to free.
  ASSERT_EQ(OleGetData(linked, RegisterClipboardFormat("ObjectLink"), &data), OLE_WARN_DELETE_DATA);
  const char* text = static_cast<const char*>(GlobalLock(HGLOBAL(data)));
  // Class, document and item each end in a zero and one more zero closes the list. The last is the
  // literal's own terminator, which sizeof counts: 15 + 20 + 10 + 1 = 46 bytes. Both strings are
  // built with that length, since otherwise the comparison would stop at the first zero.
  const char expected[] = "ExcelWorksheet\0C:\\DATEN\\UMSATZ.XLS\0R1C1:R2C2\0";
  EXPECT_EQ(std::string(text, sizeof expected), std::string(expected, sizeof expected));
  GlobalUnlock(HGLOBAL(data));
  GlobalFree(HGLOBAL(data));
  EXPECT_EQ(OleGetData(linked, RegisterClipboardFormat("OwnerLink"), &data), OLE_ERROR_FORMAT);

  // The two link formats exclude each other: a link offers ObjectLink and refuses OwnerLink, while
  // an embedded object offers OwnerLink, which begins with its class name.
  LPOLEOBJECT embedded = Load(EmbeddedStream());
  ASSERT_EQ(OleGetData(embedded, RegisterClipboardFormat("OwnerLink"), &data),
            OLE_WARN_DELETE_DATA);
  EXPECT_STREQ(static_cast<const char*>(GlobalLock(HGLOBAL(data))), "PBrush");
  GlobalUnlock(HGLOBAL(data));
  GlobalFree(HGLOBAL(data));
  ASSERT_EQ(OleGetData(embedded, CF_DIB, &data), OLE_WARN_DELETE_DATA);
  EXPECT_EQ(GlobalSize(HGLOBAL(data)), TwoPixelDib().size());
  GlobalFree(HGLOBAL(data));
  EXPECT_EQ(OleGetData(embedded, CF_TEXT, &data), OLE_ERROR_FORMAT);
  OleDelete(linked);
  OleDelete(embedded);
}

TEST_F(Ole, PicturesComeAsMetafilesAndBitmaps) {
  LPOLEOBJECT drawing = Load(MetafileStream());
  LPOLEOBJECT still = Load(StaticBitmapStream(), "Static");
  ASSERT_TRUE(drawing && still);
  HANDLE data;
  ASSERT_EQ(OleGetData(drawing, CF_METAFILEPICT, &data), OLE_WARN_DELETE_DATA);
  auto* pict = static_cast<METAFILEPICT*>(GlobalLock(HGLOBAL(data)));
  ASSERT_NE(pict, nullptr);
  EXPECT_EQ(pict->mm, MM_ANISOTROPIC);
  EXPECT_EQ(pict->xExt, 2000);
  EXPECT_EQ(pict->yExt, 1000);
  // The metafile handle has to be read before the block holding it is freed. In Win16,
  // GetMetaFileBits turns the metafile into a memory block and the old handle is no longer valid,
  // so the block is freed and DeleteMetaFile is not called.
  HGLOBAL bits = GetMetaFileBits(pict->hMF);
  GlobalUnlock(HGLOBAL(data));
  GlobalFree(HGLOBAL(data));
  ASSERT_TRUE(bits);
  const BYTE* wmf = static_cast<const BYTE*>(GlobalLock(bits));
  EXPECT_EQ(Bytes(wmf, wmf + GlobalSize(bits)), EmptyMetafile());
  GlobalUnlock(bits);
  GlobalFree(bits);
  EXPECT_EQ(OleGetData(drawing, CF_BITMAP, &data), OLE_ERROR_FORMAT);

  ASSERT_EQ(OleGetData(still, CF_BITMAP, &data), OLE_WARN_DELETE_DATA);
  // For CF_BITMAP the handle is a GDI object and not global memory, so it is ended with
  // DeleteObject.
  HBITMAP bitmap(data.Value());
  BITMAP bm{};
  ASSERT_EQ(GetObject(bitmap, sizeof bm, &bm), static_cast<int>(sizeof bm));
  EXPECT_EQ(bm.bmWidth, 2);
  EXPECT_EQ(bm.bmHeight, 1);
  DeleteObject(bitmap);
  EXPECT_EQ(OleGetData(still, RegisterClipboardFormat("OwnerLink"), &data), OLE_ERROR_FORMAT)
      << "a static object has no link data";
  OleDelete(drawing);
  OleDelete(still);
}

TEST_F(Ole, CopyingPutsTheObjectFormatsOnTheOpenClipboard) {
  HWND w = Window();
  LPOLEOBJECT object = Load(EmbeddedStream());
  EXPECT_EQ(OleCopyToClipboard(object), OLE_ERROR_CLIPBOARD) << "the clipboard is not open";
  ASSERT_TRUE(OpenClipboard(w));
  // OleCopyToClipboard adds formats but neither opens nor empties the clipboard. Emptying it first
  // makes the list below exact, including its order: native data, link data, then the picture.
  EmptyClipboard();
  EXPECT_EQ(OleCopyToClipboard(object), OLE_OK);
  CloseClipboard();
  EXPECT_EQ(platform::testing::ClipboardFormats(),
            (std::vector<UINT>{RegisterClipboardFormat("Native"),
                               RegisterClipboardFormat("OwnerLink"), CF_DIB}));
  EXPECT_EQ(platform::testing::ClipboardBytes(RegisterClipboardFormat("Native")), "native");
  platform::testing::ResetClipboard();
  OleDelete(object);
}

TEST_F(Ole, DamagedStreamsGiveNoObject) {
  Bytes good = EmbeddedStream();
  LPOLEOBJECT object = nullptr;
  // Tries each proper prefix, from no bytes at all to one byte short. Whatever field the cut falls
  // in, the load must fail and leave the object pointer null.
  for (std::size_t cut = 0; cut < good.size(); ++cut) {
    MemoryStream m = StreamOf(Bytes(good.begin(), good.begin() + cut));
    EXPECT_EQ(OleLoadFromStream(&m.stream, "StdFileEditing", &client, doc, "x", &object),
              OLE_ERROR_STREAM)
        << "cut at " << cut;
    EXPECT_EQ(object, nullptr);
  }

  // A native length of 2 GB backed by six bytes: refused as too large.
  Bytes huge;
  U32(huge, 0x0501);
  U32(huge, OT_EMBEDDED);
  Str(huge, "PBrush");
  Str(huge, "");
  Str(huge, "");
  U32(huge, 0x80000000u);
  MemoryStream m = StreamOf(huge);
  EXPECT_EQ(OleLoadFromStream(&m.stream, "StdFileEditing", &client, doc, "x", &object),
            OLE_ERROR_SIZE);

  // A native length within the cap but beyond the data: a short read,
  // with no more memory than what arrived.
  Bytes longer = huge;
  // The length is the last field and is stored low byte first, so its last byte is the highest
  // one: 0x80000000 becomes 0x01000000, which is 16,777,216.
  longer[longer.size() - 1] = 0x01;  // 16 MB
  longer.insert(longer.end(), {1, 2, 3});
  m = StreamOf(longer);
  EXPECT_EQ(OleLoadFromStream(&m.stream, "StdFileEditing", &client, doc, "x", &object),
            OLE_ERROR_STREAM);

  Bytes longName;
  U32(longName, 0x0501);
  U32(longName, OT_EMBEDDED);
  // A class name of 1,048,576 bytes with none behind it. The answer is a size error and not a
  // stream error, so the length is judged before the characters are read.
  U32(longName, 1u << 20);
  m = StreamOf(longName);
  EXPECT_EQ(OleLoadFromStream(&m.stream, "StdFileEditing", &client, doc, "x", &object),
            OLE_ERROR_SIZE);

  Bytes badFormat;
  U32(badFormat, 0x0501);
  // The value 7 is none of the kinds linked, embedded or static.
  U32(badFormat, 7);
  m = StreamOf(badFormat);
  EXPECT_EQ(OleLoadFromStream(&m.stream, "StdFileEditing", &client, doc, "x", &object),
            OLE_ERROR_STREAM);

  // The stream itself is good here, so only the protocol name can be the reason for the refusal.
  // No Get call was made, so the caller's file position has not moved.
  m = StreamOf(good);
  EXPECT_EQ(OleLoadFromStream(&m.stream, "Verknuepfung", &client, doc, "x", &object),
            OLE_ERROR_PROTOCOL);
  EXPECT_EQ(m.gets, 0);
  EXPECT_EQ(object, nullptr);
}

// Puts three values in turn at each position of three streams. Some changes are harmless, or even
// leave the byte as it was, so no particular result is expected. What counts is that whatever
// loads can be drawn, queried and ended, and that TearDown finds no object left over.
TEST_F(Ole, DamagedBytesGiveAnObjectOrAnErrorNeverACrash) {
  HWND w = Window();
  HDC dc = GetDC(w);
  for (const Bytes& good : {EmbeddedStream(), StaticBitmapStream(), MetafileStream()}) {
    for (std::size_t at = 0; at < good.size(); ++at) {
      for (BYTE value : {BYTE{0x00}, BYTE{0xFF}, BYTE{0x05}}) {
        Bytes bad = good;
        bad[at] = value;
        MemoryStream m = StreamOf(bad);
        LPOLEOBJECT object = nullptr;
        if (OleLoadFromStream(&m.stream, "StdFileEditing", &client, doc, "x", &object) != OLE_OK)
          continue;
        RECT r{0, 0, 20, 10};
        OleDraw(object, dc, &r, nullptr, HDC());
        OleQueryBounds(object, &r);
        HANDLE data;
        for (OLECLIPFORMAT f : {CF_DIB, CF_BITMAP, CF_METAFILEPICT}) {
          if (OleGetData(object, f, &data) != OLE_WARN_DELETE_DATA) continue;
          if (f == CF_BITMAP) {
            DeleteObject(HBITMAP(data.Value()));
            continue;
          }
          // The block holds a metafile handle of its own. It is deleted while the block is still
          // locked, because freeing the block alone would leak the metafile.
          if (f == CF_METAFILEPICT) {
            auto* pict = static_cast<METAFILEPICT*>(GlobalLock(HGLOBAL(data)));
            DeleteMetaFile(pict->hMF);
            GlobalUnlock(HGLOBAL(data));
          }
          GlobalFree(HGLOBAL(data));
        }
        OleDelete(object);
      }
    }
  }
  ReleaseDC(w, dc);
}

TEST_F(Ole, UnknownObjectPointersAreRefused) {
  // The address is real memory but belongs to no object, so a check for null alone would not be
  // enough to refuse it.
  OLEOBJECT* bogus = reinterpret_cast<OLEOBJECT*>(&client);
  RECT r{};
  HANDLE h;
  EXPECT_EQ(OleQueryBounds(bogus, &r), OLE_ERROR_OBJECT);
  EXPECT_EQ(OleDraw(bogus, HDC(), &r, nullptr, HDC()), OLE_ERROR_OBJECT);
  EXPECT_EQ(OleGetData(bogus, CF_DIB, &h), OLE_ERROR_OBJECT);
  EXPECT_EQ(OleActivate(nullptr, 0, TRUE, TRUE, HWND(), &r), OLE_ERROR_OBJECT);
  EXPECT_EQ(OleRelease(bogus), OLE_ERROR_OBJECT);
  EXPECT_EQ(OleRevokeClientDoc(9999), OLE_ERROR_HANDLE);
}

TEST_F(Ole, ADroppedFileBecomesAPackageWithItsNameAndContents) {
  std::string path = std::string(::testing::TempDir()) + "Notiz.txt";
  {
    std::ofstream f(path, std::ios::binary);
    f << "Hallo\nWelt";
  }
  LPOLEOBJECT object = nullptr;
  // The first call names an existing file but a class other than "Package", the second the right
  // class but a file that does not exist. Each fails for just one reason.
  EXPECT_EQ(OleCreateFromFile("StdFileEditing", &client, "PBrush", path.c_str(), doc, "Noctil0008",
                              &object, olerender_draw, 0),
            OLE_ERROR_CLASS);
  EXPECT_EQ(OleCreateFromFile("StdFileEditing", &client, "Package", "/no/such/file", doc,
                              "Noctil0008", &object, olerender_draw, 0),
            OLE_ERROR_OPEN);
  ASSERT_EQ(OleCreateFromFile("StdFileEditing", &client, "Package", path.c_str(), doc, "Noctil0008",
                              &object, olerender_draw, 0),
            OLE_OK);

  platform::ole::ObjectInfo info;
  ASSERT_TRUE(platform::ole::QueryObjectInfo(object, info));
  EXPECT_EQ(info.type, OT_EMBEDDED);
  EXPECT_EQ(info.className, "Package");
  EXPECT_EQ(info.name, "Noctil0008");
  platform::ole::PackageContents package;
  ASSERT_TRUE(platform::ole::DecodePackage(info.native, package));
  // The label is the file name without its folder, while the path keeps the name as it was passed
  // in.
  EXPECT_EQ(package.label, "Notiz.txt");
  EXPECT_EQ(package.path, path);
  EXPECT_EQ(std::string(package.contents.begin(), package.contents.end()), "Hallo\nWelt");

  // It is saved and read again as the same package.
  MemoryStream out = StreamOf({});
  ASSERT_EQ(OleSaveToStream(object, &out.stream), OLE_OK);
  // Load names its object "Noctil0007", so the names differ by design. The native data and the
  // class have to survive the round trip.
  LPOLEOBJECT again = Load(out.data);
  platform::ole::ObjectInfo info2;
  ASSERT_TRUE(platform::ole::QueryObjectInfo(again, info2));
  EXPECT_EQ(info2.native, info.native);
  EXPECT_EQ(info2.className, "Package");

  HWND w = Window();
  HDC dc = GetDC(w);
  RECT r{5, 5, 60, 30};
  EXPECT_EQ(OleDraw(object, dc, &r, nullptr, HDC()), OLE_OK) << "a frame with the file's name";
  ReleaseDC(w, dc);
  // The top left corner of the rectangle belongs to the black frame, which stands in for a picture
  // here.
  EXPECT_EQ(support::HeadlessSession::ClientPixel(w, 5, 5), RGB(0, 0, 0));
  EXPECT_EQ(OleActivate(object, 0, TRUE, TRUE, HWND(), &r), OLE_ERROR_LAUNCH);
  OleDelete(object);
  OleDelete(again);
  std::remove(path.c_str());
}

// Runs without the fixture, whose own document would raise the live count to 3. The same path
// registered twice gives two separate handles, and revoking one leaves the other valid.
TEST(OleClientDocs, RegisteringAlwaysSucceeds) {
  LHCLIENTDOC a = 0, b = 0;
  EXPECT_EQ(OleRegisterClientDoc("Noctil", "/daten/a.qel", 0, &a), OLE_OK);
  EXPECT_EQ(OleRegisterClientDoc("Noctil", "/daten/a.qel", 0, &b), OLE_OK);
  EXPECT_NE(a, 0);
  EXPECT_NE(a, b);
  EXPECT_EQ(platform::ole::testing::LiveClientDocCount(), 2);
  EXPECT_EQ(OleRevokeClientDoc(a), OLE_OK);
  EXPECT_EQ(OleRevokeClientDoc(a), OLE_ERROR_HANDLE);
  EXPECT_EQ(OleRevokeClientDoc(b), OLE_OK);
  EXPECT_EQ(OleRegisterClientDoc("Noctil", "x", 0, nullptr), OLE_ERROR_ADDRESS);
  platform::ole::testing::ResetOle();
}

}  // namespace
