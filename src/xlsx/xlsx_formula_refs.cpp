/*
 * Finds the cell, row and column references in a formula, lets a callback change each one and
 * writes the result back, copying all other text as it stands. The scanner goes left to right once
 * and carries a little state between tokens: the sheet just named, the last reference, and whether
 * a colon or a bracket came before. That state decides which sheet a reference belongs to and
 * whether a bare number or letter is one at all. Shifting rows and translating a formula are two
 * callbacks over this scanner.
 */
#include "xlsx/xlsx_formula_refs.h"

#include "xlsx/xlsx_cell_ref.h"

namespace avans::xlsx {
namespace {

// Marks references into other workbooks or across several sheets. XML 1.0 does not allow this
// character, so no sheet name read from a workbook can equal it.
const char kOtherSheet[] = "\x01";

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// "$" counts, so "$A$1" is one token, and bytes from 0x80 up keep UTF-8 sheet names whole.
bool is_name_char(char c) {
  return is_letter(c) || is_digit(c) || c == '_' || c == '.' || c == '$' || c == '\\' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// Splits "$AB$12" into its column part and row part; either may be missing.
struct ParsedToken {
  bool column_absolute = false, row_absolute = false;
  std::string_view letters, digits;
};

// Accepts a token only if it is used up entirely: "$AB$12", "AB" and "$5" pass, while "A1B" and
// "A01" do not. Bare letters or digits pass too; whether they are references is for
// reference_shape to decide.
std::optional<ParsedToken> parse_token(std::string_view t) {
  ParsedToken p;
  size_t i = 0;
  if (i < t.size() && t[i] == '$') {
    p.column_absolute = true;
    ++i;
  }
  size_t start = i;
  while (i < t.size() && is_letter(t[i])) ++i;
  p.letters = t.substr(start, i - start);
  if (i < t.size() && t[i] == '$') {
    // A second "$" with no letters before it, as in "$$5".
    if (p.letters.empty()) {
      return std::nullopt;
    }
    p.row_absolute = true;
    ++i;
  }
  start = i;
  while (i < t.size() && is_digit(t[i])) ++i;
  p.digits = t.substr(start, i - start);
  if (i != t.size()) return std::nullopt;
  if (p.letters.empty() && p.digits.empty()) return std::nullopt;
  if (p.letters.empty()) {  // "$5" or "5": the leading "$" belongs to the row
    p.row_absolute = p.column_absolute;
    p.column_absolute = false;
  }
  if (!p.digits.empty() && p.digits[0] == '0') return std::nullopt;
  // Seven digits are enough for kMaxRow and keep the later std::stoi within int.
  if (p.digits.size() > 7) return std::nullopt;
  // Letters past XFD make the token an ordinary name, such as "TOTAL1".
  if (!p.letters.empty() && !column_number(p.letters)) return std::nullopt;
  return p;
}

std::string format_ref(const FormulaRef& r) {
  // Zero is out of range only on an axis the reference uses: a whole column rightly has row 0. A
  // callback may push a reference off the sheet, and this is where it turns into "#REF!".
  const bool out = r.row < 0 || r.row > kMaxRow || r.column < 0 || r.column > kMaxColumn ||
                   (r.kind != FormulaRef::Kind::kColumn && r.row == 0) ||
                   (r.kind != FormulaRef::Kind::kRow && r.column == 0);
  if (out) return "#REF!";
  std::string s;
  if (r.kind != FormulaRef::Kind::kRow) {
    if (r.column_absolute) s += '$';
    s += column_letters(r.column);
  }
  if (r.kind != FormulaRef::Kind::kColumn) {
    if (r.row_absolute) s += '$';
    s += std::to_string(r.row);
  }
  return s;
}

class Scanner {
 public:
  // Both arguments are kept by view or reference, so they must outlive the scanner.
  Scanner(std::string_view f, const std::function<void(FormulaRef&)>& edit) : f_(f), edit_(edit) {}

  std::string run() {
    while (i_ < f_.size()) step();
    return out_;
  }

 private:
  // Each call consumes at least one character, which is what ends the loop in run(). Quoted
  // strings are taken first, so text inside them that looks like a reference is left alone.
  void step() {
    const char c = f_[i_];
    if (c == '"') {
      copy_quoted('"');
      return reset();
    }
    if (c == '[') return copy_brackets();
    if (c == '\'') return quoted_sheet();
    if (is_name_char(c)) return name_token();
    out_ += c;
    ++i_;
    // Only a colon directly after a reference keeps the state, so that the next token can be read
    // as the far side of the range.
    if (c == ':' && last_ref_ && !colon_after_ref_) {
      colon_after_ref_ = true;
    } else {
      reset();
    }
  }

  void reset() {
    pending_sheet_.reset();
    last_ref_.reset();
    colon_after_ref_ = false;
    after_bracket_ = false;
  }

  // A doubled quote stays inside the text, and an unclosed one runs to the end of the formula.
  void copy_quoted(char q) {
    size_t j = i_ + 1;
    while (j < f_.size()) {
      if (f_[j] == q) {
        if (j + 1 < f_.size() && f_[j + 1] == q) {
          j += 2;
          continue;
        }
        ++j;
        break;
      }
      ++j;
    }
    out_.append(f_.substr(i_, j - i_));
    i_ = j;
  }

  // "[1]" of an external workbook or "Table1[[#This Row],[Sum]]": copied whole.
  void copy_brackets() {
    // Brackets nest: in "[[#This Row],[Sum]]" the depth goes 1, 2, 1, 2, 1, 0, and the copy ends
    // only at 0.
    int depth = 0;
    size_t j = i_;
    while (j < f_.size()) {
      if (f_[j] == '[') ++depth;
      if (f_[j] == ']' && --depth == 0) {
        ++j;
        break;
      }
      ++j;
    }
    out_.append(f_.substr(i_, j - i_));
    i_ = j;
    last_ref_.reset();
    colon_after_ref_ = false;
    after_bracket_ = true;  // a sheet name may follow an external workbook's index
  }

  void quoted_sheet() {
    const size_t start = i_;
    const bool external = after_bracket_;
    copy_quoted('\'');
    if (i_ < f_.size() && f_[i_] == '!') {
      std::string name;
      // The bounds leave out the outer quotes, so 'It''s' is stored as It's, the form a caller's
      // sheet name has.
      for (size_t k = start + 1; k + 1 < i_; ++k) {
        name += f_[k];
        if (f_[k] == '\'') ++k;  // '' stands for one quote
      }
      out_ += '!';
      ++i_;
      // A sheet name cannot contain a colon, so one inside the quotes means a span such as
      // 'Jan:Mar'.
      const bool three_d = name.find(':') != std::string::npos;
      pending_sheet_ = (external || three_d) ? std::string(kOtherSheet) : name;
      last_ref_.reset();
      colon_after_ref_ = false;
      after_bracket_ = false;
      return;
    }
    reset();
  }

  // Tries the sheet prefixes first, since a name such as "A1" before "!" is a sheet and not a
  // cell. Only then is the token tested as a reference.
  void name_token() {
    size_t j = i_;
    while (j < f_.size() && is_name_char(f_[j])) ++j;
    const std::string_view token = f_.substr(i_, j - i_);
    if (j < f_.size() && f_[j] == '!') {  // "Sheet1!"
      out_.append(token);
      out_ += '!';
      i_ = j + 1;
      pending_sheet_ = after_bracket_ ? std::string(kOtherSheet) : std::string(token);
      last_ref_.reset();
      colon_after_ref_ = false;
      after_bracket_ = false;
      return;
    }
    if (j < f_.size() && f_[j] == ':' && !pending_sheet_ && !colon_after_ref_) {
      size_t k = j + 1;  // "Sheet1:Sheet3!" is a 3-D reference
      while (k < f_.size() && is_name_char(f_[k])) ++k;
      if (k > j + 1 && k < f_.size() && f_[k] == '!') {
        out_.append(f_.substr(i_, k + 1 - i_));
        i_ = k + 1;
        pending_sheet_ = std::string(kOtherSheet);
        last_ref_.reset();
        after_bracket_ = false;
        return;
      }
    }
    i_ = j;
    // "LOG10" is a valid cell, but before "(" it is a function.
    const bool is_call = j < f_.size() && f_[j] == '(';
    const auto parsed = is_call ? std::nullopt : parse_token(token);
    if (!parsed || !reference_shape(*parsed, j)) {
      out_.append(token);
      return reset();
    }
    emit_ref(*parsed);
  }

  static FormulaRef::Kind kind_of(const ParsedToken& p) {
    if (p.letters.empty()) return FormulaRef::Kind::kRow;
    if (p.digits.empty()) return FormulaRef::Kind::kColumn;
    return FormulaRef::Kind::kCell;
  }

  // A bare number ("5") or bare letters ("A") is a reference only as one side of a whole-row or
  // whole-column range.
  bool reference_shape(const ParsedToken& p, size_t end) const {
    const auto kind = kind_of(p);
    if (kind == FormulaRef::Kind::kCell) return true;
    // colon_after_ref_ is set only while last_ref_ holds a value, and is cleared along with it, so
    // the dereference is sound. In "5:7" the "5" is accepted by looking ahead, the "7" by matching
    // the kind before the colon.
    if (colon_after_ref_) return last_ref_->kind == kind;
    if (end >= f_.size() || f_[end] != ':') return false;
    size_t k = end + 1;
    while (k < f_.size() && is_name_char(f_[k])) ++k;
    const auto other = parse_token(f_.substr(end + 1, k - end - 1));
    return other && kind_of(*other) == kind;
  }

  void emit_ref(const ParsedToken& p) {
    FormulaRef ref;
    if (pending_sheet_) {
      ref.sheet = pending_sheet_;
    } else if (colon_after_ref_) {
      ref.sheet = last_ref_->sheet;  // the far side of "Sheet1!A1:B2" is on Sheet1 too
    }
    // The sheet prefix is already in the output, so a callback's change to `sheet` does not reach
    // the text. The original is put back for the far side of a range to inherit.
    const auto original_sheet = ref.sheet;
    ref.kind = kind_of(p);
    ref.column_absolute = p.column_absolute;
    ref.row_absolute = p.row_absolute;
    if (!p.letters.empty()) ref.column = *column_number(p.letters);
    if (!p.digits.empty()) ref.row = std::stoi(std::string(p.digits));
    edit_(ref);
    out_ += format_ref(ref);
    ref.sheet = original_sheet;
    last_ref_ = ref;
    colon_after_ref_ = false;
    pending_sheet_.reset();
    after_bracket_ = false;
  }

  std::string_view f_;
  const std::function<void(FormulaRef&)>& edit_;
  size_t i_ = 0;
  std::string out_;
  // Set by a "Sheet!" prefix and used up by the next reference; empty means the formula named no
  // sheet.
  std::optional<std::string> pending_sheet_;
  std::optional<FormulaRef> last_ref_;
  bool colon_after_ref_ = false;
  bool after_bracket_ = false;
};

}  // namespace

std::string rewrite_formula_refs(std::string_view formula,
                                 const std::function<void(FormulaRef&)>& edit) {
  return Scanner(formula, edit).run();
}

std::string shift_formula_rows(std::string_view formula, const std::string& sheet_name,
                               bool unqualified_is_sheet, int at_row, int count) {
  // Rows marked "$" move too, because the cells themselves have moved. With at_row 5 and count 2,
  // "A4:B5" becomes "A4:B7". Whole columns have no row to shift.
  return rewrite_formula_refs(formula, [&](FormulaRef& ref) {
    const bool ours = ref.sheet ? *ref.sheet == sheet_name : unqualified_is_sheet;
    if (ours && ref.kind != FormulaRef::Kind::kColumn && ref.row >= at_row) ref.row += count;
  });
}

std::string translate_formula(std::string_view formula, int rows, int columns) {
  // Parts marked "$" stay fixed: moved by 2 rows and 1 column, "$A1" becomes "$A3" and "A$1"
  // becomes "B$1". Moving "A1" up one row gives "#REF!".
  return rewrite_formula_refs(formula, [&](FormulaRef& ref) {
    if (ref.kind != FormulaRef::Kind::kColumn && !ref.row_absolute) ref.row += rows;
    if (ref.kind != FormulaRef::Kind::kRow && !ref.column_absolute) ref.column += columns;
  });
}

}  // namespace avans::xlsx
