/*
 * Finds receipts by a piece of text or by a sum, and builds the full-text table that the text
 * lookup reads. A query is trimmed, then looked up as text, or as an exact receipt number when it
 * is too short for trigrams, and looked up once more by total when it parses as a sum. The lookups
 * yield only rowids, which are merged, cut to the limit and read back as full rows. The rowid
 * shared by receipts and receipt_search ties the steps together, so create_receipt_search must
 * have run before a text search.
 */
#include "store/receipt_search.h"

#include <algorithm>
#include <string>
#include <vector>

#include "common/utf8.h"
#include "store/connection.h"

namespace avans::store {
namespace {

// The triggers by which the table follows the receipts. Its rowid is the receipt's own.
constexpr const char* kTriggers[] = {
    "CREATE TRIGGER receipt_search_on_insert AFTER INSERT ON receipts BEGIN "
    "INSERT INTO receipt_search (rowid, supplier_name, inn, receipt_number) "
    "VALUES (NEW.rowid, NEW.supplier_name, NEW.inn, NEW.receipt_number); END",

    "CREATE TRIGGER receipt_search_on_delete AFTER DELETE ON receipts BEGIN "
    "DELETE FROM receipt_search WHERE rowid = OLD.rowid; END",

    "CREATE TRIGGER receipt_search_on_update AFTER UPDATE OF supplier_name, inn, "
    "receipt_number ON receipts BEGIN "
    "UPDATE receipt_search SET supplier_name = NEW.supplier_name, inn = NEW.inn, "
    "receipt_number = NEW.receipt_number WHERE rowid = OLD.rowid; END",
};

// One table and three triggers make 4. Names are compared, not definitions, so a database that
// holds all four is left as it is.
bool search_table_complete(Connection& db) {
  Statement count(db,
                  "SELECT count(*) FROM sqlite_master WHERE (type = 'table' AND name = "
                  "'receipt_search') OR (type = 'trigger' AND name IN ('receipt_search_on_insert', "
                  "'receipt_search_on_delete', 'receipt_search_on_update'))");
  return count.step() && count.column(0) == 4;
}

// Sets `length` to the size in bytes of the character at `i`. Zero counts as no space, so a caller
// that advances by `length` after a true result moves forward.
bool is_space_at(std::string_view text, std::size_t i, std::size_t& length) {
  length = utf8_sequence_length(text, i);
  if (length == 0) return false;
  const char32_t c = utf8_code_point(text, i, length);
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == 0xA0 || c == 0x2007 ||
         c == 0x202F || c == 0x2009;
}

std::string_view trimmed(std::string_view text) {
  std::size_t length = 0;
  while (!text.empty() && is_space_at(text, 0, length)) text.remove_prefix(length);
  // From the end: step back over whole characters.
  for (;;) {
    // Continuation bytes (10xxxxxx) are passed to reach the lead byte. For "5" and a no-break
    // space (C2 A0), start goes from 3 to 2, then to 1, where the space is two bytes long and ends
    // the text, leaving "5".
    std::size_t start = text.size();
    while (start > 0 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80) --start;
    if (start == 0) break;
    --start;
    // The space must reach the very end: a stray continuation byte after it stops the trimming
    // rather than being cut off with it.
    if (!is_space_at(text, start, length) || start + length != text.size()) break;
    text = text.substr(0, start);
  }
  return text;
}

std::size_t characters(std::string_view text) {
  std::size_t n = 0;
  // A byte that starts no valid sequence counts as one character, which also keeps the loop
  // moving.
  for (std::size_t i = 0; i < text.size(); ++n)
    i += std::max<std::size_t>(1, utf8_sequence_length(text, i));
  return n;
}

// The query as one FTS5 phrase: in double quotes, its own quotes doubled, so no character of
// it is read as the query language (NEAR, AND, column filters, stars).
std::string fts_phrase(std::string_view text) {
  std::string phrase = "\"";
  for (const char c : text) {
    // A query of "Ромашка" in its own quotes becomes """Ромашка""": the outer pair delimits the
    // phrase, each doubled pair stands for one quote.
    if (c == '"') phrase += '"';
    phrase += c;
  }
  phrase += '"';
  return phrase;
}

// Appends, so several lookups can fill one vector; the caller removes the duplicates.
void collect_rowids(Statement& statement, std::vector<std::int64_t>& rowids) {
  while (statement.step()) rowids.push_back(statement.column(0).get<std::int64_t>());
}

}  // namespace

void create_receipt_search(Connection& db) {
  Transaction transaction(db);
  db.exec("CREATE INDEX IF NOT EXISTS idx_receipts_total ON receipts (total_amount)");
  // Serves the lookup of queries under three characters, which compares whole receipt numbers.
  db.exec("CREATE INDEX IF NOT EXISTS idx_receipts_number ON receipts (receipt_number)");
  if (!search_table_complete(db)) {
    // A table without all its triggers may have missed changes: it is made again whole.
    db.exec("DROP TABLE IF EXISTS receipt_search");
    // The triggers belong to receipts, so dropping receipt_search leaves them in place, and a
    // surviving one would make the plain CREATE TRIGGER below fail.
    for (const char* name :
         {"receipt_search_on_insert", "receipt_search_on_delete", "receipt_search_on_update"}) {
      db.exec(("DROP TRIGGER IF EXISTS " + std::string(name)).c_str());
    }
    db.exec(
        "CREATE VIRTUAL TABLE receipt_search USING fts5(supplier_name, inn, receipt_number, "
        "tokenize = 'trigram')");
    for (const char* sql : kTriggers) db.exec(sql);
    // Copies each receipt's rowid, by which the update and delete triggers and the search find the
    // row again. The triggers and this fill share a transaction, so no other connection's receipt
    // can slip in between.
    db.exec(
        "INSERT INTO receipt_search (rowid, supplier_name, inn, receipt_number) "
        "SELECT rowid, supplier_name, inn, receipt_number FROM receipts");
  }
  transaction.commit();
}

std::optional<std::int64_t> query_kopecks(std::string_view query) {
  std::string_view text = trimmed(query);
  constexpr std::string_view kRuble = "\xE2\x82\xBD";  // ₽
  // Blanks are trimmed again once the sign is off: "99 ₽" becomes "99 " and then "99".
  if (text.size() >= kRuble.size() && text.substr(text.size() - kRuble.size()) == kRuble)
    text = trimmed(text.substr(0, text.size() - kRuble.size()));
  std::int64_t rubles = 0;
  int digits = 0;        // in the whole part
  int group = 0;         // digits since the last space, once a space was seen
  bool grouped = false;  // a space has parted the digits
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    std::size_t length = 1;
    if (c >= '0' && c <= '9') {
      // Thirteen digits times 100 stay below 10^15, which fits the integer and is still exact as a
      // double when the search computes its bounds.
      if (++digits > 13) return std::nullopt;  // beyond any amount that is stored
      rubles = rubles * 10 + (c - '0');
      ++group;
    } else if (is_space_at(text, i, length)) {
      // Groups of three after the first: "1 234", never "12 34" or "1  234".
      if (digits == 0 || (grouped && group != 3)) return std::nullopt;
      grouped = true;
      group = 0;
    } else {
      break;
    }
    i += length;
  }
  // The last group has no space after it, so its length is checked here: "1 2345" ends with group
  // at 4 and is refused. Text that begins with anything but a digit, such as ",5" or "-5", stops
  // here with no digits.
  if (digits == 0 || (grouped && group != 3)) return std::nullopt;
  std::int64_t kopecks = rubles * 100;
  if (i < text.size()) {
    if (text[i] != ',' && text[i] != '.') return std::nullopt;
    const std::string_view fraction = text.substr(i + 1);
    // Three digits are refused, so the comma in "1,234" is never taken for a thousands separator.
    if (fraction.empty() || fraction.size() > 2) return std::nullopt;
    int value = 0;
    for (const char c : fraction) {
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + (c - '0');
    }
    // A single digit means tens of kopecks: "1234,5" gives 123400 + 50, while "0,07" gives 0 + 7.
    kopecks += fraction.size() == 1 ? value * 10 : value;
  }
  return kopecks;
}

Json search_receipts(std::string_view query) {
  const std::string text = valid_utf8(trimmed(query));
  Json result = {{"receipts", Json::array()}, {"truncated", false}};
  if (text.empty()) return result;

  Connection db;
  std::vector<std::int64_t> rowids;
  // One more than is given: it tells whether the results were cut.
  const int wanted = kSearchLimit + 1;
  // Counted in characters, not bytes: two Cyrillic letters take four bytes but make no trigram.
  if (characters(text) >= 3) {
    Statement found(db,
                    "SELECT rowid FROM receipt_search WHERE receipt_search MATCH ? "
                    "ORDER BY rowid DESC LIMIT ?");
    found.bind(1, fts_phrase(text)).bind(2, wanted);
    collect_rowids(found, rowids);
  } else {
    Statement found(db,
                    "SELECT rowid FROM receipts WHERE receipt_number = ? "
                    "ORDER BY rowid DESC LIMIT ?");
    found.bind(1, text).bind(2, wanted);
    collect_rowids(found, rowids);
  }
  // Runs besides the text lookup, not instead of it: "640" may be part of an ИНН as well as a
  // total.
  if (const std::optional<std::int64_t> kopecks = query_kopecks(text)) {
    // To the kopeck: the stored total rounds to the same whole kopecks.
    Statement found(db,
                    "SELECT rowid FROM receipts WHERE total_amount >= ? AND total_amount < ? "
                    "ORDER BY rowid DESC LIMIT ?");
    // For 123450 kopecks the range runs from 1234.495 up to, but not including, 1234.505.
    // Neighbouring sums share a bound, so a total falls to just one of them. Bare bounds on the
    // column let the index on total_amount be used.
    found.bind(1, (static_cast<double>(*kopecks) - 0.5) / 100)
        .bind(2, (static_cast<double>(*kopecks) + 0.5) / 100)
        .bind(3, wanted);
    collect_rowids(found, rowids);
  }
  // Sorting brings equal rowids together, as std::unique needs, and restores latest first across
  // both lookups. Duplicates go before the cut, so a receipt found both ways counts once. Each
  // lookup brought its own latest 201, enough to fill the first 200 of the union.
  std::sort(rowids.begin(), rowids.end(), std::greater<>());
  rowids.erase(std::unique(rowids.begin(), rowids.end()), rowids.end());
  if (rowids.size() > static_cast<std::size_t>(kSearchLimit)) {
    result["truncated"] = true;
    rowids.resize(kSearchLimit);
  }

  Json& receipts = result["receipts"];
  for (const std::int64_t rowid : rowids) {
    // Reading by rowid in list order keeps the latest first; the LEFT JOIN keeps a receipt whose
    // report is gone.
    Statement row(db,
                  "SELECT r.id, r.report_id, r.receipt_number, r.receipt_date, r.supplier_name, "
                  "r.inn, r.total_amount, r.created_at, p.report_number, p.report_date "
                  "FROM receipts r LEFT JOIN reports p ON p.id = r.report_id WHERE r.rowid = ?");
    row.bind(1, rowid);
    // A receipt deleted since it was found is left out.
    if (row.step()) receipts.push_back(row.row());
  }
  return result;
}

}  // namespace avans::store
