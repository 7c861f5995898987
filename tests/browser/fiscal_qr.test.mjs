// The fiscal QR code of a receipt, read by the program itself, through the pages of the real
// program: the model misreads the total, the row warns that the QR code says otherwise, one
// click in the form takes the QR code's date and total, and the row then shows the mark of a
// receipt that agrees with its code. The same receipt dropped again is a duplicate for certain.

import test from 'node:test';
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {startProgram, screenshot} from './support/program.mjs';
import {startFakeModel} from './support/fake_model.mjs';
import {steps} from './support/steps.mjs';
import {configureModel, dropFiles, openSection, plain, waitForQueueDone} from './support/pages.mjs';

const FISCAL = 't=20240305T1430&s=734.00&fn=9960440300000000&i=12345&fp=1234567890&n=1';
// A small upright PNG travels to the model byte for byte, so the fake model knows it.
const RECEIPT = execFileSync('qrencode', ['-s', '6', '-m', '4', '-o', '-', FISCAL]);

// The model reads 734,00 as 7 340,00 and the date a day late; the one item is the generic one.
const MISREAD = JSON.stringify({
  supplier_name: 'ООО «Лента»', inn: '7707083893', receipt_number: '118', receipt_date: '06.03.2024',
  total_amount: 7340,
});

const editor = (page) => page.locator('#receipt-editor');
const rows = (page) => page.locator('#receipts-body > tr');

test('the fiscal QR code corrects a misread receipt and tells a duplicate for certain', async (t) => {
  const model = await startFakeModel();
  t.after(() => model.close());
  model.answer(RECEIPT, {reply: MISREAD});

  const program = await startProgram();
  t.after(() => program.stop());
  const {page} = program;
  const step = steps(t, program);

  await page.goto(program.url);
  await step('a receipt whose model reading is not what its QR code says is warned', async () => {
    await configureModel(page, {endpoint: model.endpoint, key: 'sk-qr', modelName: 'vision'});
    await openSection(page, 'Авансовые отчёты');
    await page.click('#new-report');
    await page.fill('#create-number', '5/2024');
    await page.fill('#create-date', '2024-03-15');
    await page.press('#create-date', 'Enter');
    await page.locator('#report-content:not([hidden])').waitFor();
    await dropFiles(page, '#dropzone', [{name: 'lenta.png', type: 'image/png', bytes: RECEIPT}]);
    await waitForQueueDone(page);
    await rows(page).first().locator('.badge').waitFor();
    assert.match(await rows(page).first().locator('.badge').textContent(), /^QR ≠ чек/);
    assert.equal(await rows(page).first().locator('.qr-mark').count(), 0);
  });

  await step('one click takes the date and the total from the QR code', async () => {
    await rows(page).first().click();
    await editor(page).waitFor();
    assert.match(plain(await editor(page).locator('#editor-checks').textContent()),
      /По QR-коду дата чека 05\.03\.2024 и сумма 734,00, а записаны 06\.03\.2024 и 7 340,00/);
    await screenshot(page, 'fiscal-qr-editor', {fullPage: false});
    await editor(page).getByRole('button', {name: 'Взять из QR-кода'}).click();
    await editor(page).waitFor({state: 'hidden'});
    await rows(page).first().locator('.qr-mark').waitFor();
    const cells = await rows(page).first().locator('td').allTextContents();
    assert.equal(cells[1], '05.03.2024');
    assert.equal(plain(cells[5]), '734,00');
    // The generic item line followed the total, so nothing is left to warn about.
    assert.equal(await rows(page).first().locator('.badge').count(), 0);
    await screenshot(page, 'fiscal-qr-agrees');
  });

  await step('the same receipt again is a duplicate by its fiscal document', async () => {
    await dropFiles(page, '#dropzone', [{name: 'lenta-again.png', type: 'image/png', bytes: RECEIPT}]);
    await waitForQueueDone(page);
    await rows(page).nth(1).locator('.badge').waitFor();
    assert.match(await rows(page).nth(1).locator('.badge').textContent(), /Дубликат/);
    assert.match(await rows(page).nth(1).locator('.badge').getAttribute('title'),
      /Тот же чек по QR-коду \(ФН 9960440300000000, ФД 12345\) уже есть в этом отчёте: строка № 1/);
  });
});
