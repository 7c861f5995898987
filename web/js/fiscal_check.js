// Receipts checked in the tax service from the report page: the mark of a verified receipt with
// the operator's items, the button of one receipt, and the check of the whole report, one
// request at a time and at most one a second, with its progress. The program's answers are
// worded here for the page; the program's own messages stay as they are.

import {call} from './api.js';
import {el, say, text} from './dom.js';
import {formatMoney} from './format.js';

const DIFFERENCE_NAMES = {fn: 'ФН', fd: 'ФД', fp: 'ФП'};
export const PAUSE_MS = 1000;

// What the page says of one answer of py_check_fiscal.
export function fiscalMessage(answer) {
  if (!answer || typeof answer !== 'object') return {kind: 'error', message: 'Нет ответа программы'};
  switch (answer.status) {
    case 'verified':
      return answer.return === true
        ? {kind: 'warning', message: 'По данным ФНС это чек возврата прихода: он не расход, уберите его из отчёта.'}
        : {kind: 'success', message: 'Чек проверен в ФНС: продавец, ИНН, дата, позиции и итог взяты из данных ФНС.'};
    case 'not_found':
      return {kind: 'error', message: 'Сервис проверки чеков не нашёл этот чек в ФНС.'};
    case 'mismatch': {
      const fields = (Array.isArray(answer.differences) ? answer.differences : [])
        .map((d) => DIFFERENCE_NAMES[d && d.field] || text(d && d.field));
      return {kind: 'error', message: `ФНС вернула другой документ: не совпадает ${fields.join(', ') || 'номер документа'}.`};
    }
    case 'try_later':
      return {kind: 'warning', message: `Повторите проверку позже: ${text(answer.error)}`};
    default:
      return {kind: 'error', message: text(answer.error) || 'Проверка в ФНС не удалась'};
  }
}

function itemsList(items) {
  if (!Array.isArray(items) || items.length === 0) return null;
  return el('ul', {class: 'fiscal-items', 'aria-label': 'Позиции по данным ФНС'},
    items.map((item) => {
      const it = item && typeof item === 'object' ? item : {name: item};
      const quantity = typeof it.quantity === 'number' && it.quantity !== 1 ? ` × ${String(it.quantity).replace('.', ',')}` : '';
      return el('li', {}, `${text(it.name)}${quantity} — ${formatMoney(it.amount)} ₽`);
    }));
}

// The receipt's part of its row's "Проверка" cell: the mark and the operator's items once
// verified, else the button when the receipt has a fiscal QR code; null for neither.
export function fiscalCell(receipt, {verified, hasQr, busy, onCheck}) {
  if (verified) {
    const when = text(verified.checked_at).replace('T', ' ').slice(0, 16);
    return el('div', {class: 'fiscal-verified'},
      el('span', {class: 'fiscal-mark', title: `Проверен в ФНС ${when}`}, 'Проверен в ФНС ✓'),
      verified.return === true ? el('span', {class: 'badge'}, 'Возврат') : null,
      verified.return === true ? null : itemsList(receipt.items));
  }
  if (!hasQr) return null;
  const button = el('button', {type: 'button', class: 'button small fiscal-check', disabled: busy},
    'Проверить в ФНС');
  button.addEventListener('click', (event) => {
    event.stopPropagation();
    onCheck(receipt, button);
  });
  button.addEventListener('keydown', (event) => event.stopPropagation());
  return button;
}

export async function checkFiscal(receiptId) {
  return call('py_check_fiscal', receiptId);
}

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Checks `ids` one after another, each request starting at least PAUSE_MS after the one before;
// `progress(done, total, answer)` follows each. Stops at a try-later answer or a missing setting,
// which every later receipt would meet too. Resolves with the answers.
export async function checkInTurn(ids, progress, {check = checkFiscal, wait = pause} = {}) {
  const answers = [];
  let started = 0;
  for (const id of ids) {
    const since = Date.now() - started;
    if (answers.length > 0 && since < PAUSE_MS) await wait(PAUSE_MS - since);
    started = Date.now();
    let answer;
    try {
      answer = await check(id);
    } catch (error) {
      answer = {success: false, status: 'failed', error: error.message};
    }
    answers.push(answer);
    progress(answers.length, ids.length, answer);
    if (answer && (answer.status === 'try_later' || answer.status === 'not_configured')) break;
  }
  return answers;
}

// The report's button: checks each receipt with a QR code that is not yet verified, saying how
// far it has come in `status`; `after(message, kind)` refreshes the page at the end.
export async function checkReport({button, status, ids, after}) {
  if (ids.length === 0) {
    say(status, 'Нет непроверенных чеков с QR-кодом.', 'info');
    return;
  }
  button.disabled = true;
  let verified = 0;
  let last = null;
  try {
    await checkInTurn(ids, (done, total, answer) => {
      if (answer && answer.status === 'verified') verified += 1;
      last = answer;
      say(status, `Проверка в ФНС: ${done} из ${total}…`, 'info');
    });
  } finally {
    button.disabled = false;
  }
  const stopped = last && (last.status === 'try_later' || last.status === 'not_configured');
  const summary = `Проверено в ФНС: ${verified} из ${ids.length}.`;
  say(status, stopped ? `${summary} ${fiscalMessage(last).message}` : summary, stopped ? 'warning' : 'success');
  await after();
}
