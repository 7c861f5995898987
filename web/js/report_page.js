// One advance report under review: its details (saved with the report update, only the fields
// that were changed), its receipts with the program's findings on each, the receipt form with
// the photo beside it, the totals as the program keeps them and as the receipts add up, the
// queue that adds receipts from images, the bookkeeping entry and the sums accepted for the
// books, and the three exports with the places they saved to.

import {api} from './api.js';
import {el, clear, byId, say, text} from './dom.js';
import {mountLayout} from './layout.js';
import {confirmDialog} from './dialog.js';
import {amountOf, formatMoney, STATUSES} from './format.js';
import {dateForInput, formatDate, parseDateInput} from './dates.js';
import {amountForInput, parseAmountInput} from './amounts.js';
import {fillEmployeeSelect} from './employee_options.js';
import {ReceiptQueue} from './receipt_queue.js';
import {ReceiptEditor} from './receipt_editor.js';
import {compareTotals} from './totals.js';
import {badgeText, checksByReceipt, checksSignature, summaryText} from './review.js';
import {checkFiscal, checkReport, fiscalCell, fiscalMessage} from './fiscal_check.js';
import {confirmReopen, isLocked, lockText, locksReport, setUpReopen, showLock} from './report_lock.js';
import {focusAfterDeletion, focusDropZone, setUpReportKeys} from './report_keys.js';
import {readingFromReply} from './partial_reading.js';
import {readAsBase64} from './file_base64.js';

const CURRENCIES = [['RUB', 'RUB — рубль'], ['USD', 'USD — доллар США'], ['EUR', 'EUR — евро'],
  ['CNY', 'CNY — юань'], ['KZT', 'KZT — тенге'], ['BYN', 'BYN — белорусский рубль']];

const reportId = new URLSearchParams(location.search).get('id') || '';
// A receipt to open once the report is shown (a duplicate warning's link from another report).
const receiptToOpen = new URLSearchParams(location.search).get('receipt');
const pageStatus = byId('report-status');
const form = byId('details-form');
let report = null;
let employees = [];
let baseline = {};  // the form's values as loaded, to send only what the user changed
let checks = [];    // the program's findings on the report; null when they could not be read
let fiscalVerified = {};  // the receipts the tax service verified, by receipt id: {checked_at, ...}
let fiscal = {};    // what each receipt's fiscal QR code gave, by receipt id: {qr_date, qr_total, agrees}
let confirmedChecks = null;  // the findings the user chose to export with, once
let entry = null;   // the bookkeeping entry and the accepted sums; null when it could not be read
let editor = null;
let queue = null;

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
  f.report_date.value = dateForInput(r.report_date);
  fillSelect(f.status, STATUSES, r.status);
  fillEmployeeSelect(f.employee_id, employees, r.employee_id || null);
  f.expense_purpose.value = text(r.expense_purpose);
  f.advance_amount.value = amountForInput(r.advance_amount);
  fillSelect(f.currency, CURRENCIES, r.currency);
  f.notes.value = text(r.notes);
  const hint = byId('report-date-hint');
  let unreadable = false;
  try {
    parseDateInput(f.report_date.value);
  } catch {
    unreadable = true;
  }
  hint.hidden = !unreadable;
  hint.textContent = unreadable
    ? `Дата в отчёте записана как «${text(r.report_date)}»; чтобы исправить, введите её как ДД.ММ.ГГГГ.` : '';
  baseline = formValues();
}

// The update map: only the fields whose value differs from what was loaded.
function changedFields() {
  const now = formValues();
  const data = {};
  for (const [key, value] of Object.entries(now)) {
    if (value === baseline[key]) continue;
    if (key === 'advance_amount') {
      const advance = parseAmountInput(value) ?? 0;
      if (advance < 0) throw new Error('Аванс не может быть меньше нуля.');
      data[key] = advance;
    } else if (key === 'report_number' && value === '') {
      throw new Error('Укажите номер отчёта.');
    } else if (key === 'report_date') {
      const date = parseDateInput(value);
      if (!date) throw new Error('Укажите дату отчёта.');
      data[key] = date;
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
  // A locked report's status set back in the form reopens it, as its banner's button does.
  if (isLocked(report) && 'status' in data && !locksReport(data.status) && !(await confirmReopen())) return;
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

// One total: the one the program keeps for the report. The sum of the receipts shows only in
// the warning, when the two disagree.
function renderTotals(r) {
  const t = compareTotals(r, r.receipts);
  const advance = amountOf(r.advance_amount) || 0;
  const rest = advance - (amountOf(r.total_amount) ?? t.receiptsAmount);
  const rows = [
    ...totalsRow('Итого по чекам', `${formatMoney(r.total_amount)} ₽ · ${text(r.total_count)} шт.`),
    ...totalsRow('Получен аванс', `${formatMoney(advance)} ₽`),
    ...(rest >= 0 ? totalsRow('Остаток аванса', `${formatMoney(rest)} ₽`)
      : totalsRow('Перерасход', `${formatMoney(-rest)} ₽`, 'over')),
  ];
  if (entry) {
    rows.push(...totalsRow('Принято к учёту', `${formatMoney(entry.accepted)} ₽`),
      ...totalsRow('Не принято', `${formatMoney(entry.not_accepted)} ₽`,
        amountOf(entry.not_accepted) ? 'over' : null));
  }
  clear(byId('totals')).append(...rows);
  renderEntry();
  const warning = byId('totals-warning');
  warning.hidden = t.agree;
  byId('totals-warning-text').textContent = t.agree ? '' :
    `Итог в отчёте (${formatMoney(r.total_amount)} ₽, чеков: ${text(r.total_count)}) не совпадает ` +
    `с суммой чеков (${formatMoney(t.receiptsAmount)} ₽, чеков: ${t.receiptsCount}).`;
}

// The bookkeeping entry as the form prints it: a line per debit account, the credit account
// with the total, and what no account takes.
function renderEntry() {
  const list = clear(byId('entry'));
  const unposted = byId('entry-unposted');
  if (!entry) {
    unposted.hidden = true;
    return;
  }
  for (const line of entry.lines || []) {
    list.append(...totalsRow(`Дт ${text(line.debit_account)}`, `${formatMoney(line.amount)} ₽`));
  }
  if ((entry.lines || []).length) {
    list.append(...totalsRow(`Кт ${text(entry.credit_account)}`, `${formatMoney(entry.total)} ₽`));
  } else {
    list.append(...totalsRow('Нет проводок', ''));
  }
  const rest = amountOf(entry.unposted) || 0;
  unposted.hidden = rest === 0;
  unposted.textContent = rest === 0 ? '' :
    `Не разнесено по счетам: ${formatMoney(rest)} ₽ — у этих чеков не указан счёт дебета, ` +
    'а счёт по умолчанию в реквизитах организации не задан.';
}

async function loadEntry() {
  try {
    return (await api.getReportEntry(reportId)).entry;
  } catch {
    return null;
  }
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

function receiptTitle(receipt) {
  const parts = [text(receipt.supplier_name) || 'без поставщика'];
  if (receipt.receipt_number) parts.push(`№ ${text(receipt.receipt_number)}`);
  if (receipt.receipt_date) parts.push(`от ${formatDate(receipt.receipt_date)}`);
  return `${parts.join(' ')} на ${formatMoney(receipt.total_amount)} ₽`;
}

function badge(found) {
  if (found.length === 0) return null;
  return el('span', {class: 'badge', title: found.map((c) => text(c.message)).join('\n')},
    badgeText(found),
    el('span', {class: 'visually-hidden'}, `: ${found.map((c) => text(c.message)).join('; ')}`));
}

// Rows are selected with the mouse or from the keyboard: Tab reaches them, the arrows move
// between them, Enter opens the form.
function moveBetweenRows(event) {
  const row = event.currentTarget;
  if (event.target !== row) return;
  const step = {ArrowDown: 'nextElementSibling', ArrowUp: 'previousElementSibling'}[event.key];
  if (step) {
    event.preventDefault();
    if (row[step]) row[step].focus();
  } else if (event.key === 'Enter' || event.key === ' ') {
    event.preventDefault();
    row.click();
  }
}

// The receipt's QR code was read and its date and total are the receipt's.
function qrMark(receipt) {
  const read = fiscal[String(receipt.id)];
  if (!read || read.agrees !== true) return null;
  return el('span', {class: 'qr-mark', title: 'Дата и сумма совпадают с QR-кодом чека'}, 'QR ✓',
    el('span', {class: 'visually-hidden'}, ': дата и сумма совпадают с QR-кодом чека'));
}

// Under a receipt's total, the sum accepted for the books when it is not the whole total.
function acceptedNote(receipt) {
  if (receipt.accepted_amount === null || receipt.accepted_amount === undefined) return null;
  const accepted = amountOf(receipt.accepted_amount);
  if (accepted !== null && accepted === amountOf(receipt.total_amount)) return null;
  return el('span', {class: 'accepted'}, accepted === 0 ? 'не принят' : `принято ${formatMoney(accepted)}`);
}

function receiptRow(receipt, index, found) {
  const named = receiptTitle(receipt);
  const open = el('button', {type: 'button', class: 'button small', 'aria-label': `Открыть чек ${named}`},
    'Открыть');
  const remove = el('button', {type: 'button', class: 'button small danger-text unlocked-only',
    'aria-label': `Удалить чек ${named}`}, 'Удалить');
  remove.addEventListener('click', (event) => {
    event.stopPropagation();
    deleteReceipt(receipt);
  });
  const row = el('tr', {class: 'receipt-row', tabindex: '0', dataset: {receiptId: receipt.id},
    'data-warned': found.length ? 'true' : null},
    el('td', {class: 'num'}, String(index + 1)),
    el('td', {class: 'nowrap'}, formatDate(receipt.receipt_date)),
    el('td', {}, text(receipt.receipt_number)),
    el('td', {}, text(receipt.supplier_name)),
    el('td', {class: 'nowrap'}, text(receipt.inn)),
    el('td', {class: 'num'}, formatMoney(receipt.total_amount), acceptedNote(receipt)),
    el('td', {class: 'checks'}, qrMark(receipt), badge(found), fiscalCellOf(receipt)),
    el('td', {class: 'actions'}, open, remove));
  row.addEventListener('click', () => openReceipt(receipt.id));
  row.addEventListener('keydown', moveBetweenRows);
  return row;
}

function renderReceipts(receipts) {
  const found = checksByReceipt(checks || []);
  const body = clear(byId('receipts-body'));
  receipts.forEach((receipt, index) =>
    body.append(receiptRow(receipt, index, found.get(String(receipt.id)) || [])));
  byId('receipts-empty').hidden = receipts.length > 0;
  byId('receipts-table').hidden = receipts.length === 0;
}

function renderChecks() {
  const summary = byId('checks-summary');
  const line = checks ? summaryText(checks) : '';
  summary.hidden = line === '';
  byId('checks-summary-text').textContent = line ? `В отчёте ${line}: сверьте отмеченные чеки с их фото.` : '';
}

// The findings, or null (with a note on the page) when the program could not give them: the
// report still works without them.
async function loadChecks() {
  try {
    const result = await api.checkReport(reportId);
    say(byId('checks-status'), '', 'info');
    fiscal = result.fiscal && typeof result.fiscal === 'object' ? result.fiscal : {};
    fiscalVerified = result.fiscal_verified && typeof result.fiscal_verified === 'object'
      ? result.fiscal_verified : {};
    return Array.isArray(result.checks) ? result.checks : [];
  } catch (error) {
    say(byId('checks-status'), `Проверка чеков не удалась: ${error.message}`, 'error');
    return null;
  }
}

// The check in the tax service: one receipt from its row, or all that are not yet verified.
function fiscalCellOf(receipt) {
  const id = String(receipt.id);
  return fiscalCell(receipt, {verified: fiscalVerified[id], hasQr: Boolean(fiscal[id]),
    onCheck: checkOneInFiscal});
}

async function checkOneInFiscal(receipt, button) {
  button.disabled = true;
  button.textContent = 'Проверяем…';
  const status = byId('receipts-status');
  let said;
  try {
    said = fiscalMessage(await checkFiscal(receipt.id));
  } catch (error) {
    said = {kind: 'error', message: `Проверка в ФНС не удалась: ${error.message}`};
  }
  clearExports();
  try {
    await refresh();
  } catch (error) {
    said = {kind: 'error', message: `Не удалось обновить отчёт: ${error.message}`};
  }
  say(status, said.message, said.kind);
}

function checkAllInFiscal() {
  const ids = (report.receipts || []).map((r) => String(r.id))
    .filter((id) => fiscal[id] && !fiscalVerified[id]);
  return checkReport({button: byId('fiscal-check-all'), status: byId('fiscal-progress'), ids,
    after: async () => {
      clearExports();
      await refresh();
    }});
}

function findingsOf(receiptId) {
  return (checks || []).filter((check) => String(check.receipt_id) === String(receiptId));
}

function focusRow(receiptId) {
  const row = [...byId('receipts-body').rows].find((r) => r.dataset.receiptId === String(receiptId));
  if (row) row.focus();
}

// Another receipt of this report that a link in the open form asked for, opened once the form
// has closed.
let openNext = null;

async function openReceipt(receiptId) {
  const receipt = (report.receipts || []).find((r) => String(r.id) === String(receiptId));
  if (!receipt || editor.dialog.open) return;
  const saved = await editor.open({
    receipt,
    checks: findingsOf(receipt.id),
    loadImage: () => api.getReceiptImage(receipt.id),
    loadHistory: () => api.getReceiptHistory(receipt.id),
    locked: isLocked(report) ? lockText(report.status) : '',
    attachPhoto: isLocked(report) ? null : async (file) => {
      await api.attachReceiptPhoto(receipt.id, await readAsBase64(file), file.name);
      say(byId('receipts-status'), 'Фото прикреплено к чеку.', 'success');
    },
    links: {reportId, onOpenHere: (otherId) => {
      openNext = otherId;
      editor.requestClose();
    }},
    save: async (data) => (await api.updateReceipt(receipt.id, data)).receipt,
  });
  if (saved) {
    // The stored record stands for the row at once: the row opened again before the report is
    // read afresh shows the correction, and a second save cannot put the old values back.
    report.receipts = report.receipts.map((r) => (r === receipt ? saved : r));
    queue.receiptChanged(saved);
    await afterChange('Чек сохранён.');
  }
  const next = openNext;
  openNext = null;
  if (next && !editor.dialog.open) {
    focusRow(next);
    await openReceipt(next);
    return;
  }
  focusRow(receiptId);
}

// A receipt typed by hand, with `file` attached and `prefill` what a failed reading still read
// when it comes from the queue. Resolves with the stored receipt, or null.
async function enterReceipt(file = null, prefill = null) {
  if (editor.dialog.open) return null;
  const saved = await editor.open({
    file,
    prefill,
    save: async (data) => (await api.addManualReceipt(reportId, data)).receipt,
  });
  if (saved) {
    await afterChange('Чек добавлен.');
    if (saved.id) focusRow(saved.id);
  }
  return saved;
}

// The message of a change to the receipts shows beside them, where the user is working.
async function afterChange(message) {
  clearExports();
  const status = byId('receipts-status');
  try {
    await refresh();
    say(status, message, 'success');
  } catch (error) {
    say(status, `Не удалось обновить отчёт: ${error.message}`, 'error');
  }
}

async function deleteReceipt(receipt) {
  const index = (report.receipts || []).findIndex((r) => String(r.id) === String(receipt.id));
  const confirmed = await confirmDialog({
    title: 'Удалить чек?',
    message: `Чек ${receiptTitle(receipt)} будет удалён из отчёта.`,
  });
  if (!confirmed) {
    focusRow(receipt.id);
    return;
  }
  try {
    await api.deleteReceipt(receipt.id);
  } catch (error) {
    say(byId('receipts-status'), `Не удалось удалить чек: ${error.message}`, 'error');
    focusRow(receipt.id);
    return;
  }
  // The row goes at once, not when the report has been read again: nothing deleted is shown
  // as if it were still there (or opened) meanwhile.
  report.receipts = (report.receipts || []).filter((r) => String(r.id) !== String(receipt.id));
  renderReceipts(report.receipts);
  queue.receiptDeleted(receipt.id);
  await afterChange('Чек удалён.');
  // The row is gone with its focus: the next one takes it.
  focusAfterDeletion(Math.max(index, 0));
}

// Reads the report again. The details form is refilled only when asked, so a refresh after a
// recognised receipt never throws away what the user is typing.
// Reads can end out of order (a slow check of an earlier read, a receipt stored meanwhile): only
// the latest one is shown, so an older answer never puts back receipts already deleted or hides
// ones just stored; a form refill asked by an earlier read is done by the one shown.
let refreshes = 0;
let formWanted = false;
async function refresh({withForm = false} = {}) {
  const mine = ++refreshes;
  formWanted = formWanted || withForm;
  const [result, directory, found, posted] =
    await Promise.all([api.getReport(reportId), api.getEmployees(), loadChecks(), loadEntry()]);
  if (mine !== refreshes) return;
  report = result.data;
  entry = posted;
  employees = directory;
  checks = found;
  byId('report-title').textContent = title(report);
  document.title = title(report);
  if (formWanted) fillForm(report);
  formWanted = false;
  renderTotals(report);
  renderChecks();
  renderReceipts(report.receipts || []);
  showLock(report, form);
  byId('report-content').hidden = false;
}

// The place an export saved to, with the buttons that open it on the desktop. The page offers
// no second copy of its own: the program's save in the export folder is the one file.
function showSaved(block, path) {
  block.hidden = typeof path !== 'string' || path === '';
  block.dataset.path = block.hidden ? '' : path;
  say(block.querySelector('.status'), '', 'info');
}

function setUpOpenButtons(block) {
  for (const button of block.querySelectorAll('[data-open]')) {
    button.addEventListener('click', async () => {
      const status = block.querySelector('.status');
      try {
        await api.openExport(block.dataset.path, button.dataset.open);
        say(status, button.dataset.open === 'folder' ? 'Папка открывается…' : 'Файл открывается…', 'info');
      } catch (error) {
        say(status, `Не удалось открыть: ${error.message}`, 'error');
      }
    });
  }
}

function clearExports() {
  // Earlier export messages no longer describe the report.
  for (const id of ['export-status', 'reverse-status', 'register-status']) say(byId(id), '', 'info');
  for (const id of ['export-open', 'reverse-open', 'register-open']) showSaved(byId(id), '');
}

async function runExport(button, status, block, work) {
  const label = button.textContent;
  button.disabled = true;
  button.textContent = 'Формируется…';
  say(status, '', 'info');
  showSaved(block, '');
  try {
    const result = await work();
    if (!result) return;
    say(status, result.message, 'success');
    showSaved(block, result.path);
  } catch (error) {
    say(status, `Не удалось выгрузить: ${error.message}`, 'error');
  } finally {
    button.disabled = false;
    button.textContent = label;
  }
}

// A report with open findings is exported after one question; the same findings are not asked
// about again.
async function exportAnyway() {
  const fresh = await loadChecks();
  if (fresh) {
    checks = fresh;
    renderChecks();
    renderReceipts(report.receipts || []);
  }
  if (!fresh || fresh.length === 0 || checksSignature(fresh) === confirmedChecks) return true;
  const confirmed = await confirmDialog({
    title: 'В отчёте есть предупреждения',
    message: `${summaryText(fresh)}. Сформировать АО-1 всё равно?`,
    confirmLabel: 'Сформировать',
    danger: false,
  });
  if (confirmed) confirmedChecks = checksSignature(fresh);
  return confirmed;
}

async function exportTemplate() {
  if (!(await exportAnyway())) return null;
  const result = await api.exportTemplate(reportId);
  return {message: `Форма АО-1 «${text(result.file_name)}» сохранена: ${text(result.path)}`,
    path: result.path};
}

async function exportReverseSheet() {
  // The program's py_export_excel.
  const result = await api.exportReverseSheet(reportId);
  return {message: `Оборотная сторона сохранена: ${text(result.path)}`, path: result.path};
}

async function exportRegister() {
  const result = await api.exportRegister(reportId);
  return {message: `Реестр документов сохранён: ${text(result.path)}`, path: result.path};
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

// True when the details form holds changes that are not saved (a value that cannot be saved as
// typed counts too).
function unsavedDetails() {
  if (!report) return false;
  try {
    return Object.keys(changedFields()).length > 0;
  } catch {
    return true;
  }
}

// Leaving the page asks first when it would lose something: edited details (a link of the page
// asks in our own dialog) or files still waiting in the queue (the browser's own question).
function guardLeaving() {
  let leaving = false;
  document.addEventListener('click', async (event) => {
    const link = event.target.closest('a[href]');
    if (!link || event.defaultPrevented || link.target || event.button !== 0 ||
        event.ctrlKey || event.metaKey || event.shiftKey) return;
    if (!unsavedDetails()) return;
    event.preventDefault();
    const go = await confirmDialog({
      title: 'Уйти без сохранения?',
      message: 'Реквизиты отчёта изменены, но не сохранены. Если уйти со страницы, изменения пропадут.',
      confirmLabel: 'Уйти без сохранения',
    });
    if (!go) {
      form.elements.report_number.focus();
      return;
    }
    leaving = true;
    location.href = link.href;
  });
  window.addEventListener('beforeunload', (event) => {
    if (!leaving && (queue.busy || unsavedDetails())) event.preventDefault();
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
    (e) => runExport(e.currentTarget, byId('export-status'), byId('export-open'), exportTemplate));
  byId('export-reverse').addEventListener('click',
    (e) => runExport(e.currentTarget, byId('reverse-status'), byId('reverse-open'), exportReverseSheet));
  setUpOpenButtons(byId('export-open'));
  setUpOpenButtons(byId('reverse-open'));
  byId('export-register').addEventListener('click',
    (e) => runExport(e.currentTarget, byId('register-status'), byId('register-open'), exportRegister));
  setUpOpenButtons(byId('register-open'));
  editor = new ReceiptEditor();
  byId('manual-receipt').addEventListener('click', () => enterReceipt());
  byId('fiscal-check-all').addEventListener('click', checkAllInFiscal);
  byId('checks-first').addEventListener('click', () => {
    const first = (report.receipts || []).find((r) => findingsOf(r.id).length > 0);
    if (first) openReceipt(first.id);
  });
  queue = new ReceiptQueue({
    reportId,
    list: byId('queue'),
    onStored: async () => {
      clearExports();
      // The receipt just stored is the one the report did not have before.
      const before = new Set((report.receipts || []).map((r) => String(r.id)));
      try {
        await refresh();
      } catch (error) {
        say(pageStatus, `Не удалось обновить отчёт: ${error.message}`, 'error');
        return null;
      }
      const added = (report.receipts || []).filter((r) => !before.has(String(r.id)));
      return added.length === 1 ? added[0].id : null;
    },
    onManual: (file, reply) => enterReceipt(file, readingFromReply(reply)),
  });
  setUpDropzone(queue);
  setUpReopen({
    reopen: () => api.updateReport(reportId, {status: 'draft'}),
    reopened: async () => {
      await refresh({withForm: true});
      byId('receipt-files').focus();
    },
    status: (message, kind) => say(pageStatus, message, kind),
  });
  guardLeaving();
  document.body.prepend(byId('skip-to-receipts'));
  setUpReportKeys({onDelete: (id) => {
    const receipt = (report.receipts || []).find((r) => String(r.id) === String(id));
    if (receipt) deleteReceipt(receipt);
  }});
  // The report is open: the work starts by adding receipts, or at the one a link named.
  if (receiptToOpen && (report.receipts || []).some((r) => String(r.id) === receiptToOpen)) {
    focusRow(receiptToOpen);
    openReceipt(receiptToOpen);
  } else {
    focusDropZone();
  }
}

start();
