// The pages' own rules that need no browser: how stored amounts are shown, and when
// a report's running totals count as agreeing with its receipts.

import test from 'node:test';
import assert from 'node:assert/strict';
import {amountOf, formatMoney} from '../../../web/js/format.js';
import {compareTotals} from '../../../web/js/totals.js';

const nbsp = (text) => text.replace(/ /g, '\u00a0');

test('amounts show with kopecks, and values that are no number show as stored', () => {
  const cases = [
    [1234.5, nbsp('1 234,50')],
    [0, '0,00'],
    [-5, '-5,00'],
    ['150.75', '150,75'],
    [0.30000000000000004, '0,30'],
    [null, '—'],
    ['около ста', 'около ста'],
  ];
  for (const [value, shown] of cases) assert.equal(formatMoney(value), shown, String(value));
  assert.equal(amountOf(' 12.5 '), 12.5);
  assert.equal(amountOf(''), null);
  assert.equal(amountOf(true), null);
});

test('running totals agree with the receipts up to the rounding of their sum', () => {
  const receipts = (...totals) => totals.map((total_amount) => ({total_amount}));
  const cases = [
    ['summed one by one', {total_amount: 34.51 + 39.69 + 40.8, total_count: 3}, receipts(34.51, 39.69, 40.8), true],
    ['rounded', {total_amount: 115, total_count: 3}, receipts(34.51, 39.69, 40.8), true],
    ['no receipts', {total_amount: 0, total_count: 0}, [], true],
    ['overwritten total', {total_amount: 1.5, total_count: 1}, receipts(2000), false],
    ['a kopeck apart', {total_amount: 100.01, total_count: 1}, receipts(100), false],
    ['count apart', {total_amount: 100, total_count: 2}, receipts(100), false],
    ['total as text', {total_amount: 100, total_count: 1}, receipts('100'), true],
    ['total unreadable', {total_amount: 100, total_count: 2}, receipts(100, null), false],
    ['stored total null', {total_amount: null, total_count: 1}, receipts(100), false],
  ];
  for (const [name, report, list, agree] of cases) {
    assert.equal(compareTotals(report, list).agree, agree, name);
  }
  assert.equal(compareTotals({}, receipts(0.1, 0.2)).roundedAmount, 0.3);
});
