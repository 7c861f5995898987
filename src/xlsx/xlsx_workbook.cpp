/*
 * Opens an XLSX package, edits its active sheet and defined names as XML in memory, and builds a
 * new archive from the result. Both constructors run open(): the first reads parts from the zip
 * and fills a WorkbookPackage with texts, strings and raw entries, the second takes them from a
 * package filled earlier. open() follows the relationships to the workbook part and the active
 * sheet, drops the calculation chain and asks for a full recalculation. to_bytes() then serializes
 * the parts that changed and copies the others still compressed. zip_ and opening_ serve only
 * while open() runs.
 */
#include "xlsx/xlsx_workbook.h"

#include <charconv>
#include <set>

#include "common/utf8_path.h"
#include "xlsx/xlsx_errors.h"
#include "xlsx/xlsx_formula_refs.h"
#include "xlsx/xlsx_xml.h"
#include "xlsx/zip_archive.h"

namespace avans::xlsx {
namespace {

const char kContentTypes[] = "[Content_Types].xml";

bool ends_with(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// Keeps the trailing slash, so a name can be appended directly: "xl/workbook.xml" gives "xl/", and
// a part at the root gives an empty string.
std::string folder_of(std::string_view part) {
  const size_t slash = part.rfind('/');
  return slash == std::string_view::npos ? std::string() : std::string(part.substr(0, slash + 1));
}

// A relationship's target as a part name: absolute targets from the package root, relative
// ones from the folder of the part that holds the relationship.
std::string resolve_target(std::string_view source_part, std::string_view target) {
  // From "xl/workbook.xml", the target "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml",
  // "/xl/styles.xml" becomes "xl/styles.xml", and "../docProps/app.xml" becomes
  // "docProps/app.xml".
  std::string path(target);
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  if (!path.empty() && path.front() == '/') {
    path.erase(0, 1);
  } else {
    path = folder_of(source_part) + path;
  }
  std::vector<std::string> segments;
  size_t i = 0;
  while (i <= path.size()) {
    // Without a further slash the segment runs to the end of the path; `i` then becomes size + 1,
    // which ends the loop.
    const size_t slash = std::min(path.find('/', i), path.size());
    const std::string segment = path.substr(i, slash - i);
    if (segment == "..") {
      // A ".." at the root is dropped, so the result cannot climb out of the package.
      if (!segments.empty()) segments.pop_back();
    } else if (!segment.empty() && segment != ".") {
      segments.push_back(segment);
    }
    i = slash + 1;
  }
  std::string out;
  for (const auto& s : segments) out += (out.empty() ? "" : "/") + s;
  return out;
}

// "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels".
std::string relationships_part_of(std::string_view part) {
  const std::string folder = folder_of(part);
  return folder + "_rels/" + std::string(part.substr(folder.size())) + ".rels";
}

// Works byte by byte, so each byte of a non-ASCII letter counts as not plain and a Cyrillic sheet
// name is quoted.
bool needs_quotes(std::string_view sheet) {
  if (sheet.empty() || (sheet[0] >= '0' && sheet[0] <= '9')) return true;
  for (char c : sheet) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '_' || c == '.';
    if (!plain) return true;
  }
  return false;
}

// Row 63, column 49 gives "$AW$63".
std::string absolute_ref(CellRef ref) {
  return "$" + column_letters(ref.column) + "$" + std::to_string(ref.row);
}

// Folds A to Z only. Bytes of other letters must match exactly.
bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// "'Лист 1'!$A$63:$AW$70" or "Sheet1!A1" -> sheet and range.
std::optional<DefinedRange> parse_defined_range(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (!text.empty() && text.front() == '=') text.remove_prefix(1);
  // A quoted sheet name may itself contain "!", while the range after it does not, so the last one
  // is the separator.
  const size_t bang = text.rfind('!');
  if (bang == std::string_view::npos || bang == 0) return std::nullopt;
  std::string_view sheet = text.substr(0, bang);
  std::string name;
  if (sheet.front() == '\'') {
    // The size test rejects a lone quote, which would otherwise pass as both the opening and the
    // closing one.
    if (sheet.size() < 2 || sheet.back() != '\'') return std::nullopt;
    sheet = sheet.substr(1, sheet.size() - 2);
    for (size_t i = 0; i < sheet.size(); ++i) {
      name += sheet[i];
      // A doubled quote stands for one: 'It''s' is read as It's. The first of the pair is added
      // and the second skipped.
      if (sheet[i] == '\'' && i + 1 < sheet.size() && sheet[i + 1] == '\'') ++i;
    }
  } else {
    name = std::string(sheet);
  }
  const auto range = parse_range(text.substr(bang + 1));
  if (!range) return std::nullopt;
  return DefinedRange{name, *range};
}

}  // namespace

Workbook::Workbook(const std::filesystem::path& path)
    : display_name_(path_to_utf8(path.filename())) {
  const ZipReader zip(path);
  // open() fills the package through a plain pointer while package_ is still null; in that phase
  // has_part() and load_part() go to the zip instead.
  auto package = std::make_shared<WorkbookPackage>();
  package->display_name = display_name_;
  open(&zip, package.get());
  // The parts read above were checked as they were read; the rest are only checked here, and
  // are then copied compressed as they are.
  zip.verify_unread();
  package->entries.reserve(zip.size());
  package->normalized_names.reserve(zip.size());
  // The two vectors run in parallel: to_bytes() uses one index for an entry and its normalized
  // name.
  for (size_t i = 0; i < zip.size(); ++i) {
    package->entries.push_back(zip.raw(i));
    package->normalized_names.push_back(normalized_part_name(zip.name(i)));
  }
  // From here on the package is only read, which is what lets several workbooks share it.
  package_ = std::move(package);
}

// Opens a further workbook from parts already read, without touching the file. The name is taken
// from package_, as the parameter has been moved from by then.
Workbook::Workbook(std::shared_ptr<const WorkbookPackage> package)
    : package_(std::move(package)), display_name_(package_->display_name) {
  // The same steps on the same parts cannot fail where they once passed.
  open(nullptr, nullptr);
}

// Takes either both pointers, for the first opening from a file, or two nulls, for one from
// package_. A step added here has to work both ways, and the second way sees only the part texts
// that the first one left behind.
void Workbook::open(const ZipReader* zip, WorkbookPackage* opening) {
  zip_ = zip;
  opening_ = opening;
  if (!has_part(kContentTypes)) {
    throw XlsxError("Файл «" + display_name_ +
                    "» не является книгой Excel (XLSX): в архиве нет описания типов частей");
  }
  content_types_ = load_part(kContentTypes);

  // The usual place, kept when the root relationships are absent or name no office document.
  workbook_part_ = "xl/workbook.xml";
  if (has_part("_rels/.rels")) {
    // No document is kept here, so the nodes in these relationships are dead once the call
    // returns. Only the copied type and target may be used.
    for (const auto& rel : load_relationships("", nullptr)) {
      // Types are compared by their tail because the transitional and the strict form of the
      // format use different URI prefixes.
      if (ends_with(rel.type, "/officeDocument")) {
        workbook_part_ = rel.target;
        break;
      }
    }
  }
  workbook_ = load_part(workbook_part_);
  workbook_rels_part_ = relationships_part_of(workbook_part_);
  // Keeping the document in workbook_rels_ is what keeps rel.node valid for the search by Id
  // below.
  const auto rels = load_relationships(workbook_part_, &workbook_rels_);

  // The strings are read once, at the file's opening; a workbook of the package shares them.
  for (const auto& rel : rels) {
    if (!opening_) break;
    if (!ends_with(rel.type, "/sharedStrings")) continue;
    if (!has_part(rel.target)) break;  // a dangling link: no strings to read
    const auto sst = load_part(rel.target);
    for (auto si = child_named(sst->document_element(), "si"); si; si = next_named(si, "si")) {
      opening_->shared_strings.push_back(string_item_text(si));
    }
    opening_->part_texts.erase(normalized_part_name(rel.target));  // read once: not kept
    break;
  }
  // Points into the package object itself, which stays at its address when the first constructor
  // moves its pointer into package_. The sheet can thus hold it after open() ends.
  const std::vector<std::string>* shared_strings =
      opening_ ? &opening_->shared_strings : &package_->shared_strings;

  const auto root = workbook_->document_element();
  const auto view = child_named(child_named(root, "bookViews"), "workbookView");
  if (auto tab = view.attribute("activeTab")) active_index_ = tab.as_int(0);
  std::vector<pugi::xml_node> sheets;
  for (auto s = child_named(child_named(root, "sheets"), "sheet"); s; s = next_named(s, "sheet")) {
    sheets.push_back(s);
    sheet_names_.emplace_back(s.attribute("name").value());
  }
  if (sheets.empty()) throw XlsxError("В книге «" + display_name_ + "» нет листов");
  // A missing or out-of-range activeTab falls back to the first sheet: with 3 sheets, 3 or -1
  // becomes 0.
  if (active_index_ < 0 || active_index_ >= static_cast<int>(sheets.size())) active_index_ = 0;

  const std::string rel_id = attribute_named(sheets[active_index_], "id").value();
  const Relationship* sheet_rel = nullptr;
  for (const auto& rel : rels) {
    // There is no early exit, so of several relationships with the same Id the last one counts.
    if (rel.node.attribute("Id").value() == rel_id) sheet_rel = &rel;
  }
  if (!sheet_rel) {
    throw XlsxError("Книга «" + display_name_ + "» повреждена: у листа «" +
                    sheet_names_[active_index_] + "» нет ссылки на его часть");
  }
  // Chart sheets and the like are listed among the sheets too and can be active, but have no cells
  // to edit.
  if (!ends_with(sheet_rel->type, "/worksheet")) {
    throw XlsxError("Активный лист «" + sheet_names_[active_index_] + "» книги «" + display_name_ +
                    "» не является листом с ячейками");
  }
  active_ = std::make_unique<Worksheet>(sheet_names_[active_index_], sheet_rel->target,
                                        load_part(sheet_rel->target), shared_strings);
  // Needs workbook_rels_ and content_types_ loaded. It runs at every opening, because the package
  // still holds the original parts.
  drop_calc_chain();
  request_full_calculation();
  // The zip is a local of the constructor, so the pointer must not outlive this call. From now on
  // lookups go to package_.
  zip_ = nullptr;
  opening_ = nullptr;
}

Workbook::~Workbook() = default;

bool Workbook::has_part(const std::string& part_name) const {
  // While open() works on a file the zip answers; after that, or when opening from a package, the
  // package does.
  return zip_ ? zip_->find(part_name).has_value() : package_->find(part_name).has_value();
}

// Returns a newly parsed document each time, so a workbook's edits never reach the text kept in
// the package.
std::unique_ptr<pugi::xml_document> Workbook::load_part(const std::string& part_name) {
  const std::string key = normalized_part_name(part_name);
  const std::string* text = nullptr;
  if (zip_) {
    const auto index = zip_->find(part_name);
    if (!index) {
      throw XlsxError("Книга «" + display_name_ + "» повреждена: нет части «" + part_name + "»");
    }
    // The text is kept under its normalized name, both to avoid inflating a part twice and to
    // serve workbooks opened later from this package.
    auto it = opening_->part_texts.find(key);
    if (it == opening_->part_texts.end()) {
      it = opening_->part_texts.emplace(key, zip_->read(*index)).first;
    }
    text = &it->second;
  } else {
    const auto it = package_->part_texts.find(key);
    // Only parts loaded at the first opening have a text here. The shared strings' text was
    // erased, which is why open() skips that step without a zip.
    if (it == package_->part_texts.end()) {
      throw XlsxError("Книга «" + display_name_ + "» повреждена: нет части «" + part_name + "»");
    }
    text = &it->second;
  }
  return parse_part(*text, part_name);
}

// An empty `part_name` means the package itself. The returned nodes belong to the parsed document,
// so they stay valid only if the caller takes it through `keep`.
std::vector<Workbook::Relationship> Workbook::load_relationships(
    const std::string& part_name, std::unique_ptr<pugi::xml_document>* keep) {
  const std::string rels_part =
      part_name.empty() ? "_rels/.rels" : relationships_part_of(part_name);
  std::unique_ptr<pugi::xml_document> doc;
  if (has_part(rels_part)) {
    doc = load_part(rels_part);
  } else {
    // An empty document stands in for an absent part: the loop finds nothing, and `keep` still
    // receives a document that can be used without a null check.
    doc = std::make_unique<pugi::xml_document>();
  }
  std::vector<Relationship> rels;
  for (auto r = child_named(doc->document_element(), "Relationship"); r;
       r = next_named(r, "Relationship")) {
    // An external target is an address outside the package and must not be resolved as a part
    // name.
    if (std::string_view(r.attribute("TargetMode").value()) == "External") continue;
    rels.push_back(
        {r, r.attribute("Type").value(), resolve_target(part_name, r.attribute("Target").value())});
  }
  if (keep) *keep = std::move(doc);
  return rels;
}

void Workbook::drop_calc_chain() {
  // A part that the workbook is, or links as anything but its chain (its sheets, styles,
  // strings), is never taken for the chain, whatever a damaged file calls it: dropping it would
  // leave the saved copy without its sheet.
  std::set<std::string> used = {normalized_part_name(workbook_part_)};
  auto rels_root = workbook_rels_->document_element();
  for (auto r = child_named(rels_root, "Relationship"); r; r = next_named(r, "Relationship")) {
    if (!ends_with(r.attribute("Type").value(), "/calcChain")) {
      used.insert(
          normalized_part_name(resolve_target(workbook_part_, r.attribute("Target").value())));
    }
  }
  for (auto r = child_named(rels_root, "Relationship"); r;) {
    // The next node is taken first, since removing `r` would leave nothing to step on from.
    auto next = next_named(r, "Relationship");
    if (ends_with(r.attribute("Type").value(), "/calcChain")) {
      const std::string part =
          normalized_part_name(resolve_target(workbook_part_, r.attribute("Target").value()));
      // The link goes in either case, but the part is marked for removal only if nothing else uses
      // it.
      if (!used.count(part)) calc_chain_part_ = part;
      rels_root.remove_child(r);
      rels_changed_ = true;
    }
    r = next;
  }
  auto types = content_types_->document_element();
  for (auto o = child_named(types, "Override"); o;) {
    auto next = next_named(o, "Override");
    const std::string part = normalized_part_name(o.attribute("PartName").value());
    if (used.count(part)) {
      o = next;
      continue;
    }
    // Matching by content type as well catches a chain that no relationship mentions; its part
    // name is then learned from the override.
    if ((!calc_chain_part_.empty() && part == calc_chain_part_) ||
        ends_with(o.attribute("ContentType").value(), ".calcChain+xml")) {
      if (calc_chain_part_.empty()) calc_chain_part_ = part;
      types.remove_child(o);
      content_types_changed_ = true;
    }
    o = next;
  }
}

// Sets fullCalcOnLoad so that the program opening the saved copy computes the formulas anew
// instead of showing stored results that edits have made stale.
void Workbook::request_full_calculation() {
  auto root = workbook_->document_element();
  auto calc = child_named(root, "calcPr");
  if (!calc) {
    // calcPr follows these in the workbook's element order.
    pugi::xml_node after;
    // The last match wins. With workbookPr, sheets, definedNames and extLst as children, calcPr
    // goes between definedNames and extLst; with no match it goes first.
    for (auto c = root.first_child(); c; c = c.next_sibling()) {
      const auto n = local_name(c);
      if (c.type() == pugi::node_element &&
          (n == "fileVersion" || n == "fileSharing" || n == "workbookPr" ||
           n == "workbookProtection" || n == "bookViews" || n == "sheets" ||
           n == "functionGroups" || n == "externalReferences" || n == "definedNames")) {
        after = c;
      }
    }
    const std::string name = qualified(root, "calcPr");
    calc = after ? root.insert_child_after(name.c_str(), after) : root.prepend_child(name.c_str());
  }
  auto a = calc.attribute("fullCalcOnLoad");
  if (!a) a = calc.append_attribute("fullCalcOnLoad");
  a.set_value("1");
}

// A name scoped to the active sheet returns at once, a global one is remembered until the end, and
// names scoped to other sheets are passed over. The result is a null node when neither exists.
pugi::xml_node Workbook::find_defined_name(std::string_view name) const {
  const auto names = child_named(workbook_->document_element(), "definedNames");
  pugi::xml_node global;
  for (auto d = child_named(names, "definedName"); d; d = next_named(d, "definedName")) {
    if (!equal_ignoring_ascii_case(d.attribute("name").value(), name)) continue;
    if (!d.attribute("localSheetId")) {
      global = d;
    } else if (d.attribute("localSheetId").as_int(-1) == active_index_) {
      return d;  // a name of the active sheet hides the global one
    }
  }
  return global;
}

// Gives nullopt both for an unknown name and for one whose text is not a sheet with a single
// range, such as a constant.
std::optional<DefinedRange> Workbook::defined_range(std::string_view name) const {
  const auto node = find_defined_name(name);
  if (!node) return std::nullopt;
  return parse_defined_range(element_text(node));
}

// Changes the same node that defined_range() would read, so a name scoped to the active sheet is
// updated in preference to the global one. An unknown name is added without a localSheetId, which
// makes it global.
void Workbook::set_defined_range(std::string_view name, const DefinedRange& value) {
  auto node = find_defined_name(name);
  if (!node) {
    auto root = workbook_->document_element();
    auto names = child_named(root, "definedNames");
    if (!names) {
      const auto sheets = child_named(root, "sheets");
      names = root.insert_child_after(qualified(root, "definedNames").c_str(), sheets);
    }
    node = names.append_child(qualified(names, "definedName").c_str());
    node.append_attribute("name").set_value(std::string(name).c_str());
  }
  std::string sheet = value.sheet;
  if (needs_quotes(sheet)) {
    std::string quoted = "'";
    // A quote inside the name is doubled, the reverse of parse_defined_range(): It's becomes
    // 'It''s'.
    for (char c : sheet) quoted += c == '\'' ? std::string("''") : std::string(1, c);
    sheet = quoted + "'";
  }
  std::string text = sheet + "!" + absolute_ref(value.range.first);
  // A single cell is written without a colon: "Sheet1!$B$2" rather than "Sheet1!$B$2:$B$2".
  if (!(value.range.first == value.range.last)) text += ":" + absolute_ref(value.range.last);
  while (node.first_child()) node.remove_child(node.first_child());
  node.append_child(pugi::node_pcdata).set_value(text.c_str());
}

// The sheet goes first, so if it throws, the defined names are still as they were. The names
// follow because the sheet moves only the references it holds itself.
void Workbook::insert_rows(int at_row, int count) {
  active_->insert_rows(at_row, count);
  const auto names = child_named(workbook_->document_element(), "definedNames");
  for (auto d = child_named(names, "definedName"); d; d = next_named(d, "definedName")) {
    const std::string text = element_text(d);
    const std::string moved = shift_formula_rows(text, active_->name(), false, at_row, count);
    // Names that the insertion does not affect keep their nodes untouched.
    if (moved != text) {
      while (d.first_child()) d.remove_child(d.first_child());
      d.append_child(pugi::node_pcdata).set_value(moved.c_str());
    }
  }
}

// Walks the package's entries in their stored order, matching by normalized name but writing under
// the original one. It changes no member, so it can be called again after further edits.
std::string Workbook::to_bytes() const {
  const std::string workbook_name = normalized_part_name(workbook_part_);
  const std::string rels_name = normalized_part_name(workbook_rels_part_);
  const std::string sheet_name = normalized_part_name(active_->part_name());
  const std::string types_name = normalized_part_name(kContentTypes);
  ZipWriter zip;
  for (size_t i = 0; i < package_->entries.size(); ++i) {
    const ZipRawEntry& entry = package_->entries[i];
    const std::string& name = package_->normalized_names[i];
    if (!calc_chain_part_.empty() && name == calc_chain_part_) continue;
    // The workbook part is written anew without a flag to check, since opening has already set
    // fullCalcOnLoad in it.
    if (name == workbook_name) {
      zip.add_new(entry.name, serialize_part(*workbook_));
    } else if (name == rels_name && rels_changed_) {
      zip.add_new(entry.name, serialize_part(*workbook_rels_));
    } else if (name == types_name && content_types_changed_) {
      zip.add_new(entry.name, serialize_part(*content_types_));
    } else if (name == sheet_name && active_->modified()) {
      // An unmodified sheet falls through to the copy and keeps its original bytes.
      zip.add_new(entry.name, active_->serialize());
    } else {
      zip.add_copy(entry);
    }
  }
  return zip.finish();
}

// The bytes are complete before the target is touched, so a failure while building them leaves an
// existing file as it was.
void Workbook::save(const std::filesystem::path& target) const {
  write_file_replacing(target, to_bytes());
}

}  // namespace avans::xlsx
