// Steps on the pages that several flows take, done the way a user does them.

import assert from 'node:assert/strict';

export async function openSection(page, label) {
  await page.getByRole('navigation', {name: 'Разделы'}).getByRole('link', {name: label}).click();
  await page.waitForLoadState('domcontentloaded');
  await page.locator('a[aria-current="page"]', {hasText: label}).waitFor();
}

// Waits until a form that edits stored data holds that data: it opens only then.
export async function formLoaded(page, form) {
  await page.locator(`${form} > fieldset:enabled`).waitFor();
}

// Points the program at the fake model through the settings page.
export async function configureModel(page, {endpoint, key, modelName}) {
  await openSection(page, 'Настройки ИИ');
  await formLoaded(page, '#settings-form');
  await page.selectOption('#ai-provider', 'openai');
  assert.match(await page.textContent('#provider-help'), /ключ API/);
  await page.fill('#ai-api-key', key);
  await page.fill('#ai-endpoint', endpoint);
  await page.fill('#ai-model', modelName);
  await page.press('#ai-model', 'Enter');
  await page.locator('#settings-status[data-kind="success"]').waitFor();
}

// Drops files onto an element as a user dragging them from a file manager would.
export async function dropFiles(page, selector, files) {
  const dataTransfer = await page.evaluateHandle((list) => {
    const transfer = new DataTransfer();
    for (const file of list) {
      const bytes = Uint8Array.from(atob(file.base64), (c) => c.charCodeAt(0));
      transfer.items.add(new File([bytes], file.name, {type: file.type}));
    }
    return transfer;
  }, files.map((f) => ({name: f.name, type: f.type, base64: Buffer.from(f.bytes).toString('base64')})));
  await page.dispatchEvent(selector, 'dragenter', {dataTransfer});
  await page.dispatchEvent(selector, 'dragover', {dataTransfer});
  await page.dispatchEvent(selector, 'drop', {dataTransfer});
}

export async function waitForQueueDone(page, timeout = 60_000) {
  await page.waitForFunction(() => [...document.querySelectorAll('#queue .queue-item')]
    .every((item) => ['stored', 'failed', 'no-receipt'].includes(item.dataset.state)), null, {timeout});
}

// The number of elements `locator` finds once it is `expected`, or after `timeout` what it is
// then: the page redraws a list after its own calls come back, a moment after what started them
// is shown as done (longer on a slow machine, or under wine).
export async function settledCount(locator, expected, timeout = 30_000) {
  const deadline = Date.now() + timeout;
  let count = await locator.count();
  while (count !== expected && Date.now() < deadline) {
    await new Promise((resolve) => setTimeout(resolve, 50));
    count = await locator.count();
  }
  return count;
}

// Asks the program itself from the page, as the page's own calls do; the operation's answer.
export function callProgram(page, name, ...args) {
  return page.evaluate(async ([op, list]) => {
    const response = await fetch(`/api/${op}`, {
      method: 'POST',
      headers: {'Content-Type': 'application/json', 'X-App-Token': sessionStorage.getItem('avans.token')},
      body: JSON.stringify(list),
    });
    return response.json();
  }, [name, args]);
}

// Holds the answers of one operation until released, as a slow program would: resolves with
// {release()} once the page has asked. Later calls of the operation go through at once.
export async function holdOperation(page, name) {
  let asked;
  const askedPromise = new Promise((resolve) => { asked = resolve; });
  let release;
  const released = new Promise((resolve) => { release = resolve; });
  await page.route(`**/api/${name}`, async (route) => {
    asked();
    await released;
    await route.continue();
  }, {times: 1});
  return {asked: askedPromise, release};
}

// Page text with the no-break spaces of formatted amounts ("1 234,50") as plain spaces.
export function plain(value) {
  if (Array.isArray(value)) return value.map(plain);
  return value === null ? null : value.replace(/[\u00a0\u202f]/g, ' ');
}

// A new report made through the reports page's dialog; the report page is open afterwards.
export async function createReport(page, {number, date = '10.03.2024'}) {
  await openSection(page, 'Авансовые отчёты');
  await page.click('#new-report');
  await page.fill('#create-number', number);
  await page.fill('#create-date', date);
  await page.press('#create-number', 'Enter');
  await page.locator('#report-content:not([hidden])').waitFor();
}
