// The permanent corpus of damaged files: a valid file from the builder with
// bytes overwritten at named places; every one is reported as damage by
// the check that should catch it, never a crash or a hang. Inputs that ever
// broke the fuzz entry point are replayed here too.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "fixtures/format_walk.h"
#include "fixtures/qel_builder.h"
#include "fixtures/qel_description.h"

namespace {

using Bytes = std::vector<BYTE>;

constexpr const char* kValid = R"(
font "Arial" index=0
font "Times New Roman" index=1
picture bild kind=5 width=1 height=1
  data hex 00
document alpha
  text "Alpha"
  entry font=1 pictures=bild
document beta
  text "Beta"
)";

// Text "Alpha" (5 bytes): its trailer starts 15 bytes into the record:
// length, F (font, extension), font, E1 (picture directory), count.
constexpr DWORD kAlphaTrailer = 15;
constexpr DWORD kBetaTrailer = 14;

struct Damage {
  const char* name;
  std::function<void(qel::QelFile&, const qel::Layout&)> apply;
  FormatCheck check;
};

void Put(qel::QelFile& f, std::size_t at, Bytes bytes) {
  f.patches.push_back({at, bytes});
}
void Put32(qel::QelFile& f, std::size_t at, DWORD v) {
  Put(f, at, {BYTE(v), BYTE(v >> 8), BYTE(v >> 16), BYTE(v >> 24)});
}

TEST(DamagedFiles, ValidFileWalksClean) {
  qel::WalkResult r = qel::WalkDocFile(qel::BuildFromDescription(kValid));
  EXPECT_FALSE(r.damage) << FormatCheckText(r.damage.check);
  EXPECT_EQ(r.records, 2u);
  EXPECT_EQ(r.entries, 1u);
}

// A DOS header's fields from 65 to 164 are cleared by the program's header
// read, so the walk follows no stale report or template chain there.
TEST(DamagedFiles, DosHeaderIsReadAsTheProgramReadsIt) {
  for (const char* stale : {"patch 65 F0 FF FF 7F\n", "patch 69 10 00 00 00\n"}) {
    SCOPED_TRACE(stale);
    qel::WalkResult r = qel::WalkDocFile(
        qel::BuildFromDescription(std::string("file dos\ndocument\ntext \"Alpha\"\n") + stale));
    EXPECT_FALSE(r.damage) << FormatCheckText(r.damage.check);
    EXPECT_FALSE(r.notDocFile);
    EXPECT_EQ(r.records, 1u);
  }
}

TEST(DamagedFiles, Corpus) {
  const Damage cases[] = {
      {"file shorter than the header",
       [](qel::QelFile& f, const qel::Layout&) { f.truncateTo = 200; },
       FormatCheck::HeaderTooShort},
      {"text without terminator at the end of the file",
       [](qel::QelFile& f, const qel::Layout& l) { f.truncateTo = l.documentRecords[1][0] + 12; },
       FormatCheck::RecordIncomplete},
      {"trailer longer than the record data allows",
       [](qel::QelFile& f, const qel::Layout& l) {
         Put(f, l.documentRecords[0][0] + kAlphaTrailer, {0xFF, 0x7F});
       },
       FormatCheck::RecordDataTooLong},
      {"two-byte trailer length with a high second byte giving 5",
       [](qel::QelFile& f, const qel::Layout& l) {
         Put(f, l.documentRecords[0][0] + kAlphaTrailer, {0x85, 0x80});
       },
       FormatCheck::TrailerLengthInvalid},
      {"trailer length past the end of the file",
       [](qel::QelFile& f, const qel::Layout& l) {
         f.truncateTo = l.documentRecords[1][0] + kBetaTrailer + 1;
         Put(f, l.documentRecords[1][0] + kBetaTrailer, {0x40});
       },
       FormatCheck::RecordIncomplete},
      {"entry parts past the trailer end",
       [](qel::QelFile& f, const qel::Layout& l) {
         Put(f, l.documentRecords[0][0] + kAlphaTrailer, {4});
       },
       FormatCheck::EntryPastTrailer},
      {"directory count past the trailer",
       [](qel::QelFile& f, const qel::Layout& l) {
         Put(f, l.documentRecords[0][0] + kAlphaTrailer + 4, {200});
       },
       FormatCheck::DirectoryTooLarge},
      {"font index past the font table",
       [](qel::QelFile& f, const qel::Layout& l) {
         Put(f, l.documentRecords[0][0] + kAlphaTrailer + 2, {9});
       },
       FormatCheck::FontIndexOutOfRange},
      {"next link to itself",
       [](qel::QelFile& f, const qel::Layout& l) {
         Put32(f, l.documentRecords[0][0], l.documentRecords[0][0]);
       },
       FormatCheck::ChainLinkInvalid},
      {"next link into the header",
       [](qel::QelFile& f, const qel::Layout& l) { Put32(f, l.documentRecords[0][0], 100); },
       FormatCheck::ChainLinkInvalid},
      {"next link past the end of data",
       [](qel::QelFile& f, const qel::Layout& l) {
         Put32(f, l.documentRecords[0][0], l.end + 500);
       },
       FormatCheck::ChainLinkInvalid},
      {"chain looping back to its first record",
       [](qel::QelFile& f, const qel::Layout& l) {
         Put32(f, l.documentRecords[1][0], l.documentRecords[0][0]);
       },
       FormatCheck::ChainTooLong},
      {"chain head pointing into the header",
       [](qel::QelFile& f, const qel::Layout&) { Put32(f, kChainHeadPos, 7); },
       FormatCheck::ChainLinkInvalid},
      {"report chain head past the end",
       [](qel::QelFile& f, const qel::Layout& l) { Put32(f, 65, l.end + 1); },
       FormatCheck::ChainLinkInvalid},
  };
  for (const Damage& c : cases) {
    qel::QelFile file = qel::ParseDescription(kValid);
    qel::Layout layout;
    qel::BuildQel(file, layout);
    c.apply(file, layout);
    Bytes bytes = qel::BuildQel(file, layout);
    qel::WalkResult r = qel::WalkDocFile(bytes);
    EXPECT_EQ(r.damage.check, c.check) << c.name << ": got " << FormatCheckText(r.damage.check);
  }
}

TEST(DamagedFiles, EveryTruncationAndEveryByteFlip) {
  Bytes valid = qel::BuildFromDescription(std::string("scrambled\n") + kValid);
  for (std::size_t n = 0; n <= valid.size(); ++n) {
    qel::WalkDocFile(std::span(valid).first(n));
  }
  for (std::size_t i = 0; i < valid.size(); ++i) {
    for (BYTE v : {BYTE{0}, BYTE{0x7F}, BYTE{0x80}, BYTE{0xFF}}) {
      Bytes copy = valid;
      copy[i] = v;
      qel::WalkDocFile(copy);
    }
  }
}

TEST(DamagedFiles, SampleDatabaseWalksClean) {
  qel::QelFile sample =
      qel::ParseDescriptionFile(std::string(NOCTIL_SOURCE_DIR) + "/examples/Beispiel.qdesc");
  qel::WalkResult r = qel::WalkDocFile(qel::BuildQel(sample));
  EXPECT_FALSE(r.damage) << FormatCheckText(r.damage.check);
  std::size_t records = 0;
  // The walk counts the records of the stored reports too.
  for (const qel::Document& d : sample.documents) records += d.records.size();
  for (const qel::Document& d : sample.reports) records += d.records.size();
  EXPECT_EQ(r.records, records);
}

// Each file in fuzz_regressions/ is a description (usually "truncate" and
// "patch 0 ..." lines holding the input's bytes) of an input that once
// broke the fuzz entry point.
TEST(DamagedFiles, FuzzRegressions) {
  namespace fs = std::filesystem;
  fs::path dir = fs::path(NOCTIL_SOURCE_DIR) / "tests/store/fuzz_regressions";
  if (!fs::exists(dir)) GTEST_SKIP() << "no regression inputs";
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().extension() != ".qdesc") continue;
    SCOPED_TRACE(entry.path().string());
    Bytes bytes = qel::BuildQel(qel::ParseDescriptionFile(entry.path().string()));
    qel::WalkDocFile(bytes);
  }
}

}  // namespace
