// Whether the settings as typed would send the key as plain http to another machine: the
// OpenAI-style endpoint, or GigaChat's own addresses where the settings file overrides them
// (the API address gets the token the key buys). The program's connection check applies the
// same rule and says the same; the call still goes, since a model may run on another machine
// of the user's network. An address without a scheme counts as http, as the program sends it.

const NO_KEY_SENT = new Set(['offline', 'llama', 'lmstudio']);

function textOf(value) {
  if (value === null || value === undefined || value === false || value === 0) return '';
  return typeof value === 'string' ? value : JSON.stringify(value);
}

// The host as the browser's URL reader gives it (it also reads 127.1 as 127.0.0.1), or null
// when the address cannot be read at all.
function hostOf(address) {
  try {
    return new URL(address).hostname;
  } catch {
    return null;
  }
}

function isLoopback(host) {
  return host === 'localhost' || host === '[::1]' || /^127\.\d+\.\d+\.\d+$/.test(host) ||
    /^\[::ffff:7f[0-9a-f]{2}:[0-9a-f]{1,4}\]$/.test(host);
}

// True for a plain-http address whose host is not this machine.
export function plainHttpElsewhere(address) {
  const typed = textOf(address).trim();
  if (typed === '') return false;
  const scheme = /^([a-z][a-z0-9+.-]*):\/\//i.exec(typed);
  if (scheme && scheme[1].toLowerCase() !== 'http') return false;
  const host = hostOf(scheme ? typed : `http://${typed}`);
  return host === null || !isLoopback(host);
}

// The warning for these settings, or '' when the key stays encrypted or on this machine.
export function keyInClearWarning(settings) {
  if (!settings || textOf(settings.ai_api_key) === '') return '';
  const provider = settings.ai_provider ?? 'openai';
  if (NO_KEY_SENT.has(provider)) return '';
  const addresses = provider === 'gigachat'
    ? [settings.gigachat_oauth_url, settings.gigachat_api_url] : [settings.ai_endpoint];
  const clear = addresses.map(textOf).find((address) => address !== '' && plainHttpElsewhere(address));
  return clear ? `Адрес «${clear}» без шифрования (http): ключ будет передан по сети в открытом виде.` : '';
}
