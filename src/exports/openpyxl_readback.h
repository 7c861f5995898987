// Test support: reads a workbook back with an independent reader (openpyxl under the system
// Python) and hands its view over as JSON, so tests check what another program sees rather than
// what our own writer believes it wrote.
//
// The view: {"sheets": [titles], "active": title, "cells": {"A1": {"value", "type", "bold",
// "size", "horizontal", "wrap"}}, "merges": ["A1:I1"], "widths": {"A": 18.0},
// "defined_names": {"name": "Sheet!$A$1:$B$2"}, "print": {...}, "max_row", "max_column"}, and
// last "heights": {"63": 17.25} when some rows have a height of their own.
// Only cells holding a value are listed.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

#include "common/json_text.h"
#include "common/utf8_path.h"
#include "testing/python_run.h"

namespace avans::exports {

inline constexpr const char* kOpenpyxlDumpScript = R"PY(
import json, sys
import openpyxl
from openpyxl.utils import get_column_letter

wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.active
cells = {}
for row in ws.iter_rows():
    for c in row:
        if c.value is None or type(c).__name__ == "MergedCell":
            continue
        cells[c.coordinate] = {
            "value": c.value if isinstance(c.value, (int, float, str, bool)) else str(c.value),
            "type": c.data_type,
            "bold": bool(c.font.b),
            "size": c.font.sz,
            "horizontal": c.alignment.horizontal,
            "wrap": bool(c.alignment.wrap_text),
            "number_format": c.number_format,
        }
names = {}
defined = wb.defined_names
for dn in (defined.values() if hasattr(defined, "values") else defined.definedName):
    names[dn.name] = dn.attr_text
# A <col> element may span several columns; list each column on its own.
widths = {}
for dim in ws.column_dimensions.values():
    if dim.customWidth and dim.min is not None:
        for index in range(dim.min, dim.max + 1):
            widths[get_column_letter(index)] = dim.width
# Rows given a height of their own, in points.
heights = {str(i): d.height for i, d in ws.row_dimensions.items() if d.height is not None}
ps = ws.page_setup
out = {
    "sheets": wb.sheetnames,
    "active": ws.title,
    "cells": cells,
    "merges": sorted(str(r) for r in ws.merged_cells.ranges),
    "widths": widths,
    "defined_names": names,
    "print": {
        "paper_size": int(ps.paperSize) if ps.paperSize is not None else None,
        "orientation": ps.orientation,
        "fit_to_page": bool(ws.sheet_properties.pageSetUpPr is not None
                            and ws.sheet_properties.pageSetUpPr.fitToPage),
        # An absent attribute means the schema's default of one page.
        "fit_to_width": 1 if ps.fitToWidth is None else int(ps.fitToWidth),
        "fit_to_height": 1 if ps.fitToHeight is None else int(ps.fitToHeight),
        "row_breaks": [b.id for b in ws.row_breaks.brk],
        "print_area": ws.print_area,
    },
    "max_row": ws.max_row,
    "max_column": ws.max_column,
}
if heights:  # left out otherwise, as the views kept from an earlier writer have it
    out["heights"] = heights
json.dump(out, sys.stdout, ensure_ascii=False)
)PY";

// The openpyxl view of the workbook at `path`; throws when it cannot be read.
inline Json openpyxl_readback(const std::filesystem::path& path) {
  // Python's warnings stay on stderr: the output must be the JSON alone.
  const testing::PythonRun run = testing::run_python(kOpenpyxlDumpScript, {path_to_utf8(path)},
                                                     testing::PythonStderr::kSeparate);
  if (run.status != 0) throw std::runtime_error("openpyxl could not read " + path_to_utf8(path));
  return Json::parse(run.output);
}

}  // namespace avans::exports
