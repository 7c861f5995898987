// The words of a receipt's history: how each change reads, fields the form does not know by
// name included, and what the first reading shows.

import test from 'node:test';
import assert from 'node:assert/strict';
import {changeText, formatWhen, readingLines, splitHistory} from '../../../web/js/receipt_history.js';

const plain = (s) => s.replace(/[\u00a0\u202f]/g, ' ');

test('each change reads as one sentence, whatever its field', () => {
  const cases = [
    [{kind: 'change', field: 'total_amount', old_value: 640, new_value: 641}, 'Итог: 640,00 → 641,00'],
    [{kind: 'change', field: 'total_amount', old_value: null, new_value: 1234.5}, 'Итог: — → 1 234,50'],
    [{kind: 'change', field: 'inn', old_value: '', new_value: '0274062111'}, 'ИНН: — → 0274062111'],
    // A column added to receipts later: by its own name, an amount with kopecks.
    [{kind: 'change', field: 'vat_total_amount', old_value: 0, new_value: 106.67}, 'vat_total_amount: 0,00 → 106,67'],
    [{kind: 'change', field: 'document_kind', old_value: 'receipt', new_value: 'act'}, 'Вид документа: receipt → act'],
    [{kind: 'change', field: 'items', old_value: [{name: 'Обед', amount: 450}],
      new_value: [{name: 'Обед', amount: 400}, {amount: 50}]},
    'Позиции: Обед — 450,00 → Обед — 400,00; без названия — 50,00'],
    [{kind: 'status', field: 'status', old_value: 'draft', new_value: 'approved'}, 'Статус отчёта: Черновик → Утверждён'],
    [{kind: 'status', field: 'status', old_value: 'closed', new_value: 'на доработке'}, 'Статус отчёта: Закрыт → на доработке'],
  ];
  for (const [entry, words] of cases) assert.equal(plain(changeText(entry)), words, JSON.stringify(entry));
});

test('the first reading shows the main fields always, the others when they hold something', () => {
  const entry = {kind: 'reading', new_value: {
    receipt: {receipt_number: '', receipt_date: '01.12.2026', supplier_name: 'ООО «Лента»', inn: '7707083893',
      total_amount: 6400, items: [], document_number: null, currency_amount: 0, debit_account: '26'},
    fiscal: {fn: '9960440300000000', fd: '4821', fp: '1234567890', time: '2026-12-01T14:30:00', sum: 640},
  }};
  assert.deepEqual(readingLines(entry).map(([label, value]) => `${label}: ${plain(value)}`), [
    'Дата: 01.12.2026', 'Номер чека: —', 'Поставщик: ООО «Лента»', 'ИНН: 7707083893', 'Итог: 6 400,00',
    'Позиции: нет', 'Дебет счёта: 26',
    'QR-код: 01.12.2026 14:30, 640,00 ₽; ФН 9960440300000000, ФД 4821, ФП 1234567890',
  ]);
});

test('the history splits into its first entry and the changes; times read as ДД.ММ.ГГГГ ЧЧ:ММ', () => {
  const history = [
    {kind: 'reading', changed_at: '2026-12-15T14:03:07.5'},
    {kind: 'change', field: 'inn'},
    null,
    {kind: 'status', field: 'status'},
  ];
  const {first, changes} = splitHistory(history);
  assert.equal(first, history[0]);
  assert.deepEqual(changes, [history[1], history[3]]);
  // A receipt stored before histories were kept has changes alone.
  assert.equal(splitHistory(history.slice(1)).first, null);
  assert.equal(formatWhen('2026-12-15T14:03:07.5'), '15.12.2026 14:03');
  assert.equal(formatWhen('2026-12-15T09:00:00'), '15.12.2026 09:00');
  assert.equal(formatWhen('вчера'), 'вчера');
});
