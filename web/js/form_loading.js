// A form that edits what the program holds stays disabled until that has arrived: a save in
// the moment before would write the form's empty or default values over the user's own. The
// form's fields and buttons sit in one <fieldset>, disabled in the markup, so the form is
// closed from the first paint, before any script has run.

import {say} from './dom.js';

// A load this quick passes without a word; a slower one says what the form is waiting for.
const QUIET_MS = 300;

// Runs `load()` (which fills the form) and opens `fieldset` once it has succeeded. A failed
// load keeps the form closed and says so in `status`; nothing is thrown. Resolves with true
// when the form was opened.
export async function openWhenLoaded(fieldset, status, {waiting, failed}, load) {
  const form = fieldset.form || fieldset.closest('form');
  fieldset.disabled = true;
  if (form) form.setAttribute('aria-busy', 'true');
  const slow = setTimeout(() => say(status, waiting, 'info'), QUIET_MS);
  try {
    await load();
  } catch (error) {
    say(status, `${failed}: ${error.message}. Обновите страницу (F5), чтобы попробовать ещё раз.`, 'error');
    return false;
  } finally {
    clearTimeout(slow);
    if (form) form.removeAttribute('aria-busy');
  }
  // The waiting line goes; a line the load left of its own stays.
  if (status.textContent === waiting) say(status, '', 'info');
  fieldset.disabled = false;
  return true;
}
