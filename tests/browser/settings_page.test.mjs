// The settings page: only the fields the chosen provider reads, the connection check under the
// settings as typed (a working model, a refused key, a server that is not there), and the
// question before settings that need a key are saved without one.

import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import {startProgram, screenshot} from './support/program.mjs';
import {startFakeModel} from './support/fake_model.mjs';
import {steps} from './support/steps.mjs';
import {formLoaded, openSection} from './support/pages.mjs';

const KEY = 'sk-good-key-5678';

// A port on which nothing listens: bound, read, released.
async function closedPort() {
  const server = net.createServer();
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const {port} = server.address();
  await new Promise((resolve) => server.close(resolve));
  return port;
}

async function visibleFields(page) {
  return page.locator('#settings-form .field-row:not([hidden])').evaluateAll(
    (rows) => rows.map((row) => row.dataset.field));
}

test('the settings page shows what the provider uses and checks the connection', async (t) => {
  const model = await startFakeModel();
  t.after(() => model.close());
  model.requireKey(KEY);
  model.answerText({reply: 'готово'});

  const program = await startProgram();
  t.after(() => program.stop());
  const {page} = program;
  const step = steps(t, program);
  const settingsFile = path.join(program.programDir, 'ai_settings.json');

  await page.goto(program.url);
  await openSection(page, 'Настройки ИИ');
  await formLoaded(page, '#settings-form');

  await step('each provider shows only the fields it reads', async () => {
    const cases = [
      ['lmstudio', ['ai_endpoint_lmstudio']],
      ['llama', ['ai_model', 'ai_endpoint_llama', 'timeout']],
      ['gigachat', ['ai_api_key']],
      ['offline', []],
      ['openai', ['ai_api_key', 'ai_model', 'ai_endpoint']],
    ];
    for (const [provider, fields] of cases) {
      await page.selectOption('#ai-provider', provider);
      assert.deepEqual(await visibleFields(page), fields, provider);
      assert.equal(await page.isVisible('#test-connection'), provider !== 'offline', provider);
    }
  });

  await step('a working model answers the check before anything is saved', async () => {
    await page.fill('#ai-api-key', KEY);
    await page.fill('#ai-endpoint', model.endpoint);
    await page.fill('#ai-model', 'vision');
    await page.click('#test-connection');
    const status = page.locator('#settings-status[data-kind="success"]');
    await status.waitFor();
    assert.match(await status.textContent(), /^Подключение работает: модель «vision», ответ за [\d,]+ с\. Не забудьте сохранить/);
    assert.equal(fs.existsSync(settingsFile), false);
    const chat = model.requests.at(-1);
    assert.equal(chat.headers.authorization, `Bearer ${KEY}`);
    assert.equal(chat.body.model, 'vision');
  });

  await step('a refused key is explained, and the key is not shown back', async () => {
    await page.fill('#ai-api-key', 'sk-wrong-key-0000');
    await page.click('#test-connection');
    const status = page.locator('#settings-status[data-kind="error"]');
    await status.waitFor();
    assert.match(await status.locator('span').textContent(), /^Подключение не работает\. Ключ не подошёл/);
    const details = await status.locator('pre').textContent();
    assert.match(details, /^HTTP 401: /);
    assert.doesNotMatch(await status.textContent(), /sk-wrong-key-0000/);
    await screenshot(page, 'settings-wrong-key');
  });

  await step('a server that is not there is named by its address', async () => {
    const port = await closedPort();
    await page.fill('#ai-api-key', KEY);
    await page.fill('#ai-endpoint', `http://127.0.0.1:${port}/v1`);
    await page.click('#test-connection');
    const status = page.locator('#settings-status[data-kind="error"]');
    await page.waitForFunction(() => !document.querySelector('#test-connection').disabled);
    assert.match(await status.locator('span').textContent(),
      new RegExp(`Сервер модели не отвечает по адресу 127\\.0\\.0\\.1:${port}`));
  });

  await step('settings that need a key are saved without one only when the user says so', async () => {
    await page.fill('#ai-endpoint', model.endpoint);
    await page.fill('#ai-api-key', '');
    await page.click('#settings-form button[type="submit"]');
    const dialog = page.getByRole('dialog');
    await dialog.waitFor();
    assert.match(await dialog.textContent(), /Ключ API не указан/);
    await screenshot(page, 'settings-empty-key');
    await dialog.getByRole('button', {name: 'Отмена'}).click();
    await dialog.waitFor({state: 'detached'});
    assert.equal(fs.existsSync(settingsFile), false);

    await page.click('#settings-form button[type="submit"]');
    await page.getByRole('dialog').getByRole('button', {name: 'Сохранить без ключа'}).click();
    await page.locator('#settings-status[data-kind="success"]', {hasText: 'Настройки сохранены'}).waitFor();
    const saved = JSON.parse(fs.readFileSync(settingsFile, 'utf8'));
    assert.equal(saved.ai_endpoint, model.endpoint);
    await page.reload();
    await formLoaded(page, '#settings-form');
    assert.equal(await page.inputValue('#ai-api-key'), '');
    assert.equal(await page.inputValue('#ai-model'), 'vision');
  });
});
