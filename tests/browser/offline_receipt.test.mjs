// Reading receipts without any AI service: the provider chosen on the settings page, then a
// printed receipt photographed and a picture without any receipt dropped into a report. No
// model runs anywhere; the receipt is read by OCR inside the program.

import test from 'node:test';
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {startProgram, screenshot} from './support/program.mjs';
import {steps} from './support/steps.mjs';
import {dropFiles, formLoaded, openSection, plain, waitForQueueDone} from './support/pages.mjs';

const FONT = '/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf';
const LINES = [
  'ООО "Ромашка"', 'ИНН 7707083893', 'КАССОВЫЙ ЧЕК', 'Хлеб белый', '  2 x 45.00 = 90.00',
  'Молоко', '  1 x 89.90 = 89.90', 'ИТОГ =179.90', '05.03.2024 14:30', 'ФД: 12345',
].join('\n');

// Pictures made with ImageMagick: the receipt turned a little and blurred as a phone takes
// it, and a landscape with no writing in it.
function pictures() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'avans-offline-'));
  try {
    const receipt = path.join(dir, 'receipt.jpg');
    execFileSync('convert', ['-background', 'white', '-fill', 'black', '-font', FONT,
      '-pointsize', '36', `label:${LINES}`, '-bordercolor', 'white', '-border', '60',
      '-background', 'gray40', '-rotate', '3', '-blur', '0x1', '-quality', '85', receipt]);
    const landscape = path.join(dir, 'landscape.jpg');
    execFileSync('convert', ['-size', '1200x900', 'gradient:skyblue-white', '-fill',
      'forestgreen', '-draw', 'polygon 0,600 400,420 800,560 1200,400 1200,900 0,900',
      '-quality', '85', landscape]);
    return {receipt: fs.readFileSync(receipt), landscape: fs.readFileSync(landscape)};
  } finally {
    fs.rmSync(dir, {recursive: true, force: true});
  }
}

test('a receipt is read on this machine without any AI service', async (t) => {
  const {receipt, landscape} = pictures();
  const program = await startProgram();
  t.after(() => program.stop());
  const {page} = program;
  const step = steps(t, program);

  await page.goto(program.url);

  await step('the settings page offers reading without AI', async () => {
    await openSection(page, 'Настройки ИИ');
    await formLoaded(page, '#settings-form');
    await page.selectOption('#ai-provider', {label: 'Без ИИ — на этом компьютере, без ключа (QR-код и текст чека)'});
    assert.match(await page.textContent('#provider-help'), /не нужны/);
    await page.click('#settings-form button[type="submit"]');
    await page.locator('#settings-status[data-kind="success"]').waitFor();
    const saved = JSON.parse(fs.readFileSync(path.join(program.programDir, 'ai_settings.json'), 'utf8'));
    assert.equal(saved.ai_provider, 'offline');
    await screenshot(page, 'settings-offline');
  });

  await step('a receipt photo is stored and a landscape is shown as no receipt', async () => {
    await openSection(page, 'Авансовые отчёты');
    await page.click('#new-report');
    await page.fill('#create-number', '1');
    await page.press('#create-number', 'Enter');
    await page.waitForURL(/report\.html/);
    await page.locator('#report-content:not([hidden])').waitFor();

    await dropFiles(page, '#dropzone', [
      {name: 'чек.jpg', type: 'image/jpeg', bytes: receipt},
      {name: 'лето.jpg', type: 'image/jpeg', bytes: landscape},
    ]);
    await waitForQueueDone(page);
    const items = page.locator('#queue .queue-item');
    assert.deepEqual(await items.evaluateAll((nodes) => nodes.map((n) => n.dataset.state)),
      ['stored', 'no-receipt']);
    assert.match(await items.nth(1).locator('.queue-state').textContent(), /^Чек на фото не распознан/);
    assert.equal(await items.nth(1).locator('summary').textContent(), 'Показать распознанный текст');

    const rows = page.locator('#receipts-body > tr:not(.items-row)');
    assert.equal(await rows.count(), 1);
    const cells = plain(await rows.first().locator('td').allTextContents());
    assert.deepEqual(cells.slice(1, 6), ['05.03.2024', '12345', 'ООО "Ромашка"', '7707083893', '179,90']);
    await screenshot(page, 'report-offline');
  });

  await step('closing the window ends the program', async () => {
    assert.deepEqual(program.problems, []);
    assert.equal(await program.stop(), 0);
  });
});
