// The organisation's seven details, read with the company read and saved whole with the
// company save.

import {api} from './api.js';
import {byId, say, text} from './dom.js';
import {mountLayout} from './layout.js';

const FIELDS = ['name', 'inn', 'okpo', 'director_name', 'director_position', 'chief_accountant',
  'accountant'];
const form = byId('company-form');
const status = byId('company-status');

function savedAt(company) {
  if (!company || !company.updated_at) return '';
  const [date, time = ''] = String(company.updated_at).split('T');
  const [y, m, d] = date.split('-');
  return ` Последнее сохранение: ${d}.${m}.${y} ${time.slice(0, 5)}.`;
}

function fill(company) {
  for (const field of FIELDS) form.elements[field].value = company ? text(company[field]) : '';
}

async function load() {
  try {
    const company = await api.getCompany();
    fill(company);
    if (company) say(status, savedAt(company).trim(), 'info');
  } catch (error) {
    say(status, `Не удалось загрузить реквизиты: ${error.message}`, 'error');
  }
}

async function save(event) {
  event.preventDefault();
  const data = {};
  for (const field of FIELDS) data[field] = form.elements[field].value.trim();
  try {
    await api.saveCompany(data);
    const company = await api.getCompany();
    fill(company);
    say(status, `Сохранено.${savedAt(company)}`, 'success');
  } catch (error) {
    say(status, `Не удалось сохранить: ${error.message}`, 'error');
  }
}

mountLayout('company');
form.addEventListener('submit', save);
load();
