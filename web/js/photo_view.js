// The photo of a receipt beside its fields: drawn into a canvas (the pages allow images from
// their own address only, so a blob: or data: picture would be refused, while pixels drawn by
// script are not), fitted to the width of its frame, zoomed in steps and turned by quarter
// turns. Turning only changes the view; the kept photo stays as it is.

import {el, clear} from './dom.js';

// Zoom steps, as parts of the frame's width.
export const ZOOMS = [0.5, 0.75, 1, 1.5, 2, 3, 4];

// The next zoom step from `zoom` in `direction` (+1 or -1), held at the ends.
export function nextZoom(zoom, direction) {
  if (direction > 0) return ZOOMS.find((z) => z > zoom + 1e-9) ?? ZOOMS[ZOOMS.length - 1];
  return [...ZOOMS].reverse().find((z) => z < zoom - 1e-9) ?? ZOOMS[0];
}

// The size of a width×height picture turned by `quarters` quarter turns clockwise.
export function turnedSize(width, height, quarters) {
  return quarters % 2 === 0 ? {width, height} : {width: height, height: width};
}

export class PhotoView {
  // `root` is the element that holds the toolbar and the frame.
  constructor(root) {
    this.bitmap = null;
    this.quarters = 0;
    this.zoom = 1;
    this.canvas = el('canvas', {class: 'photo-canvas', role: 'img', 'aria-label': 'Фото чека'});
    this.note = el('p', {class: 'photo-note'});
    this.frame = el('div', {class: 'photo-frame', tabindex: '0',
      'aria-label': 'Фото чека: + и − меняют масштаб, R поворачивает'}, this.canvas, this.note);
    this.zoomLabel = el('span', {class: 'photo-zoom', 'aria-live': 'polite'});
    const button = (label, title, action) => el('button',
      {type: 'button', class: 'button small', title, 'aria-label': title, onclick: action}, label);
    this.tools = el('div', {class: 'photo-tools', role: 'toolbar', 'aria-label': 'Фото'},
      button('−', 'Уменьшить', () => this.step(-1)),
      this.zoomLabel,
      button('+', 'Увеличить', () => this.step(1)),
      button('По ширине', 'По ширине окна', () => this.setZoom(1)),
      button('↻ 90°', 'Повернуть на 90°', () => this.turn()));
    this.frame.addEventListener('keydown', (event) => this.key(event));
    // The frame keeps its scroll bar's room (scrollbar-gutter), so fitting the photo to its
    // width never changes that width again.
    new ResizeObserver(() => { if (this.bitmap) this.layout(); }).observe(this.frame);
    clear(root).append(this.tools, this.frame);
    this.showNone('Фото нет');
  }

  key(event) {
    const actions = {'+': () => this.step(1), '=': () => this.step(1), '-': () => this.step(-1),
      '0': () => this.setZoom(1), 'r': () => this.turn(), 'к': () => this.turn()};
    const action = actions[event.key.toLowerCase()];
    if (!action) return;
    event.preventDefault();
    action();
  }

  get shown() {
    return this.bitmap !== null;
  }

  // Shows a message in place of the photo, and no tools.
  showNone(message) {
    this.release();
    this.canvas.hidden = true;
    this.tools.hidden = true;
    this.note.hidden = false;
    this.note.textContent = message;
  }

  showLoading() {
    this.showNone('Загрузка фото…');
  }

  // Draws the picture in `blob`; a picture the browser cannot decode (a PDF, a HEIC photo)
  // leaves a message instead. Resolves true when the photo shows.
  async showBlob(blob) {
    let bitmap;
    try {
      bitmap = await createImageBitmap(blob);
    } catch {
      this.showNone('Фото сохранено, но окно не умеет его показать (формат файла).');
      return false;
    }
    this.release();
    this.bitmap = bitmap;
    this.quarters = 0;
    this.zoom = 1;
    this.canvas.hidden = false;
    this.tools.hidden = false;
    this.note.hidden = true;
    this.draw();
    return true;
  }

  release() {
    if (this.bitmap) this.bitmap.close();
    this.bitmap = null;
  }

  turn() {
    if (!this.bitmap) return;
    this.quarters = (this.quarters + 1) % 4;
    this.draw();
  }

  step(direction) {
    this.setZoom(nextZoom(this.zoom, direction));
  }

  setZoom(zoom) {
    if (!this.bitmap) return;
    this.zoom = zoom;
    this.layout();
  }

  draw() {
    const {width, height} = turnedSize(this.bitmap.width, this.bitmap.height, this.quarters);
    this.canvas.width = width;
    this.canvas.height = height;
    const context = this.canvas.getContext('2d');
    context.setTransform(1, 0, 0, 1, 0, 0);
    context.translate(width / 2, height / 2);
    context.rotate(this.quarters * Math.PI / 2);
    context.drawImage(this.bitmap, -this.bitmap.width / 2, -this.bitmap.height / 2);
    this.layout();
  }

  // The canvas keeps the photo's own pixels; its shown width follows the frame and the zoom.
  layout() {
    const available = Math.max(this.frame.clientWidth - 2, 120);
    this.canvas.style.width = `${Math.round(available * this.zoom)}px`;
    this.canvas.style.height = 'auto';
    this.zoomLabel.textContent = `${Math.round(this.zoom * 100)} %`;
  }
}
