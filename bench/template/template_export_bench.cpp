// The template export of 10 and 200 receipts on the shipped template, against the floor of any
// export: unzipping the same template and zipping every entry again into a new file.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/record_id.h"
#include "exports/template_export.h"
#include "platform/environment.h"
#include "store/database.h"
#include "store/reports.h"

namespace fs = std::filesystem;

namespace {

struct Folder {
  fs::path root = fs::temp_directory_path() / ("avans-bench-template-" + avans::new_record_id());
  fs::path program = root / "program";
  fs::path home = root / "home";
  Folder() {
    fs::create_directories(program);
    fs::create_directories(home / "Downloads");
    fs::copy_file(fs::path(AVANS_DIST_DIR) / "template.xlsx", program / "template.xlsx");
    setenv("HOME", home.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    avans::platform::set_program_folder(program);
    avans::store::init_db();
  }
  ~Folder() { fs::remove_all(root); }
};

Folder& folder() {
  static Folder f;
  return f;
}

std::string report_with(int receipts) {
  folder();
  const std::string id = avans::store::db_create_report(
      "12/2024", "2024-03-05", avans::RecordId(nullptr), "Канцтовары", 100000);
  for (int i = 0; i < receipts; ++i) {
    avans::store::db_add_receipt(avans::RecordId(id),
                                 {{"supplier_name", "ООО Канц"},
                                  {"receipt_number", "Ч-" + std::to_string(i)},
                                  {"receipt_date", "2024-03-01"},
                                  {"total_amount", 123.45},
                                  {"items", {{{"name", "Бумага А4"}}, {{"name", "Ручки"}}}}});
  }
  return id;
}

void BM_TemplateExport(benchmark::State& state) {
  const std::string id = report_with(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    const fs::path saved = avans::exports::export_to_template(avans::RecordId(id));
    benchmark::DoNotOptimize(saved);
  }
}
BENCHMARK(BM_TemplateExport)->Arg(10)->Arg(200)->Unit(benchmark::kMillisecond);

// Every entry read out whole and deflated again into a new file beside the exports, at the
// fast level the export itself uses for the parts it writes.
void unzip_rezip(const fs::path& in, const fs::path& out) {
  int error = 0;
  zip_t* src = zip_open(in.c_str(), ZIP_RDONLY, &error);
  zip_t* dst = zip_open(out.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!src || !dst) throw std::runtime_error("zip_open");
  std::vector<std::string> data(zip_get_num_entries(src, 0));
  for (zip_int64_t i = 0; i < zip_get_num_entries(src, 0); ++i) {
    zip_stat_t st;
    zip_stat_index(src, i, 0, &st);
    data[i].resize(st.size);
    zip_file_t* f = zip_fopen_index(src, i, 0);
    zip_fread(f, data[i].data(), st.size);
    zip_fclose(f);
    zip_source_t* s = zip_source_buffer(dst, data[i].data(), data[i].size(), 0);
    const zip_int64_t added = zip_file_add(dst, st.name, s, ZIP_FL_ENC_UTF_8);
    zip_set_file_compression(dst, static_cast<zip_uint64_t>(added), ZIP_CM_DEFLATE, 1);
  }
  if (zip_close(dst) != 0) throw std::runtime_error("zip_close");
  zip_discard(src);
}

// The floor of every export: the shipped template unzipped and zipped again.
void BM_UnzipRezipTemplate(benchmark::State& state) {
  const fs::path in = folder().program / "template.xlsx";
  for (auto _ : state) unzip_rezip(in, folder().home / "floor.xlsx");
}
BENCHMARK(BM_UnzipRezipTemplate)->Unit(benchmark::kMillisecond);

// The same floor saved as safely as an export saves: the new file is on disk (fsync) before
// the next one begins. libzip already writes a temporary file and renames it.
void BM_UnzipRezipTemplateSynced(benchmark::State& state) {
  const fs::path in = folder().program / "template.xlsx";
  const fs::path out = folder().home / "floor.xlsx";
  for (auto _ : state) {
    unzip_rezip(in, out);
    const int fd = ::open(out.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) throw std::runtime_error("fsync");
    ::close(fd);
  }
}
BENCHMARK(BM_UnzipRezipTemplateSynced)->Unit(benchmark::kMillisecond);

// For scale: the same on the workbook that an export of 200 receipts produces, whose sheet is
// several times the template's.
void BM_UnzipRezipExportOf200(benchmark::State& state) {
  const fs::path in = avans::exports::export_to_template(avans::RecordId(report_with(200)));
  for (auto _ : state) unzip_rezip(in, folder().home / "floor.xlsx");
}
BENCHMARK(BM_UnzipRezipExportOf200)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
