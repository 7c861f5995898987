// The failures of the XLSX layer. Every message names the workbook or part and is meant for the
// user. A save refused for lack of permission has its own type, so that a caller can retry
// under another name while treating every other failure as final.
#pragma once

#include <stdexcept>

namespace avans::xlsx {

// A workbook that cannot be read (not a zip, a broken entry, XML that does not parse, a part
// that is missing) or written, or a cell operation the sheet does not allow.
class XlsxError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The operating system refused the save for lack of permission (EACCES or EPERM).
class SaveRefusedError : public XlsxError {
 public:
  using XlsxError::XlsxError;
};

}  // namespace avans::xlsx
