// The failures of the XLSX layer. Every message names the workbook or part and is meant for the
// user. A save refused for lack of permission has its own type, so that a caller can retry
// under another name while treating every other failure as final.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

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

// A workbook refused as a hazard rather than read: an entry or the whole archive too large once
// inflated, compressed like a zip bomb, an entry name that points outside the package, or a
// DOCTYPE in an XML part. `reason()` is the bare cause ("часть «…» ..."), for a caller that
// words the failure its own way.
class UnsafeWorkbookError : public XlsxError {
 public:
  UnsafeWorkbookError(const std::string& message, std::string reason)
      : XlsxError(message), reason_(std::move(reason)) {}
  const std::string& reason() const { return reason_; }

 private:
  std::string reason_;
};

}  // namespace avans::xlsx
