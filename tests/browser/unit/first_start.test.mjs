// When the first start's choice of how receipts are read has been made.

import test from 'node:test';
import assert from 'node:assert/strict';
import {readingReady} from '../../../web/js/first_start.js';

test('a way of reading is ready when it can work as the settings stand', () => {
  const cases = [
    [{ai_provider: 'openai', ai_api_key: '', ai_model: 'gpt-4o'}, false],  // a fresh install
    [{ai_provider: 'openai', ai_api_key: ' sk-1 '}, true],
    [{ai_provider: 'offline', ai_api_key: ''}, true],
    [{ai_provider: 'gigachat', ai_api_key: '  '}, false],
    [{ai_provider: 'lmstudio', ai_endpoint_lmstudio: 'http://127.0.0.1:1234/v1'}, true],
    [{ai_provider: 'llama', ai_endpoint_llama: ''}, false],
    [null, false],
  ];
  for (const [settings, ready] of cases) assert.equal(readingReady(settings), ready, JSON.stringify(settings));
});

