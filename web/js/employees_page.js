// The directory of accountable employees: the active ones, adding, editing, and removal after
// a confirmation that names the person (a removed employee stays on the reports that name it).

import {api} from './api.js';
import {el, clear, byId, say, text} from './dom.js';
import {mountLayout} from './layout.js';
import {confirmDialog, formDialog} from './dialog.js';
import {personnelWarning} from './requisites.js';

const FIELDS = ['full_name', 'position', 'department', 'personnel_number'];
const status = byId('employees-status');
const dialog = byId('employee-dialog');
const form = byId('employee-form');

function row(employee) {
  const name = text(employee.full_name) || '(без имени)';
  const edit = el('button', {type: 'button', class: 'button small', 'aria-label': `Изменить: ${name}`},
    'Изменить');
  edit.addEventListener('click', () => editEmployee(employee));
  const remove = el('button', {type: 'button', class: 'button small danger-text',
    'aria-label': `Удалить: ${name}`}, 'Удалить');
  remove.addEventListener('click', () => removeEmployee(employee));
  return el('tr', {dataset: {employeeId: employee.id}},
    el('td', {}, text(employee.full_name)),
    el('td', {}, text(employee.position)),
    el('td', {}, text(employee.department)),
    el('td', {}, text(employee.personnel_number)),
    el('td', {class: 'actions'}, edit, remove));
}

async function load() {
  try {
    const employees = await api.getEmployees();
    const body = clear(byId('employees-body'));
    for (const employee of employees) body.append(row(employee));
    byId('employees-empty').hidden = employees.length > 0;
    byId('employees-table').hidden = employees.length === 0;
  } catch (error) {
    say(status, `Не удалось загрузить справочник: ${error.message}`, 'error');
  }
}

function formData() {
  const data = {};
  for (const field of FIELDS) data[field] = form.elements[field].value.trim();
  if (!data.full_name) throw new Error('Укажите фамилию, имя и отчество.');
  return data;
}

// An empty personnel number is allowed, but the form АО-1 asks for it.
function showPersonnelWarning() {
  const node = byId('employee-personnel-warning');
  node.textContent = personnelWarning(form.elements.personnel_number.value);
  node.hidden = !node.textContent;
}

function savedMessage(said, data) {
  const warning = personnelWarning(data.personnel_number);
  say(status, warning ? `${said} ${warning}` : said, warning ? 'warning' : 'success');
}

async function openDialog(heading, employee, save) {
  byId('employee-title').textContent = heading;
  form.reset();
  for (const field of FIELDS) form.elements[field].value = employee ? text(employee[field]) : '';
  showPersonnelWarning();
  const done = await formDialog(dialog, {onSubmit: () => save(formData())});
  if (done) await load();
}

function addEmployee() {
  return openDialog('Новый сотрудник', null, async (data) => {
    await api.addEmployee(data);
    savedMessage(`Добавлен сотрудник: ${data.full_name}.`, data);
  });
}

function editEmployee(employee) {
  return openDialog('Изменить данные сотрудника', employee, async (data) => {
    await api.updateEmployee(employee.id, data);
    savedMessage(`Данные сотрудника сохранены: ${data.full_name}.`, data);
  });
}

async function removeEmployee(employee) {
  const name = text(employee.full_name) || '(без имени)';
  const confirmed = await confirmDialog({
    title: 'Удалить сотрудника?',
    message: `Сотрудник «${name}» будет убран из справочника. Отчёты, в которых он указан, останутся как есть.`,
  });
  if (!confirmed) return;
  try {
    await api.deleteEmployee(employee.id);
    say(status, `Сотрудник «${name}» удалён из справочника.`, 'success');
  } catch (error) {
    say(status, `Не удалось удалить: ${error.message}`, 'error');
  }
  await load();
}

mountLayout('employees');
byId('add-employee').addEventListener('click', addEmployee);
form.elements.personnel_number.addEventListener('input', showPersonnelWarning);
load();
