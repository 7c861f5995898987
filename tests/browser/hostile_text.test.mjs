// Text from the records and from the model is shown as text: markup typed by a user or sent
// by a model never becomes part of a page. The same flow checks that a failing model does not
// stop the queue, that a failed file can be sent again, and that a page without the launch
// token gets nothing from the program.

import test from 'node:test';
import assert from 'node:assert/strict';
import {startProgram, screenshot} from './support/program.mjs';
import {startFakeModel} from './support/fake_model.mjs';
import {receiptPng} from './support/images.mjs';
import {steps} from './support/steps.mjs';
import {configureModel, openSection, waitForQueueDone} from './support/pages.mjs';

const SUPPLIER = '<img src=x onerror=alert(1)>';
const ITEM = '<svg onload=alert(2)>Услуга';
const REPLY = '<img src=x onerror=alert(3)> чека нет';
const EMPLOYEE = '<img src=x onerror="window.__injected=1">Сидоров';
const NUMBER = '<b>7</b>';

const FAILING = receiptPng([240, 200, 200]);
const HOSTILE = receiptPng([200, 240, 200]);
const NO_RECEIPT = receiptPng([200, 200, 240]);

test('markup from records and from the model shows as its characters', async (t) => {
  const model = await startFakeModel();
  t.after(() => model.close());
  model.answer(FAILING, {status: 500, error: 'модель перегружена'});
  model.answer(HOSTILE, {reply: JSON.stringify({
    supplier_name: SUPPLIER, inn: '7700000000', receipt_number: '<i>1</i>',
    receipt_date: '01.04.2024', total_amount: 99.9,
    items: [{name: ITEM, quantity: 1, unit: '<u>шт</u>', price: 99.9, amount: 99.9}],
  })});
  model.answer(NO_RECEIPT, {reply: REPLY});

  const program = await startProgram();
  t.after(() => program.stop());
  const {page} = program;
  const step = steps(t, program);
  const dialogs = [];
  page.on('dialog', (dialog) => { dialogs.push(dialog.message()); dialog.dismiss(); });

  await page.goto(program.url);
  await configureModel(page, {endpoint: model.endpoint, key: 'k', modelName: 'vision'});

  await openSection(page, 'Сотрудники');
  await page.click('#add-employee');
  await page.fill('#employee-name', EMPLOYEE);
  await page.press('#employee-name', 'Enter');
  await page.locator('#employees-body td', {hasText: 'Сидоров'}).waitFor();
  assert.equal(await page.locator('#employees-body td').first().textContent(), EMPLOYEE);

  await openSection(page, 'Авансовые отчёты');
  await page.click('#new-report');
  await page.fill('#create-number', NUMBER);
  await page.selectOption('#create-employee', {index: 1});
  await page.fill('#create-purpose', '<script>window.__injected=2</script>');
  await page.press('#create-purpose', 'Enter');
  await page.waitForURL(/report\.html/);
  await page.locator('#report-content:not([hidden])').waitFor();

  await step('a failed file does not stop the queue', async () => {
    // This time through the file picker.
    await page.setInputFiles('#receipt-files', [
      {name: 'first.png', mimeType: 'image/png', buffer: FAILING},
      {name: 'second.png', mimeType: 'image/png', buffer: HOSTILE},
      {name: 'third.png', mimeType: 'image/png', buffer: NO_RECEIPT},
    ]);
    await waitForQueueDone(page);
    const items = page.locator('#queue .queue-item');
    assert.deepEqual(await items.evaluateAll((nodes) => nodes.map((n) => n.dataset.state)),
      ['failed', 'stored', 'no-receipt']);
    assert.match(await items.nth(0).locator('.queue-state').textContent(), /^Ошибка: .+/);
    await items.nth(2).locator('summary').click();
    assert.equal(await items.nth(2).locator('pre').textContent(), REPLY);
    await screenshot(page, 'report-hostile-text');
  });

  await step('the failed file is sent again on request', async () => {
    // The model has recovered.
    model.answer(FAILING, {reply: JSON.stringify({supplier_name: 'Повторный', total_amount: 10})});
    const first = page.locator('#queue .queue-item').nth(0);
    await first.getByRole('button', {name: 'Отправить ещё раз'}).click();
    await page.locator('#queue .queue-item[data-state="stored"]', {hasText: 'first.png'}).waitFor();
    await page.locator('#receipts-body > tr', {hasText: 'Повторный'}).waitFor();
    assert.equal(await page.locator('#receipts-body > tr').count(), 2);
  });

  await step('no markup from the data reached the page', async () => {
    const receipt = page.locator('#receipts-body > tr').first();
    assert.equal(await receipt.locator('td').nth(3).textContent(), SUPPLIER);
    assert.equal(await receipt.locator('td').nth(2).textContent(), '<i>1</i>');
    await receipt.getByRole('button', {name: /Открыть/}).click();
    await page.locator('#receipt-editor').waitFor();
    assert.equal(await page.inputValue('#edit-supplier'), SUPPLIER);
    const item = page.locator('#edit-items tr').first().locator('input');
    assert.equal(await item.nth(0).inputValue(), ITEM);
    assert.equal(await item.nth(2).inputValue(), '<u>шт</u>');
    await page.keyboard.press('Escape');
    await page.locator('#receipt-editor').waitFor({state: 'hidden'});
    assert.equal(await page.locator('img, svg, b, i, u').count(), 0, 'the report page holds no markup from the data');
    assert.equal(await page.textContent('#report-title'), `Авансовый отчёт № ${NUMBER} от ${
      await page.evaluate(() => new Date().toLocaleDateString('ru-RU'))}`);
    assert.equal(await page.inputValue('#report-purpose'), '<script>window.__injected=2</script>');

    await openSection(page, 'Авансовые отчёты');
    const row = page.locator('#reports-body tr').first();
    assert.equal(await row.locator('td a').first().textContent(), NUMBER);
    assert.equal(await row.locator('.row-note').textContent(), '<script>window.__injected=2</script>');
    assert.equal(await row.locator('td').nth(2).textContent(), EMPLOYEE);

    const injected = await page.evaluate(() => ({
      elements: document.querySelectorAll('img, svg, b, i, u, script:not([type="module"])').length,
      flag: window.__injected ?? null,
    }));
    assert.deepEqual(injected, {elements: 0, flag: null});
    assert.deepEqual(dialogs, []);
  });

  await step('a page opened without the launch token is refused', async () => {
    const stranger = await program.context.browser().newContext();
    const other = await stranger.newPage();
    await other.goto(program.pageUrl('index_av.html'));
    await other.locator('.banner[role="alert"]').waitFor();
    await other.locator('#reports-status[data-kind="error"]').waitFor();
    assert.equal(await other.locator('#reports-body tr').count(), 0);
    await stranger.close();
  });

  await step('closing the window ends the program', async () => {
    assert.deepEqual(program.problems, []);
    assert.equal(await program.stop(), 0);
  });
});
