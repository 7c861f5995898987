// The desktop program: set-up (program folder, uploads, database, web shell, operations), then
// the window call, which blocks while the window is open. A set-up failure ends the program
// with its message on standard error before any window; a failed window call leaves the
// console prompt instead of a message. The leftovers of runs that ended without cleaning up
// (and receipt photos whose receipt is gone) are removed inside the window call, once the port
// is ours: then no other copy is running.
#include <malloc.h>

#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <vector>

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

namespace {

constexpr int kPort = 8000;

// glibc serves a block from its heaps, and keeps it there once freed, when the block is below a
// threshold that rises to the size of each large block freed: after the first receipt every
// later 20 MB copy stays with the heap of the worker thread that made it, and each of sixteen
// workers may hold hundreds of megabytes between calls. A fixed threshold gives every block of
// a few megabytes back to the system when it is freed. Fixing it also fixes how much free
// memory a heap keeps before giving it back, at 128 KiB unless told: an export's many small
// blocks would then be given back and faulted in again on every call, so a heap keeps as much
// as the threshold, which the large blocks no longer reach.
constexpr int kLargeBlockBytes = 4 << 20;

// Every thread that allocates gets a heap of its own, up to eight per processor, and each heap
// keeps what its calls freed: a call served by a worker that had none yet finds its memory
// anew, and the program's size creeps up as more of the workers have served a call. The
// workers rarely run at the same moment, so two heaps between them keep that memory in use.
constexpr int kHeaps = 2;

}  // namespace

int main() {
  using namespace avans;
  mallopt(M_MMAP_THRESHOLD, kLargeBlockBytes);
  mallopt(M_TRIM_THRESHOLD, kLargeBlockBytes);
  mallopt(M_ARENA_MAX, kHeaps);
  std::unique_ptr<avans::shell::WebShell> shell;
  try {
    platform::set_program_folder(platform::running_program_folder());
    avans::shell::create_upload_folder();
    avans::store::init_db();
    shell = std::make_unique<avans::shell::WebShell>(platform::program_paths().web_dir, kPort);
    for (const avans::shell::Operation& op : avans::shell::exposed_operations())
      shell->register_operation(op);
  } catch (const std::exception& e) {
    std::cerr << e.what() << std::endl;
    return 1;
  } catch (...) {
    std::cerr << "Не удалось запустить программу" << std::endl;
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
  } catch (...) {
    avans::shell::prompt_for_exit(std::cin, std::cout);
  }
  // No call runs any more: the database's log goes back into receipts.db and its files go.
  avans::store::close_kept_connections();
  return 0;
}
