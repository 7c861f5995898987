// Dates as the pages show them, take them typed and give them to the report list.

import test from 'node:test';
import assert from 'node:assert/strict';
import {dateForInput, formatDate, parseDateInput, toPickerDate} from '../../../web/js/dates.js';

test('dates are typed as ДД.ММ.ГГГГ or ДД.ММ.ГГ and stored as ГГГГ-ММ-ДД', () => {
  const read = [
    ['05.03.2024', '2024-03-05'], ['5.3.2024', '2024-03-05'], ['29.02.2024', '2024-02-29'],
    ['2024-03-05', '2024-03-05'], ['', null],
    // Two-digit years as the exports read them: 00-68 this century, 69-99 the last.
    ['15.12.26', '2026-12-15'], [' 5.3.24 ', '2024-03-05'], ['01.01.68', '2068-01-01'],
    ['31.12.69', '1969-12-31'], ['29.02.00', '2000-02-29'],
  ];
  for (const [typed, stored] of read) assert.equal(parseDateInput(typed), stored, typed);
  for (const typed of ['31.02.2024', '29.02.2023', '12/18/2026', '12/05/2026', '29.02.01', '05.03.202',
    '05.03.2', '2024-3-5', '00.01.2024', 'завтра']) {
    assert.throws(() => parseDateInput(typed), /ДД\.ММ\.ГГГГ/, typed);
  }
});

test('stored dates: shown, put in a field and given to the report list', () => {
  // stored, shown in a table, put in a date field, for the list's filter and order
  const cases = [
    ['2024-03-05', '05.03.2024', '05.03.2024', '2024-03-05'],
    ['05.03.2024', '05.03.2024', '05.03.2024', '2024-03-05'],
    ['5.3.2024', '5.3.2024', '05.03.2024', '2024-03-05'],
    ['05/03/2024', '05/03/2024', '05.03.2024', '2024-03-05'],
    ['05-03-2024', '05-03-2024', '05.03.2024', '2024-03-05'],
    ['5/3/24', '5/3/24', '5/3/24', ''],
    ['март 2024', 'март 2024', 'март 2024', ''],
    ['', '', '', ''],
    [null, '', '', ''],
  ];
  for (const [stored, shown, field, listed] of cases) {
    assert.deepEqual([formatDate(stored), dateForInput(stored), toPickerDate(stored)], [shown, field, listed],
      String(stored));
  }
});
