// The history of a receipt's corrections, through the pages of the real program: a receipt the
// model misread is corrected from its QR code; its form then shows "Исходное распознавание" (what
// the model and the QR code gave) and each change since, the report's approval and return to
// work among them, oldest first. Deleting the receipt deletes its history.

import test from 'node:test';
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import path from 'node:path';
import {startProgram, screenshot} from './support/program.mjs';
import {startFakeModel} from './support/fake_model.mjs';
import {steps} from './support/steps.mjs';
import {callProgram, configureModel, dropFiles, openSection, plain, waitForQueueDone} from
  './support/pages.mjs';

const FISCAL = 't=20261201T1430&s=640.00&fn=9960440300000000&i=4821&fp=1234567890&n=1';
const RECEIPT = execFileSync('qrencode', ['-s', '6', '-m', '4', '-o', '-', FISCAL]);
// The model reads 640,00 as 6 400,00.
const MISREAD = JSON.stringify({
  supplier_name: 'ООО «Лента»', inn: '7707083893', receipt_number: '4821', receipt_date: '01.12.2026',
  total_amount: 6400,
});

const editor = (page) => page.locator('#receipt-editor');
const rows = (page) => page.locator('#receipts-body > tr');
const history = (page) => page.locator('#editor-history');

// The reading's lines as "label: value".
async function readingLines(page) {
  return plain(await history(page).locator('.history-reading').evaluate((list) =>
    [...list.querySelectorAll('dt')].map((dt) => `${dt.textContent}: ${dt.nextElementSibling.textContent}`)));
}

// The rows the program keeps in receipts.db for the receipt's history, read past the program.
function historyRows(program, receiptId) {
  const count = 'import sqlite3, sys\n' +
    'db = sqlite3.connect(sys.argv[1])\n' +
    'print(db.execute("SELECT count(*) FROM receipt_history WHERE receipt_id = ?", (sys.argv[2],)).fetchone()[0])';
  return Number(execFileSync('/usr/bin/python3', ['-c', count, path.join(program.programDir, 'receipts.db'),
    receiptId], {encoding: 'utf8'}));
}

async function changes(page) {
  return plain(await history(page).locator('.history-changes li span').allTextContents());
}

test('a receipt keeps what was read and every correction since', async (t) => {
  const model = await startFakeModel();
  t.after(() => model.close());
  model.answer(RECEIPT, {reply: MISREAD});

  const program = await startProgram();
  t.after(() => program.stop());
  const {page} = program;
  const step = steps(t, program);
  let receiptId;

  await page.goto(program.url);
  await step('a misread receipt shows its reading and no changes yet', async () => {
    await configureModel(page, {endpoint: model.endpoint, key: 'sk-history', modelName: 'vision'});
    await openSection(page, 'Авансовые отчёты');
    await page.click('#new-report');
    await page.fill('#create-number', '12');
    await page.fill('#create-date', '2026-12-01');
    await page.press('#create-date', 'Enter');
    await page.locator('#report-content:not([hidden])').waitFor();
    await dropFiles(page, '#dropzone', [{name: 'lenta.png', type: 'image/png', bytes: RECEIPT}]);
    await waitForQueueDone(page);
    await rows(page).first().waitFor();
    receiptId = await rows(page).first().getAttribute('data-receipt-id');

    await rows(page).first().click();
    await history(page).locator('.history-reading').waitFor();
    assert.equal(await history(page).locator('h3').first().textContent(), 'Исходное распознавание');
    const lines = await readingLines(page);
    assert.ok(lines.includes('Итог: 6 400,00'), lines.join('\n'));
    assert.ok(lines.includes('Поставщик: ООО «Лента»'), lines.join('\n'));
    assert.ok(lines.includes('QR-код: 01.12.2026 14:30, 640,00 ₽; ФН 9960440300000000, ФД 4821, ФП 1234567890'),
      lines.join('\n'));
    assert.match(await history(page).textContent(), /Изменений не было\./);
  });

  await step('the total taken from the QR code is a change of the history', async () => {
    await editor(page).getByRole('button', {name: 'Взять из QR-кода'}).click();
    await editor(page).waitFor({state: 'hidden'});
    await page.locator('#receipts-status[data-kind="success"]').waitFor();
  });

  await step('approving and reopening the report show among the changes', async () => {
    await page.selectOption('#report-status-field', 'approved');
    await page.click('#details-form [type="submit"]');
    await page.locator('#report-lock:not([hidden])').waitFor();
    await page.getByRole('button', {name: 'Вернуть в работу'}).click();
    await page.getByRole('dialog', {name: 'Вернуть отчёт в работу?'})
      .getByRole('button', {name: 'Вернуть в работу'}).click();
    await page.locator('#report-lock').waitFor({state: 'hidden'});

    await rows(page).first().click();
    await history(page).locator('.history-changes').waitFor();
    assert.deepEqual(await changes(page), [
      'Итог: 6 400,00 → 640,00',
      'Позиции: Товары/услуги — 6 400,00 → Товары/услуги — 640,00',
      'Статус отчёта: Черновик → Утверждён',
      'Статус отчёта: Утверждён → Черновик',
    ]);
    // The reading stays as it was read.
    assert.ok((await readingLines(page)).includes('Итог: 6 400,00'));
    await history(page).scrollIntoViewIfNeeded();
    await screenshot(page, 'receipt-history', {fullPage: false});
    await page.keyboard.press('Escape');
    await editor(page).waitFor({state: 'hidden'});
  });

  await step('deleting the receipt deletes its history', async () => {
    assert.equal(historyRows(program, receiptId), 3);
    await rows(page).first().getByRole('button', {name: /^Удалить чек/}).click();
    await page.getByRole('dialog', {name: 'Удалить чек?'}).getByRole('button', {name: 'Удалить'}).click();
    await page.locator('#receipts-empty:not([hidden])').waitFor();
    assert.deepEqual(await callProgram(page, 'py_get_receipt_history', receiptId),
      {success: false, error: 'Чек не найден'});
    assert.equal(historyRows(program, receiptId), 0);
    assert.deepEqual(program.problems, []);
  });
});
