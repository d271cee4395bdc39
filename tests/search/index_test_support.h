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

class IndexFixture : public docfile_test::DocFileFixture {
 protected:
  void TearDown() override {
    CloseIndexIfOpen();
    FreeWorkBitmap();
    HitListsDescending = 0;
    DocFileFixture::TearDown();
  }
  // Writes image_ as the index of "test.qel" covering `docCount` documents.
  void WriteIndex(DWORD docCount, DWORD stamp) {
    CloseIndexIfOpen();
    lstrcpyn(DocFilePath, Path("test.qel").c_str(), kDocFilePathSize);
    qel::WriteFile(Path("test.idx"), image_.idx);
    qel::WriteFile(Path("test.dta"), image_.dta);
    SetHeaderDword(index_field::kTableOffset, image_.layout.tableOffset);
    SetHeaderDword(index_field::kDocCount, docCount);
    SetHeaderDword(index_field::kStamp, stamp);
    SetHeaderByte(index_field::kFlags, 1);
  }
  void Write(const qel::IndexDescription& d) { WriteIndex(d.docCount, d.stamp); }

  qel::IndexImage image_;
};

}  // namespace index_test
