// The search across every report's receipts on the reports page, and the backup of the data
// and its restore on the settings page: the progress while each runs, the question before a
// restore, the data back as it was, and a file that is no backup refused with nothing changed.

import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {startProgram, screenshot} from './support/program.mjs';
import {steps} from './support/steps.mjs';
import {openSection, callProgram, holdOperation, plain} from './support/pages.mjs';

async function reportNumbers(page) {
  const reports = await callProgram(page, 'py_get_reports');
  return reports.map((r) => r.report_number).sort();
}

test('search across reports, backup and restore', async (t) => {
  const program = await startProgram();
  t.after(() => program.stop());
  const {page} = program;
  const step = steps(t, program);
  await page.goto(program.url);

  const reports = {};
  await step('two reports with receipts', async () => {
    for (const [number, date, receipts] of [
      ['15', '05.03.2026', [['ООО «Ромашка»', '7701234567', '0042', 1234.5], ['АО «Лента»', '7812345678', '77', 640]]],
      ['16', '12.03.2026', [['ООО «Ромашка»', '7701234567', '0043', 99.9]]],
    ]) {
      const created = await callProgram(page, 'py_create_report', number, date);
      reports[number] = created.report_id;
      for (const [supplier, inn, receiptNumber, total] of receipts) {
        const added = await callProgram(page, 'py_add_manual_receipt', created.report_id, {
          supplier_name: supplier, inn, receipt_number: receiptNumber, receipt_date: '01.03.2026',
          total_amount: total});
        assert.equal(added.success, true, JSON.stringify(added));
      }
    }
    await page.reload();
  });

  await step('typing a piece of a seller lists its receipts in every report, the latest first', async () => {
    await page.fill('#receipt-search-text', 'ромаш');
    await page.locator('#receipt-search-body tr').nth(1).waitFor();
    const rows = await page.locator('#receipt-search-body tr').evaluateAll(
      (trs) => trs.map((tr) => [...tr.cells].map((td) => td.textContent)));
    assert.deepEqual(plain(rows.map((r) => [r[0], r[2], r[5]])),
      [['№ 16 от 12.03.2026', '0043', '99,90'], ['№ 15 от 05.03.2026', '0042', '1 234,50']]);
    assert.match(await page.textContent('#receipt-search-status'), /Найдено чеков: 2/);
    await screenshot(page, 'receipt-search-found');
  });

  await step('a sum typed with its groups finds that total; a miss says so', async () => {
    await page.fill('#receipt-search-text', '1 234,50');
    await page.press('#receipt-search-text', 'Enter');
    await page.waitForFunction(() => document.querySelectorAll('#receipt-search-body tr').length === 1);
    assert.equal(await page.textContent('#receipt-search-body tr td:nth-child(3)'), '0042');
    await page.fill('#receipt-search-text', 'Пятёрочка');
    await page.press('#receipt-search-text', 'Enter');
    await page.waitForFunction(() => /не найдено/.test(document.querySelector('#receipt-search-status').textContent));
    assert.equal(await page.locator('#receipt-search-table').isHidden(), true);
    await screenshot(page, 'receipt-search-none');
  });

  await step('a found receipt leads to its report', async () => {
    await page.fill('#receipt-search-text', 'лента');
    await page.press('#receipt-search-text', 'Enter');
    await page.locator('#receipt-search-body tr').first().waitFor();
    await page.click('#receipt-search-body a');
    await page.waitForURL(new RegExp(`report\\.html\\?id=${reports['15']}`));
  });

  let backupName = '';
  await step('"Резервная копия" shows its progress and saves one ZIP into the downloads', async () => {
    await openSection(page, 'Настройки ИИ');
    await page.locator('#backup-choice option').first().waitFor({state: 'attached'});
    const held = await holdOperation(page, 'py_backup');
    await page.click('#backup-make');
    await held.asked;
    await page.locator('#backup-progress:not([hidden])').waitFor();
    assert.equal(await page.isDisabled('#backup-restore'), true);
    await screenshot(page, 'backup-in-progress');
    held.release();
    await page.locator('#backup-status[data-kind="success"]').waitFor();
    const saved = fs.readdirSync(program.localPath(program.downloads)).filter((n) => /^Резервная_копия_\d{8}_\d{6}\.zip$/.test(n));
    assert.equal(saved.length, 1);
    backupName = saved[0];
    assert.match(await page.textContent('#backup-status'), new RegExp(backupName));
    assert.equal(await page.locator('#backup-progress').isHidden(), true);
    await screenshot(page, 'backup-saved');
  });

  await step('after a change, the restore asks first and brings the data back', async () => {
    await callProgram(page, 'py_delete_report', reports['16']);
    await callProgram(page, 'py_create_report', '17', '20.03.2026');
    assert.deepEqual(await reportNumbers(page), ['15', '17']);

    const value = await page.locator('#backup-choice option', {hasText: backupName}).getAttribute('value');
    assert.equal(program.path.basename(value), backupName);
    await page.selectOption('#backup-choice', value);
    await page.click('#backup-restore');
    const question = page.locator('dialog[open]');
    await question.waitFor();
    assert.match(await question.textContent(), /будут заменены данными копии/);
    await screenshot(page, 'restore-question');
    // "Отмена" changes nothing.
    await question.locator('button', {hasText: 'Отмена'}).click();
    assert.deepEqual(await reportNumbers(page), ['15', '17']);

    await page.click('#backup-restore');
    await page.locator('dialog[open] button', {hasText: 'Восстановить'}).click();
    await page.locator('#backup-status[data-kind="success"]').waitFor({timeout: 60_000});
    assert.deepEqual(await reportNumbers(page), ['15', '16']);
    const kept = fs.readdirSync(program.localPath(program.downloads)).filter((n) => n.startsWith('Резервная_копия_до_восстановления_'));
    assert.equal(kept.length, 1);
    assert.match(await page.textContent('#backup-status'), new RegExp(kept[0]));
    await screenshot(page, 'restore-done');
  });

  await step('a file that is no backup is refused and nothing changes', async () => {
    // Named as the program names it, written where that is here.
    const foreign = program.path.join(program.downloads, 'акт сверки.zip');
    fs.writeFileSync(program.localPath(foreign), 'PK\u0003\u0004 not really a zip');
    await page.fill('#backup-path', foreign);
    await page.click('#backup-restore');
    await page.locator('dialog[open] button', {hasText: 'Восстановить'}).click();
    await page.locator('#backup-status[data-kind="error"]').waitFor();
    assert.match(await page.textContent('#backup-status'), /не резервная копия/);
    assert.deepEqual(await reportNumbers(page), ['15', '16']);
    await screenshot(page, 'restore-refused');

    await openSection(page, 'Авансовые отчёты');
    await page.fill('#receipt-search-text', 'ромашка');
    await page.press('#receipt-search-text', 'Enter');
    await page.waitForFunction(() => document.querySelectorAll('#receipt-search-body tr').length === 2);
  });
});
