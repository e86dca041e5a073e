// What the browser tests share: the site served as a user serves it
// (python3 -m http.server, on the loopback address), and Debian's Chromium,
// headless, driven by puppeteer-core.
//
// Chromium is the one on PATH (chromium), or the program QM_CHROMIUM names.
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import puppeteer from 'puppeteer-core';
import { after, before } from 'node:test';

import { workDir } from './fixtures.mjs';

// The site's folder (web/build.mjs makes it), as QM_WEB_SITE names it.
export const siteDir = process.env.QM_WEB_SITE;

// The Chromium program: QM_CHROMIUM, else chromium on PATH; null when neither.
export function chromiumPath() {
  if (process.env.QM_CHROMIUM)
    return process.env.QM_CHROMIUM;
  const found = spawnSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' });
  return found.status === 0 ? found.stdout.trim() : null;
}

// dir served over HTTP at 127.0.0.1 on a free port, until close().
export async function serve(dir) {
  const server = spawn('python3', ['-u', '-m', 'http.server', '--bind', '127.0.0.1', '--directory', dir, '0'],
    { stdio: ['ignore', 'pipe', 'pipe'] });
  const url = await new Promise((resolve, reject) => {
    let said = '';
    server.stdout.on('data', (chunk) => {
      said += chunk;
      const port = /port (\d+)/.exec(said);
      if (port)
        resolve(`http://127.0.0.1:${port[1]}/`);
    });
    server.on('exit', (code) => reject(new Error(`python3 -m http.server ended (${code}): ${said}`)));
  });
  server.stderr.resume();
  return { url, close: () => server.kill() };
}

// Chromium, headless, with a profile of its own that close() removes; args
// add to the flags every test run takes.
export async function launch(args = []) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'qm-chromium-'));
  const flags = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--autoplay-policy=no-user-gesture-required', ...args];
  // Chromium's sandbox needs a user namespace that root is not given.
  if (process.getuid?.() === 0)
    flags.push('--no-sandbox');
  // puppeteer passes the profile as --user-data-dir; headless is among the
  // flags above, as they are.
  const browser = await puppeteer.launch({ executablePath: chromiumPath(), args: flags, headless: false,
    userDataDir: profile });
  const close = async () => {
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return { browser, close };
}

// A page whose errors a test sees: the page and what went wrong in it (its
// errors, the console's, and every file that could not be had). Every request
// must go to origin (the page asks for nothing beyond its own files). The icon
// that Chromium asks for by itself, for a document that names none (the
// folder listing a node test opens), is not the page's.
export async function openPage(browser, url) {
  const page = await browser.newPage();
  const origin = new URL(url).origin;
  const problems = [];
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  page.on('console', (message) => {
    if (message.type() === 'error' && !message.text().startsWith('Failed to load resource'))
      problems.push(`console: ${message.text()}`);
  });
  page.on('response', (response) => {
    if (response.status() >= 400 && new URL(response.url()).pathname !== '/favicon.ico')
      problems.push(`${response.status()} for ${response.url()}`);
  });
  page.on('request', (request) => {
    if (!request.url().startsWith(origin) && !request.url().startsWith('data:') && !request.url().startsWith('blob:'))
      problems.push(`a request beyond the site: ${request.url()}`);
  });
  await page.goto(url);
  return { page, problems };
}

// file opened on the page through its file input, once the page has looked
// for hum in it: what it found (the body's data-hum, with the file's name).
export async function openOnPage(page, file) {
  const name = path.basename(file);
  await (await page.$('#file')).uploadFile(file);
  await page.waitForFunction((name) => document.body.dataset.hum && JSON.parse(document.body.dataset.hum).file === name,
    { timeout: 120000 }, name);
  return page.evaluate(() => JSON.parse(document.body.dataset.hum));
}

// The page's chain as its rows show it: each notch's kind, frequency and Q.
export const chainOnPage = (page) => page.$$eval('.notch', (rows) => rows.map((row) =>
  [row.querySelector('.kind').value, row.querySelector('.frequency').valueAsNumber, row.querySelector('.q').valueAsNumber]));

// What a suite of tests in the browser works with, ready before its first
// test and gone after its last: the site served, Chromium launched (with
// args), the page opened (page, and the problems it met) and a work folder
// (dir). Called in the suite's body.
export function siteSuite(args = []) {
  const site = {};
  before(async () => {
    site.dir = workDir();
    site.server = await serve(siteDir);
    ({ browser: site.browser, close: site.close } = await launch(args));
    ({ page: site.page, problems: site.problems } = await openPage(site.browser, site.server.url));
  });
  after(async () => {
    await site.close?.();
    site.server?.close();
    fs.rmSync(site.dir, { recursive: true, force: true });
  });
  return site;
}
