// A stand-in for the desktop's xdg-open, for the program's PATH: each run appends its
// arguments to a record as one JSON line, so a test sees exactly what the program asked the
// desktop to open. For a program a tool started (AVANS_PROGRAM_URL: see program.mjs), the
// tool's own opener keeps the same record in the file AVANS_OPENER_RECORD names.

import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

export function fakeOpener() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'avans-opener-'));
  const record = process.env.AVANS_OPENER_RECORD || path.join(dir, 'runs.jsonl');
  const script = path.join(dir, 'xdg-open');
  fs.writeFileSync(script, `#!${process.execPath}
require('fs').appendFileSync(${JSON.stringify(record)}, JSON.stringify(process.argv.slice(2)) + '\\n');
`, {mode: 0o755});
  const runs = () => (fs.existsSync(record) ? fs.readFileSync(record, 'utf8') : '')
    .split('\n').filter(Boolean).map((line) => JSON.parse(line));
  return {
    dir,
    runs,
    // Waits until the opener has run `count` times in all, and returns every run's arguments.
    // The limit only turns a run that never comes into a failure that says so.
    async waitForRuns(count) {
      const until = Date.now() + 90_000;
      while (runs().length < count) {
        if (Date.now() > until) throw new Error(`xdg-open ran ${runs().length} times, not ${count}`);
        await new Promise((resolve) => setTimeout(resolve, 50));
      }
      return runs();
    },
    remove: () => fs.rmSync(dir, {recursive: true, force: true}),
  };
}
