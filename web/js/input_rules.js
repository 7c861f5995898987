// How the user types amounts and dates, the same whatever the browser's language: amounts as
// "5000", "5000,00", "5 000,00" or "5000.00"; dates as ДД.ММ.ГГГГ. The browser's own number and
// date fields read these by the desktop's locale (an English one turned "5000,00" into 500000
// and showed dates as 12/18/2026), so the pages use plain text fields and these rules.

const PLAIN_AMOUNT = /^-?\d+(?:[.,]\d{1,2})?$/;
const GROUPED_AMOUNT = /^-?\d{1,3}(?: \d{3})+(?:[.,]\d{1,2})?$/;

export const AMOUNT_HINT = 'Сумма пишется цифрами, копейки после запятой: 5000, 5000,00 или 5 000,00.';
export const DATE_HINT = 'Дата пишется как ДД.ММ.ГГГГ, например 05.03.2024.';

// The typed amount as a number, null for an empty field; throws with AMOUNT_HINT otherwise.
export function parseAmountInput(typed) {
  // Spaces between thousands may be ordinary, no-break or narrow no-break ones.
  const value = String(typed ?? '').trim().replace(/[\u00a0\u202f]/g, ' ');
  if (value === '') return null;
  if (!PLAIN_AMOUNT.test(value) && !GROUPED_AMOUNT.test(value)) throw new Error(AMOUNT_HINT);
  return Number(value.replace(/ /g, '').replace(',', '.'));
}

// An amount as the user would type it back: "5000,00" (no grouping, so editing is easy).
export function amountForInput(value) {
  const number = typeof value === 'number' ? value : Number(value);
  if (value === null || value === undefined || value === '' || !Number.isFinite(number)) {
    return value === null || value === undefined ? '' : String(value);
  }
  return number.toFixed(2).replace('.', ',');
}

function isoOf(year, month, day) {
  const date = new Date(Date.UTC(year, month - 1, day));
  if (date.getUTCFullYear() !== year || date.getUTCMonth() !== month - 1 || date.getUTCDate() !== day) {
    return null;
  }
  const pad = (n) => String(n).padStart(2, '0');
  return `${String(year).padStart(4, '0')}-${pad(month)}-${pad(day)}`;
}

// The typed date as the program stores it (ГГГГ-ММ-ДД), null for an empty field; throws with
// DATE_HINT for anything else, a date that does not exist (31.02.2024) included.
export function parseDateInput(typed) {
  const value = String(typed ?? '').trim();
  if (value === '') return null;
  let match = /^(\d{1,2})\.(\d{1,2})\.(\d{4})$/.exec(value);
  let iso = match && isoOf(Number(match[3]), Number(match[2]), Number(match[1]));
  if (!match) {
    match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(value);
    iso = match && isoOf(Number(match[1]), Number(match[2]), Number(match[3]));
  }
  if (!iso) throw new Error(DATE_HINT);
  return iso;
}

// A stored date for a date field: ДД.ММ.ГГГГ when it can be read, otherwise as stored.
export function dateForInput(stored) {
  if (stored === null || stored === undefined) return '';
  const value = String(stored).trim();
  const iso = /^(\d{4})-(\d{2})-(\d{2})$/.exec(value);
  if (iso) return `${iso[3]}.${iso[2]}.${iso[1]}`;
  const dotted = /^(\d{1,2})[./-](\d{1,2})[./-](\d{4})$/.exec(value);
  if (dotted) return `${dotted[1].padStart(2, '0')}.${dotted[2].padStart(2, '0')}.${dotted[3]}`;
  return value;
}

export function todayForInput() {
  const now = new Date();
  const pad = (n) => String(n).padStart(2, '0');
  return `${pad(now.getDate())}.${pad(now.getMonth() + 1)}.${now.getFullYear()}`;
}
