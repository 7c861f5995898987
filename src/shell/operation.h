// One operation that the web front-end may call by name: how many arguments it takes, the
// defaults of its trailing arguments, and an adapter that calls the C++ function with the
// JSON values. The argument rule lives here so that every caller applies it alike:
//  - a call may leave out trailing arguments that have a default; they take that default;
//  - a call with fewer arguments than the operation requires, or with more than it takes, is
//    refused with ArgumentCountError (the web shell answers it with HTTP 400) and the
//    operation does not run.
// Argument values are passed on unchanged, whatever their JSON type.
#pragma once

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/json_text.h"

namespace avans {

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

  std::size_t required() const { return arity - defaults.size(); }
};

class ArgumentCountError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The full argument list for `op`: `given` followed by the defaults of the arguments left
// out. Throws ArgumentCountError when `given` has too few or too many values.
Arguments complete_arguments(const Operation& op, Arguments given);

}  // namespace avans
