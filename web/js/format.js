// How stored amounts and statuses are shown. Amounts are shown with two decimals in the
// Russian manner (space between thousands, comma before kopecks); values that are not numbers
// are shown as they are stored. Typed amounts are read in amounts.js, dates live in dates.js.

const money = new Intl.NumberFormat('ru-RU', {minimumFractionDigits: 2, maximumFractionDigits: 2});

// A stored amount as a number, or null when it does not read as one (null, empty, words).
export function amountOf(value) {
  if (typeof value === 'number') return Number.isFinite(value) ? value : null;
  if (typeof value === 'string' && value.trim() !== '') {
    const number = Number(value.trim());
    return Number.isFinite(number) ? number : null;
  }
  return null;
}

export function formatMoney(value) {
  const number = amountOf(value);
  if (number === null) return value === null || value === undefined ? '—' : String(value);
  // A plain hyphen-minus reads better in tables than the typographic minus Intl gives.
  return money.format(number).replace('\u2212', '-');
}

export const STATUSES = [
  ['draft', 'Черновик'],
  ['submitted', 'Сдан на проверку'],
  ['approved', 'Утверждён'],
  ['closed', 'Закрыт'],
];

export function statusLabel(status) {
  const known = STATUSES.find(([value]) => value === status);
  if (known) return known[1];
  return status === null || status === undefined || status === '' ? '—' : String(status);
}
