// An accountant's day through the pages of the real program: the model is configured, the
// organisation and two employees are entered, a report is created, three receipt pictures are
// dropped at once (one answered without a receipt), a receipt is deleted, the details are
// edited, both exports run (the page shows where the program saved each workbook and opens it
// or its folder through the desktop, without a second copy of its own), and the saved
// workbooks are read back with openpyxl.
//
// One program serves the whole day, but every step prepares what it starts from through the
// program's own operations (a report of its own, the employees it expects) and opens its page
// afresh, so a failing step leaves the others to show what they check.

import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {startProgram, screenshot} from './support/program.mjs';
import {startFakeModel} from './support/fake_model.mjs';
import {fakeOpener} from './support/fake_opener.mjs';
import {receiptPng} from './support/images.mjs';
import {readCells} from './support/workbook.mjs';
import {callProgram, configureModel, dropFiles, formLoaded, openSection, plain, settledCount,
  waitForQueueDone} from './support/pages.mjs';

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

// A settings file from an earlier version, with a key the pages do not know.
const OLD_SETTINGS = {ai_provider: 'lmstudio', ai_model: 'старая-модель', ui_theme: 'светлая'};
const KEY = 'sk-test-4f9a';
const IVANOV = {full_name: 'Иванов Иван Иванович', position: 'Инженер', personnel_number: '20'};

test('an accountant keeps a report from the first receipt to the exported form', async (t) => {
  const model = await startFakeModel();
  t.after(() => model.close());
  model.answer(ROMASHKA, {reply: ROMASHKA_REPLY});
  // Slow enough for the page to show the seconds it has been waiting.
  model.answer(UNREADABLE, {reply: UNREADABLE_REPLY, delayMs: 3000});
  model.answer(PETROV, {reply: PETROV_REPLY});

  const opener = fakeOpener();
  t.after(() => opener.remove());
  const settingsFile = (dir) => path.join(dir, 'ai_settings.json');
  const program = await startProgram({
    prepare: (dir) => fs.writeFileSync(settingsFile(dir), JSON.stringify(OLD_SETTINGS)),
    pathDirs: [opener.dir],
  });
  t.after(() => program.stop());
  const {page} = program;
  const downloads = [];
  page.on('download', (download) => downloads.push(download.suggestedFilename()));
  const exported = new Set();  // every workbook a step saw the program save

  // Each step runs whatever happened to the steps before it; the program's console is printed
  // once if any failed.
  let failures = 0;
  t.after(() => {
    if (!failures) return;
    console.log(`--- the program's folder: ${program.programDir} ---`);
    console.log(`--- the program's console ---\n${program.output()}`);
  });
  const step = (name, body) => t.test(name, async (st) => {
    try {
      await body(st);
    } catch (error) {
      failures += 1;
      program.failed = true;
      throw error;
    }
  });

  const call = async (name, ...args) => {
    const answer = await callProgram(page, name, ...args);
    assert.notEqual(answer?.success, false, `${name}: ${JSON.stringify(answer)}`);
    return answer;
  };
  // The list page loaded anew (from elsewhere: a change of the address's hash alone would not
  // load it again).
  const home = async () => {
    await page.goto('about:blank');
    await page.goto(program.url);
    await page.waitForFunction(() => sessionStorage.getItem('avans.token'));
  };
  // No reports and no employees but the ones given; the model answers this test's pictures.
  const freshStore = async (employees = []) => {
    await home();
    for (const report of await call('py_get_reports')) await call('py_delete_report', report.id);
    for (const employee of await call('py_get_employees')) await call('py_delete_employee', employee.id);
    const ids = [];
    for (const employee of employees) ids.push((await call('py_add_employee', employee)).id);
    return ids;
  };
  const modelConfigured = () => call('py_save_settings', {
    ...OLD_SETTINGS, ai_provider: 'openai', ai_endpoint: model.endpoint, ai_api_key: KEY,
    ai_model: 'gpt-4o-mini'});
  // Report 12/2024 of Ivanov, with the receipts read from the pictures given, open on its page.
  const reportOpen = async (pictures, {status} = {}) => {
    const [ivanov] = await freshStore([IVANOV]);
    await modelConfigured();
    const {report_id: id} = await call('py_create_report', '12/2024', '2024-03-05', ivanov,
      'Командировка в Казань', 5000);
    for (const [name, bytes] of pictures) {
      await call('py_add_receipt_to_report', id, bytes.toString('base64'), name);
    }
    if (status) await call('py_update_report', id, {status});
    await page.goto(new URL(`report.html?id=${id}`, program.url).href);
    await page.locator('#report-content:not([hidden])').waitFor();
    return id;
  };
  const bothReceipts = [['romashka.png', ROMASHKA], ['petrov.PNG', PETROV]];
  const petrovOnly = [['petrov.PNG', PETROV]];

  await step('the launch token leaves the address bar for the session', async () => {
    await freshStore();
    await page.goto('about:blank');
    await page.goto(program.url);
    assert.equal(new URL(page.url()).hash, '');
    const stored = await page.evaluate(() => sessionStorage.getItem('avans.token'));
    assert.equal(stored, new URL(program.url).hash.replace('#token=', ''));
    await page.locator('#reports-empty').waitFor();
  });

  await step('AI settings are saved over the file, keeping what the page does not show', async () => {
    fs.writeFileSync(settingsFile(program.programDir), JSON.stringify(OLD_SETTINGS));
    await home();
    await openSection(page, 'Настройки ИИ');
    await formLoaded(page, '#settings-form');
    assert.equal(await page.inputValue('#ai-provider'), 'lmstudio');
    assert.match(await page.textContent('#provider-help'), /LM Studio/);
    await configureModel(page, {endpoint: model.endpoint, key: KEY, modelName: 'gpt-4o-mini'});
    const saved = JSON.parse(fs.readFileSync(settingsFile(program.programDir), 'utf8'));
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
    assert.equal(await page.inputValue('#ai-api-key'), KEY);
    await page.click('#toggle-key');
    await screenshot(page, 'settings');
  });

  const company = {
    '#company-name': 'ООО «Вектор»', '#company-inn': '7704567896', '#company-okpo': '12345678',
    '#company-director-position': 'Генеральный директор', '#company-director-name': 'Соколов А. В.',
    '#company-chief-accountant': 'Орлова Е. М.', '#company-accountant': 'Зайцева Н. И.',
  };
  await step('the organisation is saved and read back', async () => {
    await home();
    await openSection(page, 'Организация');
    await formLoaded(page, '#company-form');
    for (const [field, value] of Object.entries(company)) await page.fill(field, value);
    await page.press('#company-accountant', 'Enter');
    await page.locator('#company-status[data-kind="success"]').waitFor();
    await page.reload();
    await formLoaded(page, '#company-form');
    for (const [field, value] of Object.entries(company)) assert.equal(await page.inputValue(field), value);
    await screenshot(page, 'company');
  });

  await step('employees are added, edited and removed', async () => {
    await freshStore();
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
    await freshStore([IVANOV]);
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
    await reportOpen([]);
    await page.click('#export-template');
    await page.locator('#export-status[data-kind="error"]').waitFor();
    assert.match(await page.textContent('#export-status'), /Нет чеков для экспорта/);
  });

  await step('three pictures dropped at once go through the queue one by one', async () => {
    await reportOpen([]);
    const asked = model.requests.length;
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

    const requests = model.requests.slice(asked);
    assert.equal(requests.length, 3);
    for (const request of requests) {
      assert.equal(request.headers.authorization, `Bearer ${KEY}`);
      assert.equal(request.body.model, 'gpt-4o-mini');
    }
    assert.equal(await settledCount(page.locator('#receipts-body > tr'), 2), 2);
  });

  await step('the receipts and both totals are shown', async () => {
    await reportOpen(bothReceipts);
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
    await reportOpen(bothReceipts);
    const row = page.locator('#receipts-body > tr', {hasText: 'ООО «Ромашка»'});
    await row.getByRole('button', {name: /Удалить/}).click();
    const confirm = page.locator('dialog[open]');
    assert.match(plain(await confirm.textContent()), /ООО «Ромашка» № 0042 от 04\.03\.2024 на 1 234,50 ₽/);
    await confirm.getByRole('button', {name: 'Удалить'}).click();
    await row.waitFor({state: 'detached'});
    assert.equal(await page.locator('#receipts-body > tr').count(), 1);
    // The row goes at once; the totals come with the report read again.
    await page.locator('#totals', {hasText: '1 шт.'}).waitFor();
    assert.match(plain(await page.textContent('#totals')), /Итого по чекам2 000,00 ₽ · 1 шт\./);
  });

  await step('the details are saved and kept', async () => {
    await reportOpen(petrovOnly);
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
    const id = await reportOpen(petrovOnly);
    // Another client overwrites the running total; the page must notice on its next read.
    await call('py_update_report', id, {total_amount: 1.5});
    await page.reload();
    await page.locator('#totals-warning:not([hidden])').waitFor();
    assert.match(plain(await page.textContent('#totals-warning')), /1,50 ₽.*2 000,00 ₽/s);
    await page.click('#recount');
    await page.locator('#totals-warning').waitFor({state: 'hidden'});
    assert.match(plain(await page.textContent('#totals')), /Итого по чекам2 000,00 ₽ · 1 шт\./);
  });

  // The АО-1 form, saved by the button on the open report; where the page says it is.
  const exportTemplate = async () => {
    await page.click('#export-template');
    await page.locator('#export-status[data-kind="success"]').waitFor();
    const saved = /сохранена: (.+)$/.exec(await page.textContent('#export-status'))[1];
    exported.add(saved);
    return saved;
  };

  await step('the АО-1 form is saved once in Downloads, and the desktop opens it or its folder', async () => {
    await reportOpen(petrovOnly, {status: 'submitted'});
    const runs = opener.runs().length;
    const saved = await exportTemplate();
    assert.equal(program.path.dirname(saved), program.downloads);
    assert.match(program.path.basename(saved), /^АО-1_12_2024_\d{8}_\d{4,6}\.xlsx$/);
    const open = page.locator('#export-open');
    await open.getByRole('button', {name: 'Открыть файл'}).click();
    assert.deepEqual((await opener.waitForRuns(runs + 1)).at(-1), [saved]);
    await open.getByRole('button', {name: 'Открыть папку'}).click();
    assert.deepEqual((await opener.waitForRuns(runs + 2)).at(-1), [program.downloads]);
    const {cells} = readCells(program.localPath(saved), ['AJ11', 'A63', 'Y63', 'A64']);
    assert.equal(cells.AJ11, 2000);  // the approved sum: the total accepted, not the advance
    assert.equal(cells.A63, 1);
    assert.equal(cells.Y63, 2000);
    assert.equal(cells.A64, null);
  });

  await step('the reverse side is saved and its place is shown', async () => {
    await reportOpen(petrovOnly, {status: 'submitted'});
    await exportTemplate();
    const runs = opener.runs().length;
    await page.click('#export-reverse');
    await page.locator('#reverse-status[data-kind="success"]').waitFor();
    const shown = (await page.textContent('#reverse-status')).replace('Оборотная сторона сохранена: ', '');
    exported.add(shown);
    // The message of the first export stays beside it.
    assert.match(await page.textContent('#export-status'), /^Форма АО-1 «АО-1_12_2024_/);
    assert.equal(program.path.dirname(shown), program.downloads);
    assert.match(program.path.basename(shown), /^Авансовый_отчет_12_2024_\d{8}\.xlsx$/);
    const {title, cells} = readCells(program.localPath(shown), ['D4', 'E4', 'D5', 'E5']);
    assert.equal(title, 'Авансовый отчет АО-1');
    assert.deepEqual(cells, {D4: 'Товары/услуги', E4: 2000, D5: 'Итого', E5: 2000});
    await page.locator('#reverse-open').getByRole('button', {name: 'Открыть файл'}).click();
    assert.deepEqual((await opener.waitForRuns(runs + 1)).at(-1), [shown]);
    await screenshot(page, 'report-exported');
  });

  await step('the list shows the report, and a stray report is deleted by name', async () => {
    await reportOpen(petrovOnly, {status: 'submitted'});
    await openSection(page, 'Авансовые отчёты');
    const row = page.locator('#reports-body tr', {hasText: '12/2024'});
    await row.waitFor();
    assert.deepEqual(plain(await row.locator('td').allTextContents()).slice(0, 6),
      ['12/2024Командировка в Казань', '05.03.2024', 'Иванов Иван Иванович', 'Сдан на проверку', '1', '2 000,00']);

    await page.click('#new-report');
    await page.fill('#create-number', 'Ошибочный');
    await page.press('#create-number', 'Enter');
    await page.waitForURL(/report\.html/);
    await openSection(page, 'Авансовые отчёты');
    await page.locator('#reports-body tr', {hasText: 'Ошибочный'}).waitFor();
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
    // The exports ran long before: the page never offered a copy of its own, and Downloads
    // holds the workbooks the program said it saved, once each.
    assert.deepEqual(downloads, []);
    const downloaded = fs.readdirSync(program.localPath(program.downloads));
    assert.deepEqual(downloaded.map((name) => program.path.join(program.downloads, name)).sort(),
      [...exported].sort());
    assert.ok(exported.size >= 2, 'both exports ran');
    assert.deepEqual(program.problems, []);
    assert.equal(await program.stop(), 0);
  });
});
