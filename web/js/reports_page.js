// The list of advance reports, newest first (the program keeps that order), with creation of
// a report and deletion after a confirmation that names it.

import {api} from './api.js';
import {el, clear, byId, say, text} from './dom.js';
import {mountLayout} from './layout.js';
import {confirmDialog, formDialog} from './dialog.js';
import {formatDate, formatMoney, statusLabel, todayForPicker, amountOf} from './format.js';
import {fillEmployeeSelect} from './employee_options.js';

const status = byId('reports-status');
let employees = [];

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
  remove.addEventListener('click', () => deleteReport(report));
  return el('tr', {dataset: {reportId: report.id}},
    el('td', {}, el('a', {href}, text(report.report_number) || 'без номера')),
    el('td', {}, formatDate(report.report_date)),
    el('td', {}, employeeName(report.employee_id)),
    el('td', {}, statusLabel(report.status)),
    el('td', {class: 'num'}, text(report.total_count)),
    el('td', {class: 'num'}, formatMoney(report.total_amount)),
    el('td', {class: 'actions'}, remove));
}

async function load() {
  try {
    const [reports, directory] = await Promise.all([api.getReports(), api.getEmployees()]);
    employees = directory;
    const body = clear(byId('reports-body'));
    for (const report of reports) body.append(reportRow(report));
    byId('reports-empty').hidden = reports.length > 0;
    byId('reports-table').hidden = reports.length === 0;
  } catch (error) {
    say(status, `Не удалось загрузить отчёты: ${error.message}`, 'error');
  }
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

async function createReport() {
  const dialog = byId('create-dialog');
  const form = byId('create-form');
  form.reset();
  form.elements.report_date.value = todayForPicker();
  fillEmployeeSelect(form.elements.employee_id, employees);
  let createdId = null;
  const submitted = await formDialog(dialog, {
    onSubmit: async () => {
      const f = form.elements;
      const number = f.report_number.value.trim();
      if (!number) throw new Error('Укажите номер отчёта.');
      const advance = f.advance_amount.value === '' ? 0 : Number(f.advance_amount.value);
      if (!Number.isFinite(advance) || advance < 0) throw new Error('Аванс — неотрицательное число.');
      const result = await api.createReport(number, f.report_date.value,
        f.employee_id.value || null, f.expense_purpose.value.trim() || null, advance);
      createdId = result.report_id;
    },
  });
  if (submitted && createdId) {
    location.href = `report.html?id=${encodeURIComponent(createdId)}`;
  }
}

mountLayout('reports');
byId('new-report').addEventListener('click', createReport);
load();
