// "Резервная копия" and "Восстановить из копии" on the settings page. A backup is one ZIP file
// of the whole data, saved by the program into the export folder; the restore offers the
// backups found there (or a path typed in), asks first, and tells where the program kept the
// data it replaced. While either runs, both buttons wait and a progress bar shows.

import {api} from './api.js';
import {el, clear, byId, say} from './dom.js';
import {confirmDialog} from './dialog.js';

const makeButton = byId('backup-make');
const restoreButton = byId('backup-restore');
const choice = byId('backup-choice');
const pathInput = byId('backup-path');
const progress = byId('backup-progress');
const progressText = byId('backup-progress-text');
const status = byId('backup-status');

function sizeText(bytes) {
  if (bytes >= 1024 * 1024) return `${(bytes / 1024 / 1024).toFixed(1).replace('.', ',')} МБ`;
  return `${Math.max(1, Math.round(bytes / 1024))} КБ`;
}

function momentText(stamp) {
  // "YYYY-MM-DDTHH:MM:SS" as ДД.ММ.ГГГГ ЧЧ:ММ
  const m = /^(\d{4})-(\d\d)-(\d\d)T(\d\d):(\d\d)/.exec(stamp || '');
  return m ? `${m[3]}.${m[2]}.${m[1]} ${m[4]}:${m[5]}` : '';
}

async function loadBackups(selectPath) {
  try {
    const {backups} = await api.listBackups();
    clear(choice).append(
      el('option', {value: ''}, backups.length ? 'Выберите копию…' : 'Копий в папке загрузок нет'),
      ...backups.map((b) => el('option', {value: b.path},
        `${b.file_name} — ${momentText(b.modified)}, ${sizeText(b.size)}`)));
    if (selectPath) choice.value = selectPath;
  } catch (error) {
    say(status, error.message, 'error');
  }
}

function busy(message) {
  makeButton.disabled = restoreButton.disabled = Boolean(message);
  progress.hidden = !message;
  progressText.textContent = message || '';
  document.getElementById('data-backup').setAttribute('aria-busy', message ? 'true' : 'false');
}

makeButton.addEventListener('click', async () => {
  say(status, '');
  busy('Создаётся резервная копия…');
  try {
    const saved = await api.backup();
    say(status, `Резервная копия сохранена: ${saved.path}`, 'success');
    await loadBackups();
  } catch (error) {
    say(status, error.message, 'error');
  } finally {
    busy('');
  }
});

restoreButton.addEventListener('click', async () => {
  say(status, '');
  const path = pathInput.value.trim() || choice.value;
  if (!path) {
    say(status, 'Выберите копию из списка или впишите путь к файлу.', 'error');
    (choice.options.length > 1 ? choice : pathInput).focus();
    return;
  }
  const name = path.split(/[\\/]/).pop();
  const yes = await confirmDialog({
    title: 'Восстановить данные из копии?',
    message: `Все отчёты, чеки с фотографиями, сотрудники и реквизиты будут заменены данными копии «${name}». ` +
      'Текущие данные программа сначала сохранит отдельной резервной копией.',
    confirmLabel: 'Восстановить',
  });
  if (!yes) return;
  busy('Идёт восстановление из копии…');
  try {
    const done = await api.restore(path);
    say(status, `Данные восстановлены из копии «${name}». Прежние данные сохранены: ${done.replaced_copy}`,
      'success');
    pathInput.value = '';
    await loadBackups();
  } catch (error) {
    say(status, error.message, 'error');
  } finally {
    busy('');
  }
});

loadBackups();
