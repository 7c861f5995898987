// The warnings of the organisation and employee pages.

import test from 'node:test';
import assert from 'node:assert/strict';
import {innWarning, kppWarning, okpoWarning, personnelWarning} from '../../../web/js/requisites.js';

test('ИНН: length, digits and check digits of both kinds', () => {
  const cases = [
    ['7707083893', ''],
    [' 7707083893 ', ''],
    ['500100732259', ''],
    ['', ''],
    [null, ''],
    ['7707083894', /Контрольные цифры/],
    ['500100732250', /Контрольные цифры/],
    ['500100732269', /Контрольные цифры/],
    ['77070838', /В ИНН 8 цифр/],
    ['77070838931', /В ИНН 11 цифр,/],
    ['7707083893101', /В ИНН 13 цифр,/],
    ['770708389310123456789012', /В ИНН 24 цифры,/],
    ['7707-08389', /только из цифр/],
  ];
  for (const [inn, expected] of cases) {
    if (expected === '') assert.equal(innWarning(inn), '', String(inn));
    else assert.match(innWarning(inn), expected, String(inn));
  }
});

test('ОКПО of 8 or 10 digits with its check digit, КПП of 9, and the personnel number', () => {
  // 10000062 and 10000127 take their check digit from the second round of weights, and
  // 1000000290 from neither (0).
  for (const okpo of ['12345678', '00032537', '1234567890', '10000062', '10000127', '1000000290', '']) {
    assert.equal(okpoWarning(okpo), '', okpo);
  }
  for (const okpo of ['12345679', '00032536', '1234567891', '10000060', '1000000291']) {
    assert.match(okpoWarning(okpo), /Контрольная цифра ОКПО/, okpo);
  }
  for (const kpp of ['770101001', ' 7701AB001 ', '']) assert.equal(kppWarning(kpp), '', kpp);
  for (const kpp of ['77010100', '7701010011', '7701ab001', '770101O01']) {
    assert.match(kppWarning(kpp), /КПП состоит из 9 цифр/, kpp);
  }
  assert.match(okpoWarning('1234'), /В коде ОКПО 4 цифры,/);
  assert.match(okpoWarning('12345678a'), /только из цифр/);
  assert.match(okpoWarning('1'), /В коде ОКПО 1 цифра,/);
  assert.equal(personnelWarning('0042'), '');
  assert.match(personnelWarning('  '), /не указан/);
  assert.match(personnelWarning(null), /не указан/);
});
