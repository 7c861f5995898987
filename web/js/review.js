// The rules of the receipt review that need no page: how the program's findings on a report
// are grouped by receipt and named on a badge, and which fields of the receipt form go to the
// program when it is saved (their amounts read by the rule of amounts.js).

import {amountOf} from './format.js';
import {text} from './dom.js';
import {readAmount} from './amounts.js';
import {dateForInput, parseDateInput} from './dates.js';

// Short names of the finding kinds for the badge of a receipt row; the program's own message
// stays the full text.
const KIND_LABELS = {
  inn_invalid: 'ИНН',
  duplicate: 'Дубликат',
  items_mismatch: 'Позиции ≠ итог',
  date_out_of_range: 'Дата',
  total_missing: 'Нет суммы',
  fiscal_mismatch: 'QR ≠ чек',
  fiscal_not_found: 'Нет в ФНС',
  fiscal_return: 'Возврат',
};

export function kindLabel(kind) {
  return KIND_LABELS[kind] || 'Проверить';
}

// "1 предупреждение", "2 предупреждения", "5 предупреждений".
export function plural(n, one, few, many) {
  const tens = Math.abs(n) % 100;
  const units = tens % 10;
  if (tens >= 11 && tens <= 19) return many;
  if (units === 1) return one;
  if (units >= 2 && units <= 4) return few;
  return many;
}

// The findings of each receipt, by receipt identifier, in the program's order.
export function checksByReceipt(checks) {
  const byReceipt = new Map();
  for (const check of Array.isArray(checks) ? checks : []) {
    if (!check || typeof check !== 'object') continue;
    const id = String(check.receipt_id ?? '');
    if (!byReceipt.has(id)) byReceipt.set(id, []);
    byReceipt.get(id).push(check);
  }
  return byReceipt;
}

// The badge of one receipt: each kind named once, in the order they came.
export function badgeText(checks) {
  const labels = [];
  for (const check of checks) {
    const label = kindLabel(check.kind);
    if (!labels.includes(label)) labels.push(label);
  }
  return labels.join(' · ');
}

// The line at the top of the report: "3 предупреждения по 2 чекам", or '' when there are none.
export function summaryText(checks) {
  const list = Array.isArray(checks) ? checks : [];
  if (list.length === 0) return '';
  const receipts = checksByReceipt(list).size;
  return `${list.length} ${plural(list.length, 'предупреждение', 'предупреждения', 'предупреждений')}` +
    ` по ${receipts} ${plural(receipts, 'чеку', 'чекам', 'чекам')}`;
}

// Tells one set of findings from another, so that the export asks again only when they change.
export function checksSignature(checks) {
  const list = Array.isArray(checks) ? checks : [];
  return JSON.stringify(list.map((c) => [String(c.receipt_id), String(c.kind), String(c.message)]).sort());
}

// A stored number as the form shows it for typing: a comma before the fraction, kopecks for
// money. Values that are no number show as they are stored. Only for the number fields: a text
// read as a number loses its leading zeros ("0147", the ИНН 0274062111) and its points
// (the account "71.01").
export function inputText(value, {money = false} = {}) {
  if (value === null || value === undefined) return '';
  const number = amountOf(value);
  if (number === null) return typeof value === 'object' ? JSON.stringify(value) : String(value);
  return (money ? number.toFixed(2) : String(number)).replace('.', ',');
}

export const TEXT_FIELDS = ['receipt_date', 'receipt_number', 'supplier_name', 'inn', 'debit_account',
  'document_number', 'document_kind'];

// The kind a receipt's document has when none is named.
export const DEFAULT_DOCUMENT_KIND = 'Кассовый чек';
export const ITEM_FIELDS = ['name', 'quantity', 'unit', 'price', 'amount'];

// The form's texts for a receipt record (all fields empty for a new receipt).
export function formFromReceipt(receipt = {}) {
  const texts = {};
  // Text fields show exactly what is stored.
  for (const key of TEXT_FIELDS) texts[key] = text(receipt[key]);
  // A date is typed as ДД.ММ.ГГГГ, whatever form it was stored in; one that cannot be read
  // stays as stored, for the user to see and type over.
  texts.receipt_date = dateForInput(receipt.receipt_date);
  if (!texts.document_kind) texts.document_kind = DEFAULT_DOCUMENT_KIND;
  texts.total_amount = inputText(receipt.total_amount, {money: true});
  Object.assign(texts, acceptedTexts(receipt.accepted_amount));
  texts.vat_amount = inputText(receipt.vat_amount, {money: true});
  const items = Array.isArray(receipt.items) ? receipt.items : [];
  texts.items = items.map((item) => {
    const it = item && typeof item === 'object' ? item : {name: item};
    return {
      name: text(it.name),
      quantity: inputText(it.quantity),
      unit: text(it.unit),
      price: inputText(it.price, {money: true}),
      amount: inputText(it.amount, {money: true}),
    };
  });
  return texts;
}

// How the receipt counts for the books: "full" (accepted_amount null: as reported), "none"
// (0: refused) or "partial" with the sum typed.
export function acceptedTexts(accepted) {
  if (accepted === null || accepted === undefined) return {accept: 'full', accepted_amount: ''};
  if (amountOf(accepted) === 0) return {accept: 'none', accepted_amount: ''};
  return {accept: 'partial', accepted_amount: inputText(accepted, {money: true})};
}

// The accepted_amount the program takes for the choice: null, 0 or the sum typed, which must be
// a number from 0 to the total.
export function acceptedValue(accept, typed, total) {
  if (accept === 'full') return null;
  if (accept === 'none') return 0;
  const sum = readAmount(typed);
  if (sum === null) throw new Error('Укажите принятую к учёту сумму.');
  if (!Number.isFinite(sum)) throw new Error('Принятая сумма — число, например 1 234,50.');
  if (sum < 0) throw new Error('Принятая сумма не может быть отрицательной.');
  if (Number.isFinite(total) && total !== null && Math.round(sum * 100) > Math.round(total * 100)) {
    throw new Error('Принятая сумма не может быть больше итога чека.');
  }
  return sum;
}

function readNumber(typed, message) {
  const number = readAmount(typed);
  if (Number.isNaN(number)) throw new Error(message);
  return number;
}

// One item line as the program takes it; an amount left empty is the quantity times the price.
function itemFromRow(row, index) {
  const where = `Позиция ${index + 1}`;
  const item = {name: row.name.trim()};
  item.quantity = readNumber(row.quantity, `${where}: количество — число.`);
  if (row.unit.trim() !== '') item.unit = row.unit.trim();
  item.price = readNumber(row.price, `${where}: цена — число, например 99,90.`);
  item.amount = readNumber(row.amount, `${where}: сумма — число, например 99,90.`);
  if (item.amount === null && item.quantity !== null && item.price !== null) {
    item.amount = Math.round(item.quantity * item.price * 100) / 100;
  }
  return item;
}

const isBlankRow = (row) => ITEM_FIELDS.every((key) => String(row[key] ?? '').trim() === '');

// The item lines the form holds, without rows left wholly empty.
export function itemsFromRows(rows) {
  return rows.filter((row) => !isBlankRow(row)).map(itemFromRow);
}

// The sum of the items' amounts, or null when an amount is missing or not a number.
export function itemsSum(items) {
  let sum = 0;
  for (const item of items) {
    if (typeof item.amount !== 'number' || !Number.isFinite(item.amount)) return null;
    sum += item.amount;
  }
  return Math.round(sum * 100) / 100;
}

// The data map for the program: only the fields whose text differs from `before` (the form as
// it was filled), so that a stored value the form cannot read back is never sent unless the
// user typed over it. Throws an Error with a message for the user when a value cannot be read.
export function receiptChanges(before, now) {
  const data = {};
  for (const key of TEXT_FIELDS) {
    if (now[key] === before[key]) continue;
    const value = now[key].trim();
    data[key] = value === '' ? null : value;
  }
  // The date is stored as ГГГГ-ММ-ДД: 12/05/2026 could be read either way and is refused.
  if ('receipt_date' in data && data.receipt_date !== null) {
    try {
      data.receipt_date = parseDateInput(data.receipt_date);
    } catch (error) {
      throw new Error(`Дата чека: ${error.message}`);
    }
  }
  if (now.total_amount !== before.total_amount) {
    const total = readAmount(now.total_amount);
    if (total === null) throw new Error('Укажите итог чека.');
    if (!Number.isFinite(total)) throw new Error('Итог чека — число, например 1 234,50.');
    data.total_amount = total;
  }
  if (now.accept !== before.accept || now.accepted_amount !== before.accepted_amount ||
      (now.accept === 'partial' && now.total_amount !== before.total_amount)) {
    data.accepted_amount = acceptedValue(now.accept, now.accepted_amount, readAmount(now.total_amount));
  }
  if (now.vat_amount !== before.vat_amount) {
    const vat = readAmount(now.vat_amount);
    if (vat !== null && !Number.isFinite(vat)) throw new Error('НДС — число, например 166,67.');
    data.vat_amount = vat;
  }
  const rows = (list) => JSON.stringify(list.filter((row) => !isBlankRow(row)));
  if (rows(now.items) !== rows(before.items)) data.items = itemsFromRows(now.items);
  return data;
}
