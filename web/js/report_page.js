// One advance report: its details (saved with the report update, only the fields that were
// changed), its receipts with their item lines, the totals as the program keeps them and as
// the receipts add up, the queue that adds receipts from images, and the two exports.

import {api} from './api.js';
import {el, clear, byId, say, text} from './dom.js';
import {mountLayout} from './layout.js';
import {confirmDialog} from './dialog.js';
import {amountOf, formatDate, formatMoney, toPickerDate, STATUSES} from './format.js';
import {fillEmployeeSelect} from './employee_options.js';
import {ReceiptQueue} from './receipt_queue.js';
import {downloadBase64} from './download.js';
import {compareTotals} from './totals.js';

const CURRENCIES = [['RUB', 'RUB — рубль'], ['USD', 'USD — доллар США'], ['EUR', 'EUR — евро'],
  ['CNY', 'CNY — юань'], ['KZT', 'KZT — тенге'], ['BYN', 'BYN — белорусский рубль']];

const reportId = new URLSearchParams(location.search).get('id') || '';
const pageStatus = byId('report-status');
const form = byId('details-form');
let report = null;
let employees = [];
let baseline = {};  // the form's values as loaded, to send only what the user changed

function title(r) {
  const number = text(r.report_number) || 'без номера';
  const date = formatDate(r.report_date);
  return `Авансовый отчёт № ${number}${date ? ' от ' + date : ''}`;
}

function fillSelect(select, options, value) {
  clear(select);
  for (const [optionValue, label] of options) select.append(el('option', {value: optionValue}, label));
  if (value !== null && value !== undefined && !options.some(([v]) => v === value)) {
    select.append(el('option', {value: String(value)}, String(value)));
  }
  select.value = value === null || value === undefined ? options[0][0] : String(value);
}

function formValues() {
  const f = form.elements;
  return {
    report_number: f.report_number.value.trim(),
    report_date: f.report_date.value,
    status: f.status.value,
    employee_id: f.employee_id.value,
    expense_purpose: f.expense_purpose.value.trim(),
    advance_amount: f.advance_amount.value,
    currency: f.currency.value,
    notes: f.notes.value,
  };
}

function fillForm(r) {
  const f = form.elements;
  f.report_number.value = text(r.report_number);
  f.report_date.value = toPickerDate(r.report_date);
  fillSelect(f.status, STATUSES, r.status);
  fillEmployeeSelect(f.employee_id, employees, r.employee_id || null);
  f.expense_purpose.value = text(r.expense_purpose);
  const advance = amountOf(r.advance_amount);
  f.advance_amount.value = advance === null ? '' : String(advance);
  fillSelect(f.currency, CURRENCIES, r.currency);
  f.notes.value = text(r.notes);
  const hint = byId('report-date-hint');
  const unreadable = r.report_date && !f.report_date.value;
  hint.hidden = !unreadable;
  hint.textContent = unreadable ? `Дата в отчёте записана как «${text(r.report_date)}».` : '';
  baseline = formValues();
}

// The update map: only the fields whose value differs from what was loaded.
function changedFields() {
  const now = formValues();
  const data = {};
  for (const [key, value] of Object.entries(now)) {
    if (value === baseline[key]) continue;
    if (key === 'advance_amount') {
      const advance = value === '' ? 0 : Number(value);
      if (!Number.isFinite(advance) || advance < 0) throw new Error('Аванс — неотрицательное число.');
      data[key] = advance;
    } else if (key === 'report_number' && value === '') {
      throw new Error('Укажите номер отчёта.');
    } else if (key === 'report_date' && value === '') {
      throw new Error('Укажите дату отчёта.');
    } else if (key === 'employee_id' || key === 'expense_purpose' || key === 'notes') {
      data[key] = value === '' ? null : value;
    } else {
      data[key] = value;
    }
  }
  return data;
}

async function saveDetails(event) {
  event.preventDefault();
  const status = byId('details-status');
  let data;
  try {
    data = changedFields();
  } catch (error) {
    say(status, error.message, 'error');
    return;
  }
  if (Object.keys(data).length === 0) {
    say(status, 'Изменений нет.', 'info');
    return;
  }
  try {
    await api.updateReport(reportId, data);
    await refresh({withForm: true});
    say(status, 'Сохранено.', 'success');
  } catch (error) {
    say(status, `Не удалось сохранить: ${error.message}`, 'error');
  }
}

function totalsRow(label, value, kind) {
  return [el('dt', {}, label), el('dd', {class: kind || null}, value)];
}

function renderTotals(r) {
  const t = compareTotals(r, r.receipts);
  const advance = amountOf(r.advance_amount) || 0;
  const rest = advance - t.receiptsAmount;
  const rows = [
    ...totalsRow('Сумма по чекам', `${formatMoney(t.receiptsAmount)} ₽`),
    ...totalsRow('Чеков', String(t.receiptsCount)),
    ...totalsRow('Итог в отчёте', `${formatMoney(r.total_amount)} ₽ · ${text(r.total_count)} шт.`),
    ...totalsRow('Получен аванс', `${formatMoney(advance)} ₽`),
    ...(rest >= 0 ? totalsRow('Остаток аванса', `${formatMoney(rest)} ₽`)
      : totalsRow('Перерасход', `${formatMoney(-rest)} ₽`, 'over')),
  ];
  clear(byId('totals')).append(...rows);
  const warning = byId('totals-warning');
  warning.hidden = t.agree;
  byId('totals-warning-text').textContent = t.agree ? '' :
    `Итог в отчёте (${formatMoney(r.total_amount)} ₽, чеков: ${text(r.total_count)}) не совпадает ` +
    `с суммой чеков (${formatMoney(t.receiptsAmount)} ₽, чеков: ${t.receiptsCount}).`;
}

async function recount() {
  const t = compareTotals(report, report.receipts);
  try {
    await api.updateReport(reportId, {total_amount: t.roundedAmount, total_count: t.receiptsCount});
    await refresh();
    say(pageStatus, 'Итоги отчёта пересчитаны по чекам.', 'success');
  } catch (error) {
    say(pageStatus, `Не удалось пересчитать итоги: ${error.message}`, 'error');
  }
}

function itemsView(items) {
  if (!Array.isArray(items)) return el('p', {class: 'items-raw'}, text(items));
  if (items.length === 0) return el('p', {class: 'items-raw'}, 'Позиций нет.');
  const rows = items.map((item, index) => {
    const it = item && typeof item === 'object' ? item : {name: item};
    return el('tr', {},
      el('td', {class: 'num'}, String(index + 1)),
      el('td', {}, text(it.name)),
      el('td', {class: 'num'}, text(it.quantity)),
      el('td', {}, text(it.unit)),
      el('td', {class: 'num'}, 'price' in it ? formatMoney(it.price) : ''),
      el('td', {class: 'num'}, 'amount' in it ? formatMoney(it.amount) : ''));
  });
  return el('table', {class: 'table items'},
    el('thead', {}, el('tr', {},
      ['№', 'Наименование', 'Кол-во', 'Ед.', 'Цена', 'Сумма'].map((h, i) =>
        el('th', {scope: 'col', class: [0, 2, 4, 5].includes(i) ? 'num' : null}, h)))),
    el('tbody', {}, rows));
}

function receiptTitle(receipt) {
  const parts = [text(receipt.supplier_name) || 'без поставщика'];
  if (receipt.receipt_number) parts.push(`№ ${text(receipt.receipt_number)}`);
  if (receipt.receipt_date) parts.push(`от ${text(receipt.receipt_date)}`);
  return `${parts.join(' ')} на ${formatMoney(receipt.total_amount)} ₽`;
}

function receiptRows(receipt, index) {
  const count = Array.isArray(receipt.items) ? receipt.items.length : 0;
  const itemsRow = el('tr', {class: 'items-row', hidden: true},
    el('td', {colspan: 7}, itemsView(receipt.items)));
  const toggle = el('button', {type: 'button', class: 'button small', 'aria-expanded': 'false'},
    `Позиции (${count})`);
  toggle.addEventListener('click', () => {
    itemsRow.hidden = !itemsRow.hidden;
    toggle.setAttribute('aria-expanded', String(!itemsRow.hidden));
  });
  const remove = el('button', {type: 'button', class: 'button small danger-text',
    'aria-label': `Удалить чек ${receiptTitle(receipt)}`}, 'Удалить');
  remove.addEventListener('click', () => deleteReceipt(receipt));
  const row = el('tr', {dataset: {receiptId: receipt.id}},
    el('td', {class: 'num'}, String(index + 1)),
    el('td', {}, text(receipt.receipt_date)),
    el('td', {}, text(receipt.receipt_number)),
    el('td', {}, text(receipt.supplier_name)),
    el('td', {}, text(receipt.inn)),
    el('td', {class: 'num'}, formatMoney(receipt.total_amount)),
    el('td', {class: 'actions'}, toggle, remove));
  return [row, itemsRow];
}

function renderReceipts(receipts) {
  const body = clear(byId('receipts-body'));
  receipts.forEach((receipt, index) => body.append(...receiptRows(receipt, index)));
  byId('receipts-empty').hidden = receipts.length > 0;
  byId('receipts-table').hidden = receipts.length === 0;
}

async function deleteReceipt(receipt) {
  const confirmed = await confirmDialog({
    title: 'Удалить чек?',
    message: `Чек ${receiptTitle(receipt)} будет удалён из отчёта.`,
  });
  if (!confirmed) return;
  try {
    await api.deleteReceipt(receipt.id);
    await refresh();
    say(pageStatus, 'Чек удалён.', 'success');
  } catch (error) {
    say(pageStatus, `Не удалось удалить чек: ${error.message}`, 'error');
  }
}

// Reads the report again. The details form is refilled only when asked, so a refresh after a
// recognised receipt never throws away what the user is typing.
async function refresh({withForm = false} = {}) {
  const [result, directory] = await Promise.all([api.getReport(reportId), api.getEmployees()]);
  report = result.data;
  employees = directory;
  byId('report-title').textContent = title(report);
  document.title = title(report);
  if (withForm) fillForm(report);
  renderTotals(report);
  renderReceipts(report.receipts || []);
  byId('report-content').hidden = false;
}

async function runExport(button, status, work) {
  const label = button.textContent;
  button.disabled = true;
  button.textContent = 'Формируется…';
  say(status, '', 'info');
  try {
    say(status, await work(), 'success');
  } catch (error) {
    say(status, `Не удалось выгрузить: ${error.message}`, 'error');
  } finally {
    button.disabled = false;
    button.textContent = label;
  }
}

async function exportTemplate() {
  const result = await api.exportTemplate(reportId);
  downloadBase64(result.file_data, result.file_name);
  return `Форма АО-1 «${text(result.file_name)}» сохранена: ${text(result.path)}. ` +
    'Браузер тоже загрузил её в свою папку загрузок.';
}

async function exportReverse() {
  const result = await api.exportReverseSheet(reportId);
  return `Оборотная сторона сохранена: ${text(result.path)}`;
}

function setUpDropzone(queue) {
  const zone = byId('dropzone');
  const input = byId('receipt-files');
  input.addEventListener('change', () => {
    queue.add([...input.files]);
    input.value = '';
  });
  // A file dropped anywhere else must not replace the program's page with the image.
  for (const type of ['dragover', 'drop']) {
    document.addEventListener(type, (event) => event.preventDefault());
  }
  zone.addEventListener('dragover', (event) => {
    event.preventDefault();
    zone.classList.add('active');
  });
  zone.addEventListener('dragleave', () => zone.classList.remove('active'));
  zone.addEventListener('drop', (event) => {
    event.preventDefault();
    zone.classList.remove('active');
    const files = [...(event.dataTransfer ? event.dataTransfer.files : [])];
    if (files.length) queue.add(files);
  });
}

async function start() {
  mountLayout('reports');
  if (!reportId) {
    say(pageStatus, 'Отчёт не указан. Откройте его из списка отчётов.', 'error');
    return;
  }
  try {
    await refresh({withForm: true});
  } catch (error) {
    say(pageStatus, error.message, 'error');
    return;
  }
  form.addEventListener('submit', saveDetails);
  byId('recount').addEventListener('click', recount);
  byId('export-template').addEventListener('click',
    (e) => runExport(e.currentTarget, byId('export-status'), exportTemplate));
  byId('export-reverse').addEventListener('click',
    (e) => runExport(e.currentTarget, byId('reverse-status'), exportReverse));
  const queue = new ReceiptQueue({
    reportId,
    list: byId('queue'),
    onStored: () => {
      // Earlier export messages no longer describe the report.
      say(byId('export-status'), '', 'info');
      say(byId('reverse-status'), '', 'info');
      return refresh().catch((error) =>
        say(pageStatus, `Не удалось обновить отчёт: ${error.message}`, 'error'));
    },
  });
  setUpDropzone(queue);
  // Leaving the page would drop the files still waiting in the queue.
  window.addEventListener('beforeunload', (event) => {
    if (queue.busy) event.preventDefault();
  });
}

start();
