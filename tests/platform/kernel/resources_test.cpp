// Tests of the resource calls: LoadString's truncation rules, FindResource
// by name, number and "#n", the load/lock/free cycle, replacing the
// program's table, and damaged images and templates, which must be refused
// without reading outside their bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kernel_resources.h"
#include "layer_log.h"
#include "resource_formats.h"

namespace {

// Writes resource images by hand, in the layout of resource_formats.h.
class ImageBuilder {
 public:
  ImageBuilder& String(WORD id, const std::string& text) {
    strings_.push_back({id, text});
    return *this;
  }
  ImageBuilder& Resource(WORD type, const std::string& name, std::vector<BYTE> data) {
    resources_.push_back({true, type, "", false, 0, name, std::move(data)});
    return *this;
  }
  ImageBuilder& Resource(WORD type, WORD id, std::vector<BYTE> data) {
    resources_.push_back({true, type, "", true, id, "", std::move(data)});
    return *this;
  }
  ImageBuilder& Resource(const std::string& type, const std::string& name, std::vector<BYTE> data) {
    resources_.push_back({false, 0, type, false, 0, name, std::move(data)});
    return *this;
  }

  // Every number goes out low byte first. The fixed start is 4 magic bytes and a 2-byte version,
  // so the string count sits at offset 6, the first string's id at 10, its length at 12 and its
  // text at 14. DamagedImagesAreRefused patches bytes by these offsets, so a change of layout here
  // must be carried over there.
  std::vector<BYTE> Build() const {
    std::vector<BYTE> out = {'N', 'X', 'R', 'S'};
    Word(out, platform::kResourceImageVersion);
    Dword(out, static_cast<DWORD>(strings_.size()));
    for (const auto& [id, text] : strings_) {
      Word(out, id);
      // The length field is a WORD, so a text of 65536 bytes or more would have its length cut
      // while all its bytes are still written. Keep test strings shorter than that.
      Word(out, static_cast<WORD>(text.size()));
      out.insert(out.end(), text.begin(), text.end());
    }
    Dword(out, static_cast<DWORD>(resources_.size()));
    for (const auto& r : resources_) {
      Key(out, r.typeIsId, r.typeId, r.typeName);
      Key(out, r.nameIsId, r.nameId, r.name);
      Dword(out, static_cast<DWORD>(r.data.size()));
      out.insert(out.end(), r.data.begin(), r.data.end());
    }
    return out;
  }

  // Public and static because DialogBytes, MenuBytes and the accelerator tests use it to write
  // templates without a builder.
  static void Word(std::vector<BYTE>& out, WORD v) {
    out.push_back(LOBYTE(v));
    out.push_back(HIBYTE(v));
  }
  // The low word goes first, so 0x80C80080 becomes the bytes 80 00 C8 80.
  static void Dword(std::vector<BYTE>& out, DWORD v) {
    Word(out, LOWORD(v));
    Word(out, HIWORD(v));
  }

 private:
  struct Res {
    bool typeIsId;
    WORD typeId;
    std::string typeName;
    bool nameIsId;
    WORD nameId;
    std::string name;
    std::vector<BYTE> data;
  };
  // A key is a tag byte followed by either a 2-byte number or a 2-byte length and the text without
  // a terminator. The number 10 takes 3 bytes and the text "T" takes 4. Templates differ here:
  // their texts carry no length and end in a 0 byte.
  static void Key(std::vector<BYTE>& out, bool isId, WORD id, const std::string& text) {
    if (isId) {
      out.push_back(platform::kNameIsId);
      Word(out, id);
    } else {
      out.push_back(platform::kNameIsText);
      Word(out, static_cast<WORD>(text.size()));
      out.insert(out.end(), text.begin(), text.end());
    }
  }
  std::vector<std::pair<WORD, std::string>> strings_;
  std::vector<Res> resources_;
};

// Installed modules and the program's table live outside the fixture object, so TearDown has to
// undo both or one test's resources would show up in the next.
class ResourcesTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (HINSTANCE h : modules_) platform::testing::RemoveResourceModule(h);
    platform::testing::RestoreProgramResources();
  }
  // Records the handle so that TearDown removes the module. Tests that remove a module themselves,
  // or expect the image to be refused, call AddResourceModule directly instead.
  HINSTANCE Install(const std::vector<BYTE>& image) {
    HINSTANCE h = platform::testing::AddResourceModule(image);
    // A refused image gives a null handle, which must not reach RemoveResourceModule in TearDown.
    if (h) modules_.push_back(h);
    return h;
  }
  std::vector<HINSTANCE> modules_;
};

// The size counts the terminator, so "Noctil" needs 7 bytes: size 7 gives all 6 characters, size 6
// gives "Nocti" with result 5, and size 1 leaves room for the terminator alone. A stored empty
// string (id 5) and an unknown id (4000) look the same to the caller: result 0 and an empty
// buffer.
TEST_F(ResourcesTest, LoadStringCopiesAtMostSizeMinusOneAndTerminates) {
  HINSTANCE h = Install(ImageBuilder()
                            .String(3106, "Noctil")
                            .String(9030, std::string("\x1FJA\x1C\0x", 6))
                            .String(5, "")
                            .Build());
  ASSERT_TRUE(h);
  struct Case {
    UINT id;
    int size;
    int result;
    std::string text;
  } cases[] = {
      {3106, 15, 6, "Noctil"}, {3106, 7, 6, "Noctil"}, {3106, 6, 5, "Nocti"}, {3106, 2, 1, "N"},
      {3106, 1, 0, ""},        {4000, 15, 0, ""},      {5, 15, 0, ""},
  };
  for (const auto& c : cases) {
    char buf[32];
    // The '#' fill makes stray writes visible. The byte at index c.size is the first one
    // LoadString may not touch, and it must still be '#' afterwards.
    std::memset(buf, '#', sizeof buf);
    EXPECT_EQ(LoadString(h, c.id, buf, c.size), c.result) << c.id << "/" << c.size;
    EXPECT_STREQ(buf, c.text.c_str()) << c.id << "/" << c.size;
    EXPECT_EQ(buf[c.size], '#') << "wrote past the buffer for " << c.id << "/" << c.size;
  }
  // Raw control bytes and even a 0 byte come through as stored.
  char buf[16];
  ASSERT_EQ(LoadString(h, 9030, buf, sizeof buf), 6);
  // The explicit length of 6 is needed on both sides, since building a string from a plain pointer
  // would stop at the embedded 0 byte.
  EXPECT_EQ(std::string(buf, 6), std::string("\x1FJA\x1C\0x", 6));

  EXPECT_EQ(LoadString(h, 3106, nullptr, 10), 0);
  char untouched = '#';
  // With size 0 there is no room even for a terminator, so the buffer must stay as it was.
  EXPECT_EQ(LoadString(h, 3106, &untouched, 0), 0);
  EXPECT_EQ(untouched, '#');
  // An unknown instance still ends the buffer properly. buf holds string 9030 from the call above,
  // so reading it back as empty proves that a terminator was written.
  EXPECT_EQ(LoadString(HINSTANCE(0x7777), 3106, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "");
}

TEST_F(ResourcesTest, FindResourceByNameNumberAndHashForm) {
  HINSTANCE h = Install(ImageBuilder()
                            .Resource(10, "EXPT1", {1, 2, 3})
                            .Resource(5, 1536, {4, 5})
                            .Resource(2, "qel_256", {6})
                            .Resource("MYTYPE", "Thing", {7})
                            .Resource(5, "Query2", {8})
                            .Build());
  ASSERT_TRUE(h);
  // Names and types compare without regard to case, whichever case the image stored: "QEL_256"
  // finds "qel_256". "#1536" means the number 1536, for the type as well as the name, while
  // "#15x6" must not be read as 15 or 1536. "Query" finds nothing although "Query2" exists, so a
  // prefix is not a match.
  struct Case {
    LPCSTR name;
    LPCSTR type;
    int firstByte;  // -1: not found
  } cases[] = {
      {"EXPT1", RT_RCDATA, 1},
      {"expt1", RT_RCDATA, 1},
      {"Expt1", MAKEINTRESOURCE(10), 1},
      {"EXPT1", RT_DIALOG, -1},
      {MAKEINTRESOURCE(1536), RT_DIALOG, 4},
      {"#1536", RT_DIALOG, 4},
      {"#1536", "#5", 4},
      {"#1537", RT_DIALOG, -1},
      {"#15x6", RT_DIALOG, -1},
      {"QEL_256", RT_BITMAP, 6},
      {"QUERY2", RT_DIALOG, 8},
      {"query2", RT_DIALOG, 8},
      {"thing", "mytype", 7},
      {"Thing", "OTHER", -1},
      {"Query", RT_DIALOG, -1},
  };
  for (const auto& c : cases) {
    HRSRC r = FindResource(h, c.name, c.type);
    if (c.firstByte < 0) {
      EXPECT_FALSE(r);
      continue;
    }
    ASSERT_TRUE(r);
    HGLOBAL g = LoadResource(h, r);
    ASSERT_TRUE(g);
    auto* p = static_cast<const BYTE*>(LockResource(g));
    ASSERT_NE(p, nullptr);
    // Each resource in the image starts with a different byte, so the first byte alone tells which
    // one was found.
    EXPECT_EQ(p[0], c.firstByte);
    UnlockResource(g);
    // FreeResource returns FALSE on success; TRUE means the handle could not be freed.
    EXPECT_EQ(FreeResource(g), FALSE);
  }
  // The size is that of the stored bytes, without the 0 byte that LoadResource's copy has after
  // them.
  EXPECT_EQ(SizeofResource(h, FindResource(h, "EXPT1", RT_RCDATA)), 3u);
  EXPECT_FALSE(FindResource(h, nullptr, RT_RCDATA));
  EXPECT_FALSE(FindResource(HINSTANCE(0x7777), "EXPT1", RT_RCDATA));
}

// Loads and locks are counted separately. Two loads of one resource share a handle and need two
// frees, and two locks give the same pointer and need two unlocks. UnlockResource returns TRUE
// while a lock remains, and so FALSE at the second call.
TEST_F(ResourcesTest, LoadLockUnlockFreeCycle) {
  HINSTANCE h =
      Install(ImageBuilder().Resource(10, "TEXT", {'a', 'b'}).Resource(10, "EMPTY", {}).Build());
  ASSERT_TRUE(h);
  HRSRC r = FindResource(h, "TEXT", RT_RCDATA);
  ASSERT_TRUE(r);
  EXPECT_EQ(FindResource(h, "text", RT_RCDATA), r);
  HGLOBAL g = LoadResource(h, r);
  ASSERT_TRUE(g);
  EXPECT_EQ(LoadResource(h, r), g);  // loaded twice: two frees needed

  auto* p = static_cast<char*>(LockResource(g));
  ASSERT_NE(p, nullptr);
  // The copy is writable and ends in a 0 byte past the resource's own bytes.
  EXPECT_STREQ(p, "ab");
  p[0] = 'x';
  EXPECT_EQ(static_cast<char*>(LockResource(g)), p);
  EXPECT_EQ(UnlockResource(g), TRUE);
  EXPECT_EQ(UnlockResource(g), FALSE);

  EXPECT_EQ(FreeResource(g), FALSE);
  EXPECT_NE(LockResource(g), nullptr);
  EXPECT_EQ(FreeResource(g), FALSE);
  // Cleared here so that the check below sees just the lines logged for using the handle after its
  // last free.
  platform::ClearLayerLog();
  EXPECT_EQ(LockResource(g), nullptr);
  EXPECT_EQ(FreeResource(g), TRUE);
  EXPECT_FALSE(platform::LayerLogLines().empty());

  // A fresh load starts again from the stored bytes.
  HGLOBAL again = LoadResource(h, r);
  // Reads "ab" and not "xb": the write through p changed the loaded copy, not the stored resource.
  EXPECT_STREQ(static_cast<char*>(LockResource(again)), "ab");
  FreeResource(again);

  HRSRC empty = FindResource(h, "EMPTY", RT_RCDATA);
  EXPECT_EQ(SizeofResource(h, empty), 0u);
  HGLOBAL ge = LoadResource(h, empty);
  // An empty resource still locks to a real pointer, because null is how LockResource reports
  // failure.
  EXPECT_NE(LockResource(ge), nullptr);
  FreeResource(ge);

  // Handles of one instance mean nothing with another.
  EXPECT_FALSE(LoadResource(platform::ProgramInstance(), r));
  EXPECT_FALSE(LoadResource(h, HRSRC(0x7777)));
  EXPECT_EQ(SizeofResource(h, HRSRC(0x7777)), 0u);
}

TEST_F(ResourcesTest, RemovedModuleTakesItsHandlesAlong) {
  // Added without Install because the test removes the module itself, and TearDown would otherwise
  // remove the same handle again.
  HINSTANCE h = platform::testing::AddResourceModule(
      ImageBuilder().Resource(10, "A", {1}).String(1, "x").Build());
  ASSERT_TRUE(h);
  HRSRC r = FindResource(h, "A", RT_RCDATA);
  HGLOBAL g = LoadResource(h, r);
  ASSERT_TRUE(g);
  platform::testing::RemoveResourceModule(h);
  // The block was loaded and not freed, yet removing the module makes its handle invalid too, as
  // it does the HRSRC and the module's strings below.
  EXPECT_EQ(LockResource(g), nullptr);
  EXPECT_FALSE(LoadResource(h, r));
  char buf[4];
  EXPECT_EQ(LoadString(h, 1, buf, sizeof buf), 0);
  EXPECT_FALSE(platform::FindResourceData(h, RT_RCDATA, "A").has_value());
}

TEST_F(ResourcesTest, ProgramResourcesCanBeReplacedAndRestored) {
  HINSTANCE program = platform::ProgramInstance();
  // Emptied first so that a "damaged" line found below can come only from what follows.
  platform::ClearLayerLog();
  char buf[32];
  // The program's own table loads without complaint.
  LoadString(program, 65535, buf, sizeof buf);
  for (const auto& line : platform::LayerLogLines())
    EXPECT_EQ(line.find("damaged"), std::string::npos) << line;

  // 65535 is the highest id a WORD can hold. The program's own table has no string there, as the
  // check after the restore shows, so a result of 10 must come from the replacement.
  ASSERT_TRUE(platform::testing::ReplaceProgramResources(
      ImageBuilder().String(65535, "test table").Resource(4, "Noctil", {0, 0}).Build()));
  EXPECT_EQ(LoadString(program, 65535, buf, sizeof buf), 10);
  EXPECT_STREQ(buf, "test table");
  HRSRC r = FindResource(program, "NOCTIL", RT_MENU);
  ASSERT_TRUE(r);
  auto data = platform::FindResourceData(program, RT_MENU, "noctil");
  ASSERT_TRUE(data.has_value());
  EXPECT_EQ(data->size(), 2u);

  // A refused replacement must leave the current table in place, so the string from the first
  // replacement is still found afterwards.
  EXPECT_FALSE(platform::testing::ReplaceProgramResources(std::vector<BYTE>{'N', 'X'}));
  EXPECT_EQ(LoadString(program, 65535, buf, sizeof buf), 10);

  platform::testing::RestoreProgramResources();
  EXPECT_EQ(LoadString(program, 65535, buf, sizeof buf), 0);
  // Restoring also ends the handles found in the replacement table; r must not reach into the
  // program's own resources.
  EXPECT_FALSE(LoadResource(program, r));
}

// Every truncation of a valid image, and images whose counts or lengths
// are too large, are refused as a whole.
TEST_F(ResourcesTest, DamagedImagesAreRefused) {
  // The image mixes strings, numeric keys and text keys, so the cuts below fall inside every kind
  // of field. It is installed whole first, to show that a refusal comes from the damage and not
  // from the image itself.
  std::vector<BYTE> good = ImageBuilder()
                               .String(1, "one")
                               .String(2, "two")
                               .Resource(10, "DATA", {1, 2, 3, 4})
                               .Resource("T", "N", {5})
                               .Build();
  ASSERT_TRUE(Install(good));
  for (std::size_t n = 0; n < good.size(); ++n) {
    std::vector<BYTE> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_FALSE(platform::testing::AddResourceModule(cut)) << "prefix of " << n << " bytes";
  }
  // Each patch changes one byte of the 59-byte image. At offset 6 the string count goes from 2 to
  // 255, at 9 to 0x7F000002, and at 12 the first length goes from 3 to 255. The last resource has
  // one data byte, so size() - 2 is the high byte of its size field, which becomes 0xFF000001.
  struct Patch {
    std::size_t offset;
    BYTE value;
    const char* what;
  } patches[] = {
      {0, 'M', "magic"},
      {4, 9, "version"},
      {6, 0xFF, "string count"},
      {9, 0x7F, "string count high byte"},
      {12, 0xFF, "first string's length"},
      {good.size() - 2, 0xFF, "last resource's size"},
  };
  for (const auto& p : patches) {
    std::vector<BYTE> bad = good;
    bad[p.offset] = p.value;
    EXPECT_FALSE(platform::testing::AddResourceModule(bad)) << p.what;
  }
  // An image must be used up exactly; even one spare 0 byte after the last resource makes it
  // invalid.
  std::vector<BYTE> trailing = good;
  trailing.push_back(0);
  EXPECT_FALSE(platform::testing::AddResourceModule(trailing));
  // Two texts for one string id.
  EXPECT_FALSE(
      platform::testing::AddResourceModule(ImageBuilder().String(7, "a").String(7, "b").Build()));
}

// One dialog with a single item, in the order the parser reads it: header, menu, class, caption,
// font, item count, item. HugeCountsAndDeepPopupsAreRefused finds the count by measuring back from
// the end, so the item must stay last and keep its size.
std::vector<BYTE> DialogBytes() {
  std::vector<BYTE> d;
  ImageBuilder::Dword(d, 0x80C80080);
  ImageBuilder::Dword(d, 0);
  for (WORD v : {10, 20, 200, 100}) ImageBuilder::Word(d, v);
  // A text tag followed directly by the 0 byte is an empty name, which is how an absent menu is
  // written.
  d.push_back(platform::kNameIsText);
  d.push_back(0);  // no menu
  d.push_back(platform::kNameIsText);
  d.push_back(0);  // the dialog class
  for (char c : std::string("Cap")) d.push_back(static_cast<BYTE>(c));
  d.push_back(0);
  ImageBuilder::Word(d, 8);
  for (char c : std::string("Helv")) d.push_back(static_cast<BYTE>(c));
  d.push_back(0);
  ImageBuilder::Word(d, 1);
  for (WORD v : {1, 2, 3, 4, 101}) ImageBuilder::Word(d, v);
  ImageBuilder::Dword(d, 0x50010000);
  ImageBuilder::Dword(d, 0);
  for (char c : std::string("edit")) d.push_back(static_cast<BYTE>(c));
  d.push_back(0);
  // The item's text is given by number here, so a tag and a WORD stand in place of characters and
  // a 0 byte.
  d.push_back(platform::kNameIsId);
  ImageBuilder::Word(d, 32515);
  return d;
}

// Each level starts with its item count, and each item is flags, id and text. The popup flag means
// that another level follows right after the item's text, so "&D" is followed by a count of 1 and
// the item with id 1200.
std::vector<BYTE> MenuBytes() {
  std::vector<BYTE> m;
  ImageBuilder::Word(m, 1);
  ImageBuilder::Word(m, platform::kMenuPopup);
  ImageBuilder::Word(m, 0);
  m.insert(m.end(), {'&', 'D', 0});
  ImageBuilder::Word(m, 1);
  ImageBuilder::Word(m, 0);
  ImageBuilder::Word(m, 1200);
  m.insert(m.end(), {'O', 0});
  return m;
}

TEST(ResourceFormats, TemplatesDecodeAndEveryTruncationIsRefused) {
  std::vector<BYTE> dialog = DialogBytes();
  platform::DialogTemplate d;
  ASSERT_TRUE(platform::ParseDialogTemplate(dialog, d));
  EXPECT_EQ(d.caption, "Cap");
  EXPECT_EQ(d.faceName, "Helv");
  ASSERT_EQ(d.items.size(), 1u);
  EXPECT_EQ(d.items[0].id, 101);
  EXPECT_EQ(d.items[0].className, "edit");
  EXPECT_TRUE(d.items[0].text.isId);
  EXPECT_EQ(d.items[0].text.id, 32515);

  std::vector<BYTE> menu = MenuBytes();
  platform::MenuTemplate m;
  ASSERT_TRUE(platform::ParseMenuTemplate(menu, m));
  ASSERT_EQ(m.items.size(), 1u);
  ASSERT_EQ(m.items[0].items.size(), 1u);
  EXPECT_EQ(m.items[0].items[0].id, 1200);

  std::vector<BYTE> accel;
  ImageBuilder::Word(accel, 1);
  accel.push_back(platform::kAccelVirtKey);
  ImageBuilder::Word(accel, 0x72);
  ImageBuilder::Word(accel, 2440);
  std::vector<platform::AccelEntry> a;
  ASSERT_TRUE(platform::ParseAcceleratorTable(accel, a));
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0].cmd, 2440);

  // Starts at 0 bytes, so empty input is covered too. The address of the vector selects the parser
  // that belongs to it, and fresh outputs in each round keep an earlier result from mattering.
  for (const auto* bytes : {&dialog, &menu, &accel}) {
    for (std::size_t n = 0; n < bytes->size(); ++n) {
      std::span<const BYTE> cut(bytes->data(), n);
      platform::DialogTemplate dd;
      platform::MenuTemplate mm;
      std::vector<platform::AccelEntry> aa;
      bool accepted = bytes == &dialog ? platform::ParseDialogTemplate(cut, dd)
                      : bytes == &menu ? platform::ParseMenuTemplate(cut, mm)
                                       : platform::ParseAcceleratorTable(cut, aa);
      EXPECT_FALSE(accepted) << n;
    }
  }
}

TEST(ResourceFormats, HugeCountsAndDeepPopupsAreRefused) {
  std::vector<BYTE> dialog = DialogBytes();
  // The item count sits right before the one item (25 bytes + "edit").
  std::size_t countAt = dialog.size() - (8 + 2 + 8 + 5 + 3) - 2;
  ASSERT_EQ(dialog[countAt], 1);
  dialog[countAt] = 0xFF;
  dialog[countAt + 1] = 0xFF;
  platform::DialogTemplate d;
  EXPECT_FALSE(platform::ParseDialogTemplate(dialog, d));

  // The count claims 65535 entries, but the 5 bytes after it hold just one.
  std::vector<BYTE> accel = {0xFF, 0xFF, 0, 0, 0, 0, 0};
  std::vector<platform::AccelEntry> a;
  EXPECT_FALSE(platform::ParseAcceleratorTable(accel, a));

  // Popups nested one deeper than allowed, each holding the next.
  std::vector<BYTE> deep;
  // Each round writes 7 bytes: count, flags and id at 2 each, and an empty text of 1. The 0 count
  // after the loop closes the innermost level, so kMaxMenuDepth popups make one level more than
  // that number.
  for (int i = 0; i < platform::kMaxMenuDepth; ++i) {
    ImageBuilder::Word(deep, 1);
    ImageBuilder::Word(deep, platform::kMenuPopup);
    ImageBuilder::Word(deep, 0);
    deep.push_back(0);
  }
  ImageBuilder::Word(deep, 0);
  platform::MenuTemplate m;
  EXPECT_FALSE(platform::ParseMenuTemplate(deep, m));
  // One level less is fine.
  std::vector<BYTE> ok(deep.begin() + 7, deep.end());
  EXPECT_TRUE(platform::ParseMenuTemplate(ok, m));
}

}  // namespace
