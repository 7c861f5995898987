// The intake of a 20 MB receipt image with an instant local model, against the least any intake
// must do with the same bytes: Base64-decode, write the scratch file, read it back,
// Base64-encode. Reports each one's time and its peak memory above what was resident before
// (the caller's Base64 text is resident in both), as a multiple of the image size, and the ratio
// of the two times.
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <malloc.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>

#include "common/base64.h"
#include "common/record_id.h"
#include "platform/environment.h"
#include "recognition/base64_decode.h"
#include "recognition/image_file.h"
#include "shell/operations/intake_operations.h"
#include "store/database.h"
#include "store/reports.h"

namespace {

using namespace avans;

constexpr std::size_t kImageBytes = 20u << 20;

Json g_input;  // the upload as the page sends it, held as the web shell holds its arguments
std::string g_report_id;

long status_kb(const char* field) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size()));
  }
  return 0;
}

// Peak resident memory above the level at the start of each iteration, in bytes.
class PeakMemory {
 public:
  void start() {
    std::ofstream("/proc/self/clear_refs") << "5";  // resets the high-water mark
    base_kb_ = status_kb("VmRSS:");
  }
  void stop() { worst_kb_ = std::max(worst_kb_, status_kb("VmHWM:") - base_kb_); }
  void report(benchmark::State& state) const {
    state.counters["peak_MB"] = static_cast<double>(worst_kb_) / 1024;
    state.counters["peak_x_image"] = static_cast<double>(worst_kb_) * 1024 / kImageBytes;
  }

 private:
  long base_kb_ = 0;
  long worst_kb_ = 0;
};

void BM_LowerBound(benchmark::State& state) {
  PeakMemory peak;
  const auto path = platform::program_paths().upload_dir / "lower-bound.jpg";
  for (auto _ : state) {
    peak.start();
    avans::recognition::write_new_file(
        path, avans::recognition::base64_decode_lenient(g_input.get_ref<const std::string&>()));
    std::string encoded = base64_encode(avans::recognition::read_whole_file(path));
    benchmark::DoNotOptimize(encoded.data());
    std::filesystem::remove(path);
    encoded = std::string();
    peak.stop();
  }
  peak.report(state);
}

void BM_Intake(benchmark::State& state) {
  PeakMemory peak;
  for (auto _ : state) {
    peak.start();
    const Json result = shell::py_add_receipt_to_report(g_report_id, g_input, "receipt.jpg");
    peak.stop();
    if (result.value("success", false) != true || !result.contains("receipt")) {
      state.SkipWithError(result.dump().c_str());
      break;
    }
  }
  peak.report(state);
}

// The model: answers at once with a receipt, reading the request body without keeping it.
pid_t start_fake_model(int& port) {
  int fds[2];
  if (pipe(fds) != 0) std::abort();
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    httplib::Server server;
    server.set_payload_max_length(std::size_t{1} << 30);
    server.Post(".*", [](const httplib::Request&, httplib::Response& res,
                         const httplib::ContentReader& read) {
      read([](const char*, std::size_t) { return true; });
      res.set_content(
          R"({"choices": [{"message": {"content": "```json\n{\"supplier_name\": \"ООО Ромашка\", )"
          R"(\"inn\": \"7707083893\", \"total_amount\": 250.5}\n```"}}]})",
          "application/json");
    });
    const int bound = server.bind_to_any_port("127.0.0.1");
    if (write(fds[1], &bound, sizeof bound) != sizeof bound) _exit(1);
    close(fds[1]);
    server.listen_after_bind();
    _exit(0);
  }
  close(fds[1]);
  if (read(fds[0], &port, sizeof port) != sizeof port) std::abort();
  close(fds[0]);
  return pid;
}

// Prints the console table, then the time of the intake as a multiple of the lower bound's.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) seconds_[run.benchmark_name()] = run.GetAdjustedRealTime();
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const double bound = seconds_["BM_LowerBound"], intake = seconds_["BM_Intake"];
    if (bound > 0 && intake > 0) std::printf("intake / lower bound time: %.2f\n", intake / bound);
  }

 private:
  std::map<std::string, double> seconds_;
};

}  // namespace

int main(int argc, char** argv) {
  // Large blocks always come from and go back to the system, so resident memory follows what
  // is alive rather than what the allocator kept from earlier iterations.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  mallopt(M_TRIM_THRESHOLD, 1 << 20);

  int port = 0;
  const pid_t model = start_fake_model(port);

  const auto root = std::filesystem::temp_directory_path() / ("avans-bench-" + new_record_id());
  std::filesystem::create_directories(root / "program" / "uploads");
  std::filesystem::create_directories(root / "home");
  setenv("HOME", (root / "home").c_str(), 1);
  platform::set_program_folder(root / "program");
  std::ofstream(platform::program_paths().settings_path)
      << R"({"ai_provider": "openai", "ai_endpoint": "http://127.0.0.1:)" << port << R"(/v1"})";
  avans::store::init_db();
  g_report_id = avans::store::db_create_report("АО-1", "2024-03-01");

  std::string image(kImageBytes, '\0');
  std::mt19937_64 random(42);
  for (std::size_t i = 0; i + 8 <= image.size(); i += 8) {
    const std::uint64_t r = random();
    std::memcpy(image.data() + i, &r, 8);
  }
  g_input = base64_encode(image);
  image = std::string();

  benchmark::RegisterBenchmark("BM_LowerBound", BM_LowerBound)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_Intake", BM_Intake)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  kill(model, SIGTERM);
  waitpid(model, nullptr, 0);
  std::filesystem::remove_all(root);
  return 0;
}
