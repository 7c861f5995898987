// The queue of receipt images being recognised. Files join it by the file picker or by
// dropping them, and are sent to the program one at a time, in the order they came. Each entry
// shows its own state; a failed file does not stop the queue, which goes on with the next one.
// A picture the model could not read can be sent again or typed in by hand with the picture
// attached and what the reading still read filled in.

import {api} from './api.js';
import {el, clear} from './dom.js';
import {formatMoney} from './format.js';
import {readAsBase64} from './file_base64.js';
import {explainAiError} from './ai_errors.js';

const THUMB = 64;
// How the program begins its refusal of a file that is a document, not a picture.
const REFUSED_DOCUMENT = 'Это не фото и не PDF';

function extensionLabel(name) {
  const dot = name.lastIndexOf('.');
  return dot > 0 && dot < name.length - 1 ? name.slice(dot + 1).toUpperCase().slice(0, 4) : '?';
}

// Draws the image into a canvas: the page allows images from its own address only, so a
// blob: or data: picture would be refused, while pixels drawn by script are not.
async function thumbnail(file) {
  const canvas = el('canvas', {class: 'thumb', width: THUMB, height: THUMB, 'aria-hidden': 'true'});
  try {
    const bitmap = await createImageBitmap(file);
    const scale = Math.max(THUMB / bitmap.width, THUMB / bitmap.height);
    const w = bitmap.width * scale;
    const h = bitmap.height * scale;
    canvas.getContext('2d').drawImage(bitmap, (THUMB - w) / 2, (THUMB - h) / 2, w, h);
    bitmap.close();
    return canvas;
  } catch {
    return el('span', {class: 'thumb thumb-none', 'aria-hidden': 'true'}, extensionLabel(file.name));
  }
}

function sizeLabel(bytes) {
  if (bytes < 1024) return `${bytes} Б`;
  if (bytes < 1024 * 1024) return `${Math.round(bytes / 1024)} КБ`;
  return `${(bytes / 1024 / 1024).toFixed(1).replace('.', ',')} МБ`;
}

class Entry {
  constructor(file) {
    this.file = file;
    this.state = 'queued';
    this.stateNode = el('p', {class: 'queue-state'});
    this.extraNode = el('div', {class: 'queue-extra'});
    this.node = el('li', {class: 'queue-item', dataset: {state: 'queued'}},
      el('span', {class: 'thumb-slot'}),
      el('div', {class: 'queue-body'},
        el('p', {class: 'queue-name'}, file.name, el('span', {class: 'queue-size'}, sizeLabel(file.size))),
        this.stateNode, this.extraNode));
    this.node.entry = this;
    this.receiptId = null;
    thumbnail(file).then((thumb) => this.node.querySelector('.thumb-slot').replaceWith(thumb));
    this.show('queued', 'В очереди');
  }

  show(state, message) {
    this.state = state;
    this.node.dataset.state = state;
    this.stateNode.textContent = message;
  }

  // A remark of the program's about the file, such as a PDF of which only the first page was read.
  showNote(message) {
    this.extraNode.prepend(el('p', {class: 'queue-note'}, String(message)));
  }

  showReply(reply, offline = false) {
    const details = el('details', {class: 'reply'},
      el('summary', {}, offline ? 'Показать распознанный текст' : 'Показать ответ модели'),
      el('pre', {}, reply === null || reply === undefined ? '(пустой ответ)' : String(reply)));
    clear(this.extraNode).append(details);
  }
}

export class ReceiptQueue {
  // onStored is awaited after every stored receipt, so the report on the page is fresh before
  // the next file goes; it resolves with the stored receipt's identifier when it can tell it,
  // so the entry follows what later happens to its receipt. onManual(file, reply) opens the receipt form with the picture attached
  // (and what the model's reply, when there was one, still read) and
  // resolves with the receipt stored from it, or null when the form was closed.
  constructor({reportId, list, onStored, onManual}) {
    this.reportId = reportId;
    this.list = list;
    this.onStored = onStored;
    this.onManual = onManual;
    this.waiting = [];
    this.running = false;
  }

  // True while a file is with the program or waiting for its turn.
  get busy() {
    return this.running || this.waiting.length > 0;
  }

  add(files) {
    for (const file of files) {
      const entry = new Entry(file);
      this.list.append(entry.node);
      this.waiting.push(entry);
    }
    this.list.hidden = this.list.children.length === 0;
    // The queue sits below the report's details: bring it into view, where the work happens.
    this.list.scrollIntoView({block: 'nearest'});
    this.run();
  }

  // The entries whose receipt this is.
  entriesOf(receiptId) {
    return [...this.list.children].map((node) => node.entry)
      .filter((entry) => entry && entry.receiptId && entry.receiptId === String(receiptId));
  }

  // Keeps the entries true to the report: a receipt deleted since, or corrected since.
  receiptDeleted(receiptId) {
    for (const entry of this.entriesOf(receiptId)) {
      entry.show('deleted', 'Чек удалён из отчёта');
      clear(entry.extraNode);
    }
  }

  receiptChanged(receipt) {
    for (const entry of this.entriesOf(receipt.id)) entry.show('stored', `Чек исправлен: ${describe(receipt)}`);
  }

  async run() {
    if (this.running) return;
    this.running = true;
    try {
      while (this.waiting.length > 0) await this.process(this.waiting.shift());
    } finally {
      this.running = false;
    }
  }

  async process(entry) {
    entry.reply = null;
    entry.show('reading', 'Чтение файла…');
    entry.node.scrollIntoView({block: 'nearest'});
    clear(entry.extraNode);
    let result;
    // Read on this machine, there is no model to wait for: the entry says what really happens.
    const offline = await api.getSettings().then((s) => s && s.ai_provider === 'offline', () => false);
    try {
      const base64 = await readAsBase64(entry.file);
      result = await this.recognise(entry, base64, offline);
    } catch (error) {
      this.failed(entry, error.message);
      return;
    }
    if (result && result.success === true && result.receipt) {
      entry.show('stored', `Чек сохранён: ${describe(result.receipt)}`);
      if (result.message) entry.showNote(result.message);
      const id = await this.onStored();
      if (id) entry.receiptId = String(id);
    } else if (result && result.success === true) {
      entry.show('no-receipt', offline ? 'Чек на фото не распознан — в отчёт ничего не добавлено'
        : 'Модель ответила без чека — в отчёт ничего не добавлено');
      entry.showReply(result.response, offline);
      entry.reply = result.response;
      if (result.message) entry.showNote(result.message);
      this.offerRetry(entry);
    } else {
      this.failed(entry, result && result.error ? String(result.error) : 'Неизвестная ошибка');
    }
  }

  async recognise(entry, base64, offline) {
    const started = Date.now();
    const tick = () => {
      const seconds = Math.floor((Date.now() - started) / 1000);
      entry.show('waiting', offline ? `Распознавание на этом компьютере… ${seconds} с`
        : `Ожидание ответа модели… ${seconds} с`);
    };
    tick();
    const timer = setInterval(tick, 1000);
    try {
      return await api.addReceipt(this.reportId, base64, entry.file.name);
    } finally {
      clearInterval(timer);
    }
  }

  // The failure in Russian with what to do; the program's own text stays below as details.
  failed(entry, message) {
    const explained = explainAiError(message);
    entry.show('failed', `Ошибка: ${explained.message}`);
    if (explained.details) {
      entry.extraNode.append(el('details', {class: 'reply'},
        el('summary', {}, 'Подробности'), el('pre', {}, explained.details)));
    }
    if (explained.settings) {
      entry.extraNode.append(el('p', {class: 'queue-link'},
        el('a', {href: 'settings.html'}, 'Открыть «Настройки ИИ»')));
    }
    // A document the program refused to send is refused again: typed in by hand, it is no photo.
    const document = message.startsWith(REFUSED_DOCUMENT);
    this.offerRetry(entry, {retry: !document, attach: !document});
  }

  offerRetry(entry, {retry: again = true, attach = true} = {}) {
    const retry = el('button', {type: 'button', class: 'button small'}, 'Отправить ещё раз');
    const manual = el('button', {type: 'button', class: 'button small'}, 'Ввести вручную');
    const actions = el('div', {class: 'button-row'}, again ? retry : null, this.onManual ? manual : null);
    retry.addEventListener('click', () => {
      actions.remove();
      entry.show('queued', 'В очереди');
      this.waiting.push(entry);
      this.run();
    });
    manual.addEventListener('click', async () => {
      // What the reading still read goes into the form.
      const receipt = await this.onManual(attach ? entry.file : null, entry.reply ?? null);
      if (!receipt) return;
      actions.remove();
      clear(entry.extraNode);
      entry.show('stored', `Чек введён вручную: ${describe(receipt)}`);
      if (receipt.id) entry.receiptId = String(receipt.id);
    });
    entry.extraNode.append(actions);
  }
}

function describe(receipt) {
  const parts = [];
  if (receipt.supplier_name) parts.push(String(receipt.supplier_name));
  if (receipt.receipt_date) parts.push(String(receipt.receipt_date));
  if ('total_amount' in receipt) parts.push(`${formatMoney(receipt.total_amount)} ₽`);
  return parts.join(', ') || 'без реквизитов';
}
