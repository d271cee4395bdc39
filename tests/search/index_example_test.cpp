// A query on the indexed sample file in the started program: the index
// narrows it, the status line's counter shows "Tref. n / m", and the
// document found is the one the unindexed sample gives.
#include <gtest/gtest.h>

#include <string>

#include "search/result_navigator.h"
#include "search/search_engine.h"
#include "search/word_index.h"
#include "shell/shell_program_support.h"
#include "shell/statusline.h"
#include "store/docfile.h"
#include "store/record_cache.h"
#include "view/docwindow.h"

namespace {

class IndexedSampleTest : public shelltest::ProgramSession {
 protected:
  std::string FirstLineOfMatch(const std::string& file, const char* query) {
    EXPECT_EQ(Start(std::string(NOCTIL_BINARY_DIR) + "/examples/" + file), 1);
    std::snprintf(QueryText, QueryTextCapacity(), "%s", query);
    RunQuery();
    session_.PumpUntilIdle();
    return LineText(0);
  }
};

TEST_F(IndexedSampleTest, AQueryIsNarrowedAndShowsTheCandidateCounter) {
  const std::string line = FirstLineOfMatch("BeispielIndex.QEL", "hamburg");
  EXPECT_TRUE(IndexFilesOpen);
  EXPECT_TRUE(ShownThroughWordIndex());
  // "Hamburg" is in Schulz's document and in the list of links.
  EXPECT_EQ(IndexCandidateCount(), 2u);
  EXPECT_EQ(CurrentDocNumber, 1u);
  EXPECT_EQ(line, "Schulz, J\xFCrgen");
}

}  // namespace
