// The check of receipts in the tax service, on the settings page: the service's address and the
// user's token, with their own form and operations. The token is typed in and sent once; the
// program never gives it back, so the field stays empty and says whether one is saved. A token
// left untyped keeps the saved one.

import {call} from './api.js';
import {byId, say, text} from './dom.js';

const form = byId('fiscal-form');
const status = byId('fiscal-status');
const url = byId('fiscal-url');
const token = byId('fiscal-token');
const tokenHint = byId('fiscal-token-hint');
let saved = {url: '', token_set: false};

function showSaved() {
  url.value = text(saved.url);
  token.value = '';
  token.placeholder = saved.token_set ? 'Сохранён' : '';
  tokenHint.textContent = saved.token_set
    ? 'Токен сохранён в зашифрованном виде и не показывается.'
    : 'Токен не указан: чеки в ФНС не проверяются.';
  byId('fiscal-forget-token').hidden = !saved.token_set;
}

// The address and token as typed; a token left empty keeps the saved one (null).
function typed() {
  return {url: url.value.trim(), token: token.value.trim() === '' ? null : token.value.trim()};
}

async function load() {
  try {
    const answer = await call('py_get_fiscal_check_settings');
    if (!answer || answer.success !== true) throw new Error(text(answer && answer.error));
    saved = answer;
    showSaved();
    byId('fiscal-fields').disabled = false;
  } catch (error) {
    say(status, `Не удалось загрузить настройки проверки чеков: ${error.message}`, 'error');
  }
}

async function save(event, data = typed()) {
  if (event) event.preventDefault();
  try {
    const answer = await call('py_save_fiscal_check_settings', data);
    if (!answer || answer.success !== true) throw new Error(text(answer && answer.error));
    await load();
    say(status, saved.url && saved.token_set
      ? 'Настройки проверки чеков сохранены.'
      : 'Настройки сохранены. Чеки не проверяются, пока не указаны и адрес, и токен.', 'success');
  } catch (error) {
    say(status, `Не удалось сохранить: ${error.message}`, 'error');
  }
}

async function testConnection() {
  const button = byId('fiscal-test');
  button.disabled = true;
  say(status, 'Проверяем подключение к сервису…', 'info');
  try {
    const answer = await call('py_test_fiscal_check', typed());
    if (answer && answer.success === true) {
      say(status, `Подключение работает: ${text(answer.message)}.`, 'success');
    } else {
      say(status, `Подключение не работает: ${text(answer && answer.error)}`, 'error');
    }
  } catch (error) {
    say(status, `Не удалось проверить подключение: ${error.message}`, 'error');
  } finally {
    button.disabled = false;
  }
}

form.addEventListener('submit', save);
byId('fiscal-test').addEventListener('click', testConnection);
byId('fiscal-forget-token').addEventListener('click', () => save(null, {url: url.value.trim(), token: ''}));
load();
