// The program's zip writer against libzip, on the parts of a workbook: the shipped template, and
// the same template with its sheet grown to 10,000 rows (a large reverse sheet's size). Two
// cases, as the exports meet them:
//  - every part new: each one deflated (libzip at its fastest level, as our writer deflates);
//  - the template edited: every part but the sheet copied as its compressed bytes, the sheet
//    deflated again (libzip copying from the opened archive with ZIP_FL_COMPRESSED).
// Both write the archive into memory, so the figures are the zip work alone.
#include <benchmark/benchmark.h>
#include <zip.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "xlsx/zip_archive.h"
#include "xlsx/zip_writer.h"

namespace {

constexpr const char* kSheet = "xl/worksheets/sheet1.xml";

struct Part {
  std::string name;
  std::string data;
  avans::xlsx::ZipRawEntry raw;
};

struct Workbook {
  std::vector<Part> parts;
  size_t sheet = 0;
  std::string archive;  // the same parts as an archive, for libzip to copy from
};

// Rows of five cells each, numbers and inline text, as the reverse sheet writes them.
std::string grown_sheet(const std::string& sheet, int rows) {
  std::string data;
  for (int r = 1; r <= rows; ++r) {
    const std::string n = std::to_string(r);
    data += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>" + n + "</v></c><c r=\"B" + n +
            "\" t=\"inlineStr\"><is><t>Бумага для принтера А4, пачка " + n +
            "</t></is></c><c r=\"C" + n + "\" s=\"3\"><v>" + std::to_string(r * 37 % 10007) +
            ".5</v></c><c r=\"D" + n + "\" t=\"inlineStr\"><is><t>ООО Канцтовары</t></is></c>" +
            "<c r=\"E" + n + "\"><v>4.5</v></c></row>";
  }
  std::string out = sheet;
  const size_t at = out.find("<sheetData>");
  if (at == std::string::npos) throw std::runtime_error("the sheet has no <sheetData>");
  out.insert(at + 11, data);
  return out;
}

// A workbook's archive as our writer makes it, read back for its raw entries.
Workbook load(int extra_rows) {
  const std::filesystem::path source = std::filesystem::path(AVANS_DIST_DIR) / "template.xlsx";
  avans::xlsx::ZipReader reader(source);
  avans::xlsx::ZipWriter writer;
  Workbook book;
  for (size_t i = 0; i < reader.size(); ++i) {
    Part part{reader.name(i), reader.read(i), {}};
    if (part.name == kSheet) {
      book.sheet = book.parts.size();
      if (extra_rows > 0) part.data = grown_sheet(part.data, extra_rows);
    }
    writer.add_new(part.name, part.data);
    book.parts.push_back(std::move(part));
  }
  book.archive = writer.finish();
  const std::filesystem::path temp =
      std::filesystem::temp_directory_path() / ("avans-bench-zip-" + std::to_string(extra_rows));
  FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f || std::fwrite(book.archive.data(), 1, book.archive.size(), f) != book.archive.size()) {
    throw std::runtime_error("cannot write " + temp.string());
  }
  std::fclose(f);
  avans::xlsx::ZipReader again(temp);
  for (size_t i = 0; i < again.size(); ++i) book.parts[i].raw = again.raw(i);
  std::filesystem::remove(temp);
  return book;
}

const Workbook& workbook(int extra_rows) {
  static const Workbook small = load(0);
  static const Workbook large = load(10000);
  return extra_rows > 0 ? large : small;
}

void check(zip_int64_t result, const char* what) {
  if (result < 0) throw std::runtime_error(what);
}

// libzip writing into a buffer source; the archive's bytes are read out after zip_close.
struct LibzipOut {
  zip_source_t* target = nullptr;
  zip_t* archive = nullptr;
  LibzipOut() {
    zip_error_t error;
    zip_error_init(&error);
    target = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_source_keep(target);
    archive = zip_open_from_source(target, ZIP_TRUNCATE, &error);
    if (!archive) throw std::runtime_error("zip_open_from_source");
  }
  void add(const Part& part) {
    zip_source_t* source = zip_source_buffer(archive, part.data.data(), part.data.size(), 0);
    const zip_int64_t index = zip_file_add(archive, part.name.c_str(), source, ZIP_FL_ENC_UTF_8);
    check(index, "zip_file_add");
    check(zip_set_file_compression(archive, index, ZIP_CM_DEFLATE, 1), "compression");
  }
  size_t finish() {
    check(zip_close(archive), "zip_close");
    zip_stat_t st;
    check(zip_source_stat(target, &st), "zip_source_stat");
    std::string bytes(st.size, '\0');
    check(zip_source_open(target), "zip_source_open");
    check(zip_source_read(target, bytes.data(), bytes.size()), "zip_source_read");
    zip_source_close(target);
    zip_source_free(target);
    return bytes.size();
  }
};

void BM_OursAllNew(benchmark::State& state) {
  const Workbook& book = workbook(static_cast<int>(state.range(0)));
  size_t bytes = 0;
  for (auto _ : state) {
    avans::xlsx::ZipWriter writer;
    for (const Part& part : book.parts) writer.add_new(part.name, part.data);
    bytes = writer.finish().size();
  }
  state.counters["archive_bytes"] = static_cast<double>(bytes);
}

void BM_LibzipAllNew(benchmark::State& state) {
  const Workbook& book = workbook(static_cast<int>(state.range(0)));
  size_t bytes = 0;
  for (auto _ : state) {
    LibzipOut out;
    for (const Part& part : book.parts) out.add(part);
    bytes = out.finish();
  }
  state.counters["archive_bytes"] = static_cast<double>(bytes);
}

void BM_OursSheetEdited(benchmark::State& state) {
  const Workbook& book = workbook(static_cast<int>(state.range(0)));
  size_t bytes = 0;
  for (auto _ : state) {
    avans::xlsx::ZipWriter writer;
    for (size_t i = 0; i < book.parts.size(); ++i) {
      if (i == book.sheet) {
        writer.add_new(book.parts[i].name, book.parts[i].data);
      } else {
        writer.add_copy(book.parts[i].raw);
      }
    }
    bytes = writer.finish().size();
  }
  state.counters["archive_bytes"] = static_cast<double>(bytes);
}

void BM_LibzipSheetEdited(benchmark::State& state) {
  const Workbook& book = workbook(static_cast<int>(state.range(0)));
  size_t bytes = 0;
  for (auto _ : state) {
    // Opening the template is part of the work: libzip copies an entry from an open archive.
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* in_source =
        zip_source_buffer_create(book.archive.data(), book.archive.size(), 0, &error);
    zip_t* in = zip_open_from_source(in_source, ZIP_RDONLY, &error);
    if (!in) throw std::runtime_error("zip_open_from_source (template)");
    LibzipOut out;
    for (size_t i = 0; i < book.parts.size(); ++i) {
      if (i == book.sheet) {
        out.add(book.parts[i]);
        continue;
      }
      zip_source_t* source = zip_source_zip(out.archive, in, i, ZIP_FL_COMPRESSED, 0, -1);
      check(zip_file_add(out.archive, book.parts[i].name.c_str(), source, ZIP_FL_ENC_UTF_8),
            "zip_file_add (copy)");
    }
    bytes = out.finish();
    zip_discard(in);
  }
  state.counters["archive_bytes"] = static_cast<double>(bytes);
}

}  // namespace

BENCHMARK(BM_OursAllNew)->Arg(0)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LibzipAllNew)->Arg(0)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OursSheetEdited)->Arg(0)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LibzipSheetEdited)->Arg(0)->Arg(10000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
