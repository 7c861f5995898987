// Reads cells of a saved workbook with an independent reader (openpyxl), not with our own.

import {execFileSync} from 'node:child_process';

const READER = `
import json, sys, openpyxl
book = openpyxl.load_workbook(sys.argv[1])
sheet = book.active
print(json.dumps({"title": sheet.title,
                  "cells": {ref: sheet[ref].value for ref in sys.argv[2:]}}, ensure_ascii=False))
`;

export function readCells(file, refs) {
  const out = execFileSync('/usr/bin/python3', ['-c', READER, file, ...refs], {encoding: 'utf8'});
  return JSON.parse(out);
}
