// The settings page's warning for a key that would travel as plain http to another machine.

import test from 'node:test';
import assert from 'node:assert/strict';
import {keyInClearWarning} from '../../../web/js/key_in_clear.js';

const KEY = 'sk-secret';
const openai = (ai_endpoint) => ({ai_provider: 'openai', ai_api_key: KEY, ai_endpoint});

test('a key sent as plain http to another machine is warned of', () => {
  const cases = [
    [openai('http://192.168.1.20:1234/v1'), true],
    [openai('HTTP://model.example/v1'), true],
    [openai('192.168.1.20:1234/v1'), true],  // no scheme: the program sends http
    [openai('http://user:pw@10.0.0.7/v1'), true],
    [openai('http://127.0.0.1.example.com/v1'), true],
    [openai('http://[fe80::1]:8080/v1'), true],
    [openai('http://[::1'), true],
    [openai('http://127.0.0.1:1234/v1'), false],
    [openai('http://127.45.6.7/v1'), false],
    [openai('http://127.1/v1'), false],
    [openai(' http://LOCALHOST:8080'), false],
    [openai('http://[::1]:8080/v1'), false],
    [openai('https://192.168.1.20/v1'), false],
    [openai(''), false],  // the OpenAI service's own https address
    [{ai_endpoint: 'http://10.0.0.5/v1', ai_api_key: KEY}, true],
    [{ai_provider: 'своя', ai_endpoint: 'http://10.0.0.5/v1', ai_api_key: KEY}, true],
    [{ai_provider: 'openai', ai_endpoint: 'http://10.0.0.5/v1', ai_api_key: ''}, false],
    [{ai_provider: 'gigachat', ai_api_key: KEY, gigachat_oauth_url: 'http://10.0.0.5/oauth'}, true],
    [{ai_provider: 'gigachat', ai_api_key: KEY, gigachat_api_url: 'http://gigachat.test/api/v1'}, true],
    [{ai_provider: 'gigachat', ai_api_key: KEY, gigachat_api_url: 'https://gigachat.test/api/v1'}, false],
    [{ai_provider: 'gigachat', ai_api_key: KEY, ai_endpoint: 'http://10.0.0.5'}, false],
    [{ai_provider: 'llama', ai_api_key: KEY, ai_endpoint_llama: 'http://10.0.0.5'}, false],
    [{ai_provider: 'lmstudio', ai_api_key: KEY, ai_endpoint_lmstudio: 'http://10.0.0.5'}, false],
    [{ai_provider: 'openai', ai_api_key: KEY, ai_endpoint: 'http://10.0.0.5', ai_endpoint_lmstudio: 'http://10.0.0.6'}, true],
  ];
  for (const [settings, warned] of cases) {
    assert.equal(keyInClearWarning(settings) !== '', warned, JSON.stringify(settings));
  }
  assert.equal(keyInClearWarning(openai('http://10.0.0.5/v1')),
    'Адрес «http://10.0.0.5/v1» без шифрования (http): ключ будет передан по сети в открытом виде.');
});
