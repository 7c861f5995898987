// The fixture of the reverse sheet writer's tests: a scratch folder to save into, and the
// sheet read back through openpyxl.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>

#include "exports/openpyxl_readback.h"
#include "exports/reverse_sheet_writer.h"
#include "testing/scratch_folder.h"

namespace avans::exports {

class ReverseSheetWriterTest : public ::testing::Test {
 protected:
  // The openpyxl view of `receipts` written as a sheet.
  Json written(const Json& receipts) {
    return openpyxl_readback(
        save_reverse_sheet(reverse_sheet_from_receipts(receipts), folder_, "out.xlsx"));
  }

  size_t files_in_folder() const {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(folder_), {}));
  }

  testing::ScratchFolder scratch_{"reverse-sheet"};
  const std::filesystem::path folder_ = scratch_.path();
};

}  // namespace avans::exports
