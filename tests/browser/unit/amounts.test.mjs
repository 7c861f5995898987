// Typed amounts: one rule for every amount field of the pages, the program's own, so that a
// page neither refuses what the program takes nor sends what it would refuse.

import test from 'node:test';
import assert from 'node:assert/strict';
import {AMOUNT_HINT, amountForInput, parseAmountInput, readAmount} from '../../../web/js/amounts.js';
import {receiptChanges} from '../../../web/js/review.js';

// Typed text and what it reads as: a number, null for an empty field, NaN for no amount.
const CASES = [
  ['5000', 5000], ['5000,00', 5000], ['5000.00', 5000], ['5 000,00', 5000], ['1 234 567,89', 1234567.89],
  ['5\u00a0000,5', 5000.5], ['1\u202f234,50', 1234.5], ['50 00', 5000], [' 12 ', 12], ['0,3', 0.3],
  ['-15,50', -15.5], ['+7', 7], ['1234,567', 1234.567], ['12,', 12], [',5', 0.5], ['1e3', 1000],
  ['', null], ['   ', null], [null, null], [undefined, null],
  ['99,9 ₽', NaN], ['5000 руб', NaN], ['5,000.00', NaN], ['5.000,00', NaN], ['1,2,3', NaN],
  ['пять', NaN], [',', NaN], ['-', NaN], ['1e', NaN], ['1e999', NaN], ['Infinity', NaN],
  ['0x10', NaN], ['1-2', NaN],
];

test('every amount field reads typed text by one rule', () => {
  for (const [typed, value] of CASES) assert.deepEqual(readAmount(typed), value, String(typed));
});

test('an advance that is no amount is refused with the hint, the rest is taken', () => {
  for (const [typed, value] of CASES) {
    if (Number.isNaN(value)) assert.throws(() => parseAmountInput(typed), {message: AMOUNT_HINT}, typed);
    else assert.equal(parseAmountInput(typed), value, String(typed));
  }
});

test('a receipt total is refused or taken as an advance would be', () => {
  const before = {total_amount: '100,00', items: []};
  const typedTotal = (total) => receiptChanges(before, {...before, total_amount: total});
  assert.throws(() => typedTotal('99,9 ₽'), /Итог чека — число/);
  assert.deepEqual(typedTotal('1234,567'), {total_amount: 1234.567});
  assert.deepEqual(typedTotal('1 234,50'), {total_amount: 1234.5});
});

test('amounts go back into a field without grouping, with a comma', () => {
  assert.equal(amountForInput(5000), '5000,00');
  assert.equal(amountForInput(1234.5), '1234,50');
  assert.equal(amountForInput('150.75'), '150,75');
  assert.equal(amountForInput(null), '');
  assert.equal(amountForInput('около ста'), 'около ста');
});
