// Real-world workbooks from many producers: every one the layer can open must survive an edit
// and a save with every untouched cell, merge, style and part as it was, checked by our own
// reader and by openpyxl; the rest must be refused with a clear message and no output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>

#include "common/json_text.h"
#include "common/utf8_path.h"
#include "platform/environment.h"
#include "testing/host_program.h"
#include "testing/python_run.h"
#include "testing/scratch_folder.h"
#include "xlsx/xlsx_errors.h"
#include "xlsx/xlsx_test_fixture.h"
#include "xlsx/xlsx_workbook.h"
#include "xlsx/zip_archive.h"

namespace avans::xlsx {
namespace {

namespace fs = std::filesystem;

// Without AVANS_SOURCE_DIR the corpus is looked for under the current directory, so the test must
// then be started from the source root.
fs::path corpus_dir() {
  const auto source = platform::process_variable("AVANS_SOURCE_DIR");
  return path_from_utf8(source.value_or(".")) / "tests" / "xlsx-corpus";
}

// The used range, bounded so that a sheet with a stray far cell stays quick to walk.
struct Bounds {
  int rows, columns;
};
// At most 400 * 60 = 24000 cells of a sheet go through our own reader, and the edits are picked
// from that area too. Cells beyond it are compared only by the openpyxl script.
Bounds bounds_of(const Worksheet& sheet) {
  return {std::min(sheet.max_row(), 400), std::min(sheet.max_column(), 60)};
}

// Takes a manifest of input, output and edits, prints each difference and ends with a count that
// the test looks for. An edited cell of the active sheet must hold its new text as a string; other
// cells must keep value and type, and edited or not, a cell must keep its style id. A cell missing
// from the output is reported by the comparison of the key sets, so the loop just skips it.
const char kOpenpyxlCheck[] = R"(
import json, sys, warnings
warnings.simplefilter("ignore")
import openpyxl
from openpyxl.utils.escape import unescape  # openpyxl leaves Excel's "_x000D_" escapes as they are
problems = 0
for item in json.load(open(sys.argv[1])):
    a = openpyxl.load_workbook(item["in"])
    b = openpyxl.load_workbook(item["out"])
    edits = {(r, c): t for r, c, t in item["edits"]}
    if a.sheetnames != b.sheetnames:
        print(item["in"], "sheet names differ"); problems += 1; continue
    for name in a.sheetnames:
        wa, wb = a[name], b[name]
        active = name == a.active.title
        if hasattr(wa, "merged_cells") and \
                sorted(map(str, wa.merged_cells.ranges)) != sorted(map(str, wb.merged_cells.ranges)):
            print(item["in"], name, "merges differ"); problems += 1
        if not hasattr(wa, "_cells"):
            continue
        # Only the cells the files hold: a far stray cell makes the full grid enormous.
        if set(wa._cells) != set(wb._cells):
            print(item["in"], name, "cells differ"); problems += 1
        for (r, c), ca in wa._cells.items():
            cb = wb._cells.get((r, c))
            if cb is None:
                continue
            if active and (r, c) in edits:
                if unescape(cb.value) != edits[(r, c)] or cb.data_type != "s":
                    print(item["in"], ca.coordinate, "edit lost", repr(cb.value)); problems += 1
            elif (ca.value, ca.data_type) != (cb.value, cb.data_type):
                print(item["in"], name, ca.coordinate, repr(ca.value), repr(cb.value))
                problems += 1
            if ca.style_id != cb.style_id:
                print(item["in"], name, ca.coordinate, "style", ca.style_id, cb.style_id)
                problems += 1
print("problems", problems)
)";

// Takes each workbook through open, edit, save and reopen, then compares cell values and raw part
// bytes. The openpyxl check is gathered into one manifest, so Python starts once for the whole
// corpus.
TEST(XlsxCorpus, EditsAndSavesEveryReadableWorkbookWithoutHarm) {
  const fs::path corpus = corpus_dir();
  ASSERT_TRUE(fs::is_directory(corpus)) << corpus;
  avans::testing::ScratchFolder out_dir("xlsx");
  // An encrypted file (no zip), an entry with a bad CRC, and a workbook that opens on a chart
  // sheet, which has no cells to fill.
  const std::set<std::string> expected_refusals = {"pass_protected.xlsx", "issue252.xlsx",
                                                   "issue438.xlsx"};
  // Debian's openpyxl cannot read these itself.
  const std::set<std::string> openpyxl_cannot = {"empty_s_attribute.xlsx", "issue_419.xlsx",
                                                 "issue_530.xlsx", "minimal_package.xlsx"};
  std::set<std::string> refused;
  Json manifest = Json::array();
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(corpus)) {
    if (e.path().extension() == ".xlsx") files.push_back(e.path());
  }
  // Directory order is unspecified; sorting keeps the failure output in the same order from run to
  // run.
  std::sort(files.begin(), files.end());
  // Guards against a nearly empty corpus folder, with which the loop would prove little.
  ASSERT_GT(files.size(), 50u);

  for (const auto& in : files) {
    const std::string name = path_to_utf8(in.filename());
    const fs::path out = out_dir / name;
    std::vector<std::tuple<int, int, std::string>> edits;
    std::vector<std::tuple<int, int, CellValue>> untouched;
    // Opening, editing and saving all sit in the try, so a refusal at any of these steps counts.
    // The two lists are declared before it because the checks on the saved file need them.
    try {
      Workbook wb(in);
      auto& sheet = wb.active_sheet();
      const auto [rows, columns] = bounds_of(sheet);
      for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= columns; ++c) {
          auto v = sheet.value(r, c);
          // The first three non-empty, uncovered text cells in row order are edited. The rest are
          // recorded as untouched, empty ones included, so a value that turns up in an empty cell
          // is noticed.
          if (v.kind == CellKind::kText && !v.text.empty() && edits.size() < 3 &&
              !sheet.is_covered(r, c)) {
            edits.emplace_back(r, c, v.text + " (изм.)");
          } else {
            untouched.emplace_back(r, c, std::move(v));
          }
        }
      }
      // Edits wait until the whole area has been read, so the untouched values are those from
      // before any change.
      for (const auto& [r, c, text] : edits) sheet.set_text(r, c, text);
      wb.save(out);
    } catch (const XlsxError& e) {
      refused.insert(name);
      // The size is in bytes, and a Cyrillic letter takes two in UTF-8, so this only rules out
      // very terse messages.
      EXPECT_GT(std::string(e.what()).size(), 20u) << name;
      EXPECT_FALSE(fs::exists(out)) << name;
      continue;
    }

    // Reads the saved file afresh, so the checks see what reached the disk and not the edited
    // object in memory.
    Workbook back(out);
    for (const auto& [r, c, text] : edits) {
      EXPECT_EQ(back.active_sheet().value(r, c).text, text) << name;
    }
    for (const auto& [r, c, v] : untouched) {
      const auto now = back.active_sheet().value(r, c);
      // The kind is compared along with the text, so a cell that looks the same but changed its
      // type still fails.
      EXPECT_TRUE(now.kind == v.kind && now.text == v.text) << name << " " << r << "," << c;
    }
    // Every part but the edited ones is the same compressed bytes.
    const auto before = testing::raw_entries(in);
    const auto after = testing::raw_entries(out);
    // These names are matched against the results of normalized_part_name, so they must be written
    // in its form. The workbook part and its relations are listed both under xl/ and at the root,
    // as packages may place them differently.
    const std::set<std::string> rewritten = {"[content_types].xml",
                                             "xl/workbook.xml",
                                             "xl/_rels/workbook.xml.rels",
                                             normalized_part_name(back.active_sheet().part_name()),
                                             "workbook.xml",
                                             "_rels/workbook.xml.rels"};
    for (const auto& [entry, bytes] : before) {
      const std::string part = normalized_part_name(entry);
      // A calculation chain part may change or disappear; it is not compared.
      if (rewritten.count(part) || part.find("calcchain") != std::string::npos) continue;
      // ASSERT, because at() below would throw on a missing entry. The lookup uses the entry's
      // original spelling, so a part saved under another spelling counts as lost.
      ASSERT_TRUE(after.count(entry)) << name << ": " << entry << " lost";
      EXPECT_EQ(after.at(entry), bytes) << name << ": " << entry << " changed";
    }
    // Files that openpyxl cannot load have still passed the checks above; in the manifest they
    // would stop the script for all the others.
    if (!openpyxl_cannot.count(name)) {
      Json item = {{"in", avans::testing::host_path(in)},
                   {"out", avans::testing::host_path(out)},
                   {"edits", Json::array()}};
      for (const auto& [r, c, text] : edits) item["edits"].push_back({r, c, text});
      manifest.push_back(item);
    }
  }
  // Comparing whole sets fails both when a readable workbook is refused and when one of the
  // expected refusals is accepted.
  EXPECT_EQ(refused, expected_refusals);

  // The temporary stream closes at the end of this statement, so the manifest is complete on disk
  // before Python opens it.
  std::ofstream(out_dir / "manifest.json") << manifest.dump();
  const auto py =
      avans::testing::run_python(kOpenpyxlCheck, {path_to_utf8(out_dir / "manifest.json")});
  // The status catches a script that broke off. Differences alone leave it at 0, so the printed
  // count has to be checked as well.
  EXPECT_EQ(py.status, 0) << py.output;
  EXPECT_NE(py.output.find("problems 0\n"), std::string::npos) << py.output;
}

}  // namespace
}  // namespace avans::xlsx
