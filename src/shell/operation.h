// One operation that the web front-end may call by name: how many arguments it takes, the
// defaults of its trailing arguments, and an adapter that calls the C++ function with the
// JSON values. The argument rule lives here so that every caller applies it alike:
//  - a call may leave out trailing arguments that have a default; they take that default;
//  - a call with fewer arguments than the operation requires, or with more than it takes, is
//    refused with ArgumentCountError (the web shell answers it with HTTP 400) and the
//    operation does not run.
// Argument values are passed on unchanged, whatever their JSON type.
//
// Every operation runs concurrently on the server's worker pool: the same operation may run on
// two threads at once, beside any other, and nothing orders calls that arrive together. That
// asks of each operation (its adapter in shell/operations/ and everything it calls):
//  - to be safe to call from any thread: no mutable state shared between calls unless a lock
//    guards it; a cache that is a thread's own (thread_local) needs none;
//  - to share only through the store and files, whose own rules make concurrent calls safe: a
//    store call works on a connection of its own and commits in one transaction or not at
//    all, and a file is replaced whole by a rename, so a reader sees the old or the new one;
//  - never to wait for another call to finish, which may be queued behind it.
// An operation that may run for seconds or minutes (asks the model, reads a picture, writes a
// workbook of a big report) is marked `runs_long`: it runs on workers of its own, so that
// however many of them wait, the plain calls of the pages (store reads, lists) find a free
// worker.
#pragma once

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/json_text.h"

namespace avans::shell {

using Arguments = std::vector<Json>;

struct Operation {
  std::string name;
  std::size_t arity = 0;  // every argument the function takes
  Arguments defaults;     // values of the last defaults.size() arguments
  // Receives exactly `arity` values, to keep: an operation may take a large argument over.
  std::function<Json(Arguments&&)> call;
  // When set, the answer's compact JSON text, to_json_compact(call(...)) byte for byte, for an
  // answer that is written faster as text than as a value.
  std::function<std::string(const Arguments&)> call_text = {};
  bool runs_long = false;

  std::size_t required() const { return arity - defaults.size(); }
};

class ArgumentCountError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// `op` marked as one that may run long.
Operation runs_long(Operation op);

// The full argument list for `op`: `given` followed by the defaults of the arguments left
// out. Throws ArgumentCountError when `given` has too few or too many values.
Arguments complete_arguments(const Operation& op, Arguments given);

}  // namespace avans::shell
