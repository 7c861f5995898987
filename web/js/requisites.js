// Checks of an organisation's and an employee's details that warn and never refuse: the form
// АО-1 is still printed with whatever the user keeps, but a misprinted ИНН or ОКПО should not
// go unnoticed.

// The weights of the taxpayer number's check digits; a check digit at position n (counted
// from 1) uses the last n - 1 of them.
const INN_WEIGHTS = [3, 7, 2, 4, 10, 3, 5, 9, 4, 6, 8];

function innCheckDigit(digits, count) {
  const weights = INN_WEIGHTS.slice(INN_WEIGHTS.length - count);
  let sum = 0;
  for (let i = 0; i < count; i += 1) sum += weights[i] * Number(digits[i]);
  return (sum % 11) % 10;
}

// "цифра", "цифры" or "цифр", as Russian counts them.
function digitsWord(count) {
  const tens = count % 100;
  const ones = count % 10;
  if (tens >= 11 && tens <= 14) return 'цифр';
  if (ones === 1) return 'цифра';
  if (ones >= 2 && ones <= 4) return 'цифры';
  return 'цифр';
}

// The warning for an ИНН, or '' when it is right or empty.
export function innWarning(value) {
  const inn = String(value ?? '').trim();
  if (!inn) return '';
  if (!/^\d+$/.test(inn)) return 'ИНН состоит только из цифр.';
  if (inn.length !== 10 && inn.length !== 12) {
    return `В ИНН ${inn.length} ${digitsWord(inn.length)}, а должно быть 10 (организация) или 12 (ИП).`;
  }
  const right = inn.length === 10
    ? innCheckDigit(inn, 9) === Number(inn[9])
    : innCheckDigit(inn, 10) === Number(inn[10]) && innCheckDigit(inn, 11) === Number(inn[11]);
  return right ? '' : 'Контрольные цифры ИНН не сходятся — проверьте, нет ли опечатки.';
}

// The check digit of an ОКПО code's other digits: their sum with weights 1, 2, ... (10, then 1
// again) modulo 11; when that gives 10, once more with weights from 3; 10 again gives 0.
function okpoCheckDigit(digits) {
  for (const first of [1, 3]) {
    let sum = 0;
    for (let i = 0; i < digits.length; i += 1) sum += (((first - 1 + i) % 10) + 1) * Number(digits[i]);
    if (sum % 11 < 10) return sum % 11;
  }
  return 0;
}

// The warning for an ОКПО code, or '' when it is 8 or 10 digits with the right check digit, or
// empty.
export function okpoWarning(value) {
  const okpo = String(value ?? '').trim();
  if (!okpo) return '';
  if (!/^\d+$/.test(okpo)) return 'Код ОКПО состоит только из цифр.';
  if (okpo.length !== 8 && okpo.length !== 10) {
    return `В коде ОКПО ${okpo.length} ${digitsWord(okpo.length)}, а должно быть 8 (организация) или 10 (ИП).`;
  }
  if (okpoCheckDigit(okpo.slice(0, -1)) !== Number(okpo.at(-1))) {
    return 'Контрольная цифра ОКПО не сходится — проверьте, нет ли опечатки.';
  }
  return '';
}

// The warning for a КПП, or '' when it is 9 characters (digits, the fifth and sixth may be
// capital Latin letters) or empty.
export function kppWarning(value) {
  const kpp = String(value ?? '').trim();
  if (!kpp) return '';
  if (/^\d{4}[\dA-Z]{2}\d{3}$/.test(kpp)) return '';
  return 'КПП состоит из 9 цифр, например 770101001.';
}

// The warning for an employee's personnel number, or ''.
export function personnelWarning(value) {
  return String(value ?? '').trim() ? '' : 'Табельный номер не указан — он печатается в форме АО-1.';
}
