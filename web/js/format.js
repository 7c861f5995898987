// How amounts, dates and statuses are shown. Amounts are shown with two decimals in the
// Russian manner (space between thousands, comma before kopecks); values that are not numbers
// are shown as they are stored.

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

const ISO_DATE = /^(\d{4})-(\d{2})-(\d{2})$/;
const DOTTED_DATE = /^(\d{1,2})[./-](\d{1,2})[./-](\d{4})$/;

// A stored date as it reads to an accountant: ISO dates as ДД.ММ.ГГГГ, anything else as it is.
export function formatDate(value) {
  if (typeof value !== 'string') return value === null || value === undefined ? '' : String(value);
  const iso = ISO_DATE.exec(value);
  return iso ? `${iso[3]}.${iso[2]}.${iso[1]}` : value;
}

// A stored date in the form of a date picker (ГГГГ-ММ-ДД), or '' when it cannot be read.
export function toPickerDate(value) {
  if (typeof value !== 'string') return '';
  if (ISO_DATE.test(value)) return value;
  const dotted = DOTTED_DATE.exec(value.trim());
  if (!dotted) return '';
  const [, day, month, year] = dotted;
  return `${year}-${month.padStart(2, '0')}-${day.padStart(2, '0')}`;
}

export function todayForPicker() {
  const now = new Date();
  const pad = (n) => String(n).padStart(2, '0');
  return `${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}`;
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
