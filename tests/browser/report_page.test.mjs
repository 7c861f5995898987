// The report page under an English desktop: amounts and dates typed the Russian way, the
// question before edited details are left unsaved, model failures explained in Russian in the
// queue, the queue's entries kept true when their receipt is deleted, and a clean printout.

import test from 'node:test';
import assert from 'node:assert/strict';
import {startProgram, screenshot} from './support/program.mjs';
import {startFakeModel} from './support/fake_model.mjs';
import {receiptPng} from './support/images.mjs';
import {steps} from './support/steps.mjs';
import {configureModel, openSection, waitForQueueDone} from './support/pages.mjs';

const REFUSED = receiptPng([240, 180, 180]);
const GOOD = receiptPng([180, 240, 180]);

async function callApi(page, name, ...args) {
  return page.evaluate(async ([op, list]) => {
    const {call} = await import('/js/api.js');
    return call(op, ...list);
  }, [name, args]);
}

test('the report page under an English browser', async (t) => {
  const model = await startFakeModel();
  t.after(() => model.close());
  model.answer(REFUSED, {status: 401, error: 'Incorrect API key provided: sk-***abcd.'});
  model.answer(GOOD, {reply: JSON.stringify({supplier_name: 'ООО «Ромашка»', inn: '7707083893',
    receipt_number: '5', receipt_date: '04.03.2024', total_amount: 120.5})});

  const program = await startProgram({locale: 'en-US'});
  t.after(() => program.stop());
  const {page} = program;
  const step = steps(t, program);
  await page.goto(program.url);
  await configureModel(page, {endpoint: model.endpoint, key: 'k', modelName: 'vision'});
  const {report_id: id} = await callApi(page, 'py_create_report', '7', '2024-03-05', null, 'Канцтовары', 1000);

  await step('the date and the advance read and are typed the Russian way', async () => {
    await page.goto(`${program.pageUrl('report.html')}?id=${id}`);
    await page.locator('#report-content:not([hidden])').waitFor();
    assert.equal(await page.inputValue('#report-date'), '05.03.2024');
    assert.equal(await page.inputValue('#report-advance'), '1000,00');
    await page.fill('#report-date', '12/18/2026');
    await page.fill('#report-advance', '5 000,00');
    await page.press('#report-advance', 'Enter');
    await page.locator('#details-status[data-kind="error"]', {hasText: 'ДД.ММ.ГГГГ'}).waitFor();
    await page.fill('#report-date', '18.12.2026');
    await page.press('#report-advance', 'Enter');
    await page.locator('#details-status[data-kind="success"]').waitFor();
    const {data} = await callApi(page, 'py_get_report', id);
    assert.equal(data.advance_amount, 5000);
    assert.equal(data.report_date, '2026-12-18');
    assert.equal(await page.inputValue('#report-advance'), '5000,00');
  });

  await step('edited details are not left without a question', async () => {
    await page.fill('#report-purpose', 'Командировка');
    await page.click('.breadcrumb a');
    const dialog = page.locator('dialog[open]');
    await dialog.waitFor();
    assert.match(await dialog.textContent(), /Уйти без сохранения\?/);
    await dialog.getByRole('button', {name: 'Отмена'}).click();
    await dialog.waitFor({state: 'detached'});
    assert.match(page.url(), /report\.html/);
    assert.equal(await page.inputValue('#report-purpose'), 'Командировка');
    await page.click('.breadcrumb a');
    await page.locator('dialog[open]').getByRole('button', {name: 'Уйти без сохранения'}).click();
    await page.waitForURL(/index_av\.html/);
    const {data} = await callApi(page, 'py_get_report', id);
    assert.equal(data.expense_purpose, 'Канцтовары');
  });

  await step('a refused key is explained in the queue, with the way to the settings', async () => {
    await page.goto(`${program.pageUrl('report.html')}?id=${id}`);
    await page.locator('#report-content:not([hidden])').waitFor();
    await page.setInputFiles('#receipt-files', [
      {name: 'refused.png', mimeType: 'image/png', buffer: REFUSED},
      {name: 'good.png', mimeType: 'image/png', buffer: GOOD},
    ]);
    await waitForQueueDone(page);
    const failed = page.locator('#queue .queue-item[data-state="failed"]');
    assert.match(await failed.locator('.queue-state').textContent(), /^Ошибка: Ключ не подошёл — проверьте его в «Настройки ИИ»/);
    assert.match(await failed.locator('pre').textContent(), /^HTTP 401: Incorrect API key/);
    assert.equal(await failed.locator('a[href="settings.html"]').count(), 1);
    await screenshot(page, 'report-queue-explained');
  });

  await step('a receipt deleted after the queue stored it is shown as deleted there', async () => {
    const stored = page.locator('#queue .queue-item[data-state="stored"]');
    await stored.waitFor();
    await page.locator('#receipts-body > tr', {hasText: 'Ромашка'}).getByRole('button', {name: /Удалить/}).click();
    await page.locator('dialog[open]').getByRole('button', {name: 'Удалить'}).click();
    await page.locator('#queue .queue-item[data-state="deleted"]').waitFor();
    assert.equal(await stored.count(), 0);
    assert.match(await page.textContent('#queue .queue-item[data-state="deleted"] .queue-state'), /Чек удалён из отчёта/);
  });

  await step('the printout holds the report and its receipts without the controls', async () => {
    await page.setInputFiles('#receipt-files', [{name: 'good.png', mimeType: 'image/png', buffer: GOOD}]);
    await page.locator('#receipts-body > tr', {hasText: 'Ромашка'}).waitFor();
    await page.emulateMedia({media: 'print'});
    assert.equal(await page.isVisible('#dropzone'), false);
    assert.equal(await page.isVisible('#queue'), false);
    assert.equal(await page.isVisible('.site-header'), false);
    assert.equal(await page.isVisible('#receipts-table'), true);
    assert.equal(await page.isVisible('#receipts-body .actions'), false);
    await screenshot(page, 'report-print');
    await page.emulateMedia({media: 'screen'});
  });
});
