// The word index on a large file: by default 1,000,000 short documents
// (NOCTIL_INDEX_BENCH_DOCS sets another count) of words from a German-like
// vocabulary of some twenty thousand words, written once per run by the
// file builder (qelmake --index) with the index an indexer would write.
// Times the lookup and candidate count of a one-word query narrowed by the
// index (without loading a document), an AND of two words, an OR of ten
// words and the prefix term "ha*", and a query up to its first candidate
// shown; prints the peak memory. Targets: one word under 5 ms, the AND
// under 10 ms, the prefix under 50 ms, peak memory under 64 MB.
#include <benchmark/benchmark.h>

#include "bench_support.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "search/hit_sets.h"
#include "search/search_engine.h"
#include "search/word_index.h"
#include "shell/statusline.h"
#include "store/docfile.h"
#include "store/record_cache.h"

namespace {

int DocumentCount() { return bench::CountFromEnvironment("NOCTIL_INDEX_BENCH_DOCS", 1000000); }

// Words of two or three syllables; rank r is drawn about as often as 1/r.
struct Vocabulary {
  std::vector<std::string> words;
  unsigned state = 4711;
  Vocabulary() {
    static const char* const kSyllables[] = {
        "ha", "us", "gar", "ten", "ber", "lin", "stra", "se", "kun", "de", "auf", "trag", "rech",
        "nung", "be", "zah", "lung", "ter", "min", "an", "schrift", "te", "le", "fon", "mer",
        "kung", "lie", "fe", "ru", "wa", "re", "prei", "ver", "frist", "mah", "kon", "to", "bank",
        "da", "tum", "wald", "see", "berg", "tal", "dorf", "hof", "feld", "mar", "kus"};
    constexpr unsigned n = sizeof kSyllables / sizeof kSyllables[0];
    words = {"haus", "garten", "strasse", "kunde", "auftrag", "rechnung", "betrag", "termin",
             "vertrag", "konto"};
    for (unsigned a = 0; a < n && words.size() < 20000; ++a)
      for (unsigned b = 0; b < n && words.size() < 20000; ++b) {
        words.push_back(std::string(kSyllables[a]) + kSyllables[b]);
        for (unsigned c = 0; c < n && words.size() < 20000 && (a + b + c) % 3 == 0; c += 5)
          words.push_back(std::string(kSyllables[a]) + kSyllables[b] + kSyllables[c]);
      }
  }
  unsigned Next() {
    state = state * 1103515245u + 12345u;
    return (state >> 8) & 0xFFFFFF;
  }
  const std::string& Word() {
    // 1/r over the ranks: the inverse of a uniform draw, shifted so that
    // the first ten words (the query words) hold a few per cent each.
    const double u = (Next() % 1000000 + 1) / 1000000.0;
    std::size_t r = static_cast<std::size_t>(20.0 / u) - 20;
    return words[r < words.size() ? r : Next() % words.size()];
  }
};

std::string BuildFile() {
  const std::string& dir = bench::BenchDirectory("noctil-index-bench");
  if (dir.empty()) return {};
  const std::string description = dir + "/index.qdesc", qel = dir + "/index.qel";
  {
    std::ofstream out(description);
    out << "set caseOption 1\n";
    Vocabulary v;
    for (int i = 0, n = DocumentCount(); i < n; ++i) {
      out << "document\ntext \"";
      for (int w = 0; w < 8; ++w) out << (w ? " " : "") << v.Word();
      out << "\"\n";
    }
  }
  const std::string command = "'" + bench::QelmakePath() + "' '" + description + "' '" + qel + "' --index";
  const bool ok = std::system(command.c_str()) == 0;
  std::filesystem::remove(description);
  return ok ? qel : std::string();
}

const std::string& File() {
  static const std::string qel = BuildFile();
  return qel;
}

DWORD Count(const char* query) {
  std::snprintf(QueryText, QueryTextCapacity(), "%s", query);
  PackQueryText(QueryText, QueryTextCapacity(), 0);
  return StartQuery(1);
}

void TimeCount(benchmark::State& state, const char* query) {
  bench::FileEngine engine;
  if (!bench::OpenBuiltFile(state, File())) return;
  if (!IndexAvailable()) {
    state.SkipWithError("the index does not open");
    return;
  }
  DWORD count = Count(query);
  for (auto _ : state) count = Count(query);
  state.counters["candidates"] = count == 0xFFFFFFFFu ? -1.0 : static_cast<double>(count);
  state.counters["peak_rss_mb"] = bench::PeakRssKb() / 1024.0;
  CloseIndexIfOpen();
  FreeWorkBitmap();
}

void BM_IndexOneWord(benchmark::State& state) { TimeCount(state, "haus"); }
void BM_IndexAndOfTwoWords(benchmark::State& state) { TimeCount(state, "haus {AND} garten"); }
void BM_IndexOrOfTenWords(benchmark::State& state) {
  TimeCount(state,
            "haus {OR} garten {OR} strasse {OR} kunde {OR} auftrag {OR} rechnung {OR} betrag {OR} "
            "termin {OR} vertrag {OR} konto");
}
void BM_IndexPrefix(benchmark::State& state) { TimeCount(state, "ha*"); }

// From the query to its first candidate made current (as the navigator
// shows it), with its evaluation.
void BM_IndexFirstCandidateShown(benchmark::State& state) {
  bench::FileEngine engine;
  if (!bench::OpenBuiltFile(state, File())) return;
  for (auto _ : state) {
    std::snprintf(QueryText, QueryTextCapacity(), "%s", "haus {AND} garten");
    PackQueryText(QueryText, QueryTextCapacity(), 0);
    if (!StartQuery(0)) {
      state.SkipWithError("the query was refused");
      break;
    }
    CurrentDocNumber = 0;
    RewindSearch();
    if (FindNextMatch().kind != MatchKind::Document) {
      state.SkipWithError("no document found");
      break;
    }
    if (DocumentSource != kSourceIndex) {
      state.SkipWithError("the index did not narrow the query");
      break;
    }
  }
  state.counters["candidates"] = static_cast<double>(IndexCandidateCount());
  state.counters["peak_rss_mb"] = bench::PeakRssKb() / 1024.0;
  CloseIndexIfOpen();
  FreeWorkBitmap();
}

BENCHMARK(BM_IndexOneWord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexAndOfTwoWords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexOrOfTenWords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexPrefix)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexFirstCandidateShown)->Unit(benchmark::kMillisecond);

}  // namespace
