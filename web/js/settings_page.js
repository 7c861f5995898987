// The AI settings. The page saves the map it loaded with the user's changes written over it:
// keys the page does not show are kept, and a field the user did not touch keeps its value
// exactly as the file held it. Only the fields the chosen provider uses are shown (the others
// keep their values), and "Проверить подключение" asks the provider one tiny question under the
// settings as typed, before they are saved.

import {api, call} from './api.js';
import {byId, el, say, text} from './dom.js';
import {mountLayout} from './layout.js';
import {confirmDialog} from './dialog.js';
import {explainAiError} from './ai_errors.js';
import {openWhenLoaded} from './form_loading.js';
import {keyInClearWarning} from './key_in_clear.js';
import {CHOICE_TEXT, readingReady} from './first_start.js';

const PROVIDER_HELP = {
  openai: 'Нужны ключ API и модель (например, gpt-4o). Для другого совместимого сервиса укажите его адрес API.',
  lmstudio: 'Нужен только адрес сервера LM Studio; ключ и модель не используются — отвечает загруженная в нём модель.',
  llama: 'Нужны адрес сервера и, при желании, модель; ключ не нужен. Время ожидания ответа задаётся ниже.',
  gigachat: 'Нужен ключ авторизации GigaChat (Authorization key из личного кабинета); модель и адрес не используются.',
  offline: 'Ключ, модель и адрес не нужны: чек читается на этом компьютере и никуда не отправляется. Продавец, ИНН, дата и итог берутся из текста чека; позиции — только когда они читаются ясно и сходятся с итогом, иначе одна позиция «Товары/услуги» на всю сумму.',
};
// The settings each provider reads; a provider name the page does not know takes the OpenAI
// path, as the program does.
const FIELDS_OF = {
  openai: ['ai_api_key', 'ai_model', 'ai_endpoint'],
  lmstudio: ['ai_endpoint_lmstudio'],
  llama: ['ai_model', 'ai_endpoint_llama', 'timeout'],
  gigachat: ['ai_api_key'],
  offline: [],
};
const NEEDS_KEY = new Set(['openai', 'gigachat']);
const TEXT_FIELDS = ['ai_provider', 'ai_api_key', 'ai_model', 'ai_endpoint', 'ai_endpoint_lmstudio',
  'ai_endpoint_llama'];

const form = byId('settings-form');
const fields = byId('settings-fields');
const status = byId('settings-status');
let loaded = {};
let shown = {};  // the fields' values as first shown, to tell which ones the user changed

function providerShown() {
  const provider = form.elements.ai_provider.value;
  return FIELDS_OF[provider] ? provider : 'openai';
}

// The settings as typed, for the warning that follows every change; a timeout that cannot be
// read plays no part in it.
function typedSettings() {
  try {
    return collect();
  } catch {
    return {...loaded};
  }
}

// Said beside the form while the settings would send the key in clear, before any save.
function showKeyWarning() {
  const node = byId('key-in-clear');
  node.textContent = keyInClearWarning(typedSettings());
  node.hidden = node.textContent === '';
}

function showHelp() {
  const choosing = form.elements.ai_provider.value === '';
  byId('provider-help').textContent = choosing ? 'Ничего не выбрано: выберите способ в списке.'
    : PROVIDER_HELP[form.elements.ai_provider.value]
    || 'Неизвестный поставщик: программа обратится к нему как к OpenAI-совместимому сервису.';
  const used = choosing ? [] : FIELDS_OF[providerShown()];
  for (const row of form.querySelectorAll('.field-row')) row.hidden = !used.includes(row.dataset.field);
  // Reading on this machine has nothing to connect to.
  byId('test-connection').hidden = choosing || providerShown() === 'offline';
  showKeyWarning();
}

// A status line with an explanation and, below it, the original text for whoever helps.
function sayExplained(explained, prefix) {
  // This is the settings page: the way back to it is the form above.
  const message = explained.message.replaceAll(' в «Настройки ИИ»', ' выше');
  status.replaceChildren(el('span', {}, `${prefix}${message}`));
  if (explained.details) {
    status.append(el('details', {class: 'status-details'},
      el('summary', {}, 'Подробности'), el('pre', {}, explained.details)));
  }
  status.dataset.kind = 'error';
  status.hidden = false;
}

// Until a way of reading is set up (a first start: OpenAI named, no key), nothing is shown as
// chosen: the user picks one, "Без ИИ" first.
function offerChoice(settings) {
  const provider = form.elements.ai_provider;
  for (const option of provider.querySelectorAll('option[data-choose]')) option.remove();
  const notice = byId('reading-choice');
  const choosing = !readingReady(settings) && (settings.ai_provider ?? 'openai') === 'openai';
  notice.textContent = choosing ? `Выберите, как читать чеки. ${CHOICE_TEXT}` : '';
  notice.hidden = !choosing;
  if (!choosing) return;
  const option = document.createElement('option');
  option.dataset.choose = '';
  option.value = '';
  option.disabled = true;
  option.textContent = '— выберите —';
  provider.prepend(option);
  provider.value = '';
}

function fill(settings) {
  const f = form.elements;
  for (const key of TEXT_FIELDS) f[key].value = text(settings[key]);
  const provider = f.ai_provider;
  for (const option of provider.querySelectorAll('option[data-unknown]')) option.remove();
  if (settings.ai_provider && !PROVIDER_HELP[settings.ai_provider]) {
    // A provider name the page does not know is kept visible rather than silently replaced.
    const option = document.createElement('option');
    option.dataset.unknown = '';
    option.value = text(settings.ai_provider);
    option.textContent = `${text(settings.ai_provider)} (неизвестный поставщик)`;
    provider.append(option);
    provider.value = option.value;
  }
  offerChoice(settings);
  f.timeout.value = text(settings.timeout);
  shown = Object.fromEntries([...TEXT_FIELDS, 'timeout'].map((key) => [key, f[key].value]));
  showHelp();
}

function collect() {
  const f = form.elements;
  const data = {...loaded};
  for (const key of TEXT_FIELDS) {
    if (f[key].value !== shown[key]) data[key] = key === 'ai_api_key' ? f[key].value : f[key].value.trim();
  }
  if (f.timeout.value !== shown.timeout) {
    const seconds = Number(f.timeout.value);
    if (!Number.isInteger(seconds) || seconds <= 0) throw new Error('Время ожидания — целое число секунд больше нуля.');
    data.timeout = seconds;
  }
  return data;
}

// The form opens once the saved settings are in it: the defaults it shows before then are no
// one's settings.
function load() {
  return openWhenLoaded(fields, status,
    {waiting: 'Загружаем сохранённые настройки…', failed: 'Не удалось загрузить настройки'},
    async () => {
      loaded = await api.getSettings();
      fill(loaded);
    });
}

function formatSeconds(seconds) {
  return Number(seconds).toLocaleString('ru-RU', {maximumFractionDigits: 2});
}

async function testConnection() {
  const button = byId('test-connection');
  let data;
  try {
    data = collect();
  } catch (error) {
    say(status, error.message, 'error');
    return;
  }
  button.disabled = true;
  say(status, 'Проверяем подключение…', 'info');
  try {
    const result = await call('py_test_ai_connection', data);
    // The program's own word on a key sent in clear goes with either answer.
    const warning = result && typeof result.warning === 'string' ? result.warning : '';
    if (result && result.success) {
      const model = text(result.model);
      say(status, `Подключение работает${model ? `: модель «${model}»` : ''}, ответ за ${formatSeconds(result.seconds)} с.`
        + (sameAsSaved(data) ? '' : ' Не забудьте сохранить настройки.') + (warning ? ` ${warning}` : ''),
      warning ? 'warning' : 'success');
    } else {
      sayExplained(explainAiError(result && result.error), 'Подключение не работает. ');
      if (warning) status.append(el('p', {class: 'status-warning'}, warning));
    }
  } catch (error) {
    sayExplained(explainAiError(error.message), 'Не удалось проверить подключение. ');
  } finally {
    button.disabled = false;
  }
}

function sameAsSaved(data) {
  return JSON.stringify(data) === JSON.stringify(loaded);
}

async function save(event) {
  event.preventDefault();
  if (fields.disabled) return;
  try {
    if (form.elements.ai_provider.value === '') throw new Error('Выберите, как читать чеки.');
    const data = collect();
    const provider = providerShown();
    if (NEEDS_KEY.has(provider) && !text(data.ai_api_key).trim()) {
      const name = provider === 'gigachat' ? 'GigaChat' : 'OpenAI';
      const go = await confirmDialog({
        title: 'Ключ API не указан',
        message: `Без ключа ${name} не станет читать чеки. Сохранить настройки без ключа?`,
        confirmLabel: 'Сохранить без ключа',
        danger: false,
      });
      if (!go) {
        form.elements.ai_api_key.focus();
        return;
      }
    }
    await api.saveSettings(data);
    loaded = await api.getSettings();
    fill(loaded);
    const warning = keyInClearWarning(loaded);
    say(status, warning ? `Настройки сохранены. ${warning}` : 'Настройки сохранены.', warning ? 'warning' : 'success');
  } catch (error) {
    say(status, `Не удалось сохранить: ${error.message}`, 'error');
  }
}

function toggleKey() {
  const input = byId('ai-api-key');
  const button = byId('toggle-key');
  const reveal = input.type === 'password';
  input.type = reveal ? 'text' : 'password';
  button.textContent = reveal ? 'Скрыть' : 'Показать';
  button.setAttribute('aria-pressed', String(reveal));
}

mountLayout('settings');
form.elements.ai_provider.addEventListener('change', showHelp);
form.addEventListener('input', showKeyWarning);
byId('toggle-key').addEventListener('click', toggleKey);
byId('test-connection').addEventListener('click', testConnection);
form.addEventListener('submit', save);
load();
