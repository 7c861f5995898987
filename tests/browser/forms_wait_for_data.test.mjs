// The forms that edit what the program holds (the AI settings, the organisation, a report's
// details) stay closed until their data has arrived: the answer of the load is held back, and meanwhile nothing can
// be typed or saved over the stored values. A key that would travel in clear to another
// machine is warned of, both on the page and by the connection check.

import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {startProgram, screenshot} from './support/program.mjs';
import {steps} from './support/steps.mjs';
import {callProgram, holdOperation, openSection} from './support/pages.mjs';

const SAVED = {ai_provider: 'llama', ai_model: 'qwen-vl', ai_endpoint_llama: 'http://127.0.0.1:9', timeout: 300};

test('a form opens only once the data it edits has arrived', async (t) => {
  const program = await startProgram({
    prepare: (dir) => fs.writeFileSync(path.join(dir, 'ai_settings.json'), JSON.stringify(SAVED)),
  });
  t.after(() => program.stop());
  const {page} = program;
  const step = steps(t, program);
  const settingsFile = path.join(program.programDir, 'ai_settings.json');

  await page.goto(program.url);
  await page.locator('#reports-empty').waitFor();

  await step('the settings form waits for the saved settings', async () => {
    const held = await holdOperation(page, 'py_get_settings');
    await openSection(page, 'Настройки ИИ');
    await held.asked;
    const save = page.locator('#settings-form button[type="submit"]');
    assert.equal(await save.isDisabled(), true);
    assert.equal(await page.isDisabled('#ai-provider'), true);
    assert.equal(await page.isDisabled('#test-connection'), true);
    assert.equal(await page.getAttribute('#settings-form', 'aria-busy'), 'true');
    // A submit that reaches the closed form all the same saves nothing.
    await page.evaluate(() => document.querySelector('#settings-form').requestSubmit());
    await page.locator('#settings-status', {hasText: 'Загружаем сохранённые настройки'}).waitFor();
    await screenshot(page, 'settings-loading', {fullPage: false});
    held.release();

    await page.locator('#ai-provider:enabled').waitFor();
    assert.equal(await save.isDisabled(), false);
    assert.equal(await page.getAttribute('#settings-form', 'aria-busy'), null);
    assert.equal(await page.inputValue('#ai-provider'), 'llama');
    assert.equal(await page.inputValue('#ai-model'), 'qwen-vl');
    assert.equal(await page.inputValue('#ai-timeout'), '300');
    assert.equal(await page.isHidden('#settings-status'), true, 'the waiting line is gone');
    assert.deepEqual(JSON.parse(fs.readFileSync(settingsFile, 'utf8')), SAVED, 'nothing was saved meanwhile');
  });

  await step('a key for another machine over plain http is warned of, and the check says so', async () => {
    await page.selectOption('#ai-provider', 'openai');
    await page.fill('#ai-api-key', 'sk-in-clear-1234');
    await page.fill('#ai-endpoint', 'https://10.0.0.5/v1');
    const warning = page.locator('#key-in-clear');
    assert.equal(await warning.isHidden(), true);
    await page.fill('#ai-endpoint', 'http://10.0.0.5/v1');
    await warning.waitFor();
    assert.equal(await warning.textContent(),
      'Адрес «http://10.0.0.5/v1» без шифрования (http): ключ будет передан по сети в открытом виде.');
    await screenshot(page, 'settings-key-in-clear');
    // Nothing answers there (this machine has no way out): the check fails and still warns.
    await page.click('#test-connection');
    await page.locator('#test-connection:enabled').waitFor();
    const status = page.locator('#settings-status[data-kind="error"]');
    assert.match(await status.locator('.status-warning').textContent(), /«http:\/\/10\.0\.0\.5\/v1» без шифрования/);
    await page.fill('#ai-endpoint', 'http://127.0.0.1:9/v1');
    await warning.waitFor({state: 'hidden'});
  });

  await step('the organisation form waits for the stored details', async () => {
    const company = {name: 'ООО «Север»', inn: '0274062111', okpo: '01234567', director_name: 'Ким А. А.',
      director_position: 'Директор', chief_accountant: 'Ли Б. Б.', accountant: ''};
    assert.equal((await callProgram(page, 'py_save_company', company)).success, true);
    const held = await holdOperation(page, 'py_get_company');
    await openSection(page, 'Организация');
    await held.asked;
    assert.equal(await page.isDisabled('#company-form button[type="submit"]'), true);
    assert.equal(await page.isDisabled('#company-name'), true);
    await page.evaluate(() => document.querySelector('#company-form').requestSubmit());
    held.release();
    await page.locator('#company-name:enabled').waitFor();
    assert.equal(await page.inputValue('#company-name'), 'ООО «Север»');
    assert.equal(await page.inputValue('#company-inn'), '0274062111');
    assert.equal(await page.inputValue('#company-okpo'), '01234567');
    const stored = await callProgram(page, 'py_get_company');
    assert.equal(stored.name, 'ООО «Север»', 'nothing was saved meanwhile');
  });

  await step('a report shows its details only once they have arrived', async () => {
    const {report_id: id} = await callProgram(page, 'py_create_report', '0007', '2024-03-05', null, 'Семинар', 100);
    const held = await holdOperation(page, 'py_get_report');
    await page.goto(program.pageUrl(`report.html?id=${id}`));
    await held.asked;
    assert.equal(await page.isHidden('#details-form'), true);
    held.release();
    await page.locator('#report-content:not([hidden])').waitFor();
    assert.equal(await page.inputValue('#report-number'), '0007');
    assert.equal(await page.inputValue('#report-purpose'), 'Семинар');
    assert.deepEqual(program.problems, []);
  });
});
