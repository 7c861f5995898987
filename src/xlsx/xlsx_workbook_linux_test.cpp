// A save refused for lack of permission, on Linux: a folder without the write permission, or
// sysfs for the superuser, who passes every permission check on ordinary folders.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "testing/scratch_folder.h"
#include "xlsx/xlsx_errors.h"
#include "xlsx/xlsx_test_fixture.h"
#include "xlsx/xlsx_workbook.h"

namespace avans::xlsx {
namespace {

namespace fs = std::filesystem;

TEST(XlsxWorkbook, RefusesASaveForLackOfPermission) {
  avans::testing::ScratchFolder dir{"xlsx"};
  testing::WorkbookLayout layout;
  layout.sheet_data = "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>";
  testing::write_zip(dir / "in.xlsx", testing::workbook_parts(layout));
  Workbook wb(dir / "in.xlsx");
  fs::path refusing = dir / "read-only";
  fs::create_directory(refusing);
  ::chmod(refusing.c_str(), 0555);
  bool can_refuse = true;
  if (::geteuid() == 0) {
    refusing = "/sys/kernel";
    const int fd = ::open("/sys/kernel/.probe", O_WRONLY | O_CREAT | O_EXCL, 0600);
    can_refuse = fd < 0 && (errno == EACCES || errno == EPERM);
    if (fd >= 0) ::close(fd);
  }
  if (!can_refuse) GTEST_SKIP() << "nothing here refuses a write";
  EXPECT_THROW(wb.save(refusing / "out.xlsx"), SaveRefusedError);
}

}  // namespace
}  // namespace avans::xlsx
