// The receipt form: what a reading cut short still read fills the form typed by hand; Escape
// asks before a typed change is lost; a receipt stored without a photo gets one; a duplicate
// names the row it duplicates and opens it; the warnings write dates ДД.ММ.ГГГГ, "отчёта"
// with ё and sums grouped.

import test from 'node:test';
import assert from 'node:assert/strict';
import {startProgram, screenshot} from './support/program.mjs';
import {startFakeModel} from './support/fake_model.mjs';
import {receiptPng} from './support/images.mjs';
import {steps} from './support/steps.mjs';
import {callProgram, configureModel, createReport, dropFiles, plain, settledCount, waitForQueueDone} from
  './support/pages.mjs';

const CUT = receiptPng([200, 180, 230]);
const FIRST = receiptPng([236, 214, 170]);
const AGAIN = receiptPng([170, 214, 236]);
const LATE = receiptPng([214, 236, 190]);
// The model's answer stops short inside the item lines (its token limit).
const CUT_REPLY = '```json\n{"supplier_name": "ООО «Ромашка»", "inn": "7707083893", "receipt_number": "4471", ' +
  '"receipt_date": "02.03.2024", "items": [{"name": "Бумага А4", "quan';
const LUNCH = {supplier_name: 'ИП Петров П. П.', inn: '500100732259', receipt_number: '17', receipt_date: '09.03.2024',
  total_amount: 450, items: [{name: 'Обед', quantity: 1, unit: 'шт', price: 450, amount: 450}]};
const LATE_REPLY = {supplier_name: 'АЗС «Север»', inn: '7707083893', receipt_number: '9', receipt_date: '2024-03-12',
  total_amount: 1150, items: [{name: 'Бензин', quantity: 1, unit: 'шт', price: 1140, amount: 1140}]};

const editor = (page) => page.locator('#receipt-editor');
const row = (page, text) => page.locator('#receipts-body > tr', {hasText: text});

async function photoCentre(page) {
  await editor(page).locator('.photo-canvas:not([hidden])').waitFor();
  return page.evaluate(() => {
    const canvas = document.querySelector('#receipt-editor .photo-canvas');
    return [...canvas.getContext('2d').getImageData(canvas.width >> 1, canvas.height >> 1, 1, 1).data].slice(0, 3);
  });
}

function near(actual, expected) {
  return actual.every((channel, i) => Math.abs(channel - expected[i]) <= 12);
}

test('the receipt form', async (t) => {
  const model = await startFakeModel();
  t.after(() => model.close());
  model.answer(CUT, {reply: CUT_REPLY});
  model.answer(FIRST, {reply: JSON.stringify(LUNCH)});
  model.answer(AGAIN, {reply: JSON.stringify(LUNCH)});
  model.answer(LATE, {reply: JSON.stringify(LATE_REPLY)});
  const program = await startProgram();
  t.after(() => program.stop());
  const {page} = program;
  const step = steps(t, program);
  await page.goto(program.url);
  let reportId;

  await step('a reading cut short fills the form typed by hand with what it read', async () => {
    await configureModel(page, {endpoint: model.endpoint, key: 'sk-test', modelName: 'vision'});
    await createReport(page, {number: 'Ф-1', date: '10.03.2024'});
    reportId = new URL(page.url()).searchParams.get('id');
    await dropFiles(page, '#dropzone', [{name: 'обрезано.png', type: 'image/png', bytes: CUT}]);
    await waitForQueueDone(page);
    const entry = page.locator('#queue .queue-item').first();
    assert.equal(await entry.getAttribute('data-state'), 'no-receipt');
    await entry.getByRole('button', {name: 'Ввести вручную'}).click();
    await editor(page).waitFor();
    assert.deepEqual(await Promise.all(['#edit-date', '#edit-number', '#edit-supplier', '#edit-inn', '#edit-total']
      .map((field) => page.inputValue(field))), ['02.03.2024', '4471', 'ООО «Ромашка»', '7707083893', '']);
    await screenshot(page, 'form-prefilled', {fullPage: false});
    await page.fill('#edit-total', '980');
    await page.press('#edit-total', 'Enter');
    await editor(page).waitFor({state: 'hidden'});
    // The report is read again a moment after the form closes.
    await row(page, 'Ромашка').waitFor();
    assert.deepEqual(plain(await row(page, 'Ромашка').locator('td').allTextContents()).slice(1, 6),
      ['02.03.2024', '4471', 'ООО «Ромашка»', '7707083893', '980,00']);
  });

  await step('Escape asks before a typed change is lost, and closes at once without one', async () => {
    await row(page, 'Ромашка').click();
    await editor(page).waitFor();
    await page.keyboard.press('Escape');
    await editor(page).waitFor({state: 'hidden'});

    await row(page, 'Ромашка').click();
    await editor(page).waitFor();
    await page.fill('#edit-number', '4472');
    await page.keyboard.press('Escape');
    const question = page.locator('dialog[open]', {hasText: 'Закрыть без сохранения?'});
    await question.waitFor();
    await screenshot(page, 'form-escape-asks', {fullPage: false});
    await question.getByRole('button', {name: 'Отмена'}).click();
    assert.equal(await editor(page).isVisible(), true);
    assert.equal(await page.inputValue('#edit-number'), '4472');
    await page.getByRole('button', {name: 'Закрыть', exact: true}).click();
    await question.getByRole('button', {name: 'Закрыть без сохранения'}).click();
    await editor(page).waitFor({state: 'hidden'});
    const stored = (await callProgram(page, 'py_get_report', reportId)).data.receipts;
    assert.equal(stored[0].receipt_number, '4471');
  });

  await step('a receipt without a photo gets one', async () => {
    await page.click('#manual-receipt');
    await editor(page).waitFor();
    await page.fill('#edit-supplier', 'Без фото');
    await page.fill('#edit-total', '50');
    await page.press('#edit-total', 'Enter');
    await editor(page).waitFor({state: 'hidden'});
    await row(page, 'Без фото').click();
    await editor(page).waitFor();
    const attach = editor(page).locator('#editor-attach');
    await attach.waitFor();
    await screenshot(page, 'form-attach-offered', {fullPage: false});
    await page.setInputFiles('#editor-photo-file', {name: 'скан.png', mimeType: 'image/png', buffer: FIRST});
    await attach.waitFor({state: 'hidden'});
    assert.ok(near(await photoCentre(page), [236, 214, 170]));
    const id = await row(page, 'Без фото').getAttribute('data-receipt-id');
    assert.equal((await callProgram(page, 'py_get_receipt_image', id)).success, true);
    await page.keyboard.press('Escape');
    await editor(page).waitFor({state: 'hidden'});
    // Opened again, it shows its photo and offers no other.
    await row(page, 'Без фото').click();
    assert.ok(near(await photoCentre(page), [236, 214, 170]));
    assert.equal(await attach.isHidden(), true);
    await page.keyboard.press('Escape');
    await editor(page).waitFor({state: 'hidden'});
  });

  await step('a duplicate names the row and date it duplicates, and its link opens that row', async () => {
    await dropFiles(page, '#dropzone', [
      {name: 'обед.png', type: 'image/png', bytes: FIRST},
      {name: 'обед-ещё.png', type: 'image/png', bytes: AGAIN},
    ]);
    await waitForQueueDone(page);
    assert.equal(await settledCount(row(page, 'Петров'), 2), 2);
    await row(page, 'Петров').last().click();
    await editor(page).waitFor();
    assert.ok(near(await photoCentre(page), [170, 214, 236]));
    const checks = editor(page).locator('#editor-checks');
    assert.equal(await checks.locator('li[data-kind="duplicate"]').evaluate((li) => li.firstChild.textContent),
      'Такой же чек уже есть в этом отчёте: строка № 3, чек от 09.03.2024');
    await screenshot(page, 'form-duplicate-named', {fullPage: false});
    await checks.getByRole('link', {name: 'Открыть строку № 3'}).click();
    // The form now shows the third row's receipt, with the first photo.
    await page.waitForFunction(() => document.querySelector('#editor-checks a')?.textContent === 'Открыть строку № 4');
    assert.ok(near(await photoCentre(page), [236, 214, 170]));
    await page.keyboard.press('Escape');
    await editor(page).waitFor({state: 'hidden'});
  });

  await step('the warnings write dates ДД.ММ.ГГГГ, "отчёта" with ё and sums grouped', async () => {
    await dropFiles(page, '#dropzone', [{name: 'азс.png', type: 'image/png', bytes: LATE}]);
    await waitForQueueDone(page);
    await row(page, 'Север').locator('.badge').waitFor();
    await row(page, 'Север').click();
    await editor(page).waitFor();
    const messages = plain(await editor(page).locator('#editor-checks li').allTextContents());
    assert.ok(messages.includes('Сумма позиций 1 140,00 не равна итогу чека 1 150,00'), messages.join('\n'));
    assert.ok(messages.includes('Дата чека 12.03.2024 позже даты отчёта 10.03.2024'), messages.join('\n'));
    await screenshot(page, 'form-warning-texts', {fullPage: false});
    await page.keyboard.press('Escape');
    await editor(page).waitFor({state: 'hidden'});
  });
});
