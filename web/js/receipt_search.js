// The search across every report's receipts on the reports page: which report a seller, an
// ИНН, a receipt number or a sum was claimed in. The program matches and orders (the latest
// stored first, at most 200); the page shows each receipt with a link to its report. A search
// runs a moment after typing stops, or at once on Enter; an answer that comes after a newer
// search was started is dropped.

import {api} from './api.js';
import {el, clear, byId, say, text} from './dom.js';
import {formatMoney} from './format.js';
import {formatDate} from './dates.js';

const form = byId('receipt-search-form');
const input = byId('receipt-search-text');
const status = byId('receipt-search-status');
const table = byId('receipt-search-table');
const body = byId('receipt-search-body');
let latest = 0;  // the number of the search whose answer is awaited
let timer = null;

function reportCell(receipt) {
  if (!receipt.report_number && !receipt.report_date) return el('td', {}, 'отчёт удалён');
  const number = text(receipt.report_number) || 'без номера';
  const date = formatDate(receipt.report_date);
  const title = date ? `№ ${number} от ${date}` : `№ ${number}`;
  return el('td', {class: 'nowrap'},
    el('a', {href: `report.html?id=${encodeURIComponent(receipt.report_id)}`}, title));
}

function receiptRow(receipt) {
  return el('tr', {},
    reportCell(receipt),
    el('td', {class: 'nowrap'}, formatDate(receipt.receipt_date) || text(receipt.receipt_date)),
    el('td', {class: 'nowrap'}, text(receipt.receipt_number)),
    el('td', {}, text(receipt.supplier_name)),
    el('td', {class: 'nowrap'}, text(receipt.inn)),
    el('td', {class: 'num'}, formatMoney(receipt.total_amount)));
}

async function search() {
  clearTimeout(timer);
  const query = input.value.trim();
  const mine = ++latest;
  if (!query) {
    table.hidden = true;
    clear(body);
    say(status, '');
    return;
  }
  try {
    const found = await api.searchReceipts(query);
    if (mine !== latest) return;
    clear(body).append(...found.receipts.map(receiptRow));
    table.hidden = found.receipts.length === 0;
    if (found.receipts.length === 0) {
      say(status, `Чеков по запросу «${query}» не найдено.`);
    } else if (found.truncated) {
      say(status, `Найдено больше ${found.receipts.length} чеков, показаны ${found.receipts.length} последних. Уточните запрос.`);
    } else {
      say(status, `Найдено чеков: ${found.receipts.length}.`);
    }
  } catch (error) {
    if (mine !== latest) return;
    table.hidden = true;
    say(status, error.message, 'error');
  }
}

form.addEventListener('submit', (event) => {
  event.preventDefault();
  search();
});
input.addEventListener('input', () => {
  clearTimeout(timer);
  timer = setTimeout(search, 300);
});
