// Small helpers for building the pages. Everything that comes from the program (records, model
// replies, messages) goes into the page as text through these helpers, never as markup.

// el('td', {class: 'num'}, 'text', childNode, ...): attributes are set one by one, strings
// become text nodes, null and undefined children are skipped.
export function el(tag, attrs = {}, ...children) {
  const node = document.createElement(tag);
  for (const [name, value] of Object.entries(attrs)) {
    if (value === null || value === undefined || value === false) continue;
    if (name.startsWith('on')) {
      // Handlers are functions only: the pages allow no inline script.
      if (typeof value !== 'function') throw new Error(`${name} must be a function`);
      node.addEventListener(name.slice(2), value);
    } else if (name === 'dataset') {
      Object.assign(node.dataset, value);
    } else if (value === true) {
      node.setAttribute(name, '');
    } else {
      node.setAttribute(name, String(value));
    }
  }
  for (const child of children.flat()) {
    if (child === null || child === undefined) continue;
    node.append(child instanceof Node ? child : String(child));
  }
  return node;
}

export function clear(node) {
  node.replaceChildren();
  return node;
}

export function byId(id) {
  const node = document.getElementById(id);
  if (!node) throw new Error(`На странице нет элемента ${id}`);
  return node;
}

// Text for a value of a record: null and undefined show as empty, other values as themselves.
export function text(value) {
  if (value === null || value === undefined) return '';
  if (typeof value === 'object') return JSON.stringify(value);
  return String(value);
}

// Sets a status line (role="status" or "alert" in the markup) with a kind for its colour.
export function say(node, message, kind = 'info') {
  node.textContent = message;
  node.dataset.kind = kind;
  node.hidden = !message;
}
