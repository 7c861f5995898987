// The report page from the keyboard: a skip link over the details straight to the receipts,
// shortcuts of single keys outside the fields ("?" lists them all in a panel, "1" goes to the
// first receipt, Delete deletes the chosen one after asking), and where the focus goes when
// the page has moved it away: to the drop zone once the report opens, to the next receipt
// once one is deleted.

import {byId, el} from './dom.js';

export const SHORTCUTS = [
  ['?', 'список сочетаний клавиш'],
  ['1', 'перейти к первому чеку'],
  ['↑ ↓', 'перейти к предыдущему или следующему чеку'],
  ['Enter', 'открыть выбранный чек'],
  ['Delete', 'удалить выбранный чек (программа спросит)'],
  ['Enter в форме чека', 'сохранить чек'],
  ['Esc', 'закрыть форму или окно (спросит, если изменения не сохранены)'],
];

const rows = () => [...byId('receipts-body').rows];

// The drop zone's file button: where adding receipts starts.
export function focusDropZone() {
  byId('receipt-files').focus();
}

export function focusFirstReceipt() {
  const [first] = rows();
  if (first) first.focus();
  else focusDropZone();
}

// The row that took the place of a deleted one (the next), else the one before it, else the
// drop zone when no receipt is left.
export function focusAfterDeletion(index) {
  const list = rows();
  const row = list[Math.min(index, list.length - 1)];
  if (row) row.focus();
  else focusDropZone();
}

function typing(target) {
  return target instanceof HTMLElement &&
    (target.isContentEditable || ['INPUT', 'TEXTAREA', 'SELECT'].includes(target.tagName));
}

function showShortcuts() {
  const dialog = byId('shortcuts-dialog');
  if (dialog.open) return;
  dialog.showModal();
  dialog.querySelector('[data-close]').focus();
}

function fillShortcuts() {
  const list = byId('shortcuts-list');
  list.replaceChildren(...SHORTCUTS.flatMap(([keys, what]) =>
    [el('dt', {}, el('kbd', {}, keys)), el('dd', {}, what)]));
  const dialog = byId('shortcuts-dialog');
  dialog.querySelector('[data-close]').addEventListener('click', () => dialog.close());
}

// `onDelete(receiptId)` deletes a receipt after asking.
export function setUpReportKeys({onDelete}) {
  fillShortcuts();
  byId('skip-to-receipts').addEventListener('click', (event) => {
    event.preventDefault();
    focusFirstReceipt();
  });
  byId('shortcuts-open').addEventListener('click', showShortcuts);
  document.addEventListener('keydown', (event) => {
    if (event.defaultPrevented || event.ctrlKey || event.altKey || event.metaKey) return;
    if (typing(event.target) || document.querySelector('dialog[open]')) return;
    if (event.key === '?') {
      event.preventDefault();
      showShortcuts();
    } else if (event.key === '1') {
      event.preventDefault();
      focusFirstReceipt();
    } else if (event.key === 'Delete') {
      const row = event.target instanceof Element ? event.target.closest('.receipt-row') : null;
      if (!row || row !== event.target) return;
      event.preventDefault();
      onDelete(row.dataset.receiptId);
    }
  });
}
