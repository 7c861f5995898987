// The lock of an approved or closed report on its page. The program refuses every change of
// such a report's receipts and every change of its details but the status; the page shows it
// so: a banner that says why, with "Вернуть в работу" (asked first), no controls that add,
// delete or recount receipts (they carry the class unlocked-only), the details' fields but the
// status disabled, and the receipt form for viewing only.

import {byId} from './dom.js';
import {confirmDialog} from './dialog.js';

const LOCKING = new Set(['approved', 'closed']);

export function locksReport(status) {
  return LOCKING.has(status);
}

export function isLocked(report) {
  return Boolean(report) && locksReport(report.status);
}

// Why nothing can be changed, for the banner and the receipt form.
export function lockText(status) {
  return `Отчёт ${status === 'closed' ? 'закрыт' : 'утверждён'}: его чеки и реквизиты не меняются.`;
}

// Resolves true when the user agrees to reopen the report.
export function confirmReopen() {
  return confirmDialog({
    title: 'Вернуть отчёт в работу?',
    message: 'Статус отчёта станет «Черновик», и его чеки и реквизиты снова можно будет менять. ' +
      'Каждое изменение чека останется в его истории.',
    confirmLabel: 'Вернуть в работу',
    danger: false,
  });
}

// Shows the page of `report` locked or open; `form` is the details form.
export function showLock(report, form) {
  const locked = isLocked(report);
  byId('report-content').classList.toggle('locked', locked);
  byId('report-lock').hidden = !locked;
  byId('report-lock-text').textContent = locked ? lockText(report.status) : '';
  for (const field of form.elements) {
    if (field.name && field.name !== 'status') field.disabled = locked;
  }
}

// The banner's button: asks, sets the status back to "draft" and lets the page read the report
// again (`reopened`, which may throw).
export function setUpReopen({reopen, reopened, status}) {
  byId('reopen-report').addEventListener('click', async () => {
    if (!(await confirmReopen())) {
      byId('reopen-report').focus();
      return;
    }
    try {
      await reopen();
      await reopened();
    } catch (error) {
      status(`Не удалось вернуть отчёт в работу: ${error.message}`, 'error');
      return;
    }
    status('Отчёт возвращён в работу: чеки снова можно менять.', 'success');
  });
}

// The receipt form of a locked report: every field read-only, the controls that change the
// receipt hidden (by the class read-only), the reason shown above the fields. `notice` is
// empty for a receipt that may be changed.
export function lockReceiptForm(dialog, notice) {
  const locked = Boolean(notice);
  dialog.classList.toggle('read-only', locked);
  for (const input of dialog.querySelectorAll('form input')) input.readOnly = locked;
  const note = byId('editor-lock-note');
  note.textContent = locked ? `${notice} Чтобы изменить чек, верните отчёт в работу.` : '';
  note.hidden = !locked;
}
