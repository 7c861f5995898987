/*
 * Applies the argument rule to calls by name: the count is checked first, then missing trailing
 * values are filled in from the defaults.
 */
#include "shell/operation.h"

namespace avans::shell {
namespace {

std::string expected_count(const Operation& op) {
  if (op.required() == op.arity) return std::to_string(op.arity);
  return "от " + std::to_string(op.required()) + " до " + std::to_string(op.arity);
}

}  // namespace

Operation runs_long(Operation op) {
  op.runs_long = true;
  return op;
}

Arguments complete_arguments(const Operation& op, Arguments given) {
  if (given.size() < op.required() || given.size() > op.arity) {
    throw ArgumentCountError("Операция " + op.name + " принимает аргументов: " +
                             expected_count(op) + ", передано: " + std::to_string(given.size()));
  }
  // With arity 3 and two defaults, required() is 1: a call with one value takes defaults[0] for i
  // = 1 and defaults[1] for i = 2.
  const std::size_t first_default = op.required();
  for (std::size_t i = given.size(); i < op.arity; ++i)
    given.push_back(op.defaults[i - first_default]);
  return given;
}

}  // namespace avans::shell
