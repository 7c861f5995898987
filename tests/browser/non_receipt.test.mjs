// A picture that is no receipt (a landscape) read by a model that fills the prompt's form with
// nothing is not stored as a receipt of 0,00 ₽: the queue says the model answered without a
// receipt and offers to type it in, and the report stays empty.

import test from 'node:test';
import assert from 'node:assert/strict';
import {startProgram, screenshot} from './support/program.mjs';
import {startFakeModel} from './support/fake_model.mjs';
import {receiptPng} from './support/images.mjs';
import {steps} from './support/steps.mjs';
import {configureModel, createReport, dropFiles, plain, waitForQueueDone} from './support/pages.mjs';

const LANDSCAPE = receiptPng([90, 160, 90], 120, 80);
const NOTHING = '```json\n' + JSON.stringify({supplier_name: '', inn: '', receipt_number: '', receipt_date: '',
  total_amount: 0, items: [{name: 'Товары/услуги', quantity: 1, unit: 'шт', price: 0, amount: 0}]}) + '\n```';

test('a landscape is answered as a reply without a receipt', async (t) => {
  const model = await startFakeModel();
  t.after(() => model.close());
  model.answer(LANDSCAPE, {reply: NOTHING});
  const program = await startProgram();
  t.after(() => program.stop());
  const {page} = program;
  const step = steps(t, program);
  await page.goto(program.url);

  await step('the queue offers to type it in and nothing is stored', async () => {
    await configureModel(page, {endpoint: model.endpoint, key: 'sk-test', modelName: 'vision'});
    await createReport(page, {number: 'П-1'});
    await dropFiles(page, '#dropzone', [{name: 'пейзаж.png', type: 'image/png', bytes: LANDSCAPE}]);
    await waitForQueueDone(page);
    const entry = page.locator('#queue .queue-item').first();
    assert.equal(await entry.getAttribute('data-state'), 'no-receipt');
    assert.equal(await entry.locator('.queue-state').textContent(),
      'Модель ответила без чека — в отчёт ничего не добавлено');
    assert.equal(await entry.getByRole('button', {name: 'Ввести вручную'}).count(), 1);
    assert.equal(await page.locator('#receipts-body tr').count(), 0);
    assert.match(plain(await page.textContent('#totals')), /Итого по чекам0,00 ₽ · 0 шт\./);
    await screenshot(page, 'non-receipt');
  });
});
