// The first start offers the way of reading receipts plainly: "Без ИИ" works at once, needs no
// key and sends nothing out; a model needs a key or a server of one's own. Nothing shows OpenAI
// as chosen with a key to find, and choosing "Без ИИ" keeps every other setting as it was.

import test from 'node:test';
import assert from 'node:assert/strict';
import {startProgram, screenshot} from './support/program.mjs';
import {steps} from './support/steps.mjs';
import {callProgram, formLoaded, openSection} from './support/pages.mjs';

test('the first start offers the choice of how receipts are read', async (t) => {
  const program = await startProgram();
  t.after(() => program.stop());
  const {page} = program;
  const step = steps(t, program);
  await page.goto(program.url);
  let defaults;

  await step('the reports page offers "Без ИИ" at once and a model with a key or a server', async () => {
    await page.locator('#first-steps:not([hidden])').waitFor();
    defaults = await callProgram(page, 'py_get_settings');
    const settings = page.locator('#first-steps li[data-step="settings"]');
    await settings.locator('#reading-choice:not([hidden])').waitFor();
    const words = await settings.textContent();
    assert.match(words, /«Без ИИ» работает сразу: ключ не нужен/);
    assert.match(words, /нужен ключ сервиса \(OpenAI, GigaChat\) или адрес своего сервера/);
    assert.equal(await settings.getAttribute('data-done'), null);
    await screenshot(page, 'first-start-choice');
  });

  await step('the settings page shows nothing as chosen until the user chooses', async () => {
    await openSection(page, 'Настройки ИИ');
    await formLoaded(page, '#settings-form');
    assert.equal(await page.inputValue('#ai-provider'), '');
    assert.match(await page.textContent('#reading-choice'), /Выберите, как читать чеки/);
    assert.equal(await page.isHidden('#ai-api-key'), true);
    const options = await page.locator('#ai-provider option:not([disabled])').allTextContents();
    assert.match(options[0], /^Без ИИ/);
    await screenshot(page, 'first-start-settings');
    await page.click('#settings-form button[type="submit"]');
    await page.locator('#settings-status[data-kind="error"]', {hasText: 'Выберите, как читать чеки.'}).waitFor();
  });

  await step('"Без ИИ" is chosen in one click and the rest of the settings stay', async () => {
    await openSection(page, 'Авансовые отчёты');
    await page.click('#choose-offline');
    await page.locator('#reports-status[data-kind="success"]').waitFor();
    await page.locator('#first-steps li[data-step="settings"][data-done]').waitFor();
    assert.match(await page.textContent('#reading-chosen'), /Чеки читаются без ИИ, на этом компьютере/);
    const saved = await callProgram(page, 'py_get_settings');
    assert.deepEqual(saved, {...defaults, ai_provider: 'offline'});
    await screenshot(page, 'first-start-chosen');
    await openSection(page, 'Настройки ИИ');
    await formLoaded(page, '#settings-form');
    assert.equal(await page.inputValue('#ai-provider'), 'offline');
    assert.equal(await page.isHidden('#reading-choice'), true);
  });
});
