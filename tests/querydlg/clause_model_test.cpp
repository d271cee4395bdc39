// The clause model in tables: dialog values to clause text, clause text
// back to dialog values and to the search list's display text, the
// connectors and the search list's text forms.
#include "querydlg/clause_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Unused entries stay empty, and an empty entry marks the end of a list. The index isn't checked
// here, so the input must fit the table of twenty entries.
SearchListTable ListOf(const std::vector<std::string>& entries) {
  SearchListTable list{};
  for (std::size_t i = 0; i < entries.size(); ++i) SetSearchClause(list[i], entries[i]);
  return list;
}

// SearchListCount stops at the first empty entry, so whatever lies behind a gap doesn't show up in
// the result.
std::vector<std::string> EntriesOf(const SearchListTable& list) {
  std::vector<std::string> out;
  for (int i = 0; i < SearchListCount(list); ++i) out.emplace_back(ClauseOf(list[i]));
  return out;
}

TEST(ClauseConnectors, RecognisedByTheirFirstCharacters) {
  struct Case {
    const char* entry;
    Connector connector;
    const char* body;
  } cases[] = {
      {"Meier", Connector::None, "Meier"},
      {"{AND} Meier", Connector::And, "Meier"},
      {"{OR} Meier", Connector::Or, "Meier"},
      {"{NOT} Meier", Connector::Not, "Meier"},
      {"{AND} {NOT} Meier", Connector::AndNot, "Meier"},
      {"{OR} {NOT} Meier", Connector::OrNot, "Meier"},
      {"{AND}", Connector::And, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ConnectorOf(c.entry), c.connector) << c.entry;
    SplitEntry split = SplitClauseText(c.entry);
    // The connector must be the very text the entry begins with, so connector and body can be
    // joined again; the blank between them is not part of the body.
    EXPECT_EQ(split.connector, std::string(c.entry).substr(0, split.connector.size())) << c.entry;
    EXPECT_EQ(split.body, c.body) << c.entry;
  }
}

TEST(ClauseConnectors, ButtonsToggleAndCombineWithNot) {
  // With true as the second argument no connector is added, as befits the first place of a list,
  // which has nothing before it to be joined to.
  EXPECT_EQ(ToggleAndConnector("Meier", true), "Meier");
  EXPECT_EQ(ToggleAndConnector("Meier", false), "{AND} Meier");
  EXPECT_EQ(ToggleAndConnector("{AND} Meier", false), "Meier");
  // Only the AND is taken away; a NOT behind it stays with the entry.
  EXPECT_EQ(ToggleAndConnector("{AND} {NOT} Meier", false), "{NOT} Meier");
  // An entry has either AND or OR, so switching one on replaces the other.
  EXPECT_EQ(ToggleAndConnector("{OR} Meier", false), "{AND} Meier");
  EXPECT_EQ(ToggleOrConnector("{AND} Meier", false), "{OR} Meier");
  EXPECT_EQ(ToggleOrConnector("{OR} Meier", false), "Meier");
  EXPECT_EQ(ToggleOrConnector("Meier", true), "Meier");
  // NOT three times on an AND entry.
  std::string e = "{AND} Meier";
  e = ToggleNotConnector(e);
  EXPECT_EQ(e, "{AND} {NOT} Meier");
  e = ToggleNotConnector(e);
  EXPECT_EQ(e, "{AND} Meier");
  e = ToggleNotConnector(e);
  EXPECT_EQ(e, "{AND} {NOT} Meier");
  EXPECT_EQ(ToggleNotConnector("Meier"), "{NOT} Meier");
  EXPECT_EQ(ToggleNotConnector("{NOT} Meier"), "Meier");
  EXPECT_EQ(ToggleNotConnector("{OR} Meier"), "{OR} {NOT} Meier");
  EXPECT_EQ(ToggleNotConnector("{OR} {NOT} Meier"), "{OR} Meier");
  EXPECT_EQ(DropAndOrPrefix("{AND} {NOT} Meier"), "{NOT} Meier");
  EXPECT_EQ(DropAndOrPrefix("{OR} Meier"), "Meier");
  EXPECT_EQ(DropAndOrPrefix("{NOT} Meier"), "{NOT} Meier");
}

TEST(ClauseKinds, MarkersInTheirOrder) {
  // Several markers can occur in one entry, so the order of the tests decides. A {CAL} or {COU}
  // entry also holds a comparison and would otherwise pass as numeric. {VIC followed by a field
  // name, directly or after ":T]", means a field; with a distance such as ":5WB" it means
  // vicinity.
  struct Case {
    const char* entry;
    ClauseKind kind;
  } cases[] = {
      {"[Peter Meier] {VIC :5WB Vertrag}", ClauseKind::Vicinity},
      {"Meier {VIC NAME[}", ClauseKind::InField},
      {"Meier {VIC :T] NAME[}", ClauseKind::InField},
      {"{COU} NAME[ = 0", ClauseKind::InField},
      {"{CAL} DATUM[ >  12-05-93", ClauseKind::Date},
      {"\"\"Name?\"", ClauseKind::Prompt},
      {"PREIS[ >= 12", ClauseKind::Numeric},
      {"{AND} Meier", ClauseKind::Word},
  };
  for (const Case& c : cases) EXPECT_EQ(ClassifyClause(c.entry), c.kind) << c.entry;
  EXPECT_TRUE(IsOptionEntry("{TALLY}"));
  EXPECT_TRUE(IsOptionEntry("{SORT :D NAME[}"));
  EXPECT_TRUE(IsOptionEntry("{DELETE} {NOP}"));
  EXPECT_FALSE(IsOptionEntry("Meier"));
}

TEST(ClauseDisplay, EveryKindAndConnector) {
  // In ":5WB" the 5 is the distance, W the unit and B the direction, shown as "5 Wörter vor". A
  // distance of 1 takes the singular, a final Z marks the second word as fuzzy and O adds
  // "Ausgabe". In dates [] reads as "Heute", and the second {CAL} of a range as {AND}.
  struct Case {
    const char* entry;
    const char* shown;
  } cases[] = {
      {"Meier", "Suche: \"Meier\""},
      {"{AND} Meier", "{AND} Suche: \"Meier\""},
      {"{OR} {NOT} Meier", "{OR} {NOT} Suche: \"Meier\""},
      {"{FUZZY} Meier", "Fuzzy Suche: \"Meier\""},
      {"[Anna Meier] ", "Suche: \"Anna Meier\""},
      {"NAME[*", "Suche: \"NAME[\""},
      {"[Peter Meier] {VIC :5WB Vertrag}", "\"Peter Meier\" in 5 W\xF6rter vor \"Vertrag\""},
      {"Meier {VIC :1WA Vertrag}", "\"Meier\" in 1 Wort nach \"Vertrag\""},
      {"Meier {VIC :2SE Vertrag}", "\"Meier\" in 2 S\xE4tze auf einer Seite von \"Vertrag\""},
      {"Meier {VIC :3LAO Vertrag}", "\"Meier\" in 3 Zeilen nach \"Vertrag\" Ausgabe"},
      {"Meier {VIC :FP Vertrag}", "\"Meier\" in 1. Absatz "},
      {"{NOT} {FUZZY} Meier {VIC :4PBZ Vertrag}", "{NOT} Fuzzy \"Meier\" in 4 Abs\xE4tze vor Fuzzy \"Vertrag\""},
      {"Meier {VIC NAME[}", "\"Meier\" in beinhaltet NAME["},
      {"[Anna Meier] {VIC :T] NAME[}", "\"Anna Meier\" in lang NAME["},
      {"{COU} NAME[ = 0", "Nichts in NAME[ "},
      {"{AND} {COU} NAME[ > 0", "{AND} Etwas in NAME[ "},
      {"\"\"Name?\"", "Abfrage: \"Name?\""},
      {"{CAL} DATUM[ >  12-05-93", "Datum: DATUM[ >  12-05-93"},
      {"{AND} {CAL} DATUM[ =  [] ", "{AND} Datum: DATUM[ =  Heute "},
      {"{CAL} DATUM[ >= 01-01-93 {CAL} DATUM[ <= 31-12-93",
       "Datum: DATUM[ >= 01-01-93  {AND} DATUM[ <= 31-12-93"},
      {"{CAL} DATUM[ >  \"\"Ab wann?\"", "Datum: DATUM[ >  Abfrage: "},
      {"PREIS[ >= 1234,5", "Numerisch: PREIS[ >= 1234,5"},
      {"{OR} PREIS[ <  \"\"Preis?\"", "{OR} Numerisch: PREIS[ <  Abfrage: "},
      {"{TALLY}", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatClauseText(c.entry, '[').text, c.shown) << c.entry;
  // {TALLY} has no display text, so the flag is the only sign that the entry is one.
  EXPECT_TRUE(FormatClauseText("{TALLY}", '[').tally);
  EXPECT_FALSE(FormatClauseText("Meier", '[').tally);
  // The field character of the file decides a field term; 0 reads as "[".
  EXPECT_EQ(FormatClauseText("NAME#*", '#').text, "Suche: \"NAME#\"");
  EXPECT_EQ(FormatClauseText("NAME[*", 0).text, "Suche: \"NAME[\"");
}

TEST(ClauseDisplay, IsCutToTheEntrySize) {
  std::string word(400, 'x');
  // 199 characters is also the length at which ParseSearchListStored cuts an entry.
  EXPECT_LE(FormatClauseText(word, '[').text.size(), 199u);
}

TEST(SearchListForms, RunCountCommandAndStoredForms) {
  SearchListTable list = ListOf({"Meier", "{AND} Bonn", "{OR} K\xF6ln"});
  EXPECT_EQ(SearchListCount(list), 3);
  // The run form separates the entries with the byte 0x1c and has none at the end. The other forms
  // close every entry, the last one too: with a blank, a line feed, or carriage return and line
  // feed.
  EXPECT_EQ(SearchListRunForm(list, nullptr), "Meier\x1c{AND} Bonn\x1c{OR} K\xF6ln");
  EXPECT_EQ(SearchListCountForm(list), "Meier {AND} Bonn {OR} K\xF6ln ");
  EXPECT_EQ(SearchListCommandText(list), "Meier\n{AND} Bonn\n{OR} K\xF6ln\n");
  std::string stored = SearchListStoredForm(list);
  EXPECT_EQ(stored, "Meier\r\n{AND} Bonn\r\n{OR} K\xF6ln\r\n");
  EXPECT_EQ(EntriesOf(ParseSearchListStored(stored)), EntriesOf(list));
}

TEST(SearchListForms, EntriesAfterTheFirstEmptyOneAreIgnored) {
  // The gap at index 1 ends the list, so Bonn is still in the table but is neither counted nor
  // run.
  SearchListTable list = ListOf({"Meier", "", "Bonn"});
  EXPECT_EQ(SearchListCount(list), 1);
  EXPECT_EQ(SearchListRunForm(list, nullptr), "Meier");
  EXPECT_EQ(SearchListCountForm(SearchListTable{}), "");
}

TEST(SearchListForms, PromptsAreAnsweredInTheRunFormOnly) {
  SearchListTable list = ListOf({"Meier", "\"\"Welche Stadt?\"", "{AND} Bonn"});
  std::vector<std::string> asked;
  // The callback gets the bare question, without the quote marks of the entry, and copies it
  // because the view needn't outlive the call.
  auto answer = [&](std::string_view prompt) -> std::optional<std::string> {
    asked.emplace_back(prompt);
    return std::string("K\xF6ln");
  };
  EXPECT_EQ(SearchListRunForm(list, answer), "Meier\x1cK\xF6ln\x1c{AND} Bonn");
  EXPECT_EQ(asked, std::vector<std::string>{"Welche Stadt?"});
  // A cancelled prompt adds nothing for its entry; the others run.
  auto cancel = [](std::string_view) -> std::optional<std::string> { return std::nullopt; };
  // The cancelled entry leaves its place empty, which shows as two separators in a row.
  EXPECT_EQ(SearchListRunForm(list, cancel), "Meier\x1c\x1c{AND} Bonn");
  // The count form takes no callback and keeps the prompt as it is written.
  EXPECT_EQ(SearchListCountForm(list), "Meier \"\"Welche Stadt?\" {AND} Bonn ");
}

TEST(SearchListForms, StoredFormReadsAtMostTwentyEntriesCut) {
  std::string text;
  // The double line feeds make empty lines, which must be skipped. If they became entries, the
  // list would end after Wort0.
  for (int i = 0; i < 25; ++i) text += "Wort" + std::to_string(i) + "\n\n";
  text += std::string(300, 'y');
  SearchListTable list = ParseSearchListStored(text);
  EXPECT_EQ(SearchListCount(list), 20);
  EXPECT_EQ(ClauseOf(list[19]), "Wort19");
  SearchListTable longOne = ParseSearchListStored(std::string(300, 'y'));
  EXPECT_EQ(ClauseOf(longOne[0]).size(), 199u);
}

TEST(SearchListOperations, InsertRemoveMoveKeepTheFirstEntryFreeOfAndOr) {
  SearchListTable list = ListOf({"A", "{AND} B", "{OR} C"});
  // Inserting at 1 shifts the later entries back by one, and each keeps its connector.
  EXPECT_TRUE(InsertSearchClause(list, 1, "{AND} X"));
  EXPECT_EQ(EntriesOf(list), (std::vector<std::string>{"A", "{AND} X", "{AND} B", "{OR} C"}));
  // Removing the first entry leaves the connector of its successor alone, so "{AND} X" now stands
  // first. Moving entries is what drops it.
  RemoveSearchClause(list, 0);
  EXPECT_EQ(EntriesOf(list), (std::vector<std::string>{"{AND} X", "{AND} B", "{OR} C"}));
  // The third entry dragged onto the first place loses its connector.
  MoveSearchClause(list, 2, 0);
  EXPECT_EQ(EntriesOf(list), (std::vector<std::string>{"C", "{AND} X", "{AND} B"}));
  // X becomes the first entry and loses its {AND}, while C goes to the end without getting back
  // the {OR} it lost before.
  MoveSearchClause(list, 0, 2);
  EXPECT_EQ(EntriesOf(list), (std::vector<std::string>{"X", "{AND} B", "C"}));

  SearchListTable full{};
  for (int i = 0; i < kSearchListEntries; ++i) SetSearchClause(full[i], "W" + std::to_string(i));
  // With twenty entries in use the insertion is refused and nothing is pushed off the end.
  EXPECT_FALSE(InsertSearchClause(full, 3, "more"));
  EXPECT_EQ(SearchListCount(full), 20);
  // The list has three entries, so position 7 would leave a gap and is refused.
  EXPECT_FALSE(InsertSearchClause(list, 7, "beyond"));
}

TEST(WordClause, BuildAndReopen) {
  // A phrase that already has both brackets is taken as it is, while one with only the opening
  // bracket is completed. The star is added only to a word ending in the field character, so
  // "NAME" stays plain.
  struct Case {
    const char* text;
    bool fuzzy;
    const char* clause;
  } cases[] = {
      {"Meier", false, "Meier"},
      {"Meier", true, "{FUZZY} Meier"},
      {"Anna Meier", false, "[Anna Meier] "},
      {"[Anna Meier]", false, "[Anna Meier]"},
      {"[Anna Meier", false, "[Anna Meier] "},
      {"NAME[", false, "NAME[*"},
      {"NAME", false, "NAME"},
      {"Meier   ", false, "Meier"},
  };
  for (const Case& c : cases) EXPECT_EQ(BuildWordClause(c.text, c.fuzzy, '['), c.clause) << c.text;
  WordClauseValues v = ParseWordClause("{FUZZY} Meier");
  EXPECT_TRUE(v.fuzzy);
  EXPECT_EQ(v.text, "Meier");
  v = ParseWordClause("[Anna Meier] ");
  EXPECT_FALSE(v.fuzzy);
  // Reading back removes the fuzzy prefix but leaves the brackets and the final blank.
  EXPECT_EQ(v.text, "[Anna Meier] ");
  // The cut counts the fuzzy prefix too, so the whole clause stays below 180 characters.
  EXPECT_LE(BuildWordClause(std::string(300, 'z'), true, '[').size(), 179u);
}

TEST(WordClause, EstimateQuery) {
  EXPECT_EQ(BuildWordCountQuery("Meier", false, '['), "Meier");
  // A fuzzy search gets no estimate, nor does an empty text; an empty query stands for both.
  EXPECT_EQ(BuildWordCountQuery("Meier", true, '['), "");
  EXPECT_EQ(BuildWordCountQuery("", false, '['), "");
  // BuildWordClause leaves a bracketed phrase alone, but the estimate puts a second pair around
  // it.
  EXPECT_EQ(BuildWordCountQuery("[Anna Meier]", false, '['), "[[Anna Meier]] ");
  EXPECT_EQ(BuildWordCountQuery("Anna Meier  ", false, '['), "[Anna Meier] ");
  EXPECT_EQ(BuildWordCountQuery("NAME[", false, '['), "NAME[*");
}

TEST(CountWordsClause, BuildAndReopen) {
  struct Case {
    const char* text;
    bool documents;
    const char* clause;
    const char* reopened;
  } cases[] = {
      {"Meier", false, "{OCCURS Meier}", "Meier"},
      {"Meier", true, "{OCCURS :D Meier}", "Meier"},
      {"Anna Meier", false, "{OCCURS [Anna Meier]}", "Anna Meier"},
      {"Anna Meier  ", true, "{OCCURS :D [Anna Meier]}", "Anna Meier"},
  };
  // Every clause goes there and back. The reopened text has lost brackets and trailing blanks, so
  // "Anna Meier  " comes back as "Anna Meier".
  for (const Case& c : cases) {
    EXPECT_EQ(BuildCountWordsClause(c.text, c.documents), c.clause);
    CountWordsValues v = ParseCountWordsClause(c.clause);
    EXPECT_EQ(v.text, c.reopened);
    EXPECT_EQ(v.documents, c.documents);
  }
}

TEST(NumericClause, ValueNormalisation) {
  // The thousands character is dropped wherever it stands, so "1234.5" becomes 12345 when the
  // point is that character. Zeros at the end of a fraction go, and a lone sign or nothing gives
  // 0. Long numbers are rounded to 14 significant digits and filled up with zeros, not written
  // with an exponent: 123456789012345678 becomes 123456789012350000.
  struct Case {
    const char* typed;
    char decimal, thousands;
    const char* written;
  } cases[] = {
      {"1.234,5", ',', '.', "1234,5"},  {"1234.5", ',', '.', "12345"}, {"1,234.50", '.', ',', "1234.5"},
      {"1000", ',', '.', "1000"},       {"0,05", ',', '.', "0,05"},    {"0,0005", ',', '.', "0,0005"},
      {"+", ',', '.', "0"},             {"-12,5", ',', '.', "-12,5"},  {"", ',', '.', "0"},
      {"123456789012345678", ',', '.', "123456789012350000"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(NormaliseNumericValue(c.typed, c.decimal, c.thousands), c.written) << c.typed;
  EXPECT_TRUE(IsNumericValueText("-1.234,5"));
  EXPECT_TRUE(IsNumericValueText("+5"));
  // A sign counts only in front of the digits.
  EXPECT_FALSE(IsNumericValueText("5-"));
  EXPECT_FALSE(IsNumericValueText("1a"));
}

TEST(NumericClause, BuildAndReopen) {
  EXPECT_EQ(BuildNumericClause("PREIS[", " >= ", "1234,5"), "PREIS[ >= 1234,5");
  NumericClauseValues v = ParseNumericClause("PREIS[ <= 12", '[');
  EXPECT_TRUE(v.found);
  EXPECT_EQ(v.field, "PREIS[");
  EXPECT_EQ(v.op, " <= ");
  EXPECT_EQ(v.value, "12");
  v = ParseNumericClause("PREIS[ >  \"\"Wie viel?\"", '[');
  // A prompt can't be shown as a number, so it becomes 0, and promptReplaced tells the caller that
  // the value differs from the clause.
  EXPECT_EQ(v.value, "0");
  EXPECT_TRUE(v.promptReplaced);
  EXPECT_FALSE(ParseNumericClause("Meier", '[').found);
  // Here a B stands between the field character and the comparison, and the text is not taken for
  // a numeric clause.
  EXPECT_FALSE(ParseNumericClause("A[B < 3", '[').found);
}

TEST(ShowClause, BuildAndPresets) {
  // The same object is changed step by step, so each clause also shows what the earlier steps left
  // in it.
  ShowValues v;
  v.allHits = true;
  v.count = "3";
  v.unit = 'W';
  v.direction = ShowDirection::After;
  v.word = "Vertrag";
  // The options are written without blanks in the order count, unit, direction: 3, W and A make
  // ":3WA".
  EXPECT_EQ(BuildShowClause(v), "{ALL} {IMA} {SHOW :3WA Vertrag}");
  v.count = "2";
  v.unit = 'L';
  v.direction = ShowDirection::Either;
  v.word = "Liefer vertrag";
  EXPECT_EQ(BuildShowClause(v), "{ALL} {IMA} {SHOW :2LE [Liefer vertrag]}");
  v.allHits = false;
  v.count = "0";
  v.unit = 'S';
  v.direction = ShowDirection::Contains;
  v.word = "word";
  EXPECT_EQ(BuildShowClause(v), "{FIR} {IMA} {SHOW :0S word}");
  v.allHits = true;
  v.firstUnit = true;
  v.unit = 'P';
  // The count 0 and the word are still set, but the first unit leaves both out.
  EXPECT_EQ(BuildShowClause(v), "{ALL} {IMA} {SHOW :FP}");
  v.reformat = true;
  v.firstUnit = false;
  v.fuzzy = true;
  v.direction = ShowDirection::Before;
  v.count = "12";
  // Reformat turns {IMA} into {STR}, and the Z for fuzzy follows the direction letter.
  EXPECT_EQ(BuildShowClause(v), "{ALL} {STR} {SHOW :12PBZ word}");

  ShowValues p = ParseShowClause("{ALL} {STR} {SHOW :12PBZ word}");
  EXPECT_TRUE(p.allHits);
  EXPECT_TRUE(p.reformat);
  EXPECT_EQ(p.count, "12");
  EXPECT_EQ(p.unit, 'P');
  EXPECT_EQ(p.direction, ShowDirection::Before);
  EXPECT_TRUE(p.fuzzy);
  EXPECT_EQ(p.word, "word");
  // The count 0 without a direction letter is what marks Contains when the clause is read back.
  p = ParseShowClause("{FIR} {IMA} {SHOW :0S word}");
  EXPECT_FALSE(p.allHits);
  EXPECT_EQ(p.direction, ShowDirection::Contains);
  p = ParseShowClause("{ALL} {IMA} {SHOW :FP}");
  EXPECT_TRUE(p.firstUnit);
  EXPECT_EQ(p.unit, 'P');
  p = ParseShowClause("{ALL} {IMA} {SHOW :2LE [Liefer vertrag]}");
  EXPECT_EQ(p.word, "Liefer vertrag");
  EXPECT_EQ(p.direction, ShowDirection::Either);
}

TEST(ClauseReload, TargetsInTheirOrder) {
  // The bodies come without a connector. As with ClassifyClause, the marked kinds must win over
  // the numeric one, since a date body also holds a comparison; a body without any marker goes to
  // Word.
  struct Case {
    const char* body;
    ReloadTarget target;
  } cases[] = {
      {"{CAL} DATUM[ >  12-05-93", ReloadTarget::Date},
      {"Meier {VIC :5WB Vertrag}", ReloadTarget::Vicinity},
      {"Meier {VIC NAME[}", ReloadTarget::InField},
      {"{COU} NAME[ > 0", ReloadTarget::InField},
      {"\"\"Name?\"", ReloadTarget::Prompt},
      {"PREIS[ <= 12", ReloadTarget::Numeric},
      {"{SORT :D NAME[}", ReloadTarget::Sort},
      {"{TALLY}", ReloadTarget::Tally},
      {"{DELETE} {NOP}", ReloadTarget::Delete},
      {"Meier", ReloadTarget::Word},
  };
  for (const Case& c : cases) EXPECT_EQ(ReloadTargetOf(c.body), c.target) << c.body;
}

TEST(ClauseReload, DatesByTheirWrittenForm) {
  // The code settles only the dashed form with two-digit parts: "05-06-93" is 6 May for N and 5
  // June for B. Points mean day first, a leading four-digit year means year first, and the slashed
  // case reads month first. Month names may be German or English, and two-digit years stay as
  // written.
  struct Case {
    const char* body;
    char code;
    int day, month, year;
  } cases[] = {
      {"{CAL} DATUM[ >  25.12.1995", 'N', 25, 12, 1995},
      {"{CAL} DATUM[ >  25.12.1995", 'B', 25, 12, 1995},
      {"{CAL} DATUM[ >  05-06-93", 'N', 6, 5, 93},  // N: month first
      {"{CAL} DATUM[ >  05-06-93", 'B', 5, 6, 93},  // B: day first
      {"{CAL} DATUM[ >  1995-12-25", 'N', 25, 12, 1995},
      {"{CAL} DATUM[ >  12/25/95", 'X', 25, 12, 95},
      {"{CAL} DATUM[ >  3. M\xe4rz 1994", 'N', 3, 3, 1994},
      {"{CAL} DATUM[ >  3 may 1994", 'N', 3, 5, 1994},
  };
  for (const Case& c : cases) {
    DateReloadValues v = ParseDateClause(c.body, c.code);
    EXPECT_EQ(v.field, "DATUM[") << c.body;
    EXPECT_EQ(v.op, " >  ") << c.body;
    EXPECT_EQ(v.first.kind, DateReloadValue::Kind::Numbers) << c.body;
    EXPECT_EQ(v.first.day, c.day) << c.body;
    EXPECT_EQ(v.first.month, c.month) << c.body;
    EXPECT_EQ(v.first.year, c.year) << c.body;
  }
}

TEST(ClauseReload, DateRangesTodayPromptsAndComparisons) {
  DateReloadValues v = ParseDateClause("{CAL} DATUM[ >= [] {CAL} DATUM[ <= 31-12-93", 'B');
  // Empty brackets stand for today, so no numbers are read for the first date.
  EXPECT_EQ(v.first.kind, DateReloadValue::Kind::Today);
  EXPECT_TRUE(v.range);
  EXPECT_EQ(v.secondOp, " <= ");
  EXPECT_EQ(v.second.day, 31);
  EXPECT_EQ(v.second.month, 12);
  v = ParseDateClause("{CAL} DATUM[ <  \"\"Bis wann?\"", 'N');
  EXPECT_EQ(v.first.kind, DateReloadValue::Kind::Prompt);
  // The prompt is kept with its quote marks, unlike the text the search list passes to its
  // callback.
  EXPECT_EQ(v.first.text, "\"\"Bis wann?\"");
  // {TO} joins two fields, so the comparison is read after the second one, followed by a count and
  // a unit: days give 1, months 2 and years 3.
  v = ParseDateClause("{CAL} START[ {TO} ENDE[ >  30 months", 'N');
  EXPECT_TRUE(v.comparison);
  EXPECT_EQ(v.secondField, "ENDE[");
  EXPECT_EQ(v.op, " >  ");
  EXPECT_EQ(v.count, "30");
  EXPECT_EQ(v.unit, 2);
  EXPECT_EQ(ParseDateClause("{CAL} A[ {TO} B[ <  2 years", 'N').unit, 3);
  EXPECT_EQ(ParseDateClause("{CAL} A[ {TO} B[ <  2 days", 'N').unit, 1);
}

TEST(ClauseReload, Vicinity) {
  // The leading {FUZZY} concerns the first term and the Z among the options the second, so the two
  // flags are read independently.
  VicinityReloadValues v = ParseVicinityClause("{FUZZY} [Peter Meier] {VIC :5WBZ Vertrag}");
  EXPECT_TRUE(v.firstFuzzy);
  EXPECT_EQ(v.first, "Peter Meier");
  EXPECT_EQ(v.distance, "5");
  EXPECT_EQ(v.direction, 'B');
  EXPECT_EQ(v.unit, 'W');
  EXPECT_TRUE(v.secondFuzzy);
  EXPECT_EQ(v.second, "Vertrag");
  // In ":12LEAO" both digits belong to the distance, and E and A both name a direction.
  v = ParseVicinityClause("Meier {VIC :12LEAO [gut und billig]}");
  EXPECT_EQ(v.distance, "12");
  EXPECT_EQ(v.direction, 'A');  // the last one given counts
  EXPECT_EQ(v.unit, 'L');
  EXPECT_TRUE(v.output);
  EXPECT_EQ(v.second, "gut und billig");
  v = ParseVicinityClause("Meier {VIC :FS Vertrag}");
  EXPECT_TRUE(v.firstLine);
  EXPECT_EQ(v.unit, 'S');
}

TEST(ClauseReload, SortKeys) {
  int count = 0;
  // An option group applies only to the key right after it, so STADT[ has none. Brackets hold
  // together a field name with a blank in it, such as "PLZ ORT[".
  auto keys = ParseSortClause("{SORT :D NAME[ STADT[ :R9 [PLZ ORT[]}", &count);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(keys[0].options, "D");
  EXPECT_EQ(keys[0].field, "NAME[");
  EXPECT_EQ(keys[1].options, "");
  EXPECT_EQ(keys[1].field, "STADT[");
  EXPECT_EQ(keys[2].options, "R9");
  EXPECT_EQ(keys[2].field, "PLZ ORT[");
  EXPECT_EQ(keys[3].field, "");
  // Fourteen keys are written, but only ten are read and counted.
  std::string many = "{SORT";
  for (int i = 0; i < 14; ++i) many += " F" + std::to_string(i) + "[";
  many += "}";
  ParseSortClause(many, &count);
  EXPECT_EQ(count, 10);
}

}  // namespace

namespace {

TEST(BooleanList, PrefixButtons) {
  // The prefixes keep the order AND or OR, then NOT, then FUZZY, whatever the order of the clicks.
  // OR takes the place of AND, and true as second argument blocks both.
  std::string p = "";
  p = ToggleBooleanFuzzy(p);
  EXPECT_EQ(p, "{FUZZY} ");
  p = ToggleBooleanNot(p);
  EXPECT_EQ(p, "{NOT} {FUZZY} ");
  p = ToggleBooleanAnd(p, false);
  EXPECT_EQ(p, "{AND} {NOT} {FUZZY} ");
  p = ToggleBooleanFuzzy(p);
  EXPECT_EQ(p, "{AND} {NOT} ");
  p = ToggleBooleanOr(p, false);
  EXPECT_EQ(p, "{OR} {NOT} ");
  EXPECT_EQ(ToggleBooleanAnd("", true), "");
  EXPECT_EQ(ToggleBooleanOr("{NOT} ", true), "{NOT} ");
  EXPECT_EQ(ToggleBooleanNot("{OR} {NOT} {FUZZY} "), "{OR} {FUZZY} ");
  EXPECT_EQ(DropAndOrPrefix("{OR} {NOT} "), "{NOT} ");
}

TEST(BooleanList, ClauseAndLines) {
  std::vector<BooleanRow> rows = {{"", "Meier"}, {"{AND} ", "Peter M\xFCller"}};
  bool tooLong = true;
  EXPECT_EQ(BuildBooleanClause(rows, '[', false, &tooLong), "Meier {AND} [Peter M\xFCller] ");
  EXPECT_FALSE(tooLong);
  rows = {{"", "NAME["}, {"{OR} ", "A[B"}, {"{NOT} {FUZZY} ", "x"}};
  // "A[B" only contains the field character and doesn't end in it, so it gets no star.
  EXPECT_EQ(BuildBooleanClause(rows, '[', false, nullptr), "NAME[* {OR} A[B {NOT} {FUZZY} x");
  // The flag hides the star that a field name carries in the clause; without it the row is shown
  // as stored.
  EXPECT_EQ(BooleanListLine({"{AND} ", "NAME[*"}, true), "{AND} \tNAME[");
  EXPECT_EQ(BooleanListLine({"{AND} ", "NAME[*"}, false), "{AND} \tNAME[*");
  // Each row counts its prefix, its text and 4 more: 0+5+4, 5+3+4 and 14+1+4 make 40.
  EXPECT_EQ(BooleanRowsLength(rows), 5u + 4 + 5 + 3 + 4 + 14 + 1 + 4);

  // Rows that would bring the clause to 180 characters.
  std::vector<BooleanRow> many;
  // The first row takes 20 characters and every further one 41 with its blank, so the fifth would
  // bring the clause to 184.
  for (int i = 0; i < 10; ++i) many.push_back({i ? "{AND} {NOT} {FUZZY} " : "", std::string(20, 'a' + i)});
  std::string clause = BuildBooleanClause(many, '[', false, &tooLong);
  EXPECT_TRUE(tooLong);
  // The builder sets the flag and still returns a text below the limit, so callers must look at
  // the flag and not at the length.
  EXPECT_LT(clause.size(), 180u);
  std::string estimate = BuildBooleanClause(many, '[', true, &tooLong);
  EXPECT_LT(estimate.size(), 180u);
}

}  // namespace
