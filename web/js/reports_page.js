// The list of advance reports, newest first (the program keeps that order) unless the user
// sorts by a column, with search and filters, the sums of what is shown, creation of a report,
// and deletion after a confirmation that names it; each report's advance, what is left of it
// or overspent, and its open findings. A new report is proposed the next number of its year,
// and one with a number the year has already is made only after the user says so. A program
// without its details yet shows the first steps.

import {api} from './api.js';
import {el, clear, byId, say, text} from './dom.js';
import {mountLayout} from './layout.js';
import {confirmDialog, formDialog} from './dialog.js';
import {formatMoney, statusLabel, amountOf, STATUSES} from './format.js';
import {formatDate, parseDateInput, todayForInput} from './dates.js';
import {fillEmployeeSelect} from './employee_options.js';
import {parseAmountInput} from './amounts.js';
import {advanceResult, filterReports, listTotals, reportWithNumber, sortReports} from './report_list.js';
import {CHOICE_TEXT, OFFLINE_PROVIDER, readingReady, withOfflineReading} from './first_start.js';

const status = byId('reports-status');
let employees = [];
let reports = [];
let sort = null;  // {key, descending}, or null for the program's order
// The number of open findings of each report (py_check_report), by report id, as they come in:
// the list shows first and the counts follow.
let findings = new Map();

function reportTitle(report) {
  const number = text(report.report_number) || 'без номера';
  const date = formatDate(report.report_date);
  return date ? `№ ${number} от ${date}` : `№ ${number}`;
}

function employeeName(id) {
  if (!id) return '—';
  const employee = employees.find((e) => e.id === id);
  return employee ? text(employee.full_name) : 'нет в справочнике';
}

function reportRow(report) {
  const href = `report.html?id=${encodeURIComponent(report.id)}`;
  const remove = el('button', {type: 'button', class: 'button small danger-text',
    'aria-label': `Удалить отчёт ${reportTitle(report)}`}, 'Удалить');
  remove.addEventListener('click', (event) => {
    event.stopPropagation();
    deleteReport(report);
  });
  const row = el('tr', {dataset: {reportId: report.id}},
    el('td', {}, el('a', {href}, text(report.report_number) || 'без номера'),
      report.expense_purpose ? el('div', {class: 'row-note'}, text(report.expense_purpose)) : null),
    el('td', {class: 'report-date nowrap'}, formatDate(report.report_date)),
    el('td', {}, employeeName(report.employee_id)),
    el('td', {class: 'report-status'}, statusLabel(report.status)),
    el('td', {class: 'num'}, text(report.total_count)),
    el('td', {class: 'num'}, formatMoney(report.total_amount)),
    el('td', {class: 'num'}, formatMoney(report.advance_amount ?? 0)),
    advanceCell(report),
    findingsCell(report),
    el('td', {class: 'actions'}, remove));
  // The whole row opens the report; the number stays a link for the keyboard.
  row.addEventListener('click', (event) => {
    if (event.target.closest('a, button')) return;
    location.href = href;
  });
  return row;
}

// "остаток 1 765,50" or "перерасход 311,00"; a dash when the advance is spent exactly.
function advanceCell(report) {
  const result = advanceResult(report);
  if (result.kind === 'settled') return el('td', {class: 'num', dataset: {advance: 'settled'}}, '—');
  const word = result.kind === 'balance' ? 'остаток' : 'перерасход';
  return el('td', {class: 'num', dataset: {advance: result.kind}}, `${word} ${formatMoney(result.amount)}`);
}

function findingsCell(report) {
  const count = findings.get(report.id);
  const shown = count === undefined ? '…' : count === null ? '?' : count === 0 ? 'нет' : String(count);
  return el('td', {class: 'num', dataset: {findings: report.id}}, shown);
}

// Counts the open findings of each report, four at a time, and puts each count in its row
// as it comes. A report that cannot be checked shows "?".
async function loadFindings(list) {
  const queue = list.filter((report) => !findings.has(report.id));
  const worker = async () => {
    for (let report = queue.shift(); report; report = queue.shift()) {
      let count = null;
      try {
        const result = await api.checkReport(report.id);
        count = Array.isArray(result.checks) ? result.checks.length : null;
      } catch {
        count = null;
      }
      findings.set(report.id, count);
      const cell = document.querySelector(`td[data-findings="${CSS.escape(String(report.id))}"]`);
      if (cell) cell.replaceWith(findingsCell(report));
    }
  };
  await Promise.all([worker(), worker(), worker(), worker()]);
}

// The filter as typed; a date that cannot be read is pointed out and left out of the filter.
function currentFilter() {
  const hint = byId('filter-hint');
  const filter = {text: byId('filter-text').value, status: byId('filter-status').value, from: null, to: null};
  const problems = [];
  for (const [key, id] of [['from', 'filter-from'], ['to', 'filter-to']]) {
    try {
      filter[key] = parseDateInput(byId(id).value);
    } catch (error) {
      problems.push(error.message);
    }
  }
  hint.textContent = problems[0] || '';
  hint.hidden = problems.length === 0;
  return filter;
}

function showList() {
  const shown = sortReports(filterReports(reports, currentFilter(), employeeName), sort, employeeName);
  const body = clear(byId('reports-body'));
  for (const report of shown) body.append(reportRow(report));
  const totals = listTotals(shown);
  byId('reports-shown').textContent = shown.length === reports.length
    ? `Всего отчётов: ${reports.length}` : `Показано ${shown.length} из ${reports.length}`;
  byId('reports-count').textContent = String(totals.count);
  byId('reports-sum').textContent = formatMoney(totals.amount);
  byId('reports-empty').hidden = reports.length > 0;
  byId('filters').hidden = reports.length === 0;
  byId('reports-table').hidden = shown.length === 0;
  byId('reports-none-found').hidden = reports.length === 0 || shown.length > 0;
  for (const th of document.querySelectorAll('#reports-table th[data-sort]')) {
    const active = sort && sort.key === th.dataset.sort;
    if (active) th.setAttribute('aria-sort', sort.descending ? 'descending' : 'ascending');
    else th.removeAttribute('aria-sort');
  }
}

function sortBy(key) {
  // First click ascending, second descending, third back to the program's order.
  if (!sort || sort.key !== key) sort = {key, descending: false};
  else if (!sort.descending) sort = {key, descending: true};
  else sort = null;
  showList();
}

// The first steps stay on the list until the organisation, the employees and the way of
// reading receipts are set up; each is marked once done.
async function showFirstSteps() {
  try {
    const [company, settings] = await Promise.all([api.getCompany(), api.getSettings()]);
    const done = {
      company: Boolean(company && text(company.name).trim()),
      employees: employees.length > 0,
      settings: readingReady(settings),
    };
    showReadingChoice(settings, done.settings);
    for (const item of document.querySelectorAll('#first-steps li[data-step]')) {
      item.toggleAttribute('data-done', done[item.dataset.step]);
    }
    byId('first-steps').hidden = Object.values(done).every(Boolean);
  } catch {
    // The first steps are a help, not a part of the list: without them the page still works.
    byId('first-steps').hidden = true;
  }
}

// The way of reading receipts, offered plainly: "Без ИИ" is chosen here at once.
function showReadingChoice(settings, ready) {
  byId('reading-choice').hidden = ready;
  byId('reading-choice-text').hidden = ready;
  const chosen = byId('reading-chosen');
  chosen.hidden = !ready;
  chosen.textContent = !ready ? '' : settings.ai_provider === OFFLINE_PROVIDER
    ? 'Чеки читаются без ИИ, на этом компьютере. Изменить — в «Настройки ИИ».'
    : 'Чеки читает модель ИИ из «Настройки ИИ».';
}

async function chooseOffline() {
  try {
    await api.saveSettings(withOfflineReading(await api.getSettings()));
    say(status, 'Готово: чеки будут читаться без ИИ, на этом компьютере, и никуда не отправляться.', 'success');
  } catch (error) {
    say(status, `Не удалось сохранить выбор: ${error.message}`, 'error');
  }
  await showFirstSteps();
}

// The list's latest read, which a new report's form waits for: its employees come from it.
let loading = Promise.resolve();

function load() {
  loading = read();
  return loading;
}

async function read() {
  try {
    const [list, directory] = await Promise.all([api.getReports(), api.getEmployees()]);
    reports = list;
    employees = directory;
    findings = new Map();
    showList();
    loadFindings(reports);
  } catch (error) {
    say(status, `Не удалось загрузить отчёты: ${error.message}`, 'error');
  }
  await showFirstSteps();
}

async function deleteReport(report) {
  const count = amountOf(report.total_count) || 0;
  const confirmed = await confirmDialog({
    title: 'Удалить отчёт?',
    message: `Отчёт ${reportTitle(report)} будет удалён вместе с его чеками (${count}). ` +
      'Это действие нельзя отменить.',
  });
  if (!confirmed) return;
  try {
    await api.deleteReport(report.id);
    say(status, `Отчёт ${reportTitle(report)} удалён.`, 'success');
  } catch (error) {
    say(status, `Не удалось удалить отчёт: ${error.message}`, 'error');
  }
  await load();
}

// Puts the number proposed for the typed date in the number field, unless the user has typed
// a number of their own.
async function proposeNumber(form) {
  const f = form.elements;
  if (f.report_number.dataset.typed === 'yes') return;
  let date = null;
  try {
    date = parseDateInput(f.report_date.value);
  } catch {
    return;  // the date's own hint shows on saving
  }
  try {
    const proposed = await api.proposeReportNumber(date);
    if (f.report_number.dataset.typed === 'yes') return;
    f.report_number.value = proposed;
    // Selected while the field is being typed in, so that what is typed replaces the proposal.
    if (document.activeElement === f.report_number) f.report_number.select();
  } catch {
    // Without a proposal the user types the number, as before.
  }
}

async function createReport() {
  const dialog = byId('create-dialog');
  const form = byId('create-form');
  form.reset();
  form.elements.report_date.value = todayForInput();
  await loading;
  fillEmployeeSelect(form.elements.employee_id, employees);
  const numberField = form.elements.report_number;
  numberField.dataset.typed = 'no';
  numberField.oninput = () => { numberField.dataset.typed = numberField.value.trim() ? 'yes' : 'no'; };
  form.elements.report_date.onchange = () => proposeNumber(form);
  proposeNumber(form);
  let createdId = null;
  const submitted = await formDialog(dialog, {
    onSubmit: async () => {
      const f = form.elements;
      const number = f.report_number.value.trim();
      if (!number) throw new Error('Укажите номер отчёта.');
      const date = parseDateInput(f.report_date.value);
      if (!date) throw new Error('Укажите дату отчёта.');
      const advance = parseAmountInput(f.advance_amount.value) ?? 0;
      if (advance < 0) throw new Error('Аванс не может быть меньше нуля.');
      const existing = reportWithNumber(reports, number, date);
      if (existing) {
        const again = await confirmDialog({
          title: `Отчёт № ${number} уже есть`,
          message: `Отчёт ${reportTitle(existing)} уже есть в этом году. Создать ещё один с тем же номером?`,
          confirmLabel: 'Создать',
          danger: false,
        });
        if (!again) throw new Error(`Отчёт № ${number} уже есть: укажите другой номер.`);
      }
      const result = await api.createReport(number, date,
        f.employee_id.value || null, f.expense_purpose.value.trim() || null, advance);
      createdId = result.report_id;
    },
  });
  if (submitted && createdId) {
    location.href = `report.html?id=${encodeURIComponent(createdId)}`;
  }
}

function setUpFilters() {
  const select = byId('filter-status');
  for (const [value, label] of STATUSES) select.append(el('option', {value}, label));
  for (const id of ['filter-text', 'filter-status', 'filter-from', 'filter-to']) {
    byId(id).addEventListener('input', showList);
  }
  // A reset clears the fields after this event; show the list once they are clear.
  byId('filters').addEventListener('reset', () => setTimeout(showList));
  byId('filters').addEventListener('submit', (event) => event.preventDefault());
  for (const th of document.querySelectorAll('#reports-table th[data-sort]')) {
    th.querySelector('button').addEventListener('click', () => sortBy(th.dataset.sort));
  }
}

mountLayout('reports');
setUpFilters();
byId('new-report').addEventListener('click', createReport);
byId('reading-choice-text').textContent = CHOICE_TEXT;
byId('choose-offline').addEventListener('click', chooseOffline);
load();
