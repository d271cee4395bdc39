// The clause model of the query dialogs (see clause_model.h): every text
// rule of the clauses, the search-list entries and their display, without
// windows or globals.
#include "querydlg/clause_model.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Stands between the entries of SearchListRunForm, with none after the last.
constexpr char kLineSeparator = 28;
// One character less than the entry's array, so that SetSearchClause leaves a terminating zero.
constexpr std::size_t kEntryLimit = kSearchClauseSize - 1;
constexpr std::size_t kWordClauseLimit = 179;

bool StartsWith(std::string_view text, std::string_view prefix) {
  // substr shortens the count to what is there, so a text shorter than the prefix compares unequal
  // and needs no length test.
  return text.substr(0, prefix.size()) == prefix;
}

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// Gives 0 past the end, which lets callers look ahead without testing the length first.
char CharAt(std::string_view text, std::size_t i) { return i < text.size() ? text[i] : 0; }

// substr that never throws: an empty view past the end.
std::string_view Sub(std::string_view text, std::size_t pos, std::size_t n = std::string_view::npos) {
  return pos < text.size() ? text.substr(pos, n) : std::string_view();
}

std::string Cut(std::string text, std::size_t limit) {
  if (text.size() > limit) text.resize(limit);
  return text;
}

// The field character is the one that ends a field name, as in "Name[". Public functions that take
// it pass it through here first, so 0 means '['.
char OrBracket(char fieldChar) { return fieldChar ? fieldChar : '['; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The first one or two characters as a number (the second only when it is
// a digit), as the option letters of SHOW and VIC carry it; `used` gets
// how many characters were taken.
int LeadingNumber(std::string_view text, std::size_t* used) {
  if (text.empty()) {
    *used = 0;
    return 0;
  }
  // One character is taken even when it is no digit: "12W" gives 12 with two taken, "5L" gives 5
  // with one, but "W" gives 0 and the W is used up. Callers that need that letter must test for it
  // before.
  std::size_t n = IsDigit(CharAt(text, 1)) ? 2 : 1;
  *used = n;
  return std::atoi(std::string(text.substr(0, n)).c_str());
}

}  // namespace

// --- Connectors ----------------------------------------------------------------

Connector ConnectorOf(std::string_view entry) {
  // Two characters identify a connector. NOT is looked for right behind it, at 6 after "{AND} "
  // and at 5 after "{OR} ", so "{AND} {NOT} Haus" is AndNot.
  if (StartsWith(entry, "{A")) return Sub(entry, 6, 2) == "{N" ? Connector::AndNot : Connector::And;
  if (StartsWith(entry, "{O")) return Sub(entry, 5, 2) == "{N" ? Connector::OrNot : Connector::Or;
  if (StartsWith(entry, "{N")) return Connector::Not;
  return Connector::None;
}

// The texts include their closing blank, and their lengths (6, 5, 6, 12 and 11) are what other
// functions cut from the front of an entry. Changing a text therefore changes where entries are
// split.
std::string_view ConnectorText(Connector connector) {
  switch (connector) {
    case Connector::And: return "{AND} ";
    case Connector::Or: return "{OR} ";
    case Connector::Not: return "{NOT} ";
    case Connector::AndNot: return "{AND} {NOT} ";
    case Connector::OrNot: return "{OR} {NOT} ";
    case Connector::None: break;
  }
  return "";
}

std::size_t FindComparisonOperator(std::string_view text) {
  // npos is the largest value of its type, so it serves as the start for the minimum and is also
  // the result when no operator occurs.
  std::size_t best = std::string_view::npos;
  for (std::string_view op : kComparisonOperators) best = std::min(best, text.find(op));
  return best;
}

// The order of the tests decides. The narrow " {VIC :" comes before the general " {VIC ", with the
// " {VIC :T" form left to InField, and Date comes before Numeric because a date condition holds a
// comparison operator as well.
ClauseKind ClassifyClause(std::string_view entry) {
  if (Contains(entry, " {VIC :") && !Contains(entry, " {VIC :T")) return ClauseKind::Vicinity;
  if (Contains(entry, " {VIC ") || Contains(entry, "{COU} ")) return ClauseKind::InField;
  if (Contains(entry, "{CAL} ")) return ClauseKind::Date;
  if (StartsWith(entry, "\"\"")) return ClauseKind::Prompt;
  if (FindComparisonOperator(entry) != std::string_view::npos) return ClauseKind::Numeric;
  return ClauseKind::Word;
}

bool IsOptionEntry(std::string_view entry) {
  return Contains(entry, "{TALLY}") || Contains(entry, "{DELETE}") || Contains(entry, "{SORT");
}

SplitEntry SplitClauseText(std::string_view entry) {
  // An entry may end in the middle of its connector, since two characters are enough to recognise
  // one; the minimum keeps the cut inside the text. "{OR} Haus" splits into "{OR} " and "Haus".
  std::size_t n = std::min(ConnectorText(ConnectorOf(entry)).size(), entry.size());
  SplitEntry split;
  split.connector = std::string(entry.substr(0, n));
  split.body = Cut(std::string(entry.substr(n)), 255);
  return split;
}

// A NOT behind the connector survives: "{AND} {NOT} Haus" becomes "{NOT} Haus". This is how an
// entry that moves to the front loses its link to a predecessor.
std::string DropAndOrPrefix(std::string_view entry) {
  if (StartsWith(entry, "{A")) return std::string(entry.substr(std::min<std::size_t>(6, entry.size())));
  if (StartsWith(entry, "{O")) return std::string(entry.substr(std::min<std::size_t>(5, entry.size())));
  return std::string(entry);
}

namespace {

// `mine` ("{AND} " or "{OR} ") in front of a later entry, or taken away
// when the entry has it already; the other connector gives way to it. An
// entry is known by the first two characters of its connector.
std::string ToggleConnectorWord(std::string_view entry, bool first, std::string_view mine,
                                std::string_view other) {
  // The first entry comes back unchanged, as it has nothing to be joined to. For a later one,
  // asking for AND turns "{OR} Haus" into "{AND} Haus", and asking again gives "Haus".
  if (first) return std::string(entry);
  if (StartsWith(entry, mine.substr(0, 2))) return std::string(entry.substr(std::min(mine.size(), entry.size())));
  std::string rest(entry);
  if (StartsWith(rest, other.substr(0, 2))) rest.erase(0, std::min(other.size(), rest.size()));
  return Cut(std::string(mine) + rest, kEntryLimit);
}

}  // namespace

std::string ToggleAndConnector(std::string_view entry, bool first) {
  return ToggleConnectorWord(entry, first, "{AND} ", "{OR} ");
}

std::string ToggleOrConnector(std::string_view entry, bool first) {
  return ToggleConnectorWord(entry, first, "{OR} ", "{AND} ");
}

// NOT belongs between the connector and the body, so the entry is taken apart and put together
// again: "{AND} Haus" becomes "{AND} {NOT} Haus" and back. The cases that add a word are cut to
// the entry limit; those that remove one need no cut.
std::string ToggleNotConnector(std::string_view entry) {
  Connector c = ConnectorOf(entry);
  std::string body(entry.substr(std::min(ConnectorText(c).size(), entry.size())));
  switch (c) {
    case Connector::Not: return body;
    case Connector::AndNot: return "{AND} " + body;
    case Connector::And: return Cut("{AND} {NOT} " + body, kEntryLimit);
    case Connector::OrNot: return "{OR} " + body;
    case Connector::Or: return Cut("{OR} {NOT} " + body, kEntryLimit);
    case Connector::None: break;
  }
  return Cut("{NOT} " + body, kEntryLimit);
}

// --- Display text --------------------------------------------------------------

namespace {

// The display text being built; FormatConnectorPrefix's part.
struct DisplayBuilder {
  std::string out;
  // What is still to be shown: a view into the caller's entry, shortened from the front as parts
  // are written to `out`. The entry must outlive the builder.
  std::string_view rest;

  // The connector is shown as it is written in the entry. Each formatter calls this first, since
  // the tests that follow look at the front of the clause itself.
  void ConnectorWords() {
    std::size_t n = std::min(ConnectorText(ConnectorOf(rest)).size(), rest.size());
    out += rest.substr(0, n);
    rest.remove_prefix(n);
  }
  void Skip(std::size_t n) { rest.remove_prefix(std::min(n, rest.size())); }
};

// A term of a vicinity or in-field clause at the front of `text`: a prompt
// as "Abfrage: ", a phrase between quotes without its brackets, or a word
// up to the next blank between quotes.
void FirstTerm(DisplayBuilder& b) {
  std::string_view r = b.rest;
  if (StartsWith(r, "\"")) {
    b.out += "Abfrage: ";
    // A prompt opens with two quotes, so the closing one is searched from index 2, or the second
    // opening quote would be taken for it. For ""Name" it is found at 6, and seven characters are
    // skipped.
    std::size_t from = StartsWith(r, "\"\"") ? 2 : 1;
    std::size_t close = r.find('"', from);
    b.Skip(close == std::string_view::npos ? r.size() : close + 1);
    return;
  }
  if (StartsWith(r, "[")) {
    std::size_t close = r.find(']');
    // Without a closing bracket the phrase runs to the end of the text.
    std::size_t end = close == std::string_view::npos ? r.size() : close;
    b.out += '"';
    b.out += r.substr(1, end - 1);
    b.out += '"';
    b.Skip(end + 1);
    return;
  }
  std::size_t end = std::min(r.find(' '), r.size());
  b.out += '"';
  b.out += r.substr(0, end);
  b.out += '"';
  b.Skip(end);
}

// The clause is read from left to right: first term, " {VIC ", option letters, second term. "Haus
// {VIC :5WA Hof}" gives "Haus" in quotes, " in ", 5, the plural for words, "nach " and "Hof" in
// quotes.
void FormatVicinity(DisplayBuilder& b, char fieldChar) {
  b.ConnectorWords();
  if (StartsWith(b.rest, "{F")) {
    b.out += "Fuzzy ";
    // Eight characters are the length of "{FUZZY} ".
    b.Skip(8);
  }
  FirstTerm(b);
  b.out += " in ";
  std::size_t vic = b.rest.find(" {VIC ");
  b.Skip(vic == std::string_view::npos ? b.rest.size() : vic + 6);

  bool firstLine = false, fuzzy = false, output = false;
  int number = 0;
  if (StartsWith(b.rest, ":")) {
    b.Skip(1);
    std::size_t blank = std::min(b.rest.find(' '), b.rest.find('}'));
    std::string_view options = b.rest.substr(0, std::min(blank, b.rest.size()));
    std::string_view letters = options;
    if (StartsWith(options, "F")) {
      firstLine = true;
      b.out += "1.";
      letters.remove_prefix(1);
    } else if (!StartsWith(options, "Z")) {
      // LeadingNumber takes a character even when there is no digit. Options that start with Z go
      // round it, so that the loop below still sees the Z.
      std::size_t used = 0;
      number = LeadingNumber(options, &used);
      if (number > 0) b.out += std::to_string(number);
      letters.remove_prefix(used);
    }
    bool plural = number > 1;
    for (char c : letters) {
      switch (c) {
        case 'A': b.out += "nach "; break;
        case 'B': b.out += "vor "; break;
        case 'E': b.out += "auf einer Seite von "; break;
        case 'L': b.out += plural ? " Zeilen " : " Zeile "; break;
        case 'P': b.out += plural ? " Abs\xE4tze " : " Absatz "; break;
        case 'S': b.out += plural ? " S\xE4tze " : " Satz "; break;
        case 'W': b.out += plural ? " W\xF6rter " : " Wort "; break;
        case 'Z':
          fuzzy = true;
          b.out += "Fuzzy ";
          break;
        case ']': b.out += "lang "; break;
        case 'O': output = true; break;
        default: break;
      }
    }
    bool secondLastT = options.size() >= 2 && options[options.size() - 2] == 'T';
    // "beinhaltet" is the wording for options without a number; a first-unit form, a fuzzy mark or
    // a T as the last letter but one suppresses it.
    if (number == 0 && !secondLastT && !firstLine && !fuzzy) b.out += "beinhaltet ";
    // The first-unit form has no second term to show, so the text ends after the unit, as in "1.
    // Zeile ".
    if (firstLine) return;
    b.Skip(options.size());
    if (StartsWith(b.rest, " ")) b.Skip(1);
  } else {
    b.out += "beinhaltet ";
  }

  std::string_view r = b.rest;
  if (StartsWith(r, "[")) {
    std::size_t close = r.find(']');
    std::size_t end = close == std::string_view::npos ? r.size() : close;
    b.out += '"';
    b.out += r.substr(1, end - 1);
    b.out += '"';
  } else if (StartsWith(r, "\"")) {
    b.out += "Abfrage: ";
  } else {
    std::size_t close = std::min(r.find('}'), r.size());
    std::string_view term = r.substr(0, close);
    // A term that contains the field character is shown as the field name up to and including it,
    // without quotes: "Name[abc" appears as "Name[".
    std::size_t field = term.find(fieldChar);
    if (field != std::string_view::npos) {
      b.out += term.substr(0, field + 1);
    } else {
      b.out += '"';
      b.out += term;
      // A term that already ends in a quote does not get a second one.
      if (term.empty() || term.back() != '"') b.out += '"';
    }
  }
  if (output) b.out += " Ausgabe";
}

// A date condition after "{CAL} ": "[] " as "Heute ", a prompt as
// "Abfrage: ", a second "{CAL} " as " {AND} ".
void FormatDate(DisplayBuilder& b) {
  b.ConnectorWords();
  b.out += "Datum: ";
  std::size_t cal = b.rest.find("{CAL} ");
  b.Skip(cal == std::string_view::npos ? b.rest.size() : cal + 6);
  std::string_view r = b.rest;
  std::size_t i = 0;
  while (i < r.size()) {
    // The special forms are tried at each position and any other character is copied. "{CAL}
    // Datum[ >= [] " becomes "Datum: Datum[ >= Heute "; a "[]" without its blank is copied as it
    // stands.
    std::string_view at = r.substr(i);
    if (StartsWith(at, "[] ")) {
      b.out += "Heute ";
      i += 3;
    } else if (StartsWith(at, "\"\"")) {
      b.out += "Abfrage: ";
      std::size_t close = at.find('"', 2);
      i += close == std::string_view::npos ? at.size() : close + 1;
    } else if (StartsWith(at, "{CAL} ")) {
      b.out += " {AND} ";
      i += 6;
    } else {
      b.out += r[i++];
    }
  }
}

void FormatNumeric(DisplayBuilder& b) {
  b.ConnectorWords();
  b.out += "Numerisch: ";
  std::size_t prompt = b.rest.find("\"\"");
  if (prompt == std::string_view::npos) {
    b.out += b.rest;
  } else {
    // Shows what stands before the prompt's first quote and then the word for a prompt, leaving
    // out its text: Preis[ >= ""Betrag" gives "Numerisch: Preis[ >= Abfrage: ".
    b.out += b.rest.substr(0, b.rest.find('"'));
    b.out += "Abfrage: ";
  }
}

void FormatCount(DisplayBuilder& b) {
  b.ConnectorWords();
  std::size_t cou = b.rest.find("{COU} ");
  std::string_view r = b.rest.substr(cou == std::string_view::npos ? 0 : cou + 6);
  std::size_t blank = r.find(' ');
  // The blank is kept with the field, so the character right behind it is the start of the
  // operator. For "Name[ = 0" that is '=', shown as "Nichts in Name[ "; any other character gives
  // "Etwas".
  std::string_view field = r.substr(0, blank == std::string_view::npos ? r.size() : blank + 1);
  char after = CharAt(r, field.size());
  b.out += after == '=' ? "Nichts" : "Etwas";
  b.out += " in ";
  b.out += field;
}

void FormatWord(DisplayBuilder& b, char fieldChar) {
  b.ConnectorWords();
  if (StartsWith(b.rest, "{")) {
    b.out += "Fuzzy ";
    // After the connector a brace is taken to open "{FUZZY} ", whose eight characters are skipped.
    b.Skip(8);
  }
  b.out += "Suche: \"";
  std::string_view r = b.rest;
  std::string shown;
  if (StartsWith(r, "[")) {
    std::size_t close = r.find(']');
    shown = std::string(r.substr(1, (close == std::string_view::npos ? r.size() : close) - 1));
  } else {
    shown = std::string(r.substr(0, std::min(r.find(' '), r.size())));
  }
  // Hides the star that BuildWordClause adds to a bare field name: "Name[*" is shown as "Name[",
  // while "Haus*" keeps its star.
  if (shown.size() >= 2 && shown.back() == '*' && shown[shown.size() - 2] == fieldChar) shown.pop_back();
  b.out += shown;
  b.out += '"';
}

}  // namespace

// The first matching form wins. Dates are tested before the comparison operators because they
// contain one too. A tally entry yields the flag with an empty text, so the caller has to look at
// both.
ClauseDisplay FormatClauseText(std::string_view entry, char fieldChar) {
  fieldChar = OrBracket(fieldChar);
  DisplayBuilder b{{}, entry};
  ClauseDisplay display;
  if (Contains(entry, " {VIC ")) {
    FormatVicinity(b, fieldChar);
  } else if (StartsWith(entry, "\"\"")) {
    b.out = "Abfrage: ";
    // Dropping one of the two opening quotes leaves the prompt in a normal pair: ""Name" is shown
    // as Abfrage: "Name".
    b.out += entry.substr(1);
  } else if (Contains(entry, "{CAL} ")) {
    FormatDate(b);
  } else if (FindComparisonOperator(entry) != std::string_view::npos) {
    FormatNumeric(b);
  } else if (Contains(entry, "{TALLY}")) {
    display.tally = true;
  } else if (Contains(entry, "{COU} ")) {
    FormatCount(b);
  } else {
    FormatWord(b, fieldChar);
  }
  display.text = Cut(std::move(b.out), kEntryLimit);
  return display;
}

// --- The list's forms and operations ---------------------------------------------

std::string_view ClauseOf(const SearchClauseText& entry) {
  // The view points into the entry's own array and must not be used after the entry changes.
  // strnlen stops at the array's end even if no zero is found.
  return std::string_view(entry.data(), strnlen(entry.data(), entry.size()));
}

void SetSearchClause(SearchClauseText& entry, std::string_view text) {
  // Clearing comes first, so the text must not be a view of this same entry. With at most
  // kEntryLimit characters copied, the last byte stays zero; longer text is cut without notice.
  entry.fill(0);
  std::size_t n = std::min(text.size(), kEntryLimit);
  std::memcpy(entry.data(), text.data(), n);
}

int SearchListCount(const SearchListTable& list) {
  int n = 0;
  while (n < kSearchListEntries && list[n][0] != 0) ++n;
  return n;
}

std::string SearchListRunForm(const SearchListTable& list, const PromptAnswerer& ask) {
  std::string out;
  const int n = SearchListCount(list);
  for (int i = 0; i < n; ++i) {
    std::string_view entry = ClauseOf(list[i]);
    if (StartsWith(entry, "\"\"")) {
      std::string_view prompt = entry.substr(2);
      // The prompt handed to `ask` is the text between the two opening quotes and the closing one,
      // or the rest if that is missing.
      prompt = prompt.substr(0, std::min(prompt.find('"'), prompt.size()));
      if (ask) {
        // An unanswered prompt adds nothing, but its separator is still written. With the second
        // of three entries unanswered, two separators stand side by side and the third entry keeps
        // its place.
        if (std::optional<std::string> answer = ask(prompt)) out += *answer;
      }
    } else {
      out += entry;
    }
    if (i + 1 < n) out += kLineSeparator;
  }
  return out;
}

namespace {

// The entries in use, each followed by `after`.
std::string JoinedEntries(const SearchListTable& list, std::string_view after) {
  std::string out;
  for (int i = 0, n = SearchListCount(list); i < n; ++i) {
    out += ClauseOf(list[i]);
    out += after;
  }
  return out;
}

}  // namespace

std::string SearchListCountForm(const SearchListTable& list) { return JoinedEntries(list, " "); }

std::string SearchListCommandText(const SearchListTable& list) { return JoinedEntries(list, "\n"); }

std::string SearchListStoredForm(const SearchListTable& list) { return JoinedEntries(list, "\r\n"); }

SearchListTable ParseSearchListStored(std::string_view text) {
  SearchListTable list{};
  int n = 0;
  while (!text.empty() && n < kSearchListEntries) {
    // Either character ends a line, so "\r\n" produces an empty line between the two, which the
    // test below drops. Blank lines in the stored text vanish the same way, and entries beyond
    // kSearchListEntries are ignored.
    std::size_t end = text.find_first_of("\r\n");
    std::string_view line = text.substr(0, std::min(end, text.size()));
    text.remove_prefix(std::min(end == std::string_view::npos ? text.size() : end + 1, text.size()));
    if (!line.empty()) SetSearchClause(list[n++], line);
  }
  return list;
}

bool InsertSearchClause(SearchListTable& list, int at, std::string_view text) {
  const int n = SearchListCount(list);
  // at equal to the count appends. A larger index would leave an empty entry in between, and the
  // count would end there.
  if (n >= kSearchListEntries || at < 0 || at > n) return false;
  // Runs from the back, so that no entry is overwritten before it has been copied.
  for (int i = n; i > at; --i) list[i] = list[i - 1];
  SetSearchClause(list[at], text);
  return true;
}

void RemoveSearchClause(SearchListTable& list, int at) {
  const int n = SearchListCount(list);
  if (at < 0 || at >= n) return;
  for (int i = at; i + 1 < n; ++i) list[i] = list[i + 1];
  // The last entry has been copied one place forward or is the removed one; clearing it keeps the
  // count right.
  list[n - 1].fill(0);
}

// `to` is the index the entry has after the move: of A B C D, moving 0 to 2 gives B C A D. A
// target out of range is brought to the nearest end, while a bad `from` changes nothing.
void MoveSearchClause(SearchListTable& list, int from, int to) {
  const int n = SearchListCount(list);
  if (from < 0 || from >= n) return;
  to = std::clamp(to, 0, n - 1);
  // A copy is needed because RemoveSearchClause overwrites the storage that ClauseOf points to.
  std::string moved(ClauseOf(list[from]));
  RemoveSearchClause(list, from);
  InsertSearchClause(list, to, moved);
  // Any move can put another entry first, and that entry must not start with AND or OR.
  if (list[0][0]) SetSearchClause(list[0], DropAndOrPrefix(ClauseOf(list[0])));
}

// --- Word and count-words clauses -------------------------------------------------

std::string TrimTrailingBlanks(std::string_view text) {
  std::size_t n = text.size();
  while (n > 0 && text[n - 1] == ' ') --n;
  return std::string(text.substr(0, n));
}

std::string BuildWordClause(std::string_view typed, bool fuzzy, char fieldChar) {
  fieldChar = OrBracket(fieldChar);
  std::string text = TrimTrailingBlanks(typed.substr(0, std::min<std::size_t>(typed.size(), 169)));
  std::string clause = fuzzy ? "{FUZZY} " : "";
  // A blank inside the trimmed text makes it a phrase, which needs brackets; those already typed
  // are not doubled. "alte Stadt " with fuzzy on gives "{FUZZY} [alte Stadt] ".
  if (text.find(' ') != std::string::npos) {
    if (text.front() != '[') clause += '[';
    clause += text;
    if (text.back() != ']') clause += "] ";
  } else {
    clause += text;
    // A field name with nothing behind it gets a star: "Name[" becomes "Name[*". FormatWord hides
    // that star again.
    if (!text.empty() && text.back() == fieldChar) clause += '*';
  }
  return Cut(std::move(clause), kWordClauseLimit);
}

std::string BuildWordCountQuery(std::string_view typed, bool fuzzy, char fieldChar) {
  fieldChar = OrBracket(fieldChar);
  // An empty result means that there is nothing to count: fuzzy is on, or the text is empty or
  // consists of blanks.
  if (fuzzy || typed.empty()) return "";
  std::string text = TrimTrailingBlanks(typed.substr(0, std::min<std::size_t>(typed.size(), 169)));
  if (text.empty()) return "";
  if (text.find(' ') != std::string::npos) return "[" + text + "] ";
  if (text.back() == fieldChar) text += '*';
  return text;
}

WordClauseValues ParseWordClause(std::string_view clause) {
  WordClauseValues values;
  // Everything up to the first blank is dropped as the fuzzy word. Brackets and star stay in the
  // text, and BuildWordClause accepts them without adding a second pair or star.
  if (StartsWith(clause, "{FU")) {
    std::size_t blank = clause.find(' ');
    clause.remove_prefix(blank == std::string_view::npos ? clause.size() : blank + 1);
    values.fuzzy = true;
  }
  values.text = std::string(clause);
  return values;
}

// A phrase counted by documents comes out as "{OCCURS :D [alte Stadt]}", a single word without
// brackets. ParseCountWordsClause relies on exactly these positions.
std::string BuildCountWordsClause(std::string_view typed, bool documents) {
  std::string text = TrimTrailingBlanks(typed.substr(0, std::min<std::size_t>(typed.size(), 169)));
  std::string clause = "{OCCURS ";
  if (documents) clause += ":D ";
  if (text.find(' ') != std::string::npos) {
    clause += "[" + text + "]";
  } else {
    clause += text;
  }
  clause += "}";
  return clause;
}

CountWordsValues ParseCountWordsClause(std::string_view clause) {
  CountWordsValues values;
  // Eight is the length of "{OCCURS " and the three below that of ":D ". Shorter input leaves an
  // empty text instead of failing.
  std::string_view r = clause.substr(std::min<std::size_t>(8, clause.size()));
  if (StartsWith(r, ":D")) {
    values.documents = true;
    r.remove_prefix(std::min<std::size_t>(3, r.size()));
  }
  if (StartsWith(r, "[")) {
    r.remove_prefix(1);
    values.text = std::string(r.substr(0, std::min(r.find(']'), r.size())));
  } else {
    values.text = std::string(r.substr(0, std::min(r.find('}'), r.size())));
  }
  return values;
}

// --- Numeric clauses ----------------------------------------------------------------

bool IsNumericValueText(std::string_view value) {
  for (std::size_t i = 0; i < value.size(); ++i) {
    char c = value[i];
    if (IsDigit(c) || c == '.' || c == ',') continue;
    // A sign is accepted in first place only. An empty text or a lone sign passes too, and
    // NormaliseNumericValue turns either into 0.
    if (i == 0 && (c == '+' || c == '-')) continue;
    return false;
  }
  return true;
}

std::string NormaliseNumericValue(std::string_view value, char decimalChar, char thousandsChar) {
  std::string text;
  for (char c : value) {
    // Thousands marks must go before the comma is turned into a point. With '.' as the mark,
    // "1.234,5" becomes "1234.5" for strtod.
    if (thousandsChar && c == thousandsChar) continue;
    text += c == ',' ? '.' : c;
  }
  double number = std::strtod(text.c_str(), nullptr);
  // Infinity and NaN have no digits to lay out below, so they count as 0.
  if (!std::isfinite(number)) number = 0;
  // Fourteen significant digits, written in fixed-point form so that small
  // and large values keep their digits; trailing zeros of the fraction
  // dropped.
  char buffer[64];
  // One digit before the point and thirteen after it make fourteen. 1234.5 gives
  // "1.2345000000000e+03", from which the digits and the exponent 3 are taken separately.
  std::snprintf(buffer, sizeof buffer, "%.13e", number);
  std::string_view e(buffer);
  bool negative = !e.empty() && e.front() == '-';
  if (negative) e.remove_prefix(1);
  std::size_t mark = e.find('e');
  std::string digits;
  for (char c : e.substr(0, mark)) {
    if (IsDigit(c)) digits += c;
  }
  int exponent = mark == std::string_view::npos ? 0 : std::atoi(std::string(e.substr(mark + 1)).c_str());
  std::string out;
  if (number == 0) {
    out = "0";
  } else if (exponent < 0) {
    // For 0.05 the exponent is -2, so one zero goes between "0." and the digits.
    out = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  } else if (static_cast<std::size_t>(exponent) + 1 >= digits.size()) {
    // The number is whole and at least as long as the digits kept, so zeros fill it up: 1e15 needs
    // 16 places and gets two zeros behind its fourteen digits.
    out = digits + std::string(static_cast<std::size_t>(exponent) + 1 - digits.size(), '0');
  } else {
    // The point goes behind exponent + 1 digits: for 1234.5 that is "1234", a point and
    // "5000000000", which the trimming below shortens to "1234.5".
    out = digits.substr(0, exponent + 1) + "." + digits.substr(exponent + 1);
  }
  // Zeros are trimmed only behind a point; in a whole number such as 1000000000000000 they are
  // part of the value.
  if (out.find('.') != std::string::npos) {
    while (!out.empty() && out.back() == '0') out.pop_back();
    if (!out.empty() && out.back() == '.') out.pop_back();
  }
  if (negative && out != "0") out = "-" + out;
  if (out == "-0") out = "0";
  // The decimal character is put in last because the steps above look for '.'.
  for (char& c : out) {
    if (c == '.') c = decimalChar ? decimalChar : '.';
  }
  return out;
}

std::string BuildNumericClause(std::string_view field, std::string_view op, std::string_view value) {
  return Cut(std::string(field) + std::string(op) + std::string(value), 255);
}

NumericClauseValues ParseNumericClause(std::string_view clause, char fieldChar) {
  fieldChar = OrBracket(fieldChar);
  NumericClauseValues values;
  // The field ends where the field character, a blank and a comparison sign follow one another, so
  // a bracket elsewhere in the name does not end it. Stopping two short of the end keeps the
  // look-ahead inside the text.
  for (std::size_t i = 0; i + 2 < clause.size(); ++i) {
    char next = clause[i + 2];
    if (clause[i] != fieldChar || clause[i + 1] != ' ' || (next != '<' && next != '>' && next != '='))
      continue;
    values.found = true;
    values.field = std::string(clause.substr(0, i + 1));
    // The operator takes four characters with its blanks. "Preis[ >= 100" splits into "Preis[", "
    // >= " and "100"; BuildNumericClause joins the parts without adding anything, so its `op` must
    // have that width.
    values.op = std::string(clause.substr(i + 1, 4));
    values.value = std::string(clause.substr(std::min(i + 5, clause.size())));
    if (StartsWith(values.value, "\"\"")) {
      // A prompt is not a number, so 0 takes its place, and the flag tells the caller that the
      // clause had one.
      values.value = "0";
      values.promptReplaced = true;
    }
    break;
  }
  return values;
}

// --- Show clauses -------------------------------------------------------------------

std::string BuildShowClause(const ShowValues& v) {
  std::string clause = v.allHits ? "{ALL} " : "{FIR} ";
  clause += v.reformat ? "{STR} " : "{IMA} ";
  clause += "{SHOW :";
  clause += v.firstUnit ? std::string("F") : v.count;
  clause += v.unit;
  // The first-unit form ends after the unit, as in "{FIR} {IMA} {SHOW :FL}". Otherwise direction,
  // fuzzy mark and word follow: "{ALL} {IMA} {SHOW :3LA Haus}".
  if (!v.firstUnit) {
    switch (v.direction) {
      case ShowDirection::Before: clause += 'B'; break;
      case ShowDirection::Either: clause += 'E'; break;
      case ShowDirection::After: clause += 'A'; break;
      case ShowDirection::Contains: break;
    }
    if (v.fuzzy) clause += 'Z';
    clause += ' ';
    if (v.word.find(' ') != std::string::npos) {
      clause += "[" + v.word + "]";
    } else {
      clause += v.word;
    }
  }
  clause += "}";
  return Cut(std::move(clause), 255);
}

ShowValues ParseShowClause(std::string_view clause) {
  ShowValues v;
  v.allHits = Contains(clause, "{ALL}");
  v.reformat = Contains(clause, "{STR}");
  std::size_t at = clause.find("{SHOW :");
  if (at == std::string_view::npos) return v;
  std::string_view r = clause.substr(at + 7);
  std::size_t end = std::min({r.find(' '), r.find('}'), r.size()});
  std::string_view options = r.substr(0, end);
  std::string count;
  // Contains is written without a letter, so it is assumed until one of A, B or E turns up.
  v.direction = ShowDirection::Contains;
  for (char c : options) {
    switch (c) {
      case 'F': v.firstUnit = true; break;
      case 'A': v.direction = ShowDirection::After; break;
      case 'B': v.direction = ShowDirection::Before; break;
      case 'E': v.direction = ShowDirection::Either; break;
      case 'L': case 'P': case 'S': case 'W': v.unit = c; break;
      case 'Z': v.fuzzy = true; break;
      default:
        // A third digit and unknown letters are passed over.
        if (IsDigit(c) && count.size() < 2) count += c;
        break;
    }
  }
  // The first-unit form carries no direction, so After is set in its place. For the other forms a
  // count of 0 overrides whatever direction letter was read.
  if (v.firstUnit) v.direction = ShowDirection::After;
  v.count = count.empty() ? "1" : count;
  if (!v.firstUnit && std::atoi(v.count.c_str()) == 0) v.direction = ShowDirection::Contains;
  if (end < r.size() && r[end] == ' ') {
    std::string_view word = r.substr(end + 1);
    if (StartsWith(word, "[")) {
      word.remove_prefix(1);
      word = word.substr(0, std::min(word.find(']'), word.size()));
    } else {
      // The last brace closes the clause, so a brace inside the word is kept.
      word = word.substr(0, std::min(word.rfind('}'), word.size()));
    }
    v.word = std::string(word);
  }
  return v;
}

// --- Reload ---------------------------------------------------------------------------

ReloadTarget ReloadTargetOf(std::string_view body) {
  // Dates are tested first, since their operators would otherwise make them Numeric. The body is
  // expected without its connector: the prompt test looks at its very first character.
  if (Contains(body, "{CAL} ")) return ReloadTarget::Date;
  if (Contains(body, " {VIC :") && !Contains(body, " {VIC :T")) return ReloadTarget::Vicinity;
  if (Contains(body, " {VIC ") || Contains(body, "{COU} ")) return ReloadTarget::InField;
  if (StartsWith(body, "\"")) return ReloadTarget::Prompt;
  if (FindComparisonOperator(body) != std::string_view::npos) return ReloadTarget::Numeric;
  if (Contains(body, "{SORT")) return ReloadTarget::Sort;
  if (Contains(body, "{TALLY}")) return ReloadTarget::Tally;
  if (Contains(body, "{DELETE}")) return ReloadTarget::Delete;
  return ReloadTarget::Word;
}

namespace {

int MonthFromName(std::string_view name) {
  // CharAt gives 0 for a missing letter, so short names match no rule that needs it. The cast to
  // unsigned char keeps toupper defined for umlauts.
  auto up = [&](std::size_t i) { return static_cast<char>(std::toupper(static_cast<unsigned char>(CharAt(name, i)))); };
  char a = up(0), b = up(1), c = up(2);
  if (a == 'J' && b == 'A') return 1;
  if (a == 'F') return 2;
  // For M the third letter decides and the second is not looked at, so "March" and "M\xE4rz" both
  // give 3.
  if (a == 'M' && c == 'R') return 3;
  if (a == 'A' && b == 'P') return 4;
  if (a == 'M' && c == 'Y') return 5;
  if (a == 'J' && b == 'U' && c == 'N') return 6;
  if (a == 'J' && b == 'U' && c == 'L') return 7;
  if (a == 'A' && b == 'U') return 8;
  if (a == 'S') return 9;
  if (a == 'O') return 10;
  if (a == 'N') return 11;
  if (a == 'D') return 12;
  return 0;
}

// One date at the front of `r` (after an operator): today, a prompt, or a
// day, month and year. `r` is moved past it.
DateReloadValue ParseDateValue(std::string_view& r, char dateCode) {
  DateReloadValue value;
  if (StartsWith(r, "[]")) {
    value.kind = DateReloadValue::Kind::Today;
    // The blank is put in even when the clause ends right after "[]", so the text has the same
    // form in either case.
    value.text = "[] ";
    r.remove_prefix(std::min<std::size_t>(3, r.size()));
    return value;
  }
  if (StartsWith(r, "\"\"")) {
    std::size_t close = r.find('"', 2);
    std::size_t end = close == std::string_view::npos ? r.size() : close + 1;
    value.kind = DateReloadValue::Kind::Prompt;
    value.text = std::string(r.substr(0, end));
    r.remove_prefix(end);
    return value;
  }
  // A date may contain blanks, so it ends at a blank followed by a brace, where a second "{CAL} "
  // would start.
  std::size_t end = std::min(r.find(" {"), r.size());
  std::string_view date = r.substr(0, end);
  value.text = std::string(date);
  r.remove_prefix(end);
  while (!date.empty() && date.back() == ' ') date.remove_suffix(1);

  // Numbers and at most one month name, in the order written.
  std::vector<int> numbers;
  int month = 0;
  std::size_t i = 0;
  while (i < date.size()) {
    if (IsDigit(date[i])) {
      int n = 0;
      std::size_t digits = 0;
      while (i < date.size() && IsDigit(date[i])) {
        // Eight digits fit an int; further ones are passed over, so a long run of digits cannot
        // overflow.
        if (digits++ < 8) n = n * 10 + (date[i] - '0');
        ++i;
      }
      numbers.push_back(n);
    } else if (std::isalpha(static_cast<unsigned char>(date[i])) || static_cast<unsigned char>(date[i]) > 127) {
      std::size_t from = i;
      while (i < date.size() && (std::isalpha(static_cast<unsigned char>(date[i])) ||
                                 static_cast<unsigned char>(date[i]) > 127))
        ++i;
      if (!month) month = MonthFromName(date.substr(from, i - from));
    } else {
      ++i;
    }
  }
  // With a month name the order is clear: the first number is the day and the second, if there is
  // one, the year. "12 March 1999" and "March 12, 1999" give the same date.
  if (month && !numbers.empty()) {
    value.kind = DateReloadValue::Kind::Numbers;
    value.day = numbers[0];
    value.month = month;
    if (numbers.size() > 1) value.year = numbers[1];
    return value;
  }
  // Too few numbers for a date: the written text is all that is returned.
  if (numbers.size() < 3) return value;
  int a = numbers[0], b = numbers[1], c = numbers[2];
  value.kind = DateReloadValue::Kind::Numbers;
  value.year = c;
  // Both could be a month, as in 4/5/1999, so the date code settles the order; with a code in
  // neither group day and month stay unset. Otherwise the values decide: 1999-12-25 starts with a
  // year, 12/25/1999 with a month and 25/12/1999 with a day.
  if (a <= 12 && b <= 12) {
    // strchr also finds the terminating zero, so a date code of 0 would match without the second
    // test.
    if (std::strchr("ACFLNS", dateCode) && dateCode) {
      value.month = a;
      value.day = b;
    } else if (std::strchr("BDEGMR", dateCode) && dateCode) {
      value.day = a;
      value.month = b;
    }
  } else if (a > 31) {
    value.year = a;
    value.month = b;
    value.day = c;
  } else if (a <= 12) {
    value.month = a;
    value.day = b;
  } else {
    value.day = a;
    value.month = b;
  }
  return value;
}

// Operators are four characters wide with their blanks, like " >= ". A text that ends early gives
// a shorter operator and leaves `r` empty.
std::string TakeOperator(std::string_view& r) {
  std::string op(r.substr(0, 4));
  r.remove_prefix(std::min<std::size_t>(4, r.size()));
  return op;
}

}  // namespace

DateReloadValues ParseDateClause(std::string_view body, char dateCode) {
  DateReloadValues v;
  std::size_t cal = body.find("{CAL} ");
  if (cal == std::string_view::npos) return v;
  std::string_view r = body.substr(cal + 6);
  std::size_t blank = std::min(r.find(' '), r.size());
  v.field = std::string(r.substr(0, blank));
  r.remove_prefix(blank);
  // The form that compares two fields: "{CAL} Start[ {TO} Ende[ >= 30 d" gives the fields "Start["
  // and "Ende[", the operator " >= ", the count "30" and unit 1.
  if (StartsWith(r, " {TO} ")) {
    v.comparison = true;
    r.remove_prefix(6);
    if (StartsWith(r, "\"\"")) {
      // A prompt may contain blanks, so it runs to its closing quote rather than to the next
      // blank.
      std::size_t close = r.find('"', 2);
      std::size_t end = close == std::string_view::npos ? r.size() : close + 1;
      v.secondField = std::string(r.substr(0, end));
      r.remove_prefix(end);
    } else {
      std::size_t end = std::min(r.find(' '), r.size());
      v.secondField = std::string(r.substr(0, end));
      r.remove_prefix(end);
    }
    v.op = TakeOperator(r);
    std::size_t digits = 0;
    while (digits < r.size() && (IsDigit(r[digits]) || r[digits] == '-' || r[digits] == '+')) ++digits;
    v.count = std::string(r.substr(0, digits));
    r.remove_prefix(digits);
    while (StartsWith(r, " ")) r.remove_prefix(1);
    char unit = static_cast<char>(std::tolower(static_cast<unsigned char>(CharAt(r, 0))));
    // Anything but m or y, a missing unit included, counts as 1.
    v.unit = unit == 'm' ? 2 : unit == 'y' ? 3 : 1;
    return v;
  }
  v.op = TakeOperator(r);
  v.first = ParseDateValue(r, dateCode);
  // ParseDateValue stopped before the blank and brace, so a second "{CAL} " is still in `r` and
  // marks a range.
  std::size_t second = r.find("{CAL} ");
  if (second != std::string_view::npos) {
    v.range = true;
    r.remove_prefix(second + 6);
    std::size_t b2 = std::min(r.find(' '), r.size());
    // The second condition repeats a field name, which is passed over; v.field keeps the first.
    r.remove_prefix(b2);
    v.secondOp = TakeOperator(r);
    v.second = ParseDateValue(r, dateCode);
  }
  return v;
}

// Reads back what FormatVicinity shows. The body must come without its connector, because a
// leading brace is taken for "{FUZZY} ". "Haus {VIC :5WA Hof}" gives "Haus", distance "5", unit W,
// direction A and "Hof".
VicinityReloadValues ParseVicinityClause(std::string_view body) {
  VicinityReloadValues v;
  std::string_view r = body;
  if (StartsWith(r, "{")) {
    v.firstFuzzy = true;
    r.remove_prefix(std::min<std::size_t>(8, r.size()));
  }
  if (StartsWith(r, "[")) {
    std::size_t close = std::min(r.find(']'), r.size());
    v.first = std::string(r.substr(1, close == 0 ? 0 : close - 1));
  } else if (StartsWith(r, "\"\"")) {
    std::size_t close = std::min(r.find('"', 2), r.size());
    v.first = std::string(r.substr(0, std::min(close + 1, r.size())));
  } else {
    v.first = std::string(r.substr(0, std::min(r.find(' '), r.size())));
  }
  // `r` still starts with the first term, so the search runs over it. Without " {VIC :" only the
  // first term and its fuzzy mark are returned.
  std::size_t vic = r.find(" {VIC :");
  if (vic == std::string_view::npos) return v;
  r.remove_prefix(vic + 7);
  if (StartsWith(r, "F")) {
    v.firstLine = true;
    r.remove_prefix(1);
  } else {
    std::size_t used = 0;
    // Just the number of characters is wanted here; the distance is kept as text.
    LeadingNumber(r, &used);
    v.distance = std::string(r.substr(0, used));
    r.remove_prefix(used);
  }
  while (!r.empty() && r.front() != ' ' && r.front() != '}') {
    char c = r.front();
    switch (c) {
      case 'A': case 'B': case 'E': v.direction = c; break;
      case 'W': case 'L': case 'S': case 'P': v.unit = c; break;
      case 'O':
        v.output = true;
        // O cancels a first-line mark read before it, so the two are not returned together.
        v.firstLine = false;
        break;
      case 'Z': v.secondFuzzy = true; break;
      default: break;
    }
    r.remove_prefix(1);
  }
  if (StartsWith(r, " ")) r.remove_prefix(1);
  if (StartsWith(r, "[")) {
    std::size_t close = std::min(r.find(']'), r.size());
    v.second = std::string(r.substr(1, close == 0 ? 0 : close - 1));
  } else {
    v.second = std::string(r.substr(0, std::min(r.find('}'), r.size())));
  }
  return v;
}

// Each key is an optional ":" with options and then a field, bracketed if it contains blanks.
// "{SORT :D [Name A] Ort}" gives two keys: options "D" with field "Name A", and field "Ort"
// without options.
std::array<SortKeyText, kSortKeyCount> ParseSortClause(std::string_view clause, int* count) {
  std::array<SortKeyText, kSortKeyCount> keys{};
  int n = 0;
  std::size_t at = clause.find("{SORT");
  std::string_view r = at == std::string_view::npos ? std::string_view() : clause.substr(at + 5);
  while (n < kSortKeyCount) {
    while (StartsWith(r, " ")) r.remove_prefix(1);
    if (r.empty() || r.front() == '}') break;
    SortKeyText key;
    if (StartsWith(r, ":")) {
      r.remove_prefix(1);
      std::size_t end = std::min({r.find(' '), r.find('}'), r.size()});
      key.options = Cut(std::string(r.substr(0, end)), 11);
      r.remove_prefix(end);
      if (StartsWith(r, " ")) r.remove_prefix(1);
    }
    if (StartsWith(r, "[")) {
      std::size_t close = std::min(r.find(']'), r.size());
      key.field = Cut(std::string(r.substr(1, close == 0 ? 0 : close - 1)), 30);
      r.remove_prefix(std::min(close + 1, r.size()));
    } else if (!StartsWith(r, ":") && !StartsWith(r, "}")) {
      std::size_t end = std::min({r.find(' '), r.find('}'), r.size()});
      key.field = Cut(std::string(r.substr(0, end)), 30);
      r.remove_prefix(end);
    }
    // Neither options nor field were found, so the list ends here instead of counting an empty
    // key.
    if (key.field.empty() && key.options.empty()) break;
    keys[n++] = key;
  }
  if (count) *count = n;
  return keys;
}

// --- Boolean list --------------------------------------------------------------------

std::string ToggleBooleanAnd(std::string_view prefix, bool first) { return ToggleAndConnector(prefix, first); }
std::string ToggleBooleanOr(std::string_view prefix, bool first) { return ToggleOrConnector(prefix, first); }
// A fuzzy word in the prefix counts as the body here, so NOT is put before it: "{AND} {FUZZY} "
// becomes "{AND} {NOT} {FUZZY} ".
std::string ToggleBooleanNot(std::string_view prefix) { return ToggleNotConnector(prefix); }

std::string ToggleBooleanFuzzy(std::string_view prefix) {
  constexpr std::string_view kFuzzy = "{FUZZY} ";
  // Fuzzy stands at the end of the prefix and the connectors at its front, so the toggles can be
  // used in any order without disturbing one another.
  if (prefix.size() >= kFuzzy.size() && prefix.substr(prefix.size() - kFuzzy.size()) == kFuzzy)
    return std::string(prefix.substr(0, prefix.size() - kFuzzy.size()));
  return std::string(prefix) + std::string(kFuzzy);
}

std::string BooleanListLine(const BooleanRow& row, bool hideStar) {
  std::string text = row.text;
  if (hideStar && !text.empty() && text.back() == '*') text.pop_back();
  return row.prefix + "\t" + text;
}

std::size_t BooleanRowsLength(const std::vector<BooleanRow>& rows) {
  std::size_t n = 0;
  // The four extra characters are the most BuildBooleanClause adds to a row: a blank before it,
  // "[" and "] ". For single words the sum is therefore a little too high.
  for (const BooleanRow& r : rows) n += r.prefix.size() + r.text.size() + 4;
  return n;
}

std::string BuildBooleanClause(const std::vector<BooleanRow>& rows, char fieldChar, bool skipTooLong,
                               bool* tooLong) {
  fieldChar = OrBracket(fieldChar);
  if (tooLong) *tooLong = false;
  std::string clause;
  bool firstRow = true;
  for (const BooleanRow& r : rows) {
    // An empty text ends the list here as it does in BooleanTermList.
    if (r.text.empty()) break;
    // Uses the same four extra characters as BooleanRowsLength, so the finished clause stays below
    // the limit and fits its buffer with a terminating zero.
    if (clause.size() + r.prefix.size() + r.text.size() + 4 >= kBooleanClauseLimit) {
      if (tooLong) *tooLong = true;
      // Passing over a long row lets shorter rows behind it still take part; without skipTooLong
      // the clause ends before the row that did not fit.
      if (skipTooLong) continue;
      break;
    }
    // A flag is used rather than the row's index because the first row may have been skipped, and
    // the clause must not start with a blank.
    if (!firstRow) clause += ' ';
    firstRow = false;
    clause += r.prefix;
    if (r.text.find(' ') != std::string::npos) {
      // A text with a blank is a phrase: "Haus" followed by "alte Stadt" with the prefix "{AND} "
      // gives "Haus {AND} [alte Stadt] ".
      clause += "[" + r.text + "] ";
    } else {
      std::size_t field = r.text.find(fieldChar);
      clause += r.text;
      // A bare field name gets a star as in BuildWordClause: "Name[" becomes "Name[*", while
      // "Name[abc" stays as it is.
      if (field != std::string::npos && field + 1 == r.text.size()) clause += '*';
    }
  }
  return clause;
}
