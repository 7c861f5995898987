// The link of a duplicate warning to the receipt it duplicates: the program names that
// receipt's row and date in its message; the link opens it, in this report's form or on its own
// report's page.

import {el} from './dom.js';

// The address of a receipt on its report's page: report.html opens it when it loads.
export function receiptAddress(reportId, receiptId) {
  return `report.html?id=${encodeURIComponent(reportId)}&receipt=${encodeURIComponent(receiptId)}`;
}

// "Открыть строку № 2" (the other report's number told when it is another), or null for a
// finding that names no other receipt. `onOpenHere(receiptId)` opens one of this report's own
// receipts without leaving the page.
export function duplicateLink(check, {reportId, onOpenHere}) {
  if (!check || check.kind !== 'duplicate' || !check.other_receipt_id) return null;
  const otherReport = check.other_report_id === null || check.other_report_id === undefined
    ? '' : String(check.other_report_id);
  const here = otherReport === String(reportId);
  // A report no longer there cannot be opened; the message says "в другом отчёте".
  if (!here && (check.other_report_number === null || check.other_report_number === undefined)) return null;
  const row = Number.isInteger(check.other_row) ? ` № ${check.other_row}` : '';
  const label = here ? `Открыть строку${row}`
    : `Открыть строку${row} в отчёте${check.other_report_number ? ` № ${check.other_report_number}` : ''}`;
  const link = el('a', {href: receiptAddress(otherReport, check.other_receipt_id), class: 'check-link'}, label);
  if (here) {
    link.addEventListener('click', (event) => {
      event.preventDefault();
      onOpenHere(String(check.other_receipt_id));
    });
  }
  return link;
}
