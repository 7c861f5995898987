// The frame every page shares: the program's title, the navigation between the pages, and a
// notice when the page was opened without the program's launch token.

import {el} from './dom.js';
import {hasToken} from './api.js';

const PAGES = [
  ['reports', 'index_av.html', 'Авансовые отчёты'],
  ['company', 'company.html', 'Организация'],
  ['employees', 'employees.html', 'Сотрудники'],
  ['settings', 'settings.html', 'Настройки ИИ'],
];

export function mountLayout(current) {
  const nav = el('nav', {class: 'site-nav', 'aria-label': 'Разделы'},
    el('ul', {}, PAGES.map(([key, href, label]) =>
      el('li', {}, el('a', {href, 'aria-current': key === current ? 'page' : null}, label)))));
  const header = el('header', {class: 'site-header'},
    el('div', {class: 'site-header-inner'},
      el('a', {class: 'brand', href: 'index_av.html'}, 'Авансовый отчёт', el('span', {class: 'brand-form'}, 'АО-1')),
      nav));
  document.body.prepend(header);
  if (!hasToken()) {
    const main = document.querySelector('main');
    main.prepend(el('p', {class: 'banner', role: 'alert', 'data-kind': 'error'},
      'Страница открыта не из программы: запустите программу, и она откроет окно сама.'));
  }
}
