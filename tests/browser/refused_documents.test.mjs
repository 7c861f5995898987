// Documents that are no pictures never reach the model: an office document and a saved web
// page dropped among photos are refused by the program with a message that names the file,
// without a word of the AI settings; the photo beside them is read as before. The file picker
// offers PDF as well as pictures.

import test from 'node:test';
import assert from 'node:assert/strict';
import {startProgram, screenshot} from './support/program.mjs';
import {startFakeModel} from './support/fake_model.mjs';
import {receiptPng} from './support/images.mjs';
import {steps} from './support/steps.mjs';
import {configureModel, createReport, dropFiles, waitForQueueDone} from './support/pages.mjs';

const PHOTO = receiptPng([236, 214, 170]);
const DOCX = Buffer.concat([Buffer.from('PK\x03\x04\x14\x00\x06\x00', 'latin1'), Buffer.from('word/document.xml')]);
const PAGE = Buffer.from('<!DOCTYPE html><html><body>Чек</body></html>');

test('an office document and a web page are refused before anything is sent', async (t) => {
  const model = await startFakeModel();
  t.after(() => model.close());
  model.answer(PHOTO, {reply: JSON.stringify({supplier_name: 'ООО «Лента»', inn: '7707083893',
    receipt_date: '05.03.2024', total_amount: 734})});
  const program = await startProgram();
  t.after(() => program.stop());
  const {page} = program;
  const step = steps(t, program);
  await page.goto(program.url);

  await step('the picker offers pictures and PDF', async () => {
    await configureModel(page, {endpoint: model.endpoint, key: 'sk-test', modelName: 'vision'});
    await createReport(page, {number: 'Д-1'});
    const accept = (await page.getAttribute('#receipt-files', 'accept')).split(',');
    assert.ok(accept.includes('image/*') && accept.includes('application/pdf'), accept.join(','));
  });

  await step('the documents are refused by name and the photo is read', async () => {
    await dropFiles(page, '#dropzone', [
      {name: 'акт сверки.docx', type: 'application/vnd.openxmlformats-officedocument.wordprocessingml.document', bytes: DOCX},
      {name: 'чек.html', type: 'text/html', bytes: PAGE},
      {name: 'lenta.png', type: 'image/png', bytes: PHOTO},
    ]);
    await waitForQueueDone(page);
    const items = page.locator('#queue .queue-item');
    assert.deepEqual(await items.evaluateAll((n) => n.map((i) => i.dataset.state)), ['failed', 'failed', 'stored']);
    assert.equal(await items.nth(0).locator('.queue-state').textContent(),
      'Ошибка: Это не фото и не PDF: файл «акт сверки.docx» не отправлен');
    assert.equal(await items.nth(1).locator('.queue-state').textContent(),
      'Ошибка: Это не фото и не PDF: файл «чек.html» не отправлен');
    // Nothing sends the user to the AI settings, nor offers to send the document again.
    assert.equal(await items.nth(0).getByRole('link', {name: /Настройки ИИ/}).count(), 0);
    assert.equal(await items.nth(0).getByRole('button', {name: 'Отправить ещё раз'}).count(), 0);
    assert.equal(await items.nth(0).getByRole('button', {name: 'Ввести вручную'}).count(), 1);
    assert.equal(model.requests.length, 1);
    assert.equal(await page.locator('#receipts-body tr').count(), 1);
    await screenshot(page, 'refused-documents');
  });

  await step('typed in by hand instead, the document is not attached as its photo', async () => {
    await page.locator('#queue .queue-item').nth(0).getByRole('button', {name: 'Ввести вручную'}).click();
    await page.locator('#receipt-editor').waitFor();
    assert.equal(await page.isHidden('#editor-photo-name'), true);
    await page.keyboard.press('Escape');
    await page.locator('#receipt-editor').waitFor({state: 'hidden'});
  });
});
