// The bookkeeping entry and the sums accepted for the books, through the pages of the real
// program: the organisation's accounts are saved on its page, a receipt is accepted in part and
// another refused on the receipt form, the report page shows the reported, accepted and not
// accepted sums with the entry and what is left unposted, and the register of documents is
// saved beside the other exports and read back by another program.

import test from 'node:test';
import assert from 'node:assert/strict';
import {startProgram, screenshot} from './support/program.mjs';
import {steps} from './support/steps.mjs';
import {callProgram, formLoaded, openSection, plain} from './support/pages.mjs';
import {readCells} from './support/workbook.mjs';

const editor = (page) => page.locator('#receipt-editor');
const row = (page, text) => page.locator('#receipts-body > tr', {hasText: text});
const squeezed = async (page, selector) => plain(await page.textContent(selector)).replace(/\s+/g, ' ');

test('receipts are accepted in part, posted to accounts and listed in the register', async (t) => {
  const program = await startProgram();
  t.after(() => program.stop());
  const {page} = program;
  const step = steps(t, program);
  let reportId = '';

  await page.goto(program.url);
  await step('the organisation names its credit account and leaves the default debit empty', async () => {
    await openSection(page, 'Организация');
    await formLoaded(page, '#company-form');
    assert.equal(await page.getAttribute('#company-credit-account', 'placeholder'), '71.01');
    await page.fill('#company-name', 'ООО «Ромашка»');
    await page.fill('#company-credit-account', '71.01');
    await page.press('#company-credit-account', 'Enter');
    await page.locator('#company-status[data-kind="success"]').waitFor();
    await screenshot(page, 'company-accounts');
    const company = await callProgram(page, 'py_get_company');
    assert.equal(company.credit_account, '71.01');
    assert.equal(company.default_debit_account, '');
  });

  await step('a report of four receipts, one of them without an account', async () => {
    ({report_id: reportId} = await callProgram(page, 'py_create_report', '7/2024', '2024-03-05', null,
      'Хозяйственные расходы', 300));
    const receipts = [
      {supplier_name: 'ООО «Бумага»', receipt_number: '101', receipt_date: '01.03.2024', total_amount: 100, debit_account: '26'},
      {supplier_name: 'Кафе «Обед»', receipt_number: '102', receipt_date: '02.03.2024', total_amount: 80, debit_account: '26'},
      {supplier_name: 'ООО «Доставка»', receipt_number: '103', receipt_date: '03.03.2024', total_amount: 30, debit_account: '44'},
      {supplier_name: 'Такси', receipt_number: '104', receipt_date: '04.03.2024', total_amount: 25},
    ];
    for (const receipt of receipts) {
      assert.equal((await callProgram(page, 'py_add_manual_receipt', reportId, receipt)).success, true);
    }
    await page.goto(program.pageUrl(`report.html?id=${reportId}`));
    await row(page, 'Такси').waitFor();
    assert.match(await squeezed(page, '#totals'), /Принято к учёту235,00 ₽Не принято0,00 ₽/);
    assert.match(await squeezed(page, '#entry-unposted'), /Не разнесено по счетам: 25,00 ₽/);
  });

  await step('the lunch is accepted in part and the taxi refused on the receipt form', async () => {
    await row(page, 'Обед').click();
    await editor(page).waitFor();
    assert.equal(await page.isChecked('input[name="accept"][value="full"]'), true);
    assert.equal(await page.isDisabled('#edit-accepted'), true);
    await page.check('input[name="accept"][value="partial"]');
    await page.fill('#edit-accepted', '90');
    await page.press('#edit-accepted', 'Enter');
    assert.match(await editor(page).locator('.form-status').textContent(), /не может быть больше итога чека/);
    await page.fill('#edit-accepted', '50');
    await page.fill('#edit-vat', '8,33');
    await screenshot(page, 'receipt-accepted-in-part', {fullPage: false});
    await page.press('#edit-accepted', 'Enter');
    await editor(page).waitFor({state: 'hidden'});
    await row(page, 'принято 50,00').waitFor();

    await row(page, 'Такси').click();
    await editor(page).waitFor();
    await page.check('input[name="accept"][value="none"]');
    await page.press('#edit-total', 'Enter');
    await editor(page).waitFor({state: 'hidden'});
    await row(page, 'не принят').waitFor();

    const stored = (await callProgram(page, 'py_get_report', reportId)).data.receipts;
    assert.deepEqual(stored.map((r) => [r.accepted_amount, r.vat_amount]),
      [[null, null], [50, 8.33], [null, null], [0, null]]);
  });

  await step('the page shows the sums and the entry the form prints', async () => {
    await page.locator('#entry', {hasText: 'Кт 71.01'}).waitFor();
    assert.match(await squeezed(page, '#totals'),
      /Итого по чекам235,00 ₽ · 4 шт\..*Принято к учёту180,00 ₽Не принято55,00 ₽/);
    assert.equal(await squeezed(page, '#entry'), 'Дт 26150,00 ₽Дт 4430,00 ₽Кт 71.01180,00 ₽');
    assert.equal(await page.isHidden('#entry-unposted'), true);
    await screenshot(page, 'report-entry');
  });

  await step('the register is saved beside the other exports and read by another program', async () => {
    await page.click('#export-register');
    await page.locator('#register-status[data-kind="success"]').waitFor();
    const saved = (await page.textContent('#register-status')).replace('Реестр документов сохранён: ', '');
    assert.equal(program.path.dirname(saved), program.downloads);
    assert.match(program.path.basename(saved), /^Реестр_документов_7_2024_\d{8}_\d{4}\.xlsx$/);
    const {title, cells} = readCells(program.localPath(saved), ['A1', 'D2', 'E3', 'I3', 'J3', 'K3', 'L3', 'M3', 'J5', 'L5', 'A6']);
    assert.equal(title, 'Реестр документов');
    assert.deepEqual(cells, {A1: 'Номер отчёта', D2: 'Кассовый чек', E3: '102', I3: 80, J3: 50, K3: 8.33,
      L3: '26', M3: '71.01', J5: 0, L5: null, A6: null});
    assert.equal(await page.isVisible('#register-open'), true);
  });
});
