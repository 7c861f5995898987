// Which reports the list shows and in what order: the search text (number, employee, purpose,
// notes), the status, the period of the report date, and the column the user sorted by. The
// program gives the reports newest first; without a chosen column that order stays.

import {amountOf, statusLabel} from './format.js';
import {toPickerDate} from './dates.js';

const collator = new Intl.Collator('ru-RU', {numeric: true, sensitivity: 'base'});

function lower(value) {
  return value === null || value === undefined ? '' : String(value).toLocaleLowerCase('ru-RU');
}

// `filter`: {text, status, from, to} with `from`/`to` as ГГГГ-ММ-ДД or null. `employeeName(id)`
// names a report's employee. A report whose date cannot be read falls outside any period.
export function filterReports(reports, filter, employeeName) {
  const words = lower(filter.text).split(/\s+/).filter(Boolean);
  return reports.filter((report) => {
    if (filter.status && report.status !== filter.status) return false;
    if (filter.from || filter.to) {
      const date = toPickerDate(report.report_date);
      if (!date) return false;
      if (filter.from && date < filter.from) return false;
      if (filter.to && date > filter.to) return false;
    }
    if (words.length === 0) return true;
    const haystack = [report.report_number, employeeName(report.employee_id), report.expense_purpose,
      report.notes].map(lower).join('\n');
    return words.every((word) => haystack.includes(word));
  });
}

const KEYS = {
  number: (r) => r.report_number,
  date: (r) => toPickerDate(r.report_date),
  employee: (r, name) => name(r.employee_id),
  status: (r) => statusLabel(r.status),
  count: (r) => amountOf(r.total_count),
  amount: (r) => amountOf(r.total_amount),
  advance: (r) => amountOf(r.advance_amount),
};

function compareValues(a, b) {
  const emptyA = a === null || a === undefined || a === '';
  const emptyB = b === null || b === undefined || b === '';
  if (emptyA || emptyB) return emptyA === emptyB ? 0 : emptyA ? 1 : -1;
  if (typeof a === 'number' && typeof b === 'number') return a - b;
  return collator.compare(String(a), String(b));
}

// A sorted copy; `sort` is {key, descending} or null for the program's order. Empty values go
// last whichever the direction; ties keep the program's order.
export function sortReports(reports, sort, employeeName) {
  if (!sort || !KEYS[sort.key]) return [...reports];
  const key = KEYS[sort.key];
  const sign = sort.descending ? -1 : 1;
  return reports
    .map((report, index) => ({report, index, value: key(report, employeeName)}))
    .sort((x, y) => {
      const emptyX = x.value === null || x.value === undefined || x.value === '';
      const emptyY = y.value === null || y.value === undefined || y.value === '';
      if (emptyX !== emptyY) return emptyX ? 1 : -1;
      return sign * compareValues(x.value, y.value) || x.index - y.index;
    })
    .map(({report}) => report);
}

// The sums under the list: the receipts and the amount of the reports shown.
export function listTotals(reports) {
  let count = 0;
  let amount = 0;
  for (const report of reports) {
    count += amountOf(report.total_count) || 0;
    amount += amountOf(report.total_amount) || 0;
  }
  return {count, amount: Math.round(amount * 100) / 100};
}

// The report of the same year (by its report date) that already has `number`, or null; numbers
// compare as typed, blanks around them aside. `date` is ГГГГ-ММ-ДД.
export function reportWithNumber(reports, number, date) {
  const wanted = String(number ?? '').trim();
  const year = String(date ?? '').slice(0, 4);
  if (!wanted) return null;
  return reports.find((report) => String(report.report_number ?? '').trim() === wanted &&
    toPickerDate(report.report_date).slice(0, 4) === year) || null;
}

// What is left of the advance: {kind: 'balance', amount} when the advance exceeds the sum
// spent, {kind: 'overspend', amount} when the sum spent exceeds it, {kind: 'settled'} when
// they are equal; amounts rounded to kopecks.
export function advanceResult(report) {
  const advance = amountOf(report.advance_amount) || 0;
  const spent = amountOf(report.total_amount) || 0;
  const difference = Math.round((advance - spent) * 100) / 100;
  if (difference > 0) return {kind: 'balance', amount: difference};
  if (difference < 0) return {kind: 'overspend', amount: -difference};
  return {kind: 'settled', amount: 0};
}
