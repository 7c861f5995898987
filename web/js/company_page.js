// The organisation's details (the seven of the form, the card's КПП, address and subdivision, and
// the two accounts of the bookkeeping entry), read with the company read and saved whole with the
// company save. A doubtful ИНН, КПП or ОКПО (its check digit too) is pointed out beside its field and after the save, but
// saved all the same: the user may know better.

import {api} from './api.js';
import {byId, say, text} from './dom.js';
import {mountLayout} from './layout.js';
import {innWarning, kppWarning, okpoWarning} from './requisites.js';
import {openWhenLoaded} from './form_loading.js';

const FIELDS = ['name', 'inn', 'okpo', 'director_name', 'director_position', 'chief_accountant',
  'accountant', 'kpp', 'address', 'subdivision', 'credit_account', 'default_debit_account'];
const form = byId('company-form');
const fields = byId('company-fields');
const status = byId('company-status');

function savedAt(company) {
  if (!company || !company.updated_at) return '';
  const [date, time = ''] = String(company.updated_at).split('T');
  const [y, m, d] = date.split('-');
  return ` Последнее сохранение: ${d}.${m}.${y} ${time.slice(0, 5)}.`;
}

const WARNINGS = [['inn', innWarning, 'company-inn-warning'], ['okpo', okpoWarning, 'company-okpo-warning'],
  ['kpp', kppWarning, 'company-kpp-warning']];

// Shows each field's warning beside it and returns them all.
function showWarnings() {
  const found = [];
  for (const [field, warning, id] of WARNINGS) {
    const message = warning(form.elements[field].value);
    const node = byId(id);
    node.textContent = message;
    node.hidden = !message;
    form.elements[field].toggleAttribute('aria-invalid', Boolean(message));
    if (message) found.push(message);
  }
  return found;
}

function fill(company) {
  for (const field of FIELDS) form.elements[field].value = company ? text(company[field]) : '';
  showWarnings();
}

// The form opens once the stored details are in it: a save of the empty form would erase them.
function load() {
  return openWhenLoaded(fields, status,
    {waiting: 'Загружаем реквизиты…', failed: 'Не удалось загрузить реквизиты'},
    async () => {
      const company = await api.getCompany();
      fill(company);
      if (company) say(status, savedAt(company).trim(), 'info');
    });
}

async function save(event) {
  event.preventDefault();
  if (fields.disabled) return;
  const data = {};
  for (const field of FIELDS) data[field] = form.elements[field].value.trim();
  try {
    await api.saveCompany(data);
    const company = await api.getCompany();
    fill(company);
    const warnings = showWarnings();
    if (warnings.length) say(status, `Сохранено, но проверьте: ${warnings.join(' ')}`, 'warning');
    else say(status, `Сохранено.${savedAt(company)}`, 'success');
  } catch (error) {
    say(status, `Не удалось сохранить: ${error.message}`, 'error');
  }
}

mountLayout('company');
form.addEventListener('submit', save);
for (const [field] of WARNINGS) form.elements[field].addEventListener('change', showWarnings);
load();
