// Starts the real program the way a user would, in a copy of the built program folder with a
// fresh home folder, and opens its page in Debian's chromium driven by Playwright. The
// program's own window call finds the fake browser first on PATH, which writes down the page
// address (with the launch token) and stays alive until it is killed, like a window that
// stays open.
//
// A flow can instead be pointed at a program that is already running, started by a tool of
// its own (tests/windows/browser_flow.py runs the Windows program under wine so): the tool sets
// AVANS_PROGRAM_URL (the page address with the token), AVANS_PROGRAM_DIR (the program folder
// here), AVANS_PROGRAM_DOWNLOADS (the Downloads folder as the program names it),
// AVANS_PROGRAM_DRIVES (when the program names files the Windows way: a JSON map from its drives
// to folders here), AVANS_PROGRAM_LOG (its console) and AVANS_PROGRAM_CONTROL (a folder where a
// file "close-window" asks the tool to close the window, and the tool answers with the
// program's exit code in "exit-code"). `prepare` then runs once the program is up (what it
// writes, the settings file, is read at each call), and the tool gives the desktop opener.

import {spawn} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {chromium} from 'playwright-core';

const here = path.dirname(new URL(import.meta.url).pathname);
export const sourceDir = process.env.AVANS_SOURCE_DIR || path.resolve(here, '../../..');
export const distDir = process.env.AVANS_DIST_DIR || path.join(sourceDir, 'build/dist');
const fakeChromeDir = process.env.AVANS_FAKE_CHROME_DIR ||
  path.join(sourceDir, 'tests/support/fake-chrome');
const CHROMIUM = process.env.AVANS_CHROMIUM || '/usr/bin/chromium';

export const screenshotDir = process.env.AVANS_SCREENSHOT_DIR ||
  path.join(path.dirname(distDir), 'browser-screenshots');

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function waitFor(what, test, timeoutMs) {
  const until = Date.now() + timeoutMs;
  for (;;) {
    const value = test();
    if (value) return value;
    if (Date.now() > until) throw new Error(`timed out waiting for ${what}`);
    await sleep(50);
  }
}

function childrenOf(pid) {
  const found = [];
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      // The parent id is the second field after the parenthesised command name.
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      if (Number(fields[1]) === pid) found.push(Number(entry));
    } catch {
      // The process ended while we looked.
    }
  }
  return found;
}

function exited(child) {
  return new Promise((resolve) => {
    if (child.exitCode !== null || child.signalCode !== null) resolve(child);
    else child.once('exit', () => resolve(child));
  });
}

// Debian's chromium on a page of its own, every error of the page kept in `problems`.
async function openBrowser(locale) {
  const browser = await chromium.launch({executablePath: CHROMIUM});
  const context = await browser.newContext({
    viewport: {width: 1200, height: 850},
    locale,
    acceptDownloads: true,
  });
  // Playwright's 30 s default is tight when the whole suite shares a busy machine.
  context.setDefaultTimeout(90_000);
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(`console: ${message.text()}`);
  });
  return {browser, context, page, problems};
}

// Lays out the program folder and home folder; `prepare(programDir)` may add files (such as a
// settings file) before the program starts. `locale` is the browser's language (the user's
// desktop): the pages must read amounts and dates the same under any. `pathDirs` go first on
// the program's PATH, before the fake browser's folder (a fake xdg-open, say).
export async function startProgram({prepare, locale = 'ru-RU', pathDirs = []} = {}) {
  if (process.env.AVANS_PROGRAM_URL) return attachToProgram({prepare, locale});
  if (!fs.existsSync(path.join(distDir, 'avans'))) throw new Error(`no program in ${distDir}`);
  if (!fs.existsSync(path.join(fakeChromeDir, 'google-chrome'))) {
    throw new Error(`no fake browser in ${fakeChromeDir}`);
  }
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'avans-browser-'));
  const programDir = path.join(root, 'program');
  const home = path.join(root, 'home');
  fs.cpSync(distDir, programDir, {recursive: true});
  fs.mkdirSync(path.join(home, 'Downloads'), {recursive: true});
  if (prepare) await prepare(programDir);

  const env = {...process.env, HOME: home, PATH: [...pathDirs, fakeChromeDir, process.env.PATH].join(':')};
  for (const key of Object.keys(env)) if (key.startsWith('XDG_')) delete env[key];
  const child = spawn(path.join(programDir, 'avans'), [], {cwd: root, env, stdio: ['pipe', 'pipe', 'pipe']});
  let output = '';
  child.stdout.on('data', (data) => { output += data; });
  child.stderr.on('data', (data) => { output += data; });

  const urlFile = path.join(home, 'fake-chrome.url');
  let url;
  try {
    url = await waitFor('the program to open its window', () => {
      if (child.exitCode !== null) throw new Error(`the program ended early:\n${output}`);
      const text = fs.existsSync(urlFile) ? fs.readFileSync(urlFile, 'utf8').trim() : '';
      return text.includes('#token=') ? text : null;
    }, 90_000);
  } catch (error) {
    child.kill('SIGKILL');
    throw error;
  }

  const {browser, context, page, problems} = await openBrowser(locale);

  let stopped = null;
  // Closes the window: kills the fake browser and waits for the program to end by itself.
  // Returns the program's exit code; a program that outlives its window is killed and
  // reported.
  async function stop() {
    if (stopped) return stopped;
    stopped = (async () => {
      await browser.close().catch(() => {});
      for (const pid of childrenOf(child.pid)) {
        try { process.kill(pid, 'SIGTERM'); } catch { /* already gone */ }
      }
      // The limit's timer is cleared once the program has ended: a pending timer keeps node (and
      // so the test) alive until it fires.
      let limit;
      const ended = await Promise.race([
        exited(child).then(() => true),
        new Promise((resolve) => { limit = setTimeout(() => resolve(false), 90_000); }),
      ]);
      clearTimeout(limit);
      if (!ended) {
        child.kill('SIGKILL');
        await exited(child);
        throw new Error(`the program did not end after its window closed:\n${output}`);
      }
      // The folders are kept after a failed step, for a look at what the program left.
      if (!handle.failed) fs.rmSync(root, {recursive: true, force: true});
      return child.exitCode;
    })();
    return stopped;
  }

  const handle = {
    page, context, url, programDir, home, problems, stop,
    failed: false,
    downloads: path.join(home, 'Downloads'),
    output: () => output,
    // The program's file names: read with its system's rules, and where they are here.
    path,
    localPath: (name) => name,
    // The page's own address without the token, for moving between pages.
    pageUrl: (name) => new URL(name, url).href.replace(/#.*$/, ''),
  };
  return handle;
}

let attached = false;

// The program a tool started (see the head of this file): one per flow, as startProgram.
async function attachToProgram({prepare, locale}) {
  if (attached) throw new Error('the program a tool started serves one startProgram alone');
  attached = true;
  const env = process.env;
  const programDir = env.AVANS_PROGRAM_DIR;
  const control = env.AVANS_PROGRAM_CONTROL;
  const drives = env.AVANS_PROGRAM_DRIVES ? JSON.parse(env.AVANS_PROGRAM_DRIVES) : null;
  const names = drives ? path.win32 : path.posix;
  const localPath = (name) => {
    if (!drives) return name;
    const drive = Object.keys(drives).find((d) => name.toUpperCase().startsWith(d.toUpperCase()));
    if (!drive) throw new Error(`no folder here for the program's ${name}`);
    return path.join(drives[drive], ...name.slice(drive.length).split('\\').filter(Boolean));
  };
  if (prepare) await prepare(programDir);
  const {browser, context, page, problems} = await openBrowser(locale);
  const output = () => (env.AVANS_PROGRAM_LOG && fs.existsSync(env.AVANS_PROGRAM_LOG)
    ? fs.readFileSync(env.AVANS_PROGRAM_LOG, 'utf8') : '');

  let stopped = null;
  // Closes the window through the tool and returns the program's exit code.
  function stop() {
    stopped ??= (async () => {
      await browser.close().catch(() => {});
      fs.writeFileSync(path.join(control, 'close-window'), '');
      const answer = path.join(control, 'exit-code');
      await waitFor('the program to end after its window closed', () => fs.existsSync(answer), 120_000);
      const code = fs.readFileSync(answer, 'utf8').trim();
      if (code === 'running') throw new Error(`the program did not end after its window closed:\n${output()}`);
      return Number(code);
    })();
    return stopped;
  }
  return {
    page, context, url: env.AVANS_PROGRAM_URL, programDir, home: null, problems, stop,
    failed: false,
    downloads: env.AVANS_PROGRAM_DOWNLOADS,
    output,
    path: names,
    localPath,
    pageUrl: (name) => new URL(name, env.AVANS_PROGRAM_URL).href.replace(/#.*$/, ''),
  };
}

// The whole page; `fullPage: false` keeps the window's own size, which a modal dialog needs to
// show where the user sees it.
export async function screenshot(page, name, {fullPage = true} = {}) {
  fs.mkdirSync(screenshotDir, {recursive: true});
  await page.screenshot({path: path.join(screenshotDir, `${name}.png`), fullPage});
}
