// The warnings of the organisation and employee pages.

import test from 'node:test';
import assert from 'node:assert/strict';
import {innWarning, okpoWarning, personnelWarning} from '../../../web/js/requisites.js';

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

test('ОКПО of 8 or 10 digits, and the personnel number', () => {
  assert.equal(okpoWarning('12345678'), '');
  assert.equal(okpoWarning('1234567890'), '');
  assert.equal(okpoWarning(''), '');
  assert.match(okpoWarning('1234'), /В коде ОКПО 4 цифры,/);
  assert.match(okpoWarning('12345678a'), /только из цифр/);
  assert.match(okpoWarning('1'), /В коде ОКПО 1 цифра,/);
  assert.equal(personnelWarning('0042'), '');
  assert.match(personnelWarning('  '), /не указан/);
  assert.match(personnelWarning(null), /не указан/);
});
