// How the program will read receipts, as the first start asks it: "Без ИИ" works at once, needs
// no key and sends nothing out; a model needs a key of its service or the address of a server
// of one's own. Until the settings name a way that can work, the pages offer the choice rather
// than show OpenAI as chosen with a key to find.

export const OFFLINE_PROVIDER = 'offline';

// True once the settings name a way of reading that can work as they stand.
export function readingReady(settings) {
  const provider = settings && settings.ai_provider;
  const filled = (key) => Boolean(settings && typeof settings[key] === 'string' && settings[key].trim());
  if (provider === OFFLINE_PROVIDER) return true;
  if (provider === 'lmstudio') return filled('ai_endpoint_lmstudio');
  if (provider === 'llama') return filled('ai_endpoint_llama');
  return filled('ai_api_key');
}

// The settings as they were with "Без ИИ" chosen: every other value kept for a later change.
export function withOfflineReading(settings) {
  return {...settings, ai_provider: OFFLINE_PROVIDER};
}

export const CHOICE_TEXT = '«Без ИИ» работает сразу: ключ не нужен, чеки читаются на этом компьютере ' +
  '(QR-код и текст чека) и никуда не отправляются. Модель ИИ читает точнее; для неё нужен ключ ' +
  'сервиса (OpenAI, GigaChat) или адрес своего сервера (LM Studio, llama).';
