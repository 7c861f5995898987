// What a failure of the model means for the user. The program passes the provider's and the
// network library's messages on as they are ("HTTP 401: Incorrect API key provided…",
// "Failed to connect to 127.0.0.1 port 8090…"); the page says in Russian what happened and
// what to do, and keeps the original text as details for whoever helps the user.

const SETTINGS = '«Настройки ИИ»';

// Each rule: a test of the original text and the explanation it gives. The first that matches
// wins, so the narrow ones stand before the broad ones.
const RULES = [
  [/HTTP 401\b|incorrect api key|invalid[_ ]api[_ ]key|unauthori[sz]ed|credentials doesn't match/i,
    () => `Ключ не подошёл — проверьте его в ${SETTINGS}.`],
  [/HTTP 403\b/i,
    () => `Сервис отказал в доступе: у ключа нет прав на эту модель, или сервис недоступен из вашей сети. Проверьте ключ и модель в ${SETTINGS}.`],
  [/HTTP 404\b|model[^.]*(not found|does not exist)|unknown model/i,
    () => `Модель или адрес API не найдены — проверьте название модели и адрес в ${SETTINGS}.`],
  [/HTTP 429\b|quota|rate.?limit|insufficient[_ ]funds|billing/i,
    () => 'Сервис ограничил запросы или на счёте закончились средства — подождите немного или пополните счёт.'],
  [/HTTP 413\b|too large/i,
    () => 'Файл слишком велик для сервиса модели — уменьшите фото чека или снимите его заново.'],
  [/HTTP 5\d\d\b/i,
    () => 'Сервер модели ответил ошибкой на своей стороне — попробуйте ещё раз чуть позже.'],
  [/certificate|SSL|TLS/i,
    () => `Не удалось проверить сертификат сервера модели. Для GigaChat нужен корневой сертификат Минцифры (как его установить — в README); для других сервисов проверьте адрес в ${SETTINGS}.`],
  [/timed? ?out|timeout|time-out/i,
    () => 'Сервер модели не ответил вовремя — попробуйте ещё раз; для сервера llama можно увеличить время ожидания в настройках.'],
  [/failed to connect to (\S+) port (\d+)/i,
    (m) => `Сервер модели не отвечает по адресу ${m[1]}:${m[2]} — проверьте, что он запущен, и адрес в ${SETTINGS}.`],
  [/couldn't connect|connection refused|could not connect/i,
    () => `Сервер модели не отвечает — проверьте, что он запущен, и адрес в ${SETTINGS}.`],
  [/could not resolve|resolve host|name or service not known/i,
    () => `Адрес сервера модели не найден — проверьте адрес в ${SETTINGS} и подключение к интернету.`],
  [/url using bad|malformed|unsupported protocol|bad\/illegal format/i,
    () => `Адрес сервера модели записан неверно — он должен начинаться с http:// или https://. Проверьте его в ${SETTINGS}.`],
];

// {message, details, settings}: `message` in Russian, `details` the original text (empty when
// the original was already the whole story), `settings` whether the user should go to the
// settings page.
export function explainAiError(original) {
  const details = original === null || original === undefined ? '' : String(original);
  for (const [pattern, explain] of RULES) {
    const match = details.match(pattern);
    if (match) {
      const message = explain(match);
      return {message, details, settings: message.includes(SETTINGS)};
    }
  }
  // Messages the program wrote itself are already Russian and say what happened.
  if (/[А-Яа-яЁё]/.test(details)) return {message: details, details: '', settings: false};
  return {
    message: `Модель не смогла ответить. Проверьте настройки в ${SETTINGS} или попробуйте ещё раз.`,
    details,
    settings: true,
  };
}
