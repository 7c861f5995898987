// The check of a receipt in the tax service, through the pages of the real program and a fake
// receipt-check service started here on a free local port (plain http on this machine): the
// settings page keeps the token without ever showing it again, one click on a receipt's row
// verifies it, and the row then shows the mark and the operator's items, which replaced the
// model's reading. Nothing reaches the service before its settings are saved.

import test from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';
import {execFileSync} from 'node:child_process';
import {startProgram, screenshot} from './support/program.mjs';
import {startFakeModel} from './support/fake_model.mjs';
import {steps} from './support/steps.mjs';
import {configureModel, dropFiles, openSection, plain, waitForQueueDone} from './support/pages.mjs';

const FISCAL = 't=20240917T1801&s=734.00&fn=9960440300000000&i=12345&fp=1234567890&n=1';
const RECEIPT = execFileSync('qrencode', ['-s', '6', '-m', '4', '-o', '-', FISCAL]);
const TOKEN = 'browser-token-7c3e91';
// A receipt the operator does not know.
const UNKNOWN = 't=20240918T1000&s=100.00&fn=9960440300000001&i=7&fp=42&n=1';
const UNKNOWN_RECEIPT = execFileSync('qrencode', ['-s', '6', '-m', '4', '-o', '-', UNKNOWN]);

// The model reads the seller wrong and no items.
const MISREAD = JSON.stringify({
  supplier_name: 'Лепта', inn: '7814148471', receipt_number: '118', receipt_date: '17.09.2024',
  total_amount: 734,
});

// The receipt-check service: a form with the token and the QR code's text, answered by the
// protocol; every request is kept.
async function startFakeService() {
  const requests = [];
  const server = http.createServer(async (req, res) => {
    let raw = '';
    for await (const piece of req) raw += piece;
    const form = new URLSearchParams(raw);
    requests.push({headers: req.headers, token: form.get('token'), qrraw: form.get('qrraw')});
    let answer;
    if (form.get('token') !== TOKEN) {
      answer = {code: 5, data: 'Неверный токен'};
    } else if (form.get('qrraw') !== FISCAL) {
      answer = {code: 0, first: 1, data: 'not found'};
    } else {
      answer = {code: 1, first: 0, data: {json: {
        user: 'ООО "Лента"', userInn: '7814148471  ', dateTime: '2024-09-17T18:01:00', totalSum: 73400,
        fiscalDriveNumber: '9960440300000000', fiscalDocumentNumber: 12345, fiscalSign: 1234567890,
        operationType: 1, retailPlaceAddress: 'г. Санкт-Петербург',
        items: [
          {name: 'Молоко 3,2%', price: 8990, sum: 17980, quantity: 2, nds: 2},
          {name: 'Сыр весовой', price: 90000, sum: 55420, quantity: 0.616, nds: 2},
        ]}}};
    }
    res.writeHead(200, {'Content-Type': 'application/json'});
    res.end(JSON.stringify(answer));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {url: `http://127.0.0.1:${server.address().port}/api/v1/check/get`, requests,
    close: () => new Promise((resolve) => server.close(resolve))};
}

const rows = (page) => page.locator('#receipts-body > tr');

test('one click verifies a receipt in the tax service and its row shows the operator\'s items', async (t) => {
  const model = await startFakeModel();
  t.after(() => model.close());
  model.answer(RECEIPT, {reply: MISREAD});
  model.answer(UNKNOWN_RECEIPT, {reply: JSON.stringify({supplier_name: 'Киоск', total_amount: 100})});
  const service = await startFakeService();
  t.after(() => service.close());

  const program = await startProgram();
  t.after(() => program.stop());
  const {page} = program;
  const step = steps(t, program);
  await page.goto(program.url);

  await step('a receipt read from its photo offers the check, which needs its settings first', async () => {
    await configureModel(page, {endpoint: model.endpoint, key: 'sk-fns', modelName: 'vision'});
    await openSection(page, 'Авансовые отчёты');
    await page.click('#new-report');
    await page.fill('#create-number', '9/2024');
    await page.fill('#create-date', '2024-09-30');
    await page.press('#create-date', 'Enter');
    await page.locator('#report-content:not([hidden])').waitFor();
    await dropFiles(page, '#dropzone', [{name: 'lenta.png', type: 'image/png', bytes: RECEIPT}]);
    await waitForQueueDone(page);
    await rows(page).first().getByRole('button', {name: 'Проверить в ФНС'}).click();
    await page.locator('#receipts-status[data-kind="error"]').waitFor();
    assert.match(await page.textContent('#receipts-status'), /Проверка в ФНС не настроена/);
    assert.equal(service.requests.length, 0);
  });

  await step('the settings keep the token without showing it again', async () => {
    await openSection(page, 'Настройки ИИ');
    await page.locator('#fiscal-fields:not([disabled])').waitFor();
    assert.match(await page.textContent('.fiscal-settings'), /только шесть полей\s+QR-кода/);
    await page.fill('#fiscal-url', service.url);
    await page.fill('#fiscal-token', TOKEN);
    await page.click('#fiscal-test');
    await page.locator('#fiscal-status[data-kind="success"]').waitFor();
    assert.match(await page.textContent('#fiscal-status'), /Подключение работает/);
    await page.click('#fiscal-form button[type="submit"]');
    await page.locator('#fiscal-status[data-kind="success"]:has-text("сохранены")').waitFor();
    await page.reload();
    await page.locator('#fiscal-fields:not([disabled])').waitFor();
    assert.equal(await page.inputValue('#fiscal-token'), '');
    assert.match(await page.textContent('#fiscal-token-hint'), /Токен сохранён/);
    assert.equal((await page.content()).includes(TOKEN), false);
    await screenshot(page, 'fiscal-check-settings');
  });

  await step('one click verifies the receipt and its row shows the operator\'s items', async () => {
    await openSection(page, 'Авансовые отчёты');
    await page.locator('#reports-body a', {hasText: '9/2024'}).click();
    await page.locator('#report-content:not([hidden])').waitFor();
    await rows(page).first().getByRole('button', {name: 'Проверить в ФНС'}).click();
    await rows(page).first().locator('.fiscal-mark').waitFor();
    assert.equal(await rows(page).first().locator('.fiscal-mark').textContent(), 'Проверен в ФНС ✓');
    const items = await rows(page).first().locator('.fiscal-items li').allTextContents();
    assert.deepEqual(items.map(plain), ['Молоко 3,2% × 2 — 179,80 ₽', 'Сыр весовой × 0,616 — 554,20 ₽']);
    const cells = await rows(page).first().locator('td').allTextContents();
    assert.equal(cells[3], 'ООО "Лента"');
    assert.match(await page.textContent('#receipts-status'), /Чек проверен в ФНС/);
    await screenshot(page, 'fiscal-check-verified');
    // The one request of the check (the connection check made the other) carried the QR
    // code's six fields and the token.
    assert.equal(service.requests.length, 2);
    assert.equal(service.requests[1].qrraw, FISCAL);
    assert.equal(service.requests[1].token, TOKEN);
  });

  await step('the report\'s button checks the receipts not yet verified, and one unknown is warned', async () => {
    await dropFiles(page, '#dropzone', [{name: 'kiosk.png', type: 'image/png', bytes: UNKNOWN_RECEIPT}]);
    await waitForQueueDone(page);
    await rows(page).nth(1).getByRole('button', {name: 'Проверить в ФНС'}).waitFor();
    await page.click('#fiscal-check-all');
    await page.locator('#fiscal-progress[data-kind="success"]').waitFor();
    assert.equal(await page.textContent('#fiscal-progress'), 'Проверено в ФНС: 0 из 1.');
    await rows(page).nth(1).locator('.badge', {hasText: 'Нет в ФНС'}).waitFor();
    assert.equal(service.requests.length, 3);
    assert.equal(service.requests[2].qrraw, UNKNOWN);
    // The verified receipt keeps its mark.
    assert.equal(await rows(page).first().locator('.fiscal-mark').count(), 1);
  });
});
