// The receipt form of the review: the photo on the left, the receipt's fields and item lines
// on the right, the program's findings on it above them. The same form serves a stored
// receipt (only the fields the user changed are saved) and a receipt typed by hand (with a
// photo that may be attached). Enter saves; Escape closes, asking first when a change would be
// lost; every value goes in as text.

import {el, clear, byId} from './dom.js';
import {confirmDialog, formDialog} from './dialog.js';
import {duplicateLink} from './duplicate_link.js';
import {formatMoney} from './format.js';
import {PhotoView} from './photo_view.js';
import {blobFromBase64, readAsBase64} from './file_base64.js';
import {ITEM_FIELDS, TEXT_FIELDS, formFromReceipt, inputText, itemsFromRows, itemsSum,
  receiptChanges} from './review.js';
import {readAmount} from './amounts.js';
import {ReceiptHistoryView} from './receipt_history_view.js';
import {lockReceiptForm} from './report_lock.js';

// The form's own fields besides the item lines.
const AMOUNT_KEYS = [...TEXT_FIELDS, 'total_amount', 'accepted_amount', 'vat_amount'];

const ITEM_LABELS = {name: 'Наименование', quantity: 'Количество', unit: 'Единица', price: 'Цена',
  amount: 'Сумма'};
const NUMERIC = new Set(['quantity', 'price', 'amount']);

// The field to start in when the program found something about it.
const FIELD_OF_KIND = {total_missing: 'total_amount', items_mismatch: 'total_amount',
  inn_invalid: 'inn', date_out_of_range: 'receipt_date', duplicate: 'receipt_number',
  fiscal_mismatch: 'total_amount'};

// The form's values with every field empty and one empty item line, as a new receipt opens.
function emptyFormValues() {
  const values = {};
  for (const key of AMOUNT_KEYS) values[key] = '';
  values.accept = 'full';
  values.items = [Object.fromEntries(ITEM_FIELDS.map((field) => [field, '']))];
  return values;
}

export class ReceiptEditor {
  constructor() {
    this.dialog = byId('receipt-editor');
    this.form = byId('editor-form');
    this.items = byId('edit-items');
    this.sum = byId('items-sum');
    this.photo = new PhotoView(byId('editor-photo'));
    this.attach = byId('editor-attach');
    this.fileInput = byId('editor-photo-file');
    this.fileName = byId('editor-photo-name');
    this.file = null;
    this.session = 0;
    this.history = new ReceiptHistoryView(byId('editor-history'));
    byId('add-item').addEventListener('click', () => this.addItemRow({}, true));
    for (const radio of this.form.querySelectorAll('input[name="accept"]')) {
      radio.addEventListener('change', () => {
        this.showAccept();
        if (radio.value === 'partial' && radio.checked) this.form.elements.accepted_amount.focus();
      });
    }
    this.form.addEventListener('input', () => this.showSum());
    this.fileInput.addEventListener('change', () => {
      const [file] = this.fileInput.files;
      this.fileInput.value = '';
      if (!file) return;
      if (this.attachPhoto) this.attachToStored(file);
      else this.attachFile(file);
    });
    this.attachPhoto = null;
    this.changed = () => false;
    // A link out of the form (a duplicate in another report) asks first, as closing does.
    byId('editor-checks').addEventListener('click', async (event) => {
      const link = event.target.closest('a[href]');
      if (!link || event.defaultPrevented) return;
      event.preventDefault();
      if (await this.mayDiscard()) location.href = link.href;
    });
  }

  // True when nothing typed would be lost, or the user chose to lose it.
  async mayDiscard() {
    if (!this.changed()) return true;
    return confirmDialog({
      title: 'Закрыть без сохранения?',
      message: 'В чеке есть несохранённые изменения. Если закрыть форму, они пропадут.',
      confirmLabel: 'Закрыть без сохранения',
    });
  }

  // Asks the open form to close, as Escape does: the user is asked first when something changed.
  requestClose() {
    if (this.dialog.open) this.dialog.dispatchEvent(new Event('cancel', {cancelable: true}));
  }

  // Opens the form. `receipt` is the stored record, or null for a receipt typed by hand;
  // `loadImage()` fetches the stored photo's envelope; `file` is a picture to attach to a new
  // receipt; `prefill` the fields a failed reading still read, for a new receipt;
  // `attachPhoto(file)` keeps a photo for a stored receipt that has none; `links` ({reportId,
  // onOpenHere}) make the duplicate warnings links; `save(data)` stores and resolves with the
  // stored receipt; `loadHistory()` fetches the receipt's history envelope; `locked`, when not
  // empty, says why the receipt is shown for viewing only. Resolves with the receipt after a
  // save, or null when the form was closed without one.
  async open({receipt = null, checks = [], loadImage = null, file = null, prefill = null,
    attachPhoto = null, links = null, save, loadHistory = null, locked = ''}) {
    this.session += 1;
    const manual = receipt === null;
    byId('editor-title').textContent = manual ? 'Новый чек' : locked ? 'Чек — только просмотр' : 'Чек';
    this.links = links;
    this.fillChecks(checks);
    const texts = formFromReceipt(receipt || prefill || {});
    for (const key of AMOUNT_KEYS) this.form.elements[key].value = texts[key];
    this.form.elements.accept.value = texts.accept;
    this.showAccept();
    clear(this.items);
    for (const row of texts.items) this.addItemRow(row);
    if (texts.items.length === 0) this.addItemRow({});
    // What was read for a new receipt is the user's to keep: it is sent as typed.
    const before = manual && prefill ? emptyFormValues() : this.values();
    const shown = this.values();
    this.changed = () => JSON.stringify(this.values()) !== JSON.stringify(shown) ||
      this.file !== file;
    this.showSum();
    lockReceiptForm(this.dialog, locked);
    if (loadHistory) this.history.show(loadHistory);
    else this.history.hide();

    this.file = null;
    this.attachPhoto = manual ? null : attachPhoto;
    this.loadImage = loadImage;
    this.attach.hidden = !manual;
    this.fileName.hidden = true;
    if (file) this.attachFile(file);
    else if (loadImage) this.loadPhoto(loadImage);
    else this.photo.showNone('Фото нет');

    let saved = null;
    const opened = formDialog(this.dialog, {
      confirmClose: () => this.mayDiscard(),
      onSubmit: async () => {
        if (locked) throw new Error(locked);
        const data = receiptChanges(before, this.values());
        if (manual && !('total_amount' in data)) throw new Error('Укажите итог чека.');
        if (!manual && Object.keys(data).length === 0) throw new Error('Изменений нет.');
        if (manual && this.file) {
          data.image_base64 = await readAsBase64(this.file);
          data.file_name = this.file.name;
        }
        saved = (await save(data)) || {};
      },
    });
    this.photo.layout();
    this.focusFinding(checks);
    const done = await opened;
    this.session += 1;
    this.history.hide();
    this.changed = () => false;
    this.attachPhoto = null;
    this.photo.showNone('Фото нет');
    return done ? saved : null;
  }

  // "Прикрепить фото…" on a stored receipt: the photo is kept at once and shown.
  async attachToStored(file) {
    const session = this.session;
    const attach = this.attachPhoto;
    this.fileName.textContent = `Прикрепляется: ${file.name}…`;
    this.fileName.hidden = false;
    try {
      await attach(file);
    } catch (error) {
      if (session === this.session) this.fileName.textContent = `Фото не прикреплено: ${error.message}`;
      return;
    }
    if (session !== this.session) return;
    this.attach.hidden = true;
    this.fileName.hidden = true;
    // The kept photo, as the program made it one the page shows (a HEIC or a PDF as JPEG).
    if (this.loadImage) await this.loadPhoto(this.loadImage);
    else await this.photo.showBlob(file);
  }

  fillChecks(checks) {
    const list = byId('editor-checks');
    clear(list).append(...checks.map((check) => {
      const item = el('li', {dataset: {kind: String(check.kind)}}, String(check.message ?? check.kind));
      if (check.kind === 'fiscal_mismatch') item.append(' ', this.takeFromQrButton(check));
      const link = this.links ? duplicateLink(check, this.links) : null;
      if (link) item.append(' ', link);
      return item;
    }));
    list.hidden = checks.length === 0;
  }

  // One click writes the QR code's date and total and saves the form. A single item line that
  // stood for the whole old total (the generic line) follows the total, so the items still
  // add up.
  takeFromQrButton(check) {
    const button = el('button', {type: 'button', class: 'button small'}, 'Взять из QR-кода');
    button.addEventListener('click', () => {
      const fields = this.form.elements;
      const oldTotal = readAmount(fields.total_amount.value);
      fields.receipt_date.value = String(check.qr_date ?? '');
      fields.total_amount.value = inputText(check.qr_total, {money: true});
      const rows = [...this.items.rows];
      if (rows.length === 1) {
        const input = (field) => rows[0].querySelector(`input[data-field="${field}"]`);
        const amount = readAmount(input('amount').value);
        if (amount !== null && oldTotal !== null && Math.abs(amount - oldTotal) < 0.005) {
          input('amount').value = fields.total_amount.value;
          if (readAmount(input('quantity').value) === 1) input('price').value = fields.total_amount.value;
        }
      }
      this.showSum();
      this.form.requestSubmit();
    });
    return button;
  }

  focusFinding(checks) {
    const field = checks.map((check) => FIELD_OF_KIND[check.kind]).find(Boolean);
    if (field) this.form.elements[field].focus();
  }

  async loadPhoto(loadImage) {
    const session = this.session;
    this.photo.showLoading();
    let result;
    try {
      result = await loadImage();
    } catch (error) {
      if (session === this.session) this.photo.showNone(`Фото не загрузилось: ${error.message}`);
      return;
    }
    if (session !== this.session) return;
    if (!result || result.success !== true || typeof result.file_data !== 'string') {
      this.photo.showNone('Фото нет');
      // A stored receipt without a photo may get one.
      if (this.attachPhoto) this.attach.hidden = false;
      return;
    }
    const blob = blobFromBase64(result.file_data, String(result.mime_type || ''));
    if (session === this.session) await this.photo.showBlob(blob);
  }

  async attachFile(file) {
    this.file = file;
    this.fileName.textContent = `Прикреплено: ${file.name}`;
    this.fileName.hidden = false;
    await this.photo.showBlob(file);
  }

  addItemRow(row, focus = false) {
    const inputs = ITEM_FIELDS.map((field) => el('input', {
      dataset: {field},
      class: NUMERIC.has(field) ? 'num' : null,
      inputmode: NUMERIC.has(field) ? 'decimal' : null,
    }));
    ITEM_FIELDS.forEach((field, i) => { inputs[i].value = row[field] ?? ''; });
    const remove = el('button', {type: 'button', class: 'button small danger-text'}, '×');
    const tr = el('tr', {}, inputs.map((input) => el('td', {}, input)), el('td', {}, remove));
    remove.addEventListener('click', () => {
      tr.remove();
      this.numberItemRows();
      this.showSum();
    });
    this.items.append(tr);
    this.numberItemRows();
    if (focus) inputs[0].focus();
  }

  // The item inputs are named by their line, for readers that do not see the table.
  numberItemRows() {
    [...this.items.rows].forEach((tr, index) => {
      tr.querySelectorAll('input').forEach((input) => input.setAttribute('aria-label',
        `${ITEM_LABELS[input.dataset.field]}, позиция ${index + 1}`));
      tr.querySelector('button').setAttribute('aria-label', `Удалить позицию ${index + 1}`);
    });
  }

  values() {
    const values = {};
    for (const key of AMOUNT_KEYS) values[key] = this.form.elements[key].value;
    values.accept = this.form.elements.accept.value || 'full';
    values.items = [...this.items.rows].map((tr) => {
      const row = {};
      for (const input of tr.querySelectorAll('input')) row[input.dataset.field] = input.value;
      return row;
    });
    return values;
  }

  // The accepted sum is typed only for a receipt accepted in part; otherwise it shows what the
  // choice accepts.
  showAccept() {
    const accept = this.form.elements.accept.value || 'full';
    const field = this.form.elements.accepted_amount;
    field.disabled = accept !== 'partial';
    if (accept === 'full') field.placeholder = 'вся сумма чека';
    else if (accept === 'none') field.placeholder = '0,00 — не принят';
    else field.placeholder = '0,00';
    if (accept !== 'partial') field.value = '';
  }

  // The items' sum beside the total, so a misread total or line shows while typing.
  showSum() {
    let sum = null;
    try {
      const items = itemsFromRows(this.values().items);
      sum = items.length ? itemsSum(items) : null;
    } catch {
      sum = null;
    }
    const total = readAmount(this.form.elements.total_amount.value);
    if (sum === null) {
      this.sum.textContent = '';
      return;
    }
    const apart = Number.isFinite(total) && total !== null && Math.abs(total - sum) > 0.01;
    this.sum.textContent = `Сумма позиций: ${formatMoney(sum)} ₽` +
      (apart ? ` — не сходится с итогом ${formatMoney(total)} ₽` : '');
    this.sum.dataset.kind = apart ? 'warn' : 'ok';
  }
}
