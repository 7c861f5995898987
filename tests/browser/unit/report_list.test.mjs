// The reports list's search, filters, sorting and sums.

import test from 'node:test';
import assert from 'node:assert/strict';
import {advanceResult, filterReports, listTotals, reportWithNumber, sortReports} from '../../../web/js/report_list.js';

const names = {e1: 'Иванов Иван', e2: 'Петрова Анна'};
const name = (id) => names[id] || '';
const reports = [
  {id: 'a', report_number: '10', report_date: '2024-03-05', employee_id: 'e1', status: 'draft',
    expense_purpose: 'Командировка в Казань', total_count: 2, total_amount: 5311},
  {id: 'b', report_number: '9', report_date: '01.02.2024', employee_id: 'e2', status: 'approved',
    expense_purpose: 'Канцтовары', notes: 'сдать до пятницы', total_count: 1, total_amount: 150.5},
  {id: 'c', report_number: 'АО-2', report_date: 'март', employee_id: null, status: 'draft',
    expense_purpose: null, total_count: 0, total_amount: 0},
];
const ids = (list) => list.map((r) => r.id);
const none = {text: '', status: '', from: null, to: null};

test('search by number, employee and text; filters by status and period', () => {
  const cases = [
    [{...none}, ['a', 'b', 'c']],
    [{...none, text: 'петрова'}, ['b']],
    [{...none, text: 'казань иванов'}, ['a']],
    [{...none, text: 'ПЯТНИЦЫ'}, ['b']],
    [{...none, text: 'ао-2'}, ['c']],
    [{...none, text: 'нет такого'}, []],
    [{...none, status: 'draft'}, ['a', 'c']],
    [{...none, from: '2024-03-01'}, ['a']],
    [{...none, to: '2024-02-01'}, ['b']],
    [{...none, from: '2024-02-01', to: '2024-03-05'}, ['a', 'b']],
  ];
  for (const [filter, expected] of cases) {
    assert.deepEqual(ids(filterReports(reports, filter, name)), expected, JSON.stringify(filter));
  }
});

test('sorting by any column, empty values last, the program order without a column', () => {
  const cases = [
    [null, ['a', 'b', 'c']],
    [{key: 'number'}, ['b', 'a', 'c']],
    [{key: 'number', descending: true}, ['c', 'a', 'b']],
    [{key: 'date'}, ['b', 'a', 'c']],
    [{key: 'date', descending: true}, ['a', 'b', 'c']],
    [{key: 'employee'}, ['a', 'b', 'c']],
    [{key: 'employee', descending: true}, ['b', 'a', 'c']],
    [{key: 'amount'}, ['c', 'b', 'a']],
    [{key: 'count', descending: true}, ['a', 'b', 'c']],
    [{key: 'status'}, ['b', 'a', 'c']],
  ];
  for (const [sort, expected] of cases) {
    assert.deepEqual(ids(sortReports(reports, sort, name)), expected, JSON.stringify(sort));
  }
  assert.deepEqual(listTotals(reports), {count: 3, amount: 5461.5});
});

test('a number already given in the year is found, blanks aside; other years do not count', () => {
  assert.equal(reportWithNumber(reports, ' 10 ', '2024-12-01')?.id, 'a');
  assert.equal(reportWithNumber(reports, '9', '2024-06-01')?.id, 'b');  // dated 01.02.2024
  assert.equal(reportWithNumber(reports, '10', '2025-01-10'), null);
  assert.equal(reportWithNumber(reports, '11', '2024-12-01'), null);
  assert.equal(reportWithNumber(reports, 'АО-2', '2024-12-01'), null);  // its date is no date
  assert.equal(reportWithNumber(reports, '  ', '2024-12-01'), null);
});

test('the advance ends in a balance, an overspend or neither', () => {
  const cases = [
    [{advance_amount: 5000, total_amount: 5311}, {kind: 'overspend', amount: 311}],
    [{advance_amount: 5000, total_amount: 3234.5}, {kind: 'balance', amount: 1765.5}],
    [{advance_amount: 0.3, total_amount: 0.1 + 0.2}, {kind: 'settled', amount: 0}],
    [{advance_amount: null, total_amount: 150.5}, {kind: 'overspend', amount: 150.5}],
    [{total_amount: null}, {kind: 'settled', amount: 0}],
  ];
  for (const [report, result] of cases) assert.deepEqual(advanceResult(report), result, JSON.stringify(report));
});
