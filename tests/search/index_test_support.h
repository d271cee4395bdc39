// The word index tests' fixture: the document file engine's fixture with
// index files of the file builder written next to the document file name
// and the header copy filled as the document file would hold it.
#pragma once

#include <string>

#include "fixtures/index_builder.h"
#include "fixtures/qel_builder.h"
#include "search/hit_sets.h"
#include "search/word_index.h"
#include "store/docfile.h"
#include "store/docfile_test_support.h"
#include "store/open_file.h"

namespace index_test {

inline constexpr char kNotCorrect[] = "Der Index f\xFCr diese Datei ist nicht korrekt";
inline constexpr char kOpenFailed[] = "Fehler beim \xD6" "ffnen der Indexdatei";

// Writes the image as the index of `qelPath` ("x.qel": "x.idx", "x.dta")
// and fills the header copy as the document file would hold it.
inline void WriteIndexFiles(const std::string& qelPath, const qel::IndexImage& image, DWORD docCount,
                            DWORD stamp, BYTE flags = 1) {
  CloseIndexIfOpen();
  lstrcpyn(DocFilePath, qelPath.c_str(), kDocFilePathSize);
  const std::string base = qelPath.substr(0, qelPath.size() - 3);
  qel::WriteFile(base + "idx", image.idx);
  qel::WriteFile(base + "dta", image.dta);
  SetHeaderDword(index_field::kTableOffset, image.layout.tableOffset);
  SetHeaderDword(index_field::kDocCount, docCount);
  SetHeaderDword(index_field::kStamp, stamp);
  SetHeaderByte(index_field::kFlags, flags);
}

class IndexFixture : public docfile_test::DocFileFixture {
 protected:
  void TearDown() override {
    CloseIndexIfOpen();
    FreeWorkBitmap();
    HitListsDescending = 0;
    DocFileFixture::TearDown();
  }
  // Writes image_ as the index of "test.qel" covering `docCount` documents.
  void WriteIndex(DWORD docCount, DWORD stamp) { WriteIndexFiles(Path("test.qel"), image_, docCount, stamp); }
  void Write(const qel::IndexDescription& d) { WriteIndex(d.docCount, d.stamp); }

  qel::IndexImage image_;
};

}  // namespace index_test
