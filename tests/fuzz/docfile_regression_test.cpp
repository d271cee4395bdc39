// Inputs that broke the fuzz entry point of the program's reading path
// (fuzz/docfile_fuzzer.cpp), rebuilt here from readable descriptions with
// the damage that broke it, and read the way that entry point reads them.
// Each must end in a load or the damaged-file error, never a crash or a
// read outside a buffer (the sanitizer build of the tests checks that).
#include "store/loader_test_support.h"

namespace {

using loader_test::LoaderFixture;

class DocFileRegressions : public LoaderFixture {};

// A hyperlink entry cut after its kind byte by the end of the file: the
// name's length cannot be read, and the empty name was copied from the
// failed reader's empty view (a null pointer handed to memcpy).
TEST_F(DocFileRegressions, HyperlinkEntryCutAfterItsKind) {
  qel::QelFile file = qel::ParseDescription(
      "link ziel kind=1 first=\"Kapitel\"\n"
      "document\ntext \"ein Link\"\nentry line=0 col=4 link=ziel\nentry col=8 linkend\n");
  qel::Layout probe;
  qel::BuildQel(file, probe);
  ASSERT_EQ(probe.hyperlinks.size(), 1u);
  ASSERT_GT(probe.hyperlinks[0], probe.documentRecords[0][0]);
  file.truncateTo = probe.hyperlinks[0] + 1;
  qel::Layout layout;
  Write(file, layout);
  ASSERT_GT(OpenDocFile(), 0);
  bool threw = ThrowsToRecovery([&] { LoadFirst(); });
  if (!threw) {
    EXPECT_EQ(Line(0).text, "ein Link");
  }
}

}  // namespace
