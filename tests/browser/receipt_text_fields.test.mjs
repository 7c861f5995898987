// The receipt form keeps its text fields as text: numbers with leading zeros (an ИНН of
// regions 01–09, receipt and document numbers), an account with a point and names made of
// digits show as stored, stay as stored when the form is saved for another change, and are
// saved as typed when edited.

import test from 'node:test';
import assert from 'node:assert/strict';
import {startProgram, screenshot} from './support/program.mjs';
import {steps} from './support/steps.mjs';
import {callProgram} from './support/pages.mjs';

const RECEIPT = {
  receipt_date: '05.03.2024', receipt_number: '0147', supplier_name: '007', inn: '0274062111',
  total_amount: 500, debit_account: '71.01', document_number: '0005',
  items: [{name: '0001', quantity: 2, unit: '00', price: 250, amount: 500}],
};
const TEXT_FIELDS = {
  '#edit-number': 'receipt_number', '#edit-supplier': 'supplier_name', '#edit-inn': 'inn',
  '#edit-debit': 'debit_account', '#edit-document': 'document_number',
};

test('the receipt form keeps numbers with leading zeros as they are', async (t) => {
  const program = await startProgram();
  t.after(() => program.stop());
  const {page} = program;
  const step = steps(t, program);
  const editor = page.locator('#receipt-editor');

  await page.goto(program.url);
  await page.locator('#reports-empty').waitFor();
  const reportId = (await callProgram(page, 'py_create_report', '1', '2024-03-05', null, null, 0)).report_id;
  const added = await callProgram(page, 'py_add_manual_receipt', reportId, RECEIPT);
  assert.equal(added.success, true, JSON.stringify(added));
  const storedReceipt = async () => (await callProgram(page, 'py_get_report', reportId)).data.receipts[0];
  const first = await storedReceipt();
  for (const key of Object.values(TEXT_FIELDS)) assert.equal(first[key], RECEIPT[key], key);

  const openForm = async () => {
    await page.locator('#receipts-body > tr').first().click();
    await editor.waitFor();
  };
  const save = async () => {
    await page.click('#editor-form button[type="submit"]');
    await editor.waitFor({state: 'hidden'});
  };

  await step('every text field shows what is stored', async () => {
    await page.goto(program.pageUrl(`report.html?id=${reportId}`));
    await page.locator('#report-content:not([hidden])').waitFor();
    assert.equal(await page.textContent('#receipts-body > tr td:nth-child(5)'), '0274062111');
    await openForm();
    for (const [field, key] of Object.entries(TEXT_FIELDS)) {
      assert.equal(await page.inputValue(field), RECEIPT[key], key);
    }
    const line = editor.locator('#edit-items tr').first().locator('input');
    assert.deepEqual(await line.evaluateAll((inputs) => inputs.map((i) => i.value)),
      ['0001', '2', '00', '250,00', '500,00']);
    await screenshot(page, 'receipt-leading-zeros', {fullPage: false});
  });

  await step('a save of another field leaves them as stored', async () => {
    await page.fill('#edit-total', '500,5');
    await page.fill('#edit-date', '06.03.2024');
    await save();
    const after = await storedReceipt();
    assert.equal(after.total_amount, 500.5);
    for (const key of [...Object.values(TEXT_FIELDS)]) assert.equal(after[key], RECEIPT[key], key);
    assert.equal(after.items[0].name, '0001');
    assert.equal(after.items[0].unit, '00');
  });

  await step('an edited field is saved as typed', async () => {
    await openForm();
    await page.click('#edit-number');
    await page.keyboard.press('End');
    await page.keyboard.type('8');
    await page.fill('#edit-inn', '0101234567');
    await page.fill('#edit-debit', '26.10');
    await editor.locator('#edit-items tr input[data-field="name"]').first().fill('0002');
    await save();
    const after = await storedReceipt();
    assert.equal(after.receipt_number, '01478');
    assert.equal(after.inn, '0101234567');
    assert.equal(after.debit_account, '26.10');
    assert.equal(after.document_number, '0005');
    assert.equal(after.items[0].name, '0002');
    assert.equal(after.items[0].unit, '00');

    await openForm();
    assert.equal(await page.inputValue('#edit-number'), '01478');
    assert.equal(await page.inputValue('#edit-debit'), '26.10');
    await page.keyboard.press('Escape');
    assert.deepEqual(program.problems, []);
  });
});
