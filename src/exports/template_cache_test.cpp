#include "exports/template_cache.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "testing/scratch_folder.h"
#include "xlsx/xlsx_errors.h"
#include "xlsx/xlsx_test_fixture.h"

namespace avans::exports {
namespace {

namespace fs = std::filesystem;
using testing::ScratchFolder;

// A template whose A1 holds `text`.
void write_template(const fs::path& path, const std::string& text) {
  xlsx::testing::WorkbookLayout layout;
  layout.sheet_data =
      "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>" + text + "</t></is></c></row>";
  xlsx::testing::write_zip(path, xlsx::testing::workbook_parts(layout));
}

std::string a1(xlsx::Workbook& wb) { return wb.active_sheet().value(1, 1).text; }

TEST(TemplateCache, AFileReplacedOrRewrittenIsReadAnew) {
  ScratchFolder dir{"template-cache"};
  const fs::path path = dir / "Excel.xlsx";
  write_template(path, "first");
  const auto opened = open_template(path);
  const auto again = open_template(path);
  EXPECT_EQ(again->package(), opened->package());  // the same file: the kept one
  EXPECT_EQ(a1(*again), "first");

  // Replaced by another file (a new inode).
  const fs::path other = dir / "other.xlsx";
  write_template(other, "second");
  fs::rename(other, path);
  const auto replaced = open_template(path);
  EXPECT_NE(replaced->package(), opened->package());
  EXPECT_EQ(a1(*replaced), "second");

  // Rewritten in place to the same size: only the file's times tell. Of the texts one
  // letter apart, one that deflates to the same size is taken.
  const auto size_before = fs::file_size(path);
  const auto time_before = fs::last_write_time(path);
  const auto read_all = [](const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  std::string text, rewritten;
  for (char c = 'a'; c <= 'z' && rewritten.size() != size_before; ++c) {
    text = std::string("secon") + c;
    if (text == "second") continue;
    write_template(other, text);
    rewritten = read_all(other);
  }
  ASSERT_EQ(rewritten.size(), size_before);
  {
    std::ofstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    out.write(rewritten.data(), static_cast<std::streamsize>(rewritten.size()));
  }
  // The clock's tick may be coarser than two writes apart: the time is moved on by hand.
  fs::last_write_time(path, time_before + std::chrono::seconds(1));
  ASSERT_EQ(fs::file_size(path), size_before);
  const auto rewritten_wb = open_template(path);
  EXPECT_EQ(a1(*rewritten_wb), text);

  // A file that no longer opens fails as it would unkept.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << "not a workbook";
  EXPECT_THROW(open_template(path), xlsx::XlsxError);
}

// Workbooks from one kept template edit documents of their own, on several threads at once.
TEST(TemplateCache, WorkbooksOfOneTemplateShareNoEdits) {
  ScratchFolder dir{"template-cache"};
  const fs::path path = dir / "template.xlsx";
  write_template(path, "pristine");
  const auto first = open_template(path);
  first->active_sheet().set_text(1, 1, "edited");
  first->active_sheet().set_text(2, 2, "added");
  EXPECT_EQ(a1(*open_template(path)), "pristine");

  constexpr int kThreads = 8;
  std::vector<std::thread> threads;
  std::vector<std::string> seen(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 20; ++round) {
        auto wb = open_template(path);
        const std::string before = a1(*wb);
        const std::string mine = "поток " + std::to_string(t) + "." + std::to_string(round);
        wb->active_sheet().set_text(1, 1, mine);
        const fs::path out = dir / ("out" + std::to_string(t) + ".xlsx");
        wb->save(out);
        xlsx::Workbook back(out);
        seen[t] = before + " -> " + a1(back) +
                  (back.active_sheet().value(2, 2).text.empty() ? "" : " with B2");
        if (seen[t] != "pristine -> " + mine) return;
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(seen[t], "pristine -> поток " + std::to_string(t) + ".19") << t;
  }
}

}  // namespace
}  // namespace avans::exports
