#include "store/duplicate_checks.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "common/shown_values.h"
#include "store/connection.h"

namespace avans::store {
namespace {

// The report's receipts with their keys and fiscal documents, and whether any other receipt
// has the same key (most have none, and their key is looked up no further).
constexpr const char* kSelectReportReceipts =
    "SELECT r.id, k.receipt_id IS NOT NULL, k.inn, k.receipt_date, k.receipt_number, k.kopecks, "
    "f.fn, f.fd, f.fp, EXISTS (SELECT 1 FROM receipt_keys s WHERE s.inn = k.inn "
    " AND s.receipt_date = k.receipt_date AND s.receipt_number = k.receipt_number "
    " AND s.kopecks = k.kopecks AND s.receipt_id <> k.receipt_id) "
    "FROM receipts r "
    "LEFT JOIN receipt_keys k ON k.receipt_id = r.id "
    "LEFT JOIN receipt_fiscal f ON f.receipt_id = r.id "
    "WHERE r.report_id = ?";

// Every receipt of one key, oldest first, with its fiscal document.
constexpr const char* kSelectSameKey =
    "SELECT k.receipt_id, o.report_id, f.fn, f.fd, f.fp "
    "FROM receipt_keys k "
    "JOIN receipts o ON o.id = k.receipt_id "
    "LEFT JOIN receipt_fiscal f ON f.receipt_id = o.id "
    "WHERE k.inn = ? AND k.receipt_date = ? AND k.receipt_number = ? AND k.kopecks = ? "
    "ORDER BY o.created_at, o.id";

// Every receipt of one fiscal document, oldest first, with its key.
constexpr const char* kSelectSameDocument =
    "SELECT o.receipt_id, other.report_id, k.receipt_id IS NOT NULL, k.inn, k.receipt_date, "
    "k.receipt_number, k.kopecks "
    "FROM receipt_fiscal o "
    "JOIN receipts other ON other.id = o.receipt_id "
    "LEFT JOIN receipt_keys k ON k.receipt_id = o.receipt_id "
    "WHERE o.fn = ? AND o.fd = ? AND o.fp = ? "
    "ORDER BY other.created_at, other.id";

// A report's receipts in the order the report lists them (store/reports_sql.h), with their
// dates: each one's row is its place in this list.
constexpr const char* kSelectRows =
    "SELECT id, receipt_date FROM receipts WHERE report_id = ? ORDER BY created_at ASC";

// One receipt's date and row, counted in the report's index: 1 and its receipts listed before
// it (stored earlier; of one moment, by the order of the index).
constexpr const char* kSelectPlace =
    "SELECT o.receipt_date, 1 + (SELECT COUNT(*) FROM receipts x "
    " WHERE x.report_id = o.report_id AND (x.created_at < o.created_at "
    " OR (x.created_at = o.created_at AND x.rowid < o.rowid))) "
    "FROM receipts o WHERE o.id = ?";

// A report asked about this often has its whole list read once instead: a count costs the
// receipts before the one counted, the list all of them.
constexpr int kCountsBeforeListing = 16;

std::string text_of(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_null()) return {};
  return to_json_line(value);
}

}  // namespace

std::string duplicate_place_words(const Json& row, const Json& receipt_date) {
  std::string words;
  if (row.is_number_integer()) words = ": строка № " + std::to_string(row.get<long long>());
  const std::string date = receipt_date.is_string() ? receipt_date.get<std::string>() : "";
  if (date.find_first_not_of(" \t\r\n") != std::string::npos) {
    words += (words.empty() ? ": чек от " : ", чек от ") + shown_date(date);
  }
  return words;
}

namespace {

// A key as its columns hold it; equal keys are equal column by column, as the engine compares
// them in the index.
struct Key {
  Json inn, date, number;
  double kopecks = 0;

  bool operator<(const Key& other) const {
    return std::tie(inn, date, number, kopecks) <
           std::tie(other.inn, other.date, other.number, other.kopecks);
  }
  bool operator==(const Key& other) const {
    return inn == other.inn && date == other.date && number == other.number &&
           kopecks == other.kopecks;
  }
  // Receipts that say nothing of themselves are compared with none.
  bool says_something() const { return !(inn == "" && date == "" && number == ""); }
};

std::optional<Key> key_of(const Statement& row, int first) {
  if (row.column(first) != 1) return std::nullopt;
  const Json kopecks = row.column(first + 4);
  return Key{row.column(first + 1), row.column(first + 2), row.column(first + 3),
             kopecks.is_number() ? kopecks.get<double>() : 0.0};
}

// The fiscal document a receipt's QR code names, as far as two receipts can be told apart by
// it: without a code (or its drive) a receipt may be the same as any other; with drive,
// document and sign it is not the same as one with another document; a code lacking its
// document or sign tells it apart from every receipt that has a code.
struct Document {
  enum Kind { kNone, kWhole, kPartial } kind = kNone;
  std::array<Json, 3> fn_fd_fp;
};

Document document_of(const Statement& row, int first) {
  Document doc;
  doc.fn_fd_fp = {row.column(first), row.column(first + 1), row.column(first + 2)};
  if (doc.fn_fd_fp[0].is_null()) {
    doc.kind = Document::kNone;
  } else if (doc.fn_fd_fp[1].is_null() || doc.fn_fd_fp[2].is_null()) {
    doc.kind = Document::kPartial;
  } else {
    doc.kind = Document::kWhole;
  }
  return doc;
}

struct Other {
  Json id;
  Json report_id;
};

// The receipts of one key, oldest first, with the positions of those without a document and
// of each whole document among them.
struct KeyGroup {
  std::vector<Other> members;
  std::vector<Document> documents;
  std::unordered_map<std::string, std::size_t> position;  // by receipt identifier
  std::vector<std::size_t> without_document;
  std::map<std::array<Json, 3>, std::vector<std::size_t>> with_document;
};

// The receipts of one fiscal document, oldest first, with their keys.
struct DocumentGroup {
  std::vector<Other> members;
  std::vector<std::optional<Key>> keys;
};

class DuplicateSearch {
 public:
  DuplicateSearch(Connection& db, const Json& report_id) : db_(db), report_id_(report_id) {}

  Json run() {
    struct Receipt {
      Json id;
      std::optional<Key> key;
      Document doc;
      bool key_shared = false;
    };
    std::vector<Receipt> receipts;
    {
      Statement select(db_, kSelectReportReceipts);
      select.bind(1, report_id_, "report_id");
      while (select.step()) {
        Receipt r{select.column(0), key_of(select, 1), document_of(select, 6),
                  select.column(9) == 1};
        if (!r.id.is_null()) receipts.push_back(std::move(r));
      }
    }
    Json found = Json::object();
    for (const Receipt& r : receipts) {
      const bool compared = r.key && r.key->says_something();
      if (!(compared && r.key_shared) && r.doc.kind != Document::kWhole) continue;
      const KeyGroup* group = compared ? &key_group(*r.key) : nullptr;
      Json entries = duplicates_of(r.id, r.key, r.doc, group);
      if (!entries.empty()) found[text_of(r.id)] = std::move(entries);
    }
    return found;
  }

 private:
  const KeyGroup& key_group(const Key& key) {
    const auto known = key_groups_.find(key);
    if (known != key_groups_.end()) return known->second;
    KeyGroup& group = key_groups_[key];
    Statement select(db_, kSelectSameKey);
    select.bind(1, key.inn).bind(2, key.date).bind(3, key.number).bind(4, key.kopecks);
    while (select.step()) {
      const std::size_t at = group.members.size();
      group.members.push_back({select.column(0), select.column(1)});
      group.documents.push_back(document_of(select, 2));
      group.position.emplace(text_of(group.members.back().id), at);
      const Document& doc = group.documents.back();
      if (doc.kind == Document::kNone) group.without_document.push_back(at);
      if (doc.kind == Document::kWhole) group.with_document[doc.fn_fd_fp].push_back(at);
    }
    return group;
  }

  const DocumentGroup& document_group(const Document& doc) {
    const auto known = document_groups_.find(doc.fn_fd_fp);
    if (known != document_groups_.end()) return known->second;
    DocumentGroup& group = document_groups_[doc.fn_fd_fp];
    Statement select(db_, kSelectSameDocument);
    select.bind(1, doc.fn_fd_fp[0]).bind(2, doc.fn_fd_fp[1]).bind(3, doc.fn_fd_fp[2]);
    while (select.step()) {
      group.members.push_back({select.column(0), select.column(1)});
      group.keys.push_back(key_of(select, 2));
    }
    return group;
  }

  const Json& report_number(const Json& report_id) {
    const std::string key = to_json_line(report_id);
    const auto known = report_numbers_.find(key);
    if (known != report_numbers_.end()) return known->second;
    Statement select(db_, "SELECT report_number FROM reports WHERE id = ?");
    select.bind(1, report_id, "report_id");
    return report_numbers_[key] = select.step() ? select.column(0) : Json(nullptr);
  }

  // Where the other receipt stands in its report's list of receipts (oldest first, as the
  // report shows them), and its date.
  struct Place {
    Json row;
    Json date;
    std::string words;  // duplicate_place_words of the two, made once
  };

  // A few receipts of a report are counted to their rows one by one; a report whose receipts
  // are named more often has its list read once.
  const Place& place_of(const Other& other) {
    const std::string key = text_of(other.id);
    if (const auto known = places_.find(key); known != places_.end()) return known->second;
    int& counted = counts_[to_json_line(other.report_id)];
    if (counted >= 0 && ++counted > kCountsBeforeListing && !other.report_id.is_null()) {
      counted = -1;  // listed: every receipt of the report has its place now
      Statement select(db_, kSelectRows);
      select.bind(1, other.report_id, "report_id");
      for (std::int64_t row = 1; select.step(); ++row) {
        const std::string id = text_of(select.column(0));
        if (places_.count(id) == 0) places_.emplace(id, place(row, select.column(1)));
      }
      if (const auto listed = places_.find(key); listed != places_.end()) return listed->second;
    }
    Statement select(db_, kSelectPlace);
    select.bind(1, other.id, "receipt_id");
    Place found =
        select.step() ? place(select.column(1), select.column(0)) : place(nullptr, nullptr);
    return places_.emplace(key, std::move(found)).first->second;
  }

  static Place place(Json row, Json date) {
    std::string words = duplicate_place_words(row, date);
    return Place{std::move(row), std::move(date), std::move(words)};
  }

  Json entry(const Json& receipt_id, const Other& other, const std::string& what,
             const std::string& document) {
    const Json& number = report_number(other.report_id);
    const Place& place = place_of(other);
    std::string message = what + document;
    if (other.report_id == report_id_) {
      message += " уже есть в этом отчёте";
    } else if (!number.is_null()) {
      message += " уже есть в отчёте № " + text_of(number);
    } else {
      message += " уже есть в другом отчёте";
    }
    message += place.words;
    Json found = Json::object();
    found["receipt_id"] = receipt_id;
    found["kind"] = "duplicate";
    found["message"] = std::move(message);
    found["other_receipt_id"] = other.id;
    found["other_report_id"] = other.report_id;
    found["other_report_number"] = number;
    found["other_row"] = place.row;
    found["other_receipt_date"] = place.date;
    if (!document.empty()) found["certain"] = true;
    return found;
  }

  Json duplicates_of(const Json& id, const std::optional<Key>& key, const Document& doc,
                     const KeyGroup* group) {
    const std::string self = text_of(id);
    const std::string certain_words =
        doc.kind == Document::kWhole
            ? " (ФН " + text_of(doc.fn_fd_fp[0]) + ", ФД " + text_of(doc.fn_fd_fp[1]) + ")"
            : std::string();
    Json entries = Json::array();
    std::size_t total = 0;

    // Those of the same key, oldest first: every other one when the receipt has no document,
    // else those without one and those of its own document.
    std::size_t same_document_by_key = 0;  // of them, those of its document: certain ones
    const bool in_group = group != nullptr && group->position.count(self) != 0;
    if (in_group) {
      static const std::vector<std::size_t> kNoPositions;
      const std::vector<std::size_t>* own = &kNoPositions;
      if (doc.kind == Document::kWhole) {
        const auto it = group->with_document.find(doc.fn_fd_fp);
        if (it != group->with_document.end()) own = &it->second;
        same_document_by_key = own->size() - 1;
      }
      const std::size_t n = group->members.size();
      std::vector<std::size_t> listed;
      if (doc.kind == Document::kNone) {
        total = n - 1;
        for (std::size_t at = 0; at < n && listed.size() <= kShownDuplicates; ++at) {
          listed.push_back(at);
        }
      } else {
        const std::vector<std::size_t>& none = group->without_document;
        total = none.size() + own->size() - (doc.kind == Document::kWhole ? 1 : 0);
        std::size_t a = 0, b = 0;
        while (listed.size() <= kShownDuplicates && (a < none.size() || b < own->size())) {
          const bool from_none = b == own->size() || (a < none.size() && none[a] < (*own)[b]);
          listed.push_back(from_none ? none[a++] : (*own)[b++]);
        }
      }
      for (const std::size_t at : listed) {
        const Other& other = group->members[at];
        if (text_of(other.id) == self || entries.size() == kShownDuplicates) continue;
        const bool certain = doc.kind == Document::kWhole &&
                             group->documents[at].kind == Document::kWhole &&
                             group->documents[at].fn_fd_fp == doc.fn_fd_fp;
        entries.push_back(certain ? entry(id, other, "Тот же чек по QR-коду", certain_words)
                                  : entry(id, other, "Такой же чек", ""));
      }
    }

    // Those of the same fiscal document that the key did not find, oldest first. Every one
    // the key found is among the first listed, so the walk stops after a few.
    if (doc.kind == Document::kWhole) {
      const DocumentGroup& same = document_group(doc);
      for (std::size_t at = 0; at < same.members.size() && entries.size() < kShownDuplicates;
           ++at) {
        const Other& other = same.members[at];
        if (text_of(other.id) == self) continue;
        if (in_group && same.keys[at] && *same.keys[at] == *key) continue;  // listed above
        entries.push_back(entry(id, other, "Тот же чек по QR-коду", certain_words));
      }
      // The receipt itself is one of its document's.
      if (!same.members.empty()) total += same.members.size() - 1 - same_document_by_key;
    }

    if (total > entries.size()) {
      const std::size_t more = total - entries.size();
      Json& last = entries.back();
      last["message"] =
          last["message"].get<std::string>() + "; таких же чеков ещё: " + std::to_string(more);
      last["more_duplicates"] = more;
    }
    return entries;
  }

  Connection& db_;
  const Json& report_id_;
  std::map<Key, KeyGroup> key_groups_;
  std::map<std::array<Json, 3>, DocumentGroup> document_groups_;
  std::unordered_map<std::string, Json> report_numbers_;
  std::unordered_map<std::string, Place> places_;  // by receipt identifier
  // By report: how many of its receipts were counted, or -1 once its list was read.
  std::unordered_map<std::string, int> counts_;
};

}  // namespace

Json find_duplicates(Connection& db, const RecordId& report_id) {
  return DuplicateSearch(db, report_id.value()).run();
}

}  // namespace avans::store
