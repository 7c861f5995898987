// The check of a whole report in the tax service, without a page: one request at a time, each
// at least a second after the one before, and no further requests once the service says to try
// later or the check is not set up.

import test from 'node:test';
import assert from 'node:assert/strict';
import {PAUSE_MS, checkInTurn, fiscalMessage} from '../../../web/js/fiscal_turns.js';

// A clock that moves only when the check waits or a request takes time.
function fakeClock() {
  let time = 1_000_000;
  return {
    now: () => time,
    wait: async (ms) => { time += ms; },
    spend: (ms) => { time += ms; },
  };
}

test('requests go one at a time, a second apart, and stop at a try-later answer', async () => {
  const clock = fakeClock();
  const starts = [];
  let running = 0;
  const answers = {a: {status: 'verified'}, b: {status: 'not_found'}, c: {status: 'try_later', error: 'Подождите'}};
  const check = async (id) => {
    assert.equal(running, 0, 'a request while another runs');
    running += 1;
    starts.push(clock.now());
    clock.spend(id === 'a' ? 300 : 1500);  // one quick answer, one slow one
    await Promise.resolve();
    running -= 1;
    return answers[id];
  };
  const progress = [];
  const got = await checkInTurn(['a', 'b', 'c', 'd'], check, (done, total) => progress.push(`${done}/${total}`),
    {wait: clock.wait, now: clock.now});
  assert.deepEqual(got.map((a) => a.status), ['verified', 'not_found', 'try_later']);
  assert.deepEqual(progress, ['1/4', '2/4', '3/4']);
  assert.deepEqual(starts.slice(1).map((t, i) => t - starts[i]), [PAUSE_MS, 1500]);
});

test('a failed call is an answer of its own and the turn goes on', async () => {
  const clock = fakeClock();
  const got = await checkInTurn(['a', 'b'], async (id) => {
    if (id === 'a') throw new Error('Программа не отвечает');
    return {status: 'verified'};
  }, () => {}, {wait: clock.wait, now: clock.now});
  assert.deepEqual(got.map((a) => a.status), ['failed', 'verified']);
  assert.equal(fiscalMessage(got[0]).message, 'Программа не отвечает');
});

test('each answer is worded for the page', () => {
  assert.equal(fiscalMessage({status: 'verified', return: true}).kind, 'warning');
  assert.match(fiscalMessage({status: 'mismatch', differences: [{field: 'fd'}, {field: 'fp'}]}).message,
    /не совпадает ФД, ФП/);
  assert.match(fiscalMessage({status: 'try_later', error: 'Данные чека пока не получены'}).message,
    /^Повторите проверку позже: Данные чека пока не получены/);
  assert.equal(fiscalMessage({success: false, status: 'no_qr', error: 'На чеке нет QR-кода'}).message,
    'На чеке нет QR-кода');
});
