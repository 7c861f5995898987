// An accountant's whole day through the pages of the real program: the model is configured,
// the organisation and two employees are entered, a report is created, three receipt
// pictures are dropped at once (one answered without a receipt), a receipt is deleted, the
// details are edited, both exports run (the page shows where the program saved each workbook
// and opens it or its folder through the desktop, without a second copy of its own), and the
// saved workbooks are read back with openpyxl.

import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {startProgram, screenshot} from './support/program.mjs';
import {startFakeModel} from './support/fake_model.mjs';
import {fakeOpener} from './support/fake_opener.mjs';
import {receiptPng} from './support/images.mjs';
import {readCells} from './support/workbook.mjs';
import {steps} from './support/steps.mjs';
import {configureModel, dropFiles, formLoaded, openSection, plain, waitForQueueDone} from
  './support/pages.mjs';

const ROMASHKA = receiptPng([230, 220, 200]);
const UNREADABLE = receiptPng([200, 210, 230]);
const PETROV = receiptPng([210, 230, 205]);

const ROMASHKA_REPLY = [
  'Вот данные чека:',
  '```json',
  JSON.stringify({
    supplier_name: 'ООО «Ромашка»',
    inn: '77-01 234567',
    receipt_number: '0042',
    receipt_date: '04.03.2024',
    total_amount: 1234.5,
    items: [
      {name: 'Бумага А4', quantity: 2, unit: 'пач', price: 417.25, amount: 834.5},
      {name: 'Картридж', quantity: 1, unit: 'шт', price: 400, amount: 400},
    ],
  }, null, 2),
  '```',
].join('\n');
const UNREADABLE_REPLY = 'На изображении не видно кассового чека: пришлите, пожалуйста, фото получше.';
const PETROV_REPLY = JSON.stringify({
  supplier_name: 'ИП Петров П. П.',
  inn: '500100732259',
  receipt_number: '17',
  receipt_date: '05.03.2024',
  total_amount: 2000,
});

test('an accountant keeps a report from the first receipt to the exported form', async (t) => {
  const model = await startFakeModel();
  t.after(() => model.close());
  model.answer(ROMASHKA, {reply: ROMASHKA_REPLY});
  // Slow enough for the page to show the seconds it has been waiting.
  model.answer(UNREADABLE, {reply: UNREADABLE_REPLY, delayMs: 3000});
  model.answer(PETROV, {reply: PETROV_REPLY});

  const opener = fakeOpener();
  t.after(() => opener.remove());
  const program = await startProgram({
    // A settings file from an earlier version, with a key the pages do not know.
    prepare: (dir) => fs.writeFileSync(path.join(dir, 'ai_settings.json'),
      JSON.stringify({ai_provider: 'lmstudio', ai_model: 'старая-модель', ui_theme: 'светлая'})),
    pathDirs: [opener.dir],
  });
  t.after(() => program.stop());
  const {page} = program;
  const step = steps(t, program);
  const downloads = [];
  page.on('download', (download) => downloads.push(download.suggestedFilename()));

  await page.goto(program.url);
  await step('the launch token leaves the address bar for the session', async () => {
    assert.equal(new URL(page.url()).hash, '');
    const stored = await page.evaluate(() => sessionStorage.getItem('avans.token'));
    assert.equal(stored, new URL(program.url).hash.replace('#token=', ''));
    await page.locator('#reports-empty').waitFor();
  });

  await step('AI settings are saved over the file, keeping what the page does not show', async () => {
    await openSection(page, 'Настройки ИИ');
    await formLoaded(page, '#settings-form');
    assert.equal(await page.inputValue('#ai-provider'), 'lmstudio');
    assert.match(await page.textContent('#provider-help'), /LM Studio/);
    await configureModel(page, {endpoint: model.endpoint, key: 'sk-test-4f9a', modelName: 'gpt-4o-mini'});
    const saved = JSON.parse(fs.readFileSync(path.join(program.programDir, 'ai_settings.json'), 'utf8'));
    assert.equal(saved.ai_provider, 'openai');
    assert.equal(saved.ai_endpoint, model.endpoint);
    assert.equal(saved.ai_model, 'gpt-4o-mini');
    assert.equal(saved.ui_theme, 'светлая');
    await page.reload();
    await formLoaded(page, '#settings-form');
    assert.equal(await page.inputValue('#ai-model'), 'gpt-4o-mini');
    assert.equal(await page.getAttribute('#ai-api-key', 'type'), 'password');
    await page.click('#toggle-key');
    assert.equal(await page.getAttribute('#ai-api-key', 'type'), 'text');
    assert.equal(await page.inputValue('#ai-api-key'), 'sk-test-4f9a');
    await page.click('#toggle-key');
    await screenshot(page, 'settings');
  });

  const company = {
    '#company-name': 'ООО «Вектор»', '#company-inn': '7704567896', '#company-okpo': '12345678',
    '#company-director-position': 'Генеральный директор', '#company-director-name': 'Соколов А. В.',
    '#company-chief-accountant': 'Орлова Е. М.', '#company-accountant': 'Зайцева Н. И.',
  };
  await step('the organisation is saved and read back', async () => {
    await openSection(page, 'Организация');
    for (const [field, value] of Object.entries(company)) await page.fill(field, value);
    await page.press('#company-accountant', 'Enter');
    await page.locator('#company-status[data-kind="success"]').waitFor();
    await page.reload();
    await formLoaded(page, '#company-form');
    for (const [field, value] of Object.entries(company)) assert.equal(await page.inputValue(field), value);
    await screenshot(page, 'company');
  });

  await step('employees are added, edited and removed', async () => {
    await openSection(page, 'Сотрудники');
    const add = async (name, position) => {
      await page.click('#add-employee');
      await page.fill('#employee-name', name);
      await page.fill('#employee-position', position);
      await page.fill('#employee-personnel', String(name.length));
      await page.press('#employee-personnel', 'Enter');
      await page.locator('#employees-body tr', {hasText: name}).waitFor();
    };
    await add('Иванов Иван Иванович', 'Инженер');
    await add('Петрова Анна Сергеевна', 'Бухгалтер');
    // Escape closes the dialog and adds nobody.
    await page.click('#add-employee');
    await page.fill('#employee-name', 'Лишний Сотрудник');
    await page.keyboard.press('Escape');
    await page.locator('#employee-dialog').waitFor({state: 'hidden'});
    assert.equal(await page.locator('#employees-body tr').count(), 2);

    const petrova = page.locator('#employees-body tr', {hasText: 'Петрова'});
    await petrova.getByRole('button', {name: /Изменить/}).click();
    assert.equal(await page.inputValue('#employee-name'), 'Петрова Анна Сергеевна');
    await page.fill('#employee-position', 'Ведущий бухгалтер');
    await page.click('#employee-form button[type="submit"]');
    await page.locator('#employees-body tr', {hasText: 'Ведущий бухгалтер'}).waitFor();
    await screenshot(page, 'employees');

    await petrova.getByRole('button', {name: /Удалить/}).click();
    const confirm = page.locator('dialog[open]');
    assert.match(await confirm.textContent(), /Петрова Анна Сергеевна/);
    await confirm.getByRole('button', {name: 'Удалить'}).click();
    await petrova.waitFor({state: 'detached'});
    assert.deepEqual(await page.locator('#employees-body td:first-child').allTextContents(),
      ['Иванов Иван Иванович']);
  });

  await step('a report is created for an employee of the directory', async () => {
    await openSection(page, 'Авансовые отчёты');
    await page.click('#new-report');
    await page.fill('#create-number', '12/2024');
    await page.fill('#create-date', '05.03.2024');
    const options = await page.locator('#create-employee option').allTextContents();
    assert.deepEqual(options, ['— не выбрано —', 'Иванов Иван Иванович, Инженер']);
    await page.selectOption('#create-employee', {label: 'Иванов Иван Иванович, Инженер'});
    await page.fill('#create-purpose', 'Командировка в Казань');
    await page.fill('#create-advance', '5000');
    await screenshot(page, 'report-create');
    await page.press('#create-advance', 'Enter');
    await page.waitForURL(/report\.html\?id=[0-9a-f]{32}$/);
    await page.locator('#report-content:not([hidden])').waitFor();
    assert.equal(await page.textContent('#report-title'), 'Авансовый отчёт № 12/2024 от 05.03.2024');
    assert.equal(await page.inputValue('#report-purpose'), 'Командировка в Казань');
    assert.equal(await page.inputValue('#report-advance'), '5000,00');
  });

  await step('a report without receipts cannot be exported yet', async () => {
    await page.click('#export-template');
    await page.locator('#export-status[data-kind="error"]').waitFor();
    assert.match(await page.textContent('#export-status'), /Нет чеков для экспорта/);
  });

  await step('three pictures dropped at once go through the queue one by one', async () => {
    await dropFiles(page, '#dropzone', [
      {name: 'romashka.png', type: 'image/png', bytes: ROMASHKA},
      {name: 'smazano.png', type: 'image/png', bytes: UNREADABLE},
      {name: 'petrov.PNG', type: 'image/png', bytes: PETROV},
    ]);
    const items = page.locator('#queue .queue-item');
    assert.equal(await items.count(), 3);
    const waiting = items.nth(1).locator('.queue-state', {hasText: /Ожидание ответа модели… \d+ с/});
    await waiting.waitFor();
    // The first receipt is in the report while the second is still with the model.
    await page.locator('#receipts-body > tr', {hasText: 'ООО «Ромашка»'}).waitFor();
    assert.equal(await items.nth(2).getAttribute('data-state'), 'queued');
    await waitForQueueDone(page);
    assert.deepEqual(
      await items.evaluateAll((nodes) => nodes.map((n) => n.dataset.state)),
      ['stored', 'no-receipt', 'stored']);
    assert.equal(await page.locator('#queue canvas.thumb').count(), 3, 'a drawn thumbnail per picture');

    await items.nth(1).locator('summary').click();
    assert.equal(await items.nth(1).locator('pre').textContent(), UNREADABLE_REPLY);

    assert.equal(model.requests.length, 3);
    for (const request of model.requests) {
      assert.equal(request.headers.authorization, 'Bearer sk-test-4f9a');
      assert.equal(request.body.model, 'gpt-4o-mini');
    }
  });

  await step('the receipts and both totals are shown', async () => {
    const rows = page.locator('#receipts-body > tr');
    assert.equal(await rows.count(), 2);
    const cells = plain(await rows.first().locator('td').allTextContents());
    assert.deepEqual(cells.slice(0, 6), ['1', '04.03.2024', '0042', 'ООО «Ромашка»', '7701234567', '1 234,50']);
    // The number of the taxpayer fails its check digits: the row says so.
    assert.match(cells[6], /^ИНН: .*7701234567/);
    assert.match(plain(await page.textContent('#checks-summary')), /1 предупреждение по 1 чеку/);
    assert.match(plain(await page.textContent('#totals')), /Итого по чекам3 234,50 ₽ · 2 шт\./);
    assert.equal(await page.isHidden('#totals-warning'), true);
    await screenshot(page, 'report');

    await rows.first().getByRole('button', {name: /Открыть/}).click();
    const editor = page.locator('#receipt-editor');
    await editor.waitFor();
    const line = editor.locator('#edit-items tr').first().locator('input');
    assert.deepEqual(await line.evaluateAll((inputs) => inputs.map((i) => i.value)),
      ['Бумага А4', '2', 'пач', '417,25', '834,50']);
    assert.match(await editor.locator('#editor-checks').textContent(), /ИНН/);
    await page.keyboard.press('Escape');
    await editor.waitFor({state: 'hidden'});
  });

  await step('a receipt is deleted after a confirmation that names it', async () => {
    const row = page.locator('#receipts-body > tr', {hasText: 'ООО «Ромашка»'});
    await row.getByRole('button', {name: /Удалить/}).click();
    const confirm = page.locator('dialog[open]');
    assert.match(plain(await confirm.textContent()), /ООО «Ромашка» № 0042 от 04\.03\.2024 на 1 234,50 ₽/);
    await confirm.getByRole('button', {name: 'Удалить'}).click();
    await row.waitFor({state: 'detached'});
    assert.equal(await page.locator('#receipts-body > tr').count(), 1);
    assert.match(plain(await page.textContent('#totals')), /Итого по чекам2 000,00 ₽ · 1 шт\./);
  });

  await step('the details are saved and kept', async () => {
    await page.selectOption('#report-status-field', 'submitted');
    await page.fill('#report-notes', 'Сдано в бухгалтерию');
    await page.click('#details-form button[type="submit"]');
    await page.locator('#details-status[data-kind="success"]').waitFor();
    await page.reload();
    await page.locator('#report-content:not([hidden])').waitFor();
    assert.equal(await page.inputValue('#report-status-field'), 'submitted');
    assert.equal(await page.inputValue('#report-notes'), 'Сдано в бухгалтерию');
    assert.equal(await page.inputValue('#report-number'), '12/2024');
  });

  await step('a running total that drifted from the receipts is flagged and can be mended', async () => {
    const id = new URL(page.url()).searchParams.get('id');
    // Another client overwrites the running total; the page must notice on its next read.
    await page.evaluate(async (reportId) => {
      await fetch('/api/py_update_report', {
        method: 'POST',
        headers: {'Content-Type': 'application/json', 'X-App-Token': sessionStorage.getItem('avans.token')},
        body: JSON.stringify([reportId, {total_amount: 1.5}]),
      });
    }, id);
    await page.reload();
    await page.locator('#totals-warning:not([hidden])').waitFor();
    assert.match(plain(await page.textContent('#totals-warning')), /1,50 ₽.*2 000,00 ₽/s);
    await page.click('#recount');
    await page.locator('#totals-warning').waitFor({state: 'hidden'});
    assert.match(plain(await page.textContent('#totals')), /Итого по чекам2 000,00 ₽ · 1 шт\./);
  });

  await step('the АО-1 form is saved once in Downloads, and the desktop opens it or its folder', async () => {
    await page.click('#export-template');
    await page.locator('#export-status[data-kind="success"]').waitFor();
    const saved = /сохранена: (.+)$/.exec(await page.textContent('#export-status'))[1];
    assert.equal(path.dirname(saved), program.downloads);
    assert.match(path.basename(saved), /^АО-1_12_2024_\d{8}_\d{4,6}\.xlsx$/);
    const open = page.locator('#export-open');
    await open.getByRole('button', {name: 'Открыть файл'}).click();
    assert.deepEqual((await opener.waitForRuns(1)).at(-1), [saved]);
    await open.getByRole('button', {name: 'Открыть папку'}).click();
    assert.deepEqual((await opener.waitForRuns(2)).at(-1), [program.downloads]);
    const {cells} = readCells(saved, ['AJ11', 'A63', 'Y63', 'A64']);
    assert.equal(cells.AJ11, 2000);  // the approved sum: the total spent, not the advance
    assert.equal(cells.A63, 1);
    assert.equal(cells.Y63, 2000);
    assert.equal(cells.A64, null);
  });

  await step('the reverse side is saved and its place is shown', async () => {
    await page.click('#export-reverse');
    await page.locator('#reverse-status[data-kind="success"]').waitFor();
    const shown = (await page.textContent('#reverse-status')).replace('Оборотная сторона сохранена: ', '');
    // The message of the first export stays beside it.
    assert.match(await page.textContent('#export-status'), /^Форма АО-1 «АО-1_12_2024_/);
    assert.equal(path.dirname(shown), program.downloads);
    assert.match(path.basename(shown), /^Авансовый_отчет_12_2024_\d{8}\.xlsx$/);
    const {title, cells} = readCells(shown, ['D4', 'E4', 'D5', 'E5']);
    assert.equal(title, 'Авансовый отчет АО-1');
    assert.deepEqual(cells, {D4: 'Товары/услуги', E4: 2000, D5: 'Итого', E5: 2000});
    await page.locator('#reverse-open').getByRole('button', {name: 'Открыть файл'}).click();
    assert.deepEqual((await opener.waitForRuns(3)).at(-1), [shown]);
    await screenshot(page, 'report-exported');
  });

  await step('the list shows the report, and a stray report is deleted by name', async () => {
    await openSection(page, 'Авансовые отчёты');
    const row = page.locator('#reports-body tr', {hasText: '12/2024'});
    assert.deepEqual(plain(await row.locator('td').allTextContents()).slice(0, 6),
      ['12/2024Командировка в Казань', '05.03.2024', 'Иванов Иван Иванович', 'Сдан на проверку', '1', '2 000,00']);

    await page.click('#new-report');
    await page.fill('#create-number', 'Ошибочный');
    await page.press('#create-number', 'Enter');
    await page.waitForURL(/report\.html/);
    await openSection(page, 'Авансовые отчёты');
    // Newest first.
    assert.deepEqual(await page.locator('#reports-body td:first-child a').allTextContents(),
      ['Ошибочный', '12/2024']);
    await screenshot(page, 'reports');

    const stray = page.locator('#reports-body tr', {hasText: 'Ошибочный'});
    await stray.getByRole('button', {name: /Удалить/}).click();
    assert.match(await page.locator('dialog[open]').textContent(), /№ Ошибочный от \d\d\.\d\d\.\d{4}/);
    await page.keyboard.press('Escape');
    await page.locator('dialog[open]').waitFor({state: 'detached'});
    assert.equal(await stray.count(), 1, 'Escape keeps the report');
    await stray.getByRole('button', {name: /Удалить/}).click();
    await page.locator('dialog[open]').getByRole('button', {name: 'Удалить'}).click();
    await stray.waitFor({state: 'detached'});
    assert.deepEqual(await page.locator('#reports-body td:first-child a').allTextContents(), ['12/2024']);
  });

  await step('closing the window ends the program', async () => {
    // Both exports ran long before: the page never offered a copy of its own.
    assert.deepEqual(downloads, []);
    assert.equal(fs.readdirSync(program.downloads).length, 2);
    assert.deepEqual(program.problems, []);
    assert.equal(await program.stop(), 0);
  });
});
