// The history of a receipt in the words of the receipt form: its first entry (what the model
// or the offline reader and the QR code gave, or what was typed by hand) as lines of fields,
// and each later change, of one of its fields or of its report's status, as one sentence.
// Fields the form does not know by name (added to receipts later) show by their own name.

import {amountOf, formatMoney, statusLabel} from './format.js';
import {text} from './dom.js';

const FIELD_LABELS = {
  receipt_date: 'Дата',
  receipt_number: 'Номер чека',
  supplier_name: 'Поставщик',
  inn: 'ИНН',
  total_amount: 'Итог',
  items: 'Позиции',
  debit_account: 'Дебет счёта',
  document_number: 'Номер документа',
  currency_amount: 'Сумма в валюте',
  accepted_amount: 'Принято к учёту',
  vat_amount: 'НДС',
  document_kind: 'Вид документа',
};

// Shown always in the first entry; other fields only when they hold something.
const MAIN_FIELDS = ['receipt_date', 'receipt_number', 'supplier_name', 'inn', 'total_amount', 'items'];

export function fieldLabel(field) {
  return FIELD_LABELS[field] || text(field);
}

// "15.12.2026 14:03" for the local timestamp "2026-12-15T14:03:07.5"; any other text as it is.
export function formatWhen(stamp) {
  const m = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2})/.exec(text(stamp));
  return m ? `${m[3]}.${m[2]}.${m[1]} ${m[4]}:${m[5]}` : text(stamp);
}

function holdsNothing(value) {
  return value === null || value === undefined || value === '' || value === 0 ||
    (Array.isArray(value) && value.length === 0);
}

function itemsText(items) {
  if (!Array.isArray(items)) return text(items);
  if (items.length === 0) return 'нет';
  return items.map((item) => {
    const it = item && typeof item === 'object' ? item : {name: item};
    return `${text(it.name) || 'без названия'} — ${formatMoney(it.amount)}`;
  }).join('; ');
}

// A value as the history shows it: amounts with kopecks, items by name and amount, nothing as
// a dash.
export function valueText(field, value) {
  if (value === null || value === undefined || value === '') return '—';
  if (field === 'items') return itemsText(value);
  if (/amount$/.test(String(field)) && amountOf(value) !== null) return formatMoney(value);
  return text(value);
}

// The first entry as [label, value] lines: the main fields, the others that hold something,
// then what the QR code gave.
export function readingLines(entry) {
  const reading = entry && entry.new_value && typeof entry.new_value === 'object' ? entry.new_value : {};
  const receipt = reading.receipt && typeof reading.receipt === 'object' ? reading.receipt : {};
  const lines = MAIN_FIELDS.map((field) => [fieldLabel(field), valueText(field, receipt[field])]);
  for (const [field, value] of Object.entries(receipt)) {
    if (!MAIN_FIELDS.includes(field) && !holdsNothing(value)) {
      lines.push([fieldLabel(field), valueText(field, value)]);
    }
  }
  const qr = reading.fiscal;
  if (qr && typeof qr === 'object') {
    lines.push(['QR-код', `${formatWhen(qr.time)}, ${formatMoney(qr.sum)} ₽; ` +
      `ФН ${text(qr.fn)}, ФД ${text(qr.fd)}, ФП ${text(qr.fp)}`]);
  }
  return lines;
}

// "Итог: 640,00 → 641,00", "Статус отчёта: Черновик → Утверждён".
export function changeText(entry) {
  if (entry.kind === 'status') {
    return `Статус отчёта: ${statusLabel(entry.old_value)} → ${statusLabel(entry.new_value)}`;
  }
  return `${fieldLabel(entry.field)}: ${valueText(entry.field, entry.old_value)} → ` +
    valueText(entry.field, entry.new_value);
}

// The first entry (null for a receipt stored before histories were kept) and the changes, in
// the program's order, oldest first.
export function splitHistory(history) {
  const list = (Array.isArray(history) ? history : []).filter((e) => e && typeof e === 'object');
  const first = list.find((e) => e.kind === 'reading' || e.kind === 'typed') || null;
  const changes = list.filter((e) => e.kind === 'change' || e.kind === 'status');
  return {first, changes};
}
