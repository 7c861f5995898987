// An XLSX workbook opened for editing its active sheet and saved as a new file. Only the parts
// that were edited are written anew: the active sheet, the workbook part (recalculation on open,
// moved defined names), and the package's content types and relationships when the calculation
// chain is dropped. Every other zip entry (other sheets, styles, drawings, images, printer
// settings) is copied with its compressed bytes unchanged.
//
// The calculation chain goes in all three places (its entry, its relationship, its content
// type) and the workbook asks for a full recalculation on load, because a stale chain makes
// Excel "repair" the file.
//
// Opening a file checks it whole and keeps it as a WorkbookPackage; another workbook made from
// that package is the file as opened again, without reading or checking it anew, and shares
// nothing that an edit changes. A workbook is not thread-safe; its package is.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "xlsx/xlsx_cell_ref.h"
#include "xlsx/xlsx_package.h"
#include "xlsx/xlsx_sheet.h"

namespace avans::xlsx {

class ZipReader;

struct DefinedRange {
  std::string sheet;
  CellRange range;
};

class Workbook {
 public:
  // Opens and checks the whole file (every entry's CRC, the package and workbook parts, the
  // active sheet). Throws XlsxError with a message naming the file and what is wrong;
  // UnsafeWorkbookError for a hostile file (see ZipReader: sizes, names, DOCTYPE).
  explicit Workbook(const std::filesystem::path& path);
  // The workbook of `package` as it was opened.
  explicit Workbook(std::shared_ptr<const WorkbookPackage> package);
  ~Workbook();
  Workbook(const Workbook&) = delete;
  Workbook& operator=(const Workbook&) = delete;

  // The sheet the workbook opens on (the workbook view's active tab).
  Worksheet& active_sheet() { return *active_; }
  const std::vector<std::string>& sheet_names() const { return sheet_names_; }
  // The opened file, to make more workbooks of.
  const std::shared_ptr<const WorkbookPackage>& package() const { return package_; }

  // A defined name that stands for one rectangular range of one sheet ("'Лист1'!$A$63:$AW$70");
  // nullopt when there is no such name or it holds anything else.
  std::optional<DefinedRange> defined_range(std::string_view name) const;
  void set_defined_range(std::string_view name, const DefinedRange& value);

  // Worksheet::insert_rows on the active sheet, then every defined name (the print area among
  // them) that points at or below `at_row` of that sheet moves down with the rows.
  void insert_rows(int at_row, int count);

  // The bytes of the edited workbook.
  std::string to_bytes() const;
  // to_bytes() written through a temporary file in the target's folder and renamed over the
  // target. Throws SaveRefusedError when refused for lack of permission, XlsxError otherwise.
  void save(const std::filesystem::path& target) const;

 private:
  struct Relationship {
    pugi::xml_node node;
    std::string type;
    std::string target;  // resolved part name
  };

  // The steps of opening, on the file (`zip`, filling `opening`) or on package_.
  void open(const ZipReader* zip, WorkbookPackage* opening);
  bool has_part(const std::string& part_name) const;
  std::unique_ptr<pugi::xml_document> load_part(const std::string& part_name);
  std::vector<Relationship> load_relationships(const std::string& part_name,
                                               std::unique_ptr<pugi::xml_document>* keep);
  void drop_calc_chain();
  void request_full_calculation();
  pugi::xml_node find_defined_name(std::string_view name) const;

  std::shared_ptr<const WorkbookPackage> package_;
  // While the file is being opened: its reader and the package being filled.
  const ZipReader* zip_ = nullptr;
  WorkbookPackage* opening_ = nullptr;
  std::string display_name_;
  std::string workbook_part_;
  std::string workbook_rels_part_;
  std::unique_ptr<pugi::xml_document> content_types_;
  std::unique_ptr<pugi::xml_document> workbook_;
  std::unique_ptr<pugi::xml_document> workbook_rels_;
  std::vector<std::string> sheet_names_;
  int active_index_ = 0;
  std::unique_ptr<Worksheet> active_;
  std::string calc_chain_part_;  // normalized name of the dropped chain, or empty
  bool rels_changed_ = false;
  bool content_types_changed_ = false;
};

}  // namespace avans::xlsx
