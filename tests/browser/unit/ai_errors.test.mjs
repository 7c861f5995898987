// How the pages explain a failure of the model: Russian, with what to do, the original kept.

import test from 'node:test';
import assert from 'node:assert/strict';
import {explainAiError} from '../../../web/js/ai_errors.js';

test('provider and network failures are explained in Russian with what to do', () => {
  const cases = [
    ['HTTP 401: Incorrect API key provided: sk-***1234.', /^Ключ не подошёл/, true],
    ['HTTP 401: credentials doesn\'t match db data', /^Ключ не подошёл/, true],
    ['HTTP 404: The model `gpt-9` does not exist', /^Модель или адрес API не найдены/, true],
    ['HTTP 429: You exceeded your current quota', /ограничил запросы/, false],
    ['HTTP 502: Bad gateway', /ответил ошибкой/, false],
    ['Failed to connect to 127.0.0.1 port 8090 after 0 ms: Couldn\'t connect to server',
      /^Сервер модели не отвечает по адресу 127\.0\.0\.1:8090/, true],
    ['Could not resolve host: api.openai.invalid', /^Адрес сервера модели не найден/, true],
    ['Operation timed out after 600001 milliseconds with 0 bytes received', /не ответил вовремя/, false],
    ['SSL certificate problem: unable to get local issuer certificate', /сертификат/, true],
  ];
  for (const [original, message, settings] of cases) {
    const explained = explainAiError(original);
    assert.match(explained.message, message, original);
    assert.equal(explained.details, original);
    assert.equal(explained.settings, settings, original);
  }
});

test('the program\'s own Russian messages stay as they are, anything else gets a general hint', () => {
  assert.deepEqual(explainAiError('Файл чека пуст'), {message: 'Файл чека пуст', details: '', settings: false});
  const unknown = explainAiError('something odd');
  assert.match(unknown.message, /^Модель не смогла ответить/);
  assert.equal(unknown.details, 'something odd');
  assert.equal(explainAiError(null).details, '');
});
