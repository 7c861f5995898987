// The report from the keyboard and at the window's own size (1200×850): the focus starts at the
// drop zone, a skip link and the key "1" reach the first receipt, "?" lists the shortcuts, a
// deletion hands the focus to the next row; dates and ИНН never wrap inside their digits, in
// the receipts and in the reports list; a field's focus ring stands out at 3:1 at least; a
// modal dims the page behind it.

import test from 'node:test';
import assert from 'node:assert/strict';
import {startProgram, screenshot} from './support/program.mjs';
import {steps} from './support/steps.mjs';
import {callProgram, openSection} from './support/pages.mjs';

// Long texts beside the numbers, so the columns are squeezed as a real report squeezes them.
const RECEIPTS = [
  {receipt_date: '02.12.2026', receipt_number: '000123456789', supplier_name:
    'Общество с ограниченной ответственностью «Торговый дом Северо-Западный регион»', inn: '7704123450',
  total_amount: 1234567.89},
  {receipt_date: '03.12.2026', receipt_number: '2', supplier_name: 'ИП Петров Пётр Петрович, кафе «Обед»',
    inn: '500100732259', total_amount: 450},
  {receipt_date: '04.12.2026', receipt_number: '3', supplier_name: 'АЗС', inn: '7707083893', total_amount: 99},
];

// The contrast ratio of two sRGB colours given as "rgb(r, g, b)".
function contrast(a, b) {
  const luminance = (text) => {
    const [r, g, bl] = text.match(/\d+(\.\d+)?/g).slice(0, 3).map(Number).map((c) => {
      const s = c / 255;
      return s <= 0.03928 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * bl;
  };
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
}

// How many lines the text of each matching cell takes.
const lineCounts = (page, selector) => page.locator(selector).evaluateAll((cells) => cells.map((cell) => {
  const range = document.createRange();
  range.selectNodeContents(cell);
  return new Set([...range.getClientRects()].map((r) => Math.round(r.top))).size;
}));

test('the report from the keyboard and at the window size', async (t) => {
  const program = await startProgram();
  t.after(() => program.stop());
  const {page} = program;
  const step = steps(t, program);
  await page.goto(program.url);
  let reportId;
  const focused = () => page.evaluate(() => document.activeElement.id || document.activeElement.dataset.receiptId || '');
  const rowIds = () => page.locator('#receipts-body > tr').evaluateAll((rows) => rows.map((r) => r.dataset.receiptId));

  await step('an opened report puts the focus on the drop zone', async () => {
    await openSection(page, 'Авансовые отчёты');
    reportId = (await callProgram(page, 'py_create_report', 'АО-2026/12/0001-длинный-номер', '2026-12-15')).report_id;
    for (const receipt of RECEIPTS) {
      assert.equal((await callProgram(page, 'py_add_manual_receipt', reportId, receipt)).success, true);
    }
    await page.goto(program.pageUrl(`report.html?id=${reportId}`));
    await page.locator('#receipts-body > tr').nth(2).waitFor();
    await page.waitForFunction(() => document.activeElement?.id === 'receipt-files');
  });

  await step('the skip link and the key 1 reach the first receipt', async () => {
    const [first] = await rowIds();
    // The skip link is the page's first stop of Tab, before the sections and the details.
    const firstStop = await page.evaluate(() => [...document.querySelectorAll(
      'a[href], button, input, select, textarea, [tabindex]')]
      .find((node) => node.tabIndex >= 0 && !node.disabled && node.getClientRects().length > 0).id);
    assert.equal(firstStop, 'skip-to-receipts');
    await page.focus('#skip-to-receipts');
    await screenshot(page, 'keyboard-skip-link', {fullPage: false});
    await page.keyboard.press('Enter');
    assert.equal(await focused(), first);
    await page.evaluate(() => document.activeElement.blur());
    await page.keyboard.press('1');
    assert.equal(await focused(), first);
  });

  await step('"?" lists the shortcuts in a panel over a dimmed page', async () => {
    await page.keyboard.press('?');
    const panel = page.locator('#shortcuts-dialog');
    await panel.waitFor();
    const keys = await panel.locator('dt').allTextContents();
    for (const key of ['?', '1', 'Delete', 'Esc']) assert.ok(keys.includes(key), keys.join(' '));
    const backdrop = await panel.evaluate((d) => getComputedStyle(d, '::backdrop').backgroundColor);
    const alpha = Number((backdrop.match(/rgba\(.*,\s*([\d.]+)\)/) || [])[1] ?? 0);
    assert.ok(alpha >= 0.5, backdrop);
    await screenshot(page, 'keyboard-shortcuts', {fullPage: false});
    await page.keyboard.press('Escape');
    await panel.waitFor({state: 'hidden'});
  });

  await step('a deletion from the keyboard hands the focus to the next row', async () => {
    const [, second, third] = await rowIds();
    await page.locator(`#receipts-body > tr[data-receipt-id="${second}"]`).focus();
    await page.keyboard.press('Delete');
    await page.locator('dialog[open]').getByRole('button', {name: 'Удалить'}).click();
    await page.waitForFunction((id) => !document.querySelector(`tr[data-receipt-id="${id}"]`), second);
    await page.waitForFunction((id) => document.activeElement?.dataset.receiptId === id, third);
    // The last one gone, the focus goes back to the row before it.
    await page.keyboard.press('Delete');
    await page.locator('dialog[open]').getByRole('button', {name: 'Удалить'}).click();
    const [first] = await rowIds();
    await page.waitForFunction((id) => document.activeElement?.dataset.receiptId === id, first);
  });

  await step('dates and ИНН never wrap inside their digits, at 1200×850', async () => {
    for (const receipt of RECEIPTS.slice(1)) {
      await callProgram(page, 'py_add_manual_receipt', reportId, receipt);
    }
    await page.reload();
    await page.locator('#receipts-body > tr').nth(2).waitFor();
    assert.deepEqual(page.viewportSize(), {width: 1200, height: 850});
    for (const column of [2, 5]) {
      const lines = await lineCounts(page, `#receipts-body > tr > td:nth-child(${column})`);
      assert.deepEqual(lines, [1, 1, 1], `column ${column}`);
    }
    await screenshot(page, 'keyboard-receipts-table');
    await openSection(page, 'Авансовые отчёты');
    await page.locator('#reports-body > tr').first().waitFor();
    assert.deepEqual(await lineCounts(page, '#reports-body > tr > td:nth-child(2)'), [1]);
    await screenshot(page, 'keyboard-reports-list');
  });

  await step('a field focused from the keyboard has a ring of 3:1 at least', async () => {
    await page.goto(program.pageUrl(`report.html?id=${reportId}`));
    await page.locator('#report-number').focus();
    const ring = await page.evaluate(() => {
      const field = document.querySelector('#report-number');
      const shadow = getComputedStyle(field).boxShadow;
      const card = getComputedStyle(field.closest('.card')).backgroundColor;
      return {shadow, card, focusVisible: field.matches(':focus-visible')};
    });
    assert.equal(ring.focusVisible, true);
    const colour = ring.shadow.match(/rgba?\([^)]*\)/)[0];
    assert.ok(!/rgba\([^)]*,\s*0?\.\d+\)/.test(colour), `the ring is see-through: ${colour}`);
    assert.ok(contrast(colour, ring.card) >= 3, `${colour} on ${ring.card}`);
    await screenshot(page, 'keyboard-focus-ring', {fullPage: false});
  });
});
