// Receipts checked in the tax service from the report page: the mark of a verified receipt with
// the operator's items, the button of one receipt, and the check of the whole report, one
// request at a time and at most one a second, with its progress. The program's answers are
// worded here for the page; the program's own messages stay as they are.

import {call} from './api.js';
import {el, say, text} from './dom.js';
import {formatMoney} from './format.js';
import {checkInTurn, fiscalMessage} from './fiscal_turns.js';

export {fiscalMessage};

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
    // A return's own finding ("Возврат") stands beside the mark; its items are not the receipt's.
    return el('div', {class: 'fiscal-verified'},
      el('span', {class: 'fiscal-mark', title: `Проверен в ФНС ${when}`}, 'Проверен в ФНС ✓'),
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
    await checkInTurn(ids, checkFiscal, (done, total, answer) => {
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
