// The organisation's and the employees' details: a doubtful ИНН, ОКПО, КПП or an empty personnel
// number is pointed out beside its field and after the save, and saved all the same.

import test from 'node:test';
import assert from 'node:assert/strict';
import {startProgram, screenshot} from './support/program.mjs';
import {steps} from './support/steps.mjs';
import {openSection} from './support/pages.mjs';

test('doubtful details warn and are still saved', async (t) => {
  const program = await startProgram();
  t.after(() => program.stop());
  const {page} = program;
  const step = steps(t, program);
  await page.goto(program.url);

  await step('an eight-digit ИНН and a four-digit ОКПО warn beside their fields', async () => {
    await openSection(page, 'Организация');
    await page.fill('#company-name', 'ООО «Ромашка»');
    await page.fill('#company-inn', '77070838');
    await page.fill('#company-okpo', '1234');
    await page.press('#company-name', 'Enter');
    const status = page.locator('#company-status[data-kind="warning"]');
    await status.waitFor();
    assert.match(await status.textContent(), /^Сохранено, но проверьте: В ИНН 8 цифр, .* В коде ОКПО 4 цифры,/);
    assert.match(await page.textContent('#company-inn-warning'), /10 \(организация\) или 12/);
    assert.equal(await page.isVisible('#company-okpo-warning'), true);
    await screenshot(page, 'company-warnings');

    await page.reload();
    await page.waitForFunction(() => document.querySelector('#company-inn').value !== '');
    assert.equal(await page.inputValue('#company-inn'), '77070838');
    assert.equal(await page.isVisible('#company-inn-warning'), true);
  });

  await step('a right ИНН and ОКПО clear the warnings', async () => {
    await page.fill('#company-inn', '7707083893');
    await page.fill('#company-okpo', '12345678');
    await page.press('#company-name', 'Enter');
    await page.locator('#company-status[data-kind="success"]').waitFor();
    assert.equal(await page.isVisible('#company-inn-warning'), false);
    assert.equal(await page.isVisible('#company-okpo-warning'), false);
  });

  await step('a wrong ОКПО check digit and a short КПП warn; the card is saved whole', async () => {
    await page.fill('#company-okpo', '12345679');
    await page.fill('#company-kpp', '77070100');
    await page.fill('#company-address', 'г. Москва, ул. Ленина, д. 1');
    await page.fill('#company-subdivision', 'Филиал «Север»');
    await page.press('#company-name', 'Enter');
    const status = page.locator('#company-status[data-kind="warning"]');
    await status.waitFor();
    assert.match(await status.textContent(), /Контрольная цифра ОКПО не сходится.* КПП состоит из 9 цифр/);
    await screenshot(page, 'company-card');
    await page.reload();
    await page.waitForFunction(() => document.querySelector('#company-kpp').value !== '');
    assert.deepEqual(
      await Promise.all(['#company-okpo', '#company-kpp', '#company-address', '#company-subdivision']
        .map((field) => page.inputValue(field))),
      ['12345679', '77070100', 'г. Москва, ул. Ленина, д. 1', 'Филиал «Север»']);
    assert.equal(await page.isVisible('#company-kpp-warning'), true);
  });

  await step('an employee without a personnel number is added with a warning', async () => {
    await openSection(page, 'Сотрудники');
    await page.click('#add-employee');
    await page.fill('#employee-name', 'Петров Пётр Петрович');
    assert.equal(await page.isVisible('#employee-personnel-warning'), true);
    await page.press('#employee-name', 'Enter');
    const status = page.locator('#employees-status[data-kind="warning"]');
    await status.waitFor();
    assert.match(await status.textContent(), /^Добавлен сотрудник: Петров Пётр Петрович\. Табельный номер не указан/);
    await page.locator('#employees-body td', {hasText: 'Петров'}).waitFor();
  });
});
