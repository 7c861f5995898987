// How the pages show and read dates. The program stores ГГГГ-ММ-ДД; the user reads and types
// ДД.ММ.ГГГГ (or ДД.ММ.ГГ), the same under any browser language (the browser's own date field
// showed 12/18/2026 on an English desktop); the report list's date filter takes ГГГГ-ММ-ДД.

export const DATE_HINT = 'Дата пишется как ДД.ММ.ГГГГ или ДД.ММ.ГГ, например 05.03.2024 или 05.03.24.';

const ISO_DATE = /^(\d{4})-(\d{2})-(\d{2})$/;
// A day, month and four-digit year parted by points, slashes or hyphens, as older records
// and hand-typed imports hold them.
const DOTTED_DATE = /^(\d{1,2})[./-](\d{1,2})[./-](\d{4})$/;

const pad = (n) => String(n).padStart(2, '0');

// A stored date as it reads to an accountant: ISO dates as ДД.ММ.ГГГГ, anything else as it is.
export function formatDate(value) {
  if (typeof value !== 'string') return value === null || value === undefined ? '' : String(value);
  const iso = ISO_DATE.exec(value);
  return iso ? `${iso[3]}.${iso[2]}.${iso[1]}` : value;
}

// A stored date for a date field: ДД.ММ.ГГГГ when it can be read, otherwise as stored.
export function dateForInput(stored) {
  if (stored === null || stored === undefined) return '';
  const value = String(stored).trim();
  const iso = ISO_DATE.exec(value);
  if (iso) return `${iso[3]}.${iso[2]}.${iso[1]}`;
  const dotted = DOTTED_DATE.exec(value);
  if (dotted) return `${pad(dotted[1])}.${pad(dotted[2])}.${dotted[3]}`;
  return value;
}

// A stored date as ГГГГ-ММ-ДД, which the report list filters and orders by, or '' when it
// cannot be read.
export function toPickerDate(value) {
  if (typeof value !== 'string') return '';
  if (ISO_DATE.test(value)) return value;
  const dotted = DOTTED_DATE.exec(value.trim());
  if (!dotted) return '';
  const [, day, month, year] = dotted;
  return `${year}-${pad(month)}-${pad(day)}`;
}

function isoOf(year, month, day) {
  const date = new Date(Date.UTC(year, month - 1, day));
  if (date.getUTCFullYear() !== year || date.getUTCMonth() !== month - 1 || date.getUTCDate() !== day) {
    return null;
  }
  return `${String(year).padStart(4, '0')}-${pad(month)}-${pad(day)}`;
}

// A two-digit year as the exports read one: 00-68 are 2000-2068, 69-99 are 1969-1999.
function fullYear(digits) {
  const year = Number(digits);
  return digits.length === 4 ? year : year + (year <= 68 ? 2000 : 1900);
}

// The typed date as the program stores it (ГГГГ-ММ-ДД), null for an empty field; throws with
// DATE_HINT for anything else, a date that does not exist (31.02.2024) included. Slashes are
// refused: 12/05/2026 is the 5th of December to some and the 12th of May to others.
export function parseDateInput(typed) {
  const value = String(typed ?? '').trim();
  if (value === '') return null;
  let match = /^(\d{1,2})\.(\d{1,2})\.(\d{4}|\d{2})$/.exec(value);
  let iso = match && isoOf(fullYear(match[3]), Number(match[2]), Number(match[1]));
  if (!match) {
    match = ISO_DATE.exec(value);
    iso = match && isoOf(Number(match[1]), Number(match[2]), Number(match[3]));
  }
  if (!iso) throw new Error(DATE_HINT);
  return iso;
}

// Today as the user types it, for a new report's date.
export function todayForInput() {
  const now = new Date();
  return `${pad(now.getDate())}.${pad(now.getMonth() + 1)}.${now.getFullYear()}`;
}
