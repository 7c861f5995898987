// The cost of one call through the web shell: py_get_company (a database read on its own
// connection) against a no-op operation on the same server, from 1 and from 8 clients at once.
// The no-op shows what the shell itself costs (HTTP, the checks, JSON both ways); the ratio
// shows how much of a plain read is the store's own work.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <filesystem>
#include <memory>

#include "common/record_id.h"
#include "platform/environment.h"
#include "shell/operations/exposed_operations.h"
#include "shell/web_shell.h"
#include "store/company.h"
#include "store/database.h"

namespace {

namespace fs = std::filesystem;
using avans::Json;

// One server for the whole run, in a scratch program folder holding one company record.
class BenchServer {
 public:
  BenchServer()
      : folder_(fs::temp_directory_path() / ("avans-bench-shell-" + avans::new_record_id())) {
    fs::create_directories(folder_ / "web");
    avans::platform::set_program_folder(folder_);
    avans::store::init_db();
    avans::store::db_save_company(Json{{"name", "ООО «Ромашка»"}, {"inn", "7701234567"}});
    shell_ = std::make_unique<avans::shell::WebShell>(folder_ / "web", 0);
    for (const auto& op : avans::shell::exposed_operations()) shell_->register_operation(op);
    shell_->register_operation(
        {"bench_noop", 0, {}, [](const avans::shell::Arguments&) { return Json(); }});
    shell_->start();
  }
  ~BenchServer() {
    shell_->stop();
    fs::remove_all(folder_);
  }
  int port() const { return shell_->port(); }
  const std::string& token() const { return shell_->token(); }

 private:
  fs::path folder_;
  std::unique_ptr<avans::shell::WebShell> shell_;
};

BenchServer& server() {
  static BenchServer instance;
  return instance;
}

void call_repeatedly(benchmark::State& state, const std::string& name) {
  BenchServer& s = server();
  httplib::Client client("127.0.0.1", s.port());
  client.set_keep_alive(true);
  client.set_tcp_nodelay(true);  // as browsers do
  const httplib::Headers headers = {{"X-App-Token", s.token()}};
  const std::string path = "/api/" + name;
  for (auto _ : state) {
    auto r = client.Post(path.c_str(), headers, "[]", "application/json");
    if (!r || r->status != 200) {
      state.SkipWithError("call failed");
      break;
    }
    benchmark::DoNotOptimize(r->body.data());
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_GetCompany(benchmark::State& state) { call_repeatedly(state, "py_get_company"); }
void BM_NoOp(benchmark::State& state) { call_repeatedly(state, "bench_noop"); }

BENCHMARK(BM_GetCompany)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_NoOp)->Threads(1)->Threads(8)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
