// How the pages read an amount the user typed: the advance of a report, a receipt's total and
// its items' quantities, prices and amounts all go by one rule, the program's own one, so that
// the page refuses what the program would refuse and takes what it takes. An amount is a
// decimal number with a point or a comma ("5000", "5000,00", "5000.5"); spaces may part the
// digits ("5 000,00"), ordinary, no-break or narrow no-break ones, as copied amounts carry.
// Nothing else is an amount: no ruble sign or word, no second comma, no comma and point together.
// The browser's own number fields read by the desktop's locale (an English one turned
// "5000,00" into 500000), so the pages use plain text fields and this rule.

export const AMOUNT_HINT = 'Сумма пишется цифрами, копейки после запятой: 5000, 5000,00 или 5 000,00.';

// The program's decimal form once the spaces are out and a comma became a point. An exponent
// is part of it ("1e3"); "inf", "nan" and hexadecimal are not.
const DECIMAL = /^[+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?$/;

// The typed amount as a number; null for an empty field, NaN for text that is no amount.
export function readAmount(typed) {
  const plain = String(typed ?? '').replace(/[ \u00a0\u202f]/g, '').trim();
  if (plain === '') return null;
  const commas = plain.split(',').length - 1;
  if (commas > 1 || (commas === 1 && plain.includes('.'))) return Number.NaN;
  const decimal = plain.replace(',', '.');
  if (!DECIMAL.test(decimal)) return Number.NaN;
  const number = Number(decimal);
  return Number.isFinite(number) ? number : Number.NaN;
}

// The typed amount as a number, null for an empty field; throws with AMOUNT_HINT otherwise.
export function parseAmountInput(typed) {
  const number = readAmount(typed);
  if (Number.isNaN(number)) throw new Error(AMOUNT_HINT);
  return number;
}

// An amount as the user would type it back: "5000,00" (no grouping, so editing is easy).
export function amountForInput(value) {
  const number = typeof value === 'number' ? value : Number(value);
  if (value === null || value === undefined || value === '' || !Number.isFinite(number)) {
    return value === null || value === undefined ? '' : String(value);
  }
  return number.toFixed(2).replace('.', ',');
}
