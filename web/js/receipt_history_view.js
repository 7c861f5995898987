// The history block of the receipt form, below the items: "Исходное распознавание" (or what
// was typed by hand) and the changes since, oldest first. It is read each time a stored
// receipt's form opens; a form closed or opened again meanwhile drops the late answer.

import {el, clear} from './dom.js';
import {changeText, formatWhen, readingLines, splitHistory} from './receipt_history.js';

export class ReceiptHistoryView {
  constructor(section) {
    this.section = section;
    this.session = 0;
  }

  hide() {
    this.session += 1;
    clear(this.section);
    this.section.hidden = true;
  }

  // `load()` resolves with the history envelope {success, history}.
  async show(load) {
    this.hide();
    const session = this.session;
    let history;
    try {
      history = (await load()).history;
    } catch (error) {
      if (session !== this.session) return;
      this.section.append(el('p', {class: 'hint'}, `История чека не загрузилась: ${error.message}`));
      this.section.hidden = false;
      return;
    }
    if (session === this.session) this.render(history);
  }

  render(history) {
    const {first, changes} = splitHistory(history);
    const heading = first && first.kind === 'typed' ? 'Введён вручную' : 'Исходное распознавание';
    const parts = [el('h3', {class: 'items-title', id: 'history-first-title'}, heading)];
    if (first) {
      parts.push(el('p', {class: 'hint history-when'}, formatWhen(first.changed_at)),
        el('dl', {class: 'history-reading', 'aria-labelledby': 'history-first-title'},
          readingLines(first).flatMap(([label, value]) => [el('dt', {}, label), el('dd', {}, value)])));
    } else {
      parts.push(el('p', {class: 'hint'}, 'Не сохранено: чек добавлен до того, как программа стала хранить историю.'));
    }
    parts.push(el('h3', {class: 'items-title', id: 'history-changes-title'}, 'Изменения'));
    if (changes.length === 0) {
      parts.push(el('p', {class: 'hint'}, 'Изменений не было.'));
    } else {
      parts.push(el('ol', {class: 'history-changes', 'aria-labelledby': 'history-changes-title'},
        changes.map((entry) => el('li', {dataset: {kind: String(entry.kind)}},
          el('time', {datetime: String(entry.changed_at ?? '')}, formatWhen(entry.changed_at)), ' ',
          el('span', {}, changeText(entry))))));
    }
    this.section.append(...parts);
    this.section.hidden = false;
  }
}
