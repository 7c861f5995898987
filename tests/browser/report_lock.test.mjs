// An approved report is locked, through the pages of the real program: once its status is set
// to "Утверждён", the page shows why with "Вернуть в работу" and offers no control that adds,
// deletes or recounts receipts; its receipt opens for viewing only; the program itself refuses
// a change asked for past the page. "Вернуть в работу" asks first and, agreed, opens the report
// for changes again.

import test from 'node:test';
import assert from 'node:assert/strict';
import {startProgram, screenshot} from './support/program.mjs';
import {steps} from './support/steps.mjs';
import {callProgram, plain} from './support/pages.mjs';

const editor = (page) => page.locator('#receipt-editor');
const rows = (page) => page.locator('#receipts-body > tr');

test('an approved report keeps its receipts until it is returned to work', async (t) => {
  const program = await startProgram();
  t.after(() => program.stop());
  const {page} = program;
  const step = steps(t, program);
  let reportId;
  let receiptId;

  await page.goto(program.url);
  await step('a report with one receipt is approved on its page', async () => {
    ({report_id: reportId} = await callProgram(page, 'py_create_report', '12', '2026-12-01', null, 'Командировка', 1000));
    const added = await callProgram(page, 'py_add_manual_receipt', reportId,
      {supplier_name: 'ООО «Лента»', receipt_number: '118', receipt_date: '01.12.2026', total_amount: '640,00'});
    assert.equal(added.success, true, JSON.stringify(added));
    receiptId = added.receipt.id;
    await page.goto(program.pageUrl(`report.html?id=${reportId}`));
    await page.locator('#report-content:not([hidden])').waitFor();
    assert.equal(await page.locator('#report-lock').isHidden(), true);
    assert.equal(await rows(page).getByRole('button', {name: /^Удалить чек/}).count(), 1);

    await page.selectOption('#report-status-field', 'approved');
    await page.click('#details-form [type="submit"]');
    await page.locator('#report-lock:not([hidden])').waitFor();
  });

  await step('the locked page says why and offers no control that changes a receipt', async () => {
    assert.equal(plain(await page.textContent('#report-lock-text')),
      'Отчёт утверждён: его чеки и реквизиты не меняются.');
    for (const selector of ['#dropzone', '#manual-receipt']) {
      assert.equal(await page.locator(selector).isVisible(), false, `${selector} is still shown`);
    }
    assert.equal(await rows(page).getByRole('button', {name: /^Удалить чек/}).isVisible(), false);
    assert.equal(await rows(page).count(), 1);
    for (const field of ['#report-number', '#report-date', '#report-advance', '#report-notes']) {
      assert.equal(await page.locator(field).isDisabled(), true, `${field} can still be typed in`);
    }
    assert.equal(await page.locator('#report-status-field').isDisabled(), false);
    await screenshot(page, 'report-locked');
  });

  await step('its receipt opens for viewing only', async () => {
    await rows(page).first().click();
    await editor(page).waitFor();
    assert.equal(await page.textContent('#editor-title'), 'Чек — только просмотр');
    assert.match(await page.textContent('#editor-lock-note'), /верните отчёт в работу/);
    assert.equal(await editor(page).getByRole('button', {name: 'Сохранить'}).isVisible(), false);
    assert.equal(await editor(page).getByRole('button', {name: 'Добавить позицию'}).isVisible(), false);
    assert.equal(await page.locator('#edit-total').getAttribute('readonly'), '');
    // Enter in a field saves nothing: the form says why instead.
    await page.press('#edit-total', 'Enter');
    await editor(page).locator('.form-status:not([hidden])').waitFor();
    assert.match(await editor(page).locator('.form-status').textContent(), /утверждён/);
    await screenshot(page, 'receipt-read-only', {fullPage: false});
    await page.keyboard.press('Escape');
    await editor(page).waitFor({state: 'hidden'});
  });

  await step('the program refuses a change asked for past the page, and nothing changes', async () => {
    for (const [name, ...args] of [
      ['py_update_receipt', receiptId, {total_amount: '641,00'}],
      ['py_delete_receipt', receiptId],
      ['py_add_manual_receipt', reportId, {total_amount: '5'}],
      ['py_update_report', reportId, {notes: 'исправлено'}],
    ]) {
      const answer = await callProgram(page, name, ...args);
      assert.equal(answer.success, false, name);
      assert.match(answer.error, /Вернуть в работу/, name);
    }
    const {data} = await callProgram(page, 'py_get_report', reportId);
    assert.equal(data.receipts.length, 1);
    assert.equal(data.receipts[0].total_amount, 640);
    assert.equal(data.total_amount, 640);
    assert.equal(data.notes, null);
  });

  await step('"Вернуть в работу" asks first; declined, the report stays locked', async () => {
    await page.getByRole('button', {name: 'Вернуть в работу'}).click();
    const question = page.getByRole('dialog', {name: 'Вернуть отчёт в работу?'});
    await question.waitFor();
    await screenshot(page, 'report-reopen-question', {fullPage: false});
    await question.getByRole('button', {name: 'Отмена'}).click();
    await question.waitFor({state: 'detached'});
    assert.equal(await page.locator('#report-lock').isVisible(), true);
    assert.equal((await callProgram(page, 'py_get_report', reportId)).data.status, 'approved');
  });

  await step('agreed, the report is a draft again and its receipt is corrected', async () => {
    await page.getByRole('button', {name: 'Вернуть в работу'}).click();
    await page.getByRole('dialog', {name: 'Вернуть отчёт в работу?'})
      .getByRole('button', {name: 'Вернуть в работу'}).click();
    await page.locator('#report-lock').waitFor({state: 'hidden'});
    assert.equal(await page.inputValue('#report-status-field'), 'draft');
    assert.equal(await page.locator('#dropzone').isVisible(), true);
    assert.equal(await page.locator('#report-number').isDisabled(), false);
    assert.match(await page.textContent('#report-status'), /возвращён в работу/);

    await rows(page).first().click();
    await editor(page).waitFor();
    assert.equal(await page.textContent('#editor-title'), 'Чек');
    await page.fill('#edit-total', '641,00');
    await page.press('#edit-total', 'Enter');
    await editor(page).waitFor({state: 'hidden'});
    await page.locator('#receipts-status[data-kind="success"]').waitFor();
    assert.equal((await callProgram(page, 'py_get_report', reportId)).data.total_amount, 641);
    assert.deepEqual(program.problems, []);
  });
});
