// Modal dialogs on the native <dialog> element: it keeps the focus inside, and Escape closes
// it (the "cancel" event), which here always means "no".

import {el} from './dom.js';

// Asks a yes/no question; resolves true only when the user presses the confirming button.
export function confirmDialog({title, message, confirmLabel = 'Удалить', danger = true}) {
  return new Promise((resolve) => {
    const cancel = el('button', {type: 'button', class: 'button'}, 'Отмена');
    const confirm = el('button', {type: 'button', class: danger ? 'button danger' : 'button primary'},
      confirmLabel);
    const dialog = el('dialog', {class: 'dialog', 'aria-labelledby': 'confirm-title'},
      el('h2', {id: 'confirm-title'}, title),
      el('p', {class: 'dialog-message'}, message),
      el('div', {class: 'dialog-actions'}, cancel, confirm));
    let answer = false;
    cancel.addEventListener('click', () => dialog.close());
    confirm.addEventListener('click', () => { answer = true; dialog.close(); });
    dialog.addEventListener('close', () => { dialog.remove(); resolve(answer); });
    document.body.append(dialog);
    dialog.showModal();
    cancel.focus();
  });
}

// Opens a <dialog> that holds a <form>. Enter in a field or the submit button runs onSubmit;
// when it throws, its message shows in the dialog and the dialog stays open. Resolves with
// the form after a successful submit, or null when the dialog was closed otherwise.
// `confirmClose`, when given, is asked (and may ask the user) before Escape or a closing button
// closes the dialog: it resolves true to close.
export function formDialog(dialog, {onSubmit, confirmClose = null}) {
  const form = dialog.querySelector('form');
  const status = dialog.querySelector('.form-status');
  const closers = [...dialog.querySelectorAll('[data-close]')];
  let asking = false;
  const close = async () => {
    if (!confirmClose) {
      dialog.close();
      return;
    }
    if (asking) return;
    asking = true;
    try {
      if (await confirmClose()) dialog.close();
    } finally {
      asking = false;
    }
  };
  // Escape is a request to close like the button: asked first when there is something to lose.
  const onKey = (event) => {
    if (event.key !== 'Escape' || !confirmClose || event.defaultPrevented) return;
    event.preventDefault();
    close();
  };
  const onCancel = (event) => {
    if (!confirmClose) return;
    event.preventDefault();
    close();
  };
  return new Promise((resolve) => {
    let submitted = false;
    const submit = async (event) => {
      event.preventDefault();
      if (status) status.hidden = true;
      try {
        await onSubmit(form);
        submitted = true;
        dialog.close();
      } catch (error) {
        if (status) {
          status.textContent = error.message;
          status.dataset.kind = 'error';
          status.hidden = false;
        }
      }
    };
    const closed = () => {
      form.removeEventListener('submit', submit);
      dialog.removeEventListener('close', closed);
      dialog.removeEventListener('keydown', onKey);
      dialog.removeEventListener('cancel', onCancel);
      for (const button of closers) button.removeEventListener('click', close);
      resolve(submitted ? form : null);
    };
    form.addEventListener('submit', submit);
    dialog.addEventListener('close', closed);
    dialog.addEventListener('keydown', onKey);
    dialog.addEventListener('cancel', onCancel);
    for (const button of closers) button.addEventListener('click', close);
    if (status) status.hidden = true;
    dialog.showModal();
    const first = form.querySelector('input, select, textarea');
    if (first) first.focus();
  });
}
