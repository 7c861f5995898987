// The reports list under an English desktop: the first steps of an empty program, amounts and
// dates typed the Russian way whatever the browser's language, search, filters, sorting, the
// sums of what is shown, and the whole row opening its report.

import test from 'node:test';
import assert from 'node:assert/strict';
import {startProgram, screenshot} from './support/program.mjs';
import {steps} from './support/steps.mjs';
import {openSection, plain} from './support/pages.mjs';

async function callApi(page, name, ...args) {
  return page.evaluate(async ([op, list]) => {
    const {call} = await import('/js/api.js');
    return call(op, ...list);
  }, [name, args]);
}

async function shownNumbers(page) {
  return page.locator('#reports-body tr td:first-child a').allTextContents();
}

test('the reports list under an English browser', async (t) => {
  const program = await startProgram({locale: 'en-US'});
  t.after(() => program.stop());
  const {page} = program;
  const step = steps(t, program);
  await page.goto(program.url);

  await step('an empty program shows the three first steps, each marked once done', async () => {
    await page.locator('#first-steps:not([hidden])').waitFor();
    const done = () => page.locator('#first-steps li[data-done]').evaluateAll(
      (items) => items.map((item) => item.dataset.step));
    assert.deepEqual(await done(), []);
    await screenshot(page, 'reports-first-start');
    await openSection(page, 'Организация');
    await page.fill('#company-name', 'ООО «Вектор»');
    await page.press('#company-name', 'Enter');
    await page.locator('#company-status[data-kind="success"]').waitFor();
    await openSection(page, 'Авансовые отчёты');
    await page.waitForFunction(() => document.querySelector('#first-steps li[data-step="company"][data-done]'));
    assert.deepEqual(await done(), ['company']);
  });

  await step('amounts and dates are read the Russian way, wrong ones refused with a hint', async () => {
    await page.click('#new-report');
    await page.fill('#create-number', '1');
    await page.fill('#create-date', '12/18/2026');
    await page.fill('#create-advance', '5000,00');
    await page.press('#create-advance', 'Enter');
    const problem = page.locator('#create-dialog .form-status');
    await problem.waitFor();
    assert.match(await problem.textContent(), /ДД\.ММ\.ГГГГ/);
    await page.fill('#create-date', '18.12.2026');
    await page.fill('#create-advance', '5,000.00');
    await page.press('#create-advance', 'Enter');
    await page.waitForFunction(() => /копейки после запятой/.test(document.querySelector('#create-dialog .form-status').textContent));
    await page.fill('#create-advance', '5 000,50');
    await page.press('#create-advance', 'Enter');
    await page.waitForURL(/report\.html/);
    const [report] = await callApi(page, 'py_get_reports');
    assert.equal(report.advance_amount, 5000.5);
    assert.equal(report.report_date, '2026-12-18');
    assert.equal(report.report_number, '1');
  });

  await step('search, status and period filter the list; the sums follow', async () => {
    await callApi(page, 'py_create_report', '10', '2024-03-05', null, 'Командировка в Казань', 0);
    await callApi(page, 'py_create_report', '9', '2024-02-01', null, 'Канцтовары', 0);
    await page.goto(program.pageUrl('index_av.html'));
    await page.locator('#reports-body tr').nth(2).waitFor();
    assert.match(await page.textContent('#reports-shown'), /Всего отчётов: 3/);

    await page.fill('#filter-text', 'казань');
    assert.deepEqual(await shownNumbers(page), ['10']);
    assert.match(await page.textContent('#reports-shown'), /Показано 1 из 3/);
    await page.fill('#filter-text', 'нет такого');
    await page.locator('#reports-none-found:not([hidden])').waitFor();
    await page.click('#filter-reset');
    await page.waitForFunction(() => document.querySelectorAll('#reports-body tr').length === 3);

    await page.fill('#filter-from', '01.01.2024');
    await page.fill('#filter-to', '29.02.2024');
    assert.deepEqual(await shownNumbers(page), ['9']);
    await page.fill('#filter-to', '31.02.2024');
    assert.match(await page.textContent('#filter-hint'), /ДД\.ММ\.ГГГГ/);
    await page.click('#filter-reset');
    await page.waitForFunction(() => document.querySelectorAll('#reports-body tr').length === 3);
    assert.equal(plain(await page.textContent('#reports-sum')), '0,00');
  });

  await step('any column sorts, and a second click turns the order', async () => {
    await page.click('th[data-sort="number"] button');
    assert.deepEqual(await shownNumbers(page), ['1', '9', '10']);
    await page.click('th[data-sort="number"] button');
    assert.deepEqual(await shownNumbers(page), ['10', '9', '1']);
    assert.equal(await page.getAttribute('th[data-sort="number"]', 'aria-sort'), 'descending');
    await page.click('th[data-sort="date"] button');
    assert.deepEqual(await shownNumbers(page), ['9', '10', '1']);
    await screenshot(page, 'reports-sorted');
  });

  await step('each report shows its advance, what is left or overspent, and its open findings', async () => {
    await page.goto(program.pageUrl('index_av.html'));
    const first = (await callApi(page, 'py_get_reports')).find((r) => r.report_number === '1');
    await callApi(page, 'py_add_manual_receipt', first.id, {total_amount: '5311', inn: '123'});
    const {checks} = await callApi(page, 'py_check_report', first.id);
    assert.ok(checks.length > 0);
    await page.reload();
    const row = page.locator(`#reports-body tr[data-report-id="${first.id}"]`);
    await row.locator('td[data-findings]', {hasText: /^\d+$/}).waitFor();
    const cells = await row.locator('td').allTextContents();
    // number, date, employee, status, receipts, sum, advance, left or overspent, findings
    assert.deepEqual(cells.slice(5, 9).map(plain),
      ['5 311,00', '5 000,50', 'перерасход 310,50', String(checks.length)]);
    const other = page.locator('#reports-body tr', {hasText: 'Канцтовары'});
    await other.locator('td[data-findings]', {hasText: 'нет'}).waitFor();
    assert.equal(plain(await other.locator('td[data-advance]').textContent()), '—');
    await screenshot(page, 'reports-columns');
  });

  await step('a new report is proposed the next number; a number the year has is asked about', async () => {
    await callApi(page, 'py_create_report', 'АО-12', '2026-11-02', null, null, 0);
    await page.reload();
    await page.click('#new-report');
    await page.fill('#create-date', '15.12.26');  // two-digit years are taken
    await page.dispatchEvent('#create-date', 'change');
    await page.waitForFunction(() => document.querySelector('#create-number').value === 'АО-13');
    await page.fill('#create-number', 'АО-12');
    await page.press('#create-number', 'Enter');
    const question = page.locator('dialog[open] #confirm-title');
    await question.waitFor();
    assert.equal(await question.textContent(), 'Отчёт № АО-12 уже есть');
    await screenshot(page, 'reports-number-taken');
    await page.locator('dialog:has(#confirm-title) button', {hasText: 'Отмена'}).click();
    await page.waitForFunction(() => /уже есть/.test(document.querySelector('#create-dialog .form-status').textContent));
    assert.equal((await callApi(page, 'py_get_reports')).filter((r) => r.report_number === 'АО-12').length, 1);
    await page.press('#create-number', 'Enter');
    await question.waitFor();
    await page.locator('dialog:has(#confirm-title) button', {hasText: 'Создать'}).click();
    await page.waitForURL(/report\.html/);
    const made = (await callApi(page, 'py_get_reports')).filter((r) => r.report_number === 'АО-12');
    assert.deepEqual(made.map((r) => r.report_date).sort(), ['2026-11-02', '2026-12-15']);
  });

  await step('the whole row opens its report', async () => {
    await page.goto(program.pageUrl('index_av.html'));
    await page.locator('#reports-body tr', {hasText: 'Канцтовары'}).locator('td').nth(3).click();
    await page.waitForURL(/report\.html\?id=[0-9a-f]{32}$/);
  });
});
