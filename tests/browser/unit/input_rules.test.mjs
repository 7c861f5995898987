// Amounts and dates as the user types them, the same under any browser language.

import test from 'node:test';
import assert from 'node:assert/strict';
import {amountForInput, dateForInput, parseAmountInput, parseDateInput} from '../../../web/js/input_rules.js';

test('amounts are read the Russian way and anything else is refused', () => {
  const read = [
    ['5000', 5000], ['5000,00', 5000], ['5 000,00', 5000], ['5000.00', 5000], ['5\u00a0000,5', 5000.5],
    ['1 234 567,89', 1234567.89], ['0,3', 0.3], [' 12 ', 12], ['-15,50', -15.5], ['', null], [null, null],
  ];
  for (const [typed, value] of read) assert.equal(parseAmountInput(typed), value, String(typed));
  for (const typed of ['5,000.00', '5.000,00', '50 00', '5000,001', '5e3', '1,2,3', 'пять', '5000 руб', ',5']) {
    assert.throws(() => parseAmountInput(typed), /копейки после запятой/, typed);
  }
});

test('amounts go back into a field without grouping, with a comma', () => {
  assert.equal(amountForInput(5000), '5000,00');
  assert.equal(amountForInput(1234.5), '1234,50');
  assert.equal(amountForInput('150.75'), '150,75');
  assert.equal(amountForInput(null), '');
  assert.equal(amountForInput('около ста'), 'около ста');
});

test('dates are typed as ДД.ММ.ГГГГ and stored as ГГГГ-ММ-ДД', () => {
  const read = [
    ['05.03.2024', '2024-03-05'], ['5.3.2024', '2024-03-05'], ['29.02.2024', '2024-02-29'],
    ['2024-03-05', '2024-03-05'], ['', null],
  ];
  for (const [typed, stored] of read) assert.equal(parseDateInput(typed), stored, typed);
  for (const typed of ['31.02.2024', '29.02.2023', '12/18/2026', '05.03.24', '2024-3-5', '00.01.2024', 'завтра']) {
    assert.throws(() => parseDateInput(typed), /ДД\.ММ\.ГГГГ/, typed);
  }
  assert.equal(dateForInput('2024-03-05'), '05.03.2024');
  assert.equal(dateForInput('5/3/2024'), '05.03.2024');
  assert.equal(dateForInput('март 2024'), 'март 2024');
  assert.equal(dateForInput(null), '');
});
