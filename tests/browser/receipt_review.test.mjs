// The review of a report's receipts against their photos, through the pages of the real
// program: a total the model misread is corrected beside the photo (the totals and the
// warnings follow), a photo the model could not read is typed in by hand with the photo kept,
// a receipt is typed in without a photo, the same receipt dropped twice is warned as a
// duplicate, and the АО-1 export asks once about the warnings that are left.

import test from 'node:test';
import assert from 'node:assert/strict';
import {startProgram, screenshot} from './support/program.mjs';
import {startFakeModel} from './support/fake_model.mjs';
import {receiptPng} from './support/images.mjs';
import {steps} from './support/steps.mjs';
import {callProgram, configureModel, dropFiles, openSection, plain, settledCount, waitForQueueDone} from
  './support/pages.mjs';

const LENTA_COLOUR = [236, 214, 170];
const SMUDGED_COLOUR = [180, 200, 235];
const LUNCH_COLOUR = [214, 236, 190];
const LENTA = receiptPng(LENTA_COLOUR);
const SMUDGED = receiptPng(SMUDGED_COLOUR);
const LUNCH = receiptPng(LUNCH_COLOUR);

// The model reads 734,00 as 7 340,00; the item lines are right.
const LENTA_REPLY = JSON.stringify({
  supplier_name: 'ООО «Лента»', inn: '7707083893', receipt_number: '118', receipt_date: '10.03.2024',
  total_amount: 7340,
  items: [
    {name: 'Папка-регистратор', quantity: 2, unit: 'шт', price: 250, amount: 500},
    {name: 'Скрепки', quantity: 1, unit: 'уп', price: 234, amount: 234},
  ],
});
const LUNCH_REPLY = JSON.stringify({
  supplier_name: 'ИП Петров П. П.', inn: '500100732259', receipt_number: '17', receipt_date: '09.03.2024',
  total_amount: 450, items: [{name: 'Обед', quantity: 1, unit: 'шт', price: 450, amount: 450}],
});

const editor = (page) => page.locator('#receipt-editor');
const row = (page, text) => page.locator('#receipts-body > tr', {hasText: text});
const totals = async (page) => plain(await page.textContent('#totals'));

// The colour in the middle of the photo as the form draws it.
async function photoCentre(page) {
  await editor(page).locator('.photo-canvas:not([hidden])').waitFor();
  return page.evaluate(() => {
    const canvas = document.querySelector('#receipt-editor .photo-canvas');
    const pixel = canvas.getContext('2d')
      .getImageData(Math.floor(canvas.width / 2), Math.floor(canvas.height / 2), 1, 1).data;
    return [pixel[0], pixel[1], pixel[2]];
  });
}

function assertColour(actual, expected, what) {
  // The kept photo may have been re-encoded on its way to the model.
  assert.ok(actual.every((channel, i) => Math.abs(channel - expected[i]) <= 12),
    `${what}: ${actual} is not ${expected}`);
}

test('receipts are checked against their photos, corrected and typed in by hand', async (t) => {
  const model = await startFakeModel();
  t.after(() => model.close());
  model.answer(LENTA, {reply: LENTA_REPLY});
  model.answer(SMUDGED, {reply: 'Не могу разобрать чек: фото размыто.'});
  model.answer(LUNCH, {reply: LUNCH_REPLY});

  const program = await startProgram();
  t.after(() => program.stop());
  const {page} = program;
  const step = steps(t, program);
  const downloads = [];
  page.on('download', (download) => downloads.push(download.suggestedFilename()));

  await page.goto(program.url);
  await step('a report gets four pictures, one of them unreadable and two the same', async () => {
    await configureModel(page, {endpoint: model.endpoint, key: 'sk-review', modelName: 'vision'});
    await openSection(page, 'Авансовые отчёты');
    await page.click('#new-report');
    await page.fill('#create-number', '3/2024');
    await page.fill('#create-date', '2024-03-15');
    await page.fill('#create-advance', '3000');
    await page.press('#create-advance', 'Enter');
    await page.locator('#report-content:not([hidden])').waitFor();
    await dropFiles(page, '#dropzone', [
      {name: 'lenta.png', type: 'image/png', bytes: LENTA},
      {name: 'smazano.png', type: 'image/png', bytes: SMUDGED},
      {name: 'obed.png', type: 'image/png', bytes: LUNCH},
      {name: 'obed-eshche-raz.png', type: 'image/png', bytes: LUNCH},
    ]);
    await waitForQueueDone(page);
    assert.deepEqual(await page.locator('#queue .queue-item').evaluateAll((n) => n.map((i) => i.dataset.state)),
      ['stored', 'no-receipt', 'stored', 'stored']);
  });

  await step('each receipt with a finding carries a badge, and the report counts them', async () => {
    await row(page, 'Лента').locator('.badge').waitFor();
    assert.equal(await row(page, 'Лента').locator('.badge').evaluate((b) => b.firstChild.textContent),
      'Позиции ≠ итог');
    const lunches = row(page, 'Петров');
    assert.equal(await settledCount(lunches, 2), 2);
    for (const badge of await lunches.locator('.badge').all()) {
      assert.match(await badge.textContent(), /^Дубликат/);
    }
    assert.match(plain(await page.textContent('#checks-summary')), /3 предупреждения по 3 чекам/);
    assert.match(await totals(page), /Итого по чекам8 240,00 ₽/);
    await screenshot(page, 'review-warnings');

    await page.click('#checks-first');
    await editor(page).waitFor();
    assert.equal(await page.inputValue('#edit-supplier'), 'ООО «Лента»');
    await page.keyboard.press('Escape');
    await editor(page).waitFor({state: 'hidden'});
  });

  await step('the misread total is corrected beside the photo, from the keyboard', async () => {
    const focusedRow = () => page.evaluate(() => document.activeElement.dataset.receiptId || null);
    await row(page, 'Лента').focus();
    const lenta = await focusedRow();
    await page.keyboard.press('ArrowDown');
    assert.notEqual(await focusedRow(), lenta);
    await page.keyboard.press('ArrowUp');
    assert.equal(await focusedRow(), lenta);
    await page.keyboard.press('Enter');
    await editor(page).waitFor();
    assertColour(await photoCentre(page), LENTA_COLOUR, 'the kept photo');
    // The form starts at the field the finding is about.
    assert.equal(await page.evaluate(() => document.activeElement.id), 'edit-total');
    assert.match(await editor(page).locator('#editor-checks').textContent(), /./);
    assert.match(plain(await page.textContent('#items-sum')), /Сумма позиций: 734,00 ₽ — не сходится с итогом 7 340,00 ₽/);

    const canvas = editor(page).locator('.photo-canvas');
    const shownWidth = () => canvas.evaluate((c) => c.getBoundingClientRect().width);
    const fitted = await shownWidth();
    await editor(page).getByRole('button', {name: 'Увеличить'}).click();
    assert.ok(await shownWidth() > fitted * 1.4, 'zoomed in');
    await editor(page).getByRole('button', {name: 'Повернуть на 90°'}).click();
    assert.deepEqual(await canvas.evaluate((c) => [c.width, c.height]), [90, 60]);
    assertColour(await photoCentre(page), LENTA_COLOUR, 'the turned photo');
    await screenshot(page, 'review-editor', {fullPage: false});

    await page.fill('#edit-total', '734,00');
    assert.match(plain(await page.textContent('#items-sum')), /^Сумма позиций: 734,00 ₽$/);
    await page.press('#edit-total', 'Enter');
    await editor(page).waitFor({state: 'hidden'});
    await page.locator('#receipts-body tr[data-warned="true"]', {hasText: 'Лента'}).waitFor({state: 'detached'});
    assert.equal(plain(await row(page, 'Лента').locator('td').nth(5).textContent()), '734,00');
    assert.equal(await page.textContent('#receipts-status'), 'Чек сохранён.');
    assert.match(await totals(page), /Итого по чекам1 634,00 ₽ · 3 шт\./);
    assert.equal(await page.isHidden('#totals-warning'), true);
    assert.match(plain(await page.textContent('#checks-summary')), /2 предупреждения по 2 чекам/);
    assert.equal(await page.evaluate(() => document.activeElement.closest('tr')?.textContent.includes('Лента')), true);
  });

  await step('Escape closes the form and keeps the receipt as it was', async () => {
    await row(page, 'Лента').click();
    await editor(page).waitFor();
    await page.fill('#edit-supplier', 'Не то');
    await page.keyboard.press('Escape');
    // A typed change is not thrown away without a word.
    await page.locator('dialog[open]').getByRole('button', {name: 'Закрыть без сохранения'}).click();
    await editor(page).waitFor({state: 'hidden'});
    const reportId = new URL(page.url()).searchParams.get('id');
    const stored = (await callProgram(page, 'py_get_report', reportId)).data.receipts;
    assert.deepEqual(stored.map((r) => r.supplier_name).sort(),
      ['ИП Петров П. П.', 'ИП Петров П. П.', 'ООО «Лента»']);
  });

  await step('the duplicate is told on both copies, and goes when one copy is deleted', async () => {
    await row(page, 'Петров').last().click();
    await editor(page).waitFor();
    assert.match(await editor(page).locator('#editor-checks').textContent(),
      /^Такой же чек уже есть в этом отчёте: строка № \d, чек от 09\.03\.2024 Открыть строку № \d$/);
    await page.keyboard.press('Escape');
    await editor(page).waitFor({state: 'hidden'});
    await row(page, 'Петров').last().getByRole('button', {name: /Удалить/}).click();
    await page.locator('dialog[open]').getByRole('button', {name: 'Удалить'}).click();
    await page.locator('#checks-summary').waitFor({state: 'hidden'});
    assert.equal(await row(page, 'Петров').count(), 1);
    assert.equal(await page.locator('#receipts-body .badge').count(), 0);
  });

  await step('the unreadable photo is typed in by hand with the photo attached', async () => {
    const smudged = page.locator('#queue .queue-item').nth(1);
    assert.equal(await smudged.getByRole('button', {name: 'Отправить ещё раз'}).count(), 1);
    await smudged.getByRole('button', {name: 'Ввести вручную'}).click();
    await editor(page).waitFor();
    assert.equal(await page.textContent('#editor-title'), 'Новый чек');
    assertColour(await photoCentre(page), SMUDGED_COLOUR, 'the attached photo');
    assert.match(await page.textContent('#editor-photo-name'), /smazano\.png/);
    await page.fill('#edit-date', '11.03.2024');
    await page.fill('#edit-number', '5521');
    await page.fill('#edit-supplier', 'АЗС «Север»');
    await page.fill('#edit-inn', '7707083893');
    await page.fill('#edit-total', '1 200,56');
    const line = editor(page).locator('#edit-items tr').first().locator('input');
    await line.nth(0).fill('Бензин АИ-95');
    await line.nth(1).fill('21,5');
    await line.nth(3).fill('55,84');
    await line.nth(3).press('Enter');
    await editor(page).waitFor({state: 'hidden'});
    await smudged.locator('.queue-state', {hasText: 'Чек введён вручную'}).waitFor();
    assert.equal(await smudged.getAttribute('data-state'), 'stored');
    assert.deepEqual(plain(await row(page, 'Север').locator('td').allTextContents()).slice(1, 6),
      ['11.03.2024', '5521', 'АЗС «Север»', '7707083893', '1 200,56']);
    assert.match(await totals(page), /Итого по чекам2 384,56 ₽ · 3 шт\./);

    // The photo stays with the receipt: the program serves it back.
    await row(page, 'Север').click();
    await editor(page).waitFor();
    assertColour(await photoCentre(page), SMUDGED_COLOUR, 'the photo kept for the typed receipt');
    const amounts = await editor(page).locator('#edit-items tr').first().locator('input')
      .evaluateAll((inputs) => inputs.map((i) => i.value));
    assert.deepEqual(amounts, ['Бензин АИ-95', '21,5', '', '55,84', '1200,56']);
    await page.keyboard.press('Escape');
    await editor(page).waitFor({state: 'hidden'});
  });

  await step('a receipt without a photo is typed in, and its form still works', async () => {
    await page.click('#manual-receipt');
    await editor(page).waitFor();
    assert.equal(await editor(page).locator('.photo-note').textContent(), 'Фото нет');
    await page.press('#edit-date', 'Enter');
    assert.match(await editor(page).locator('.form-status').textContent(), /Укажите итог чека/);
    await page.fill('#edit-supplier', 'Такси «Быстро»');
    await page.fill('#edit-inn', '7701234567');
    await page.fill('#edit-total', '350');
    // A date with slashes could be read two ways: refused; a two-digit year is taken.
    await page.fill('#edit-date', '12/03/2024');
    await page.press('#edit-total', 'Enter');
    await editor(page).locator('.form-status', {hasText: /^Дата чека: Дата пишется как ДД\.ММ\.ГГГГ/}).waitFor();
    await page.fill('#edit-date', '12.03.24');
    assert.equal(await page.inputValue('#edit-kind'), 'Кассовый чек');
    await page.fill('#edit-kind', 'Квитанция');
    await page.press('#edit-total', 'Enter');
    await editor(page).waitFor({state: 'hidden'});
    await row(page, 'Быстро').waitFor();
    assert.equal(plain(await row(page, 'Быстро').locator('td').nth(1).textContent()), '12.03.2024');
    const report = (await page.evaluate(async (id) => {
      const {call} = await import('/js/api.js');
      return call('py_get_report', id);
    }, new URL(page.url()).searchParams.get('id'))).data;
    const taxi = report.receipts.find((r) => r.supplier_name === 'Такси «Быстро»');
    assert.deepEqual([taxi.receipt_date, taxi.document_kind], ['2024-03-12', 'Квитанция']);
    assert.match(await totals(page), /Итого по чекам2 734,56 ₽ · 4 шт\./);
    // The number of the taxpayer fails its check digits.
    assert.match(await row(page, 'Быстро').locator('.badge').textContent(), /^ИНН/);

    await row(page, 'Быстро').click();
    await editor(page).waitFor();
    // A stored receipt's photo is asked for first; the answer says there is none.
    await editor(page).locator('.photo-note', {hasText: /^Фото нет$/}).waitFor();
    await page.fill('#edit-number', 'Т-77');
    await page.press('#edit-number', 'Enter');
    await editor(page).waitFor({state: 'hidden'});
    await row(page, 'Т-77').waitFor();
  });

  await step('the АО-1 export asks once about the warnings left, and saves one file', async () => {
    assert.match(plain(await page.textContent('#checks-summary')), /1 предупреждение по 1 чеку/);
    await page.click('#export-template');
    const question = page.locator('dialog[open]');
    assert.match(plain(await question.textContent()), /1 предупреждение по 1 чеку/);
    await screenshot(page, 'review-export-question', {fullPage: false});
    await question.getByRole('button', {name: 'Отмена'}).click();
    await question.waitFor({state: 'detached'});
    assert.equal(await page.isHidden('#export-open'), true, 'nothing exported');

    await page.click('#export-template');
    await page.locator('dialog[open]').getByRole('button', {name: 'Сформировать'}).click();
    await page.locator('#export-status[data-kind="success"]').waitFor();
    await page.locator('#export-open:not([hidden])').waitFor();

    // The same warnings are not asked about again.
    await page.click('#export-template');
    await page.locator('#export-status[data-kind="success"]').waitFor();
    assert.equal(await page.locator('dialog[open]').count(), 0);
    await screenshot(page, 'review-exported');
  });

  await step('no page error, no download of its own, and the window closes', async () => {
    assert.deepEqual(downloads, []);
    assert.deepEqual(program.problems, []);
    assert.equal(await program.stop(), 0);
  });
});
