// What a reading that stored no receipt still read, for the form typed by hand.

import test from 'node:test';
import assert from 'node:assert/strict';
import {readingFromReply} from '../../../web/js/partial_reading.js';

test('the fields a reply read are taken, those that say nothing are not', () => {
  const cases = [
    // The model's map, fenced: a total of 0 and empty texts say nothing.
    ['```json\n{"supplier_name": "ООО Ромашка", "inn": "", "receipt_number": "17", ' +
      '"receipt_date": "01.03.2024", "total_amount": 0}\n```',
    {supplier_name: 'ООО Ромашка', receipt_number: '17', receipt_date: '01.03.2024'}],
    // A reply cut short inside its items: what was written out whole before the cut.
    ['```json\n{"supplier_name": "ИП Петров \\"Обеды\\"", "receipt_date": "09.03.2024", ' +
      '"total_amount": 450.5, "items": [{"name": "Об',
    {supplier_name: 'ИП Петров "Обеды"', receipt_date: '09.03.2024', total_amount: 450.5}],
    // A list around the receipt, as a model may answer.
    ['[{"receipt_number": "5", "inn": "7707083893"}]', {receipt_number: '5', inn: '7707083893'}],
    // Values of the wrong kind are no reading; keys beyond the receipt's own are left.
    ['{"supplier_name": {"name": "x"}, "total_amount": "много", "comment": "пейзаж"}', {}],
    ['{"total_amount": "1 140,00"}', {total_amount: '1 140,00'}],
    ['Не могу разобрать чек: фото размыто.', {}],
    ['', {}],
    [null, {}],
  ];
  for (const [reply, reading] of cases) assert.deepEqual(readingFromReply(reply), reading, String(reply));
});
