// The review's own rules: which fields of the receipt form are sent when it is saved, how
// findings are counted and named, and the photo's zoom and turns.

import test from 'node:test';
import assert from 'node:assert/strict';
import {badgeText, checksByReceipt, checksSignature, formFromReceipt, itemsFromRows, itemsSum,
  plural, receiptChanges, summaryText} from '../../../web/js/review.js';
import {ZOOMS, nextZoom, turnedSize} from '../../../web/js/photo_view.js';

test('Russian plurals', () => {
  const forms = (n) => plural(n, 'чек', 'чека', 'чеков');
  assert.deepEqual([0, 1, 2, 4, 5, 11, 12, 14, 21, 22, 25, 101, 111].map(forms),
    ['чеков', 'чек', 'чека', 'чека', 'чеков', 'чеков', 'чеков', 'чеков', 'чек', 'чека', 'чеков', 'чек', 'чеков']);
});

test('findings are grouped by receipt, named once per kind and counted for the report', () => {
  const checks = [
    {receipt_id: 'a', kind: 'duplicate', message: 'Такой же чек есть в отчёте № 2'},
    {receipt_id: 'b', kind: 'inn_invalid', message: 'ИНН 123 неверен'},
    {receipt_id: 'a', kind: 'items_mismatch', message: 'Позиции: 734,00, итог: 7 340,00'},
    {receipt_id: 'a', kind: 'duplicate', message: 'Такой же чек есть в отчёте № 3'},
    {receipt_id: 'c', kind: 'something_new', message: 'Новая проверка'},
  ];
  const grouped = checksByReceipt(checks);
  assert.deepEqual([...grouped.keys()], ['a', 'b', 'c']);
  assert.equal(badgeText(grouped.get('a')), 'Дубликат · Позиции ≠ итог');
  assert.equal(badgeText(grouped.get('c')), 'Проверить');
  assert.equal(summaryText(checks), '5 предупреждений по 3 чекам');
  assert.equal(summaryText(checks.slice(0, 1)), '1 предупреждение по 1 чеку');
  assert.equal(summaryText([]), '');
  assert.equal(checksSignature(checks), checksSignature([...checks].reverse()));
  assert.notEqual(checksSignature(checks), checksSignature(checks.slice(1)));
});

const STORED = {
  receipt_date: '04.03.2024', receipt_number: '0042', supplier_name: 'ООО «Ромашка»',
  inn: '7701234567', total_amount: 7340, debit_account: null, document_number: null,
  items: [{name: 'Бумага', quantity: 2, unit: 'пач', price: 417.25, amount: 834.5}],
};

test('a saved form sends only what was typed over, read as the program takes it', () => {
  const before = formFromReceipt(STORED);
  assert.equal(before.total_amount, '7340,00');
  assert.deepEqual(before.items, [{name: 'Бумага', quantity: '2', unit: 'пач', price: '417,25', amount: '834,50'}]);
  const edit = (change) => receiptChanges(before, {...structuredClone(before), ...change});
  const cases = [
    ['nothing changed', {}, {}],
    ['the total', {total_amount: '834,50'}, {total_amount: 834.5}],
    ['a field emptied', {supplier_name: '  '}, {supplier_name: null}],
    ['a field trimmed', {debit_account: ' 26 '}, {debit_account: '26'}],
    ['an item line, amount from quantity and price', {items: [
      {name: 'Бумага', quantity: '3', unit: 'пач', price: '417,25', amount: ''},
      {name: '', quantity: '', unit: '', price: '', amount: ''}]},
    {items: [{name: 'Бумага', quantity: 3, unit: 'пач', price: 417.25, amount: 1251.75}]}],
    ['a blank line added and nothing else', {items: [...before.items,
      {name: '', quantity: '', unit: '', price: '', amount: ''}]}, {}],
    // Dates typed in either year form are stored as ГГГГ-ММ-ДД.
    ['the date', {receipt_date: '15.12.26'}, {receipt_date: '2026-12-15'}],
    ['the date, full year', {receipt_date: '5.3.2024 '}, {receipt_date: '2024-03-05'}],
    ['the date emptied', {receipt_date: ''}, {receipt_date: null}],
    ['the kind of document', {document_kind: 'Посадочный талон'}, {document_kind: 'Посадочный талон'}],
    ['the kind emptied: the usual one', {document_kind: ' '}, {document_kind: null}],
  ];
  for (const [name, change, data] of cases) assert.deepEqual(edit(change), data, name);
  assert.equal(before.document_kind, 'Кассовый чек', 'a receipt stored without a kind');
  assert.equal(formFromReceipt({...STORED, document_kind: 'Акт'}).document_kind, 'Акт');
  for (const date of ['12/05/2026', '31.02.2024', '15.12.2', 'вчера']) {
    assert.throws(() => edit({receipt_date: date}), /^Error: Дата чека: Дата пишется как ДД\.ММ\.ГГГГ/, date);
  }
  assert.throws(() => edit({total_amount: ''}), /Укажите итог чека/);
  assert.throws(() => edit({total_amount: 'семь'}), /Итог чека — число/);
  assert.throws(() => edit({items: [{name: 'x', quantity: 'два', unit: '', price: '', amount: ''}]}),
    /Позиция 1: количество/);
});

test('the receipt is accepted in full, in part or not at all, never above its total', () => {
  const texts = (accepted) => {
    const {accept, accepted_amount: sum} = formFromReceipt({...STORED, accepted_amount: accepted});
    return [accept, sum];
  };
  assert.deepEqual([null, undefined, 0, 5000, '12.5'].map(texts),
    [['full', ''], ['full', ''], ['none', ''], ['partial', '5000,00'], ['partial', '12,50']]);

  const before = formFromReceipt(STORED);
  const edit = (change) => receiptChanges(before, {...structuredClone(before), ...change});
  const cases = [
    ['refused', {accept: 'none'}, {accepted_amount: 0}],
    ['in part', {accept: 'partial', accepted_amount: '7 000,5'}, {accepted_amount: 7000.5}],
    ['all of a lower total', {accept: 'partial', accepted_amount: '834,50', total_amount: '834,50'},
      {total_amount: 834.5, accepted_amount: 834.5}],
    ['the VAT', {vat_amount: '1 223,33'}, {vat_amount: 1223.33}],
  ];
  for (const [name, change, data] of cases) assert.deepEqual(edit(change), data, name);
  const partly = formFromReceipt({...STORED, accepted_amount: 5000});
  assert.deepEqual(receiptChanges(partly, {...partly, accept: 'full', accepted_amount: ''}),
    {accepted_amount: null});
  // A lower total checks the sum accepted in part against it.
  assert.throws(() => receiptChanges(partly, {...partly, total_amount: '4 000'}), /больше итога/);
  assert.throws(() => edit({accept: 'partial', accepted_amount: '7340,01'}), /больше итога/);
  assert.throws(() => edit({accept: 'partial', accepted_amount: ''}), /Укажите принятую/);
  assert.throws(() => edit({accept: 'partial', accepted_amount: '-1'}), /отрицательной/);
  assert.throws(() => edit({vat_amount: 'двадцать'}), /НДС — число/);
});

test('a stored date shows as it is typed and goes back only when typed over', () => {
  const before = formFromReceipt({...STORED, receipt_date: '2026-12-15'});
  assert.equal(before.receipt_date, '15.12.2026');
  assert.deepEqual(receiptChanges(before, {...before, inn: '500100732259'}), {inn: '500100732259'});
});

test('a stored total the form cannot read is kept unless it is typed over', () => {
  const before = formFromReceipt({...STORED, total_amount: 'около ста'});
  assert.equal(before.total_amount, 'около ста');
  assert.deepEqual(receiptChanges(before, {...before, inn: '500100732259'}), {inn: '500100732259'});
});

// Texts that read as numbers: leading zeros (an ИНН of regions 01–09), a point in an account.
const NUMBER_LIKE = {
  receipt_date: '05.03', receipt_number: '0147', supplier_name: '007', inn: '0274062111',
  total_amount: 5, debit_account: '71.01', document_number: '0005',
  items: [{name: '0001', quantity: 1, unit: '00', price: 5, amount: 5}],
};

test('text fields show what is stored and go back as typed', () => {
  const before = formFromReceipt(NUMBER_LIKE);
  for (const key of ['receipt_date', 'receipt_number', 'supplier_name', 'inn', 'debit_account',
    'document_number']) {
    assert.equal(before[key], NUMBER_LIKE[key], key);
  }
  assert.deepEqual(before.items, [{name: '0001', quantity: '1', unit: '00', price: '5,00', amount: '5,00'}]);
  // A number the program holds in a text field shows as its digits.
  assert.equal(formFromReceipt({receipt_number: 147}).receipt_number, '147');

  const now = structuredClone(before);
  now.inn = `${before.inn} `;
  now.receipt_number = `${before.receipt_number}8`;
  now.items[0].amount = '5';
  assert.deepEqual(receiptChanges(before, now), {
    inn: '0274062111', receipt_number: '01478',
    items: [{name: '0001', quantity: 1, unit: '00', price: 5, amount: 5}],
  });
});

test('the items add up to kopecks, and a line without an amount has no sum', () => {
  const items = itemsFromRows([
    {name: 'a', quantity: '1', unit: '', price: '0,1', amount: ''},
    {name: 'b', quantity: '1', unit: '', price: '0,2', amount: ''},
  ]);
  assert.equal(itemsSum(items), 0.3);
  assert.equal(itemsSum([{name: 'c', amount: null}]), null);
});

test('the photo zooms in steps held at the ends and turns by quarters', () => {
  assert.equal(nextZoom(1, 1), 1.5);
  assert.equal(nextZoom(1, -1), 0.75);
  assert.equal(nextZoom(ZOOMS.at(-1), 1), ZOOMS.at(-1));
  assert.equal(nextZoom(ZOOMS[0], -1), ZOOMS[0]);
  assert.equal(nextZoom(1.2, 1), 1.5);
  assert.equal(nextZoom(1.2, -1), 1);
  assert.deepEqual(turnedSize(60, 90, 1), {width: 90, height: 60});
  assert.deepEqual(turnedSize(60, 90, 2), {width: 60, height: 90});
});
