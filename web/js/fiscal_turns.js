// The rules of the check in the tax service that need no page: how the program's answer of one
// receipt is worded, and the check of many receipts in turn, one request at a time and at most
// one a second, stopping where every later receipt would meet the same answer.

import {text} from './dom.js';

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

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Checks `ids` by `check` (py_check_fiscal) one after another, each request starting at least PAUSE_MS after the one before;
// `progress(done, total, answer)` follows each. Stops at a try-later answer or a missing setting,
// which every later receipt would meet too. Resolves with the answers.
export async function checkInTurn(ids, check, progress, {wait = pause, now = Date.now} = {}) {
  const answers = [];
  let started = 0;
  for (const id of ids) {
    const since = now() - started;
    if (answers.length > 0 && since < PAUSE_MS) await wait(PAUSE_MS - since);
    started = now();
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

