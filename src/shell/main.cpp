#include "shell/main.h"

#include <exception>
#include <filesystem>
#include <memory>
#include <vector>

#include "exports/data_backup.h"
#include "exports/export_folder.h"
#include "platform/environment.h"
#include "shell/browser.h"
#include "shell/leftovers.h"
#include "shell/operations/exposed_operations.h"
#include "shell/startup.h"
#include "shell/web_shell.h"
#include "shell/window.h"
#include "store/connection.h"
#include "store/database.h"
#include "store/receipt_images.h"

namespace avans::shell {

int run_program(const StartupFailureReport& report) {
  using namespace avans;
  constexpr int kPort = 8000;
  std::unique_ptr<avans::shell::WebShell> shell;
  try {
    platform::set_program_folder(platform::running_program_folder());
    avans::shell::create_upload_folder();
    // A restore cut short is finished (or its unpacked files removed) before the data is read.
    avans::exports::finish_interrupted_restore();
    avans::store::init_db();
    shell = std::make_unique<avans::shell::WebShell>(platform::program_paths().web_dir, kPort);
    for (const avans::shell::Operation& op : avans::shell::exposed_operations())
      shell->register_operation(op);
  } catch (const std::exception& e) {
    report.set_up_failed(e.what());
    return 1;
  } catch (...) {
    report.set_up_failed("Не удалось запустить программу");
    return 1;
  }
  try {
    avans::shell::SystemBrowser browser;
    avans::shell::run_window(*shell, avans::shell::WindowOptions{}, browser, [] {
      // A workbook may have been half saved into the export folder or its fallback, the
      // program folder. Cleaning never keeps the window from opening.
      std::vector<std::filesystem::path> exports = {platform::program_paths().base_dir};
      try {
        exports.push_back(avans::exports::export_folder());
      } catch (const std::exception&) {
      }
      avans::shell::remove_leftovers(avans::shell::program_leftover_places(std::move(exports)));
      avans::store::remove_orphan_receipt_images();
    });
  } catch (const std::exception& e) {
    report.window_failed(e.what());
  } catch (...) {
    report.window_failed("Не удалось открыть окно программы");
  }
  // No call runs any more: the database's log goes back into receipts.db and its files go.
  avans::store::close_kept_connections();
  return 0;
}

}  // namespace avans::shell
