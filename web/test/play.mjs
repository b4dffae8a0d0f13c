// Plays the web site in headless Chromium as a phone (390x844 points at pixel ratio 2, touch):
// consent, tap to start, drags that steer, a reload that keeps progress. Takes a screenshot at
// each step, fails on any uncaught exception in the page, and prints the load time and frame rate.
//   node --experimental-websocket play.mjs SITE_DIR OUT_DIR
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { Browser } from "./browser.mjs";
import { decodePng } from "./png.mjs";
import { serveSite } from "./serve.mjs";

const [siteDir, outDir] = process.argv.slice(2);
if (!siteDir || !outDir) {
  console.error("usage: play.mjs SITE_DIR OUT_DIR");
  process.exit(2);
}
mkdirSync(outDir, { recursive: true });

const phone = { width: 390, height: 844, deviceScaleFactor: 2 };
const failures = [];
let passed = 0;
function check(ok, what) {
  console.log(`${ok ? "ok  " : "FAIL"} ${what}`);
  if (ok) passed++;
  else failures.push(what);
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Where the screens' controls and marks are, as fractions of the canvas (the game lays out for any
// size); the test runs at one size, so these stay put.
const acceptButton = { x: 0.5, y: 0.738 };
const tapToStartText = { x0: 0.2, x1: 0.8, y0: 0.76, y1: 0.81 };
const settingsButton = { x0: 0.05, x1: 0.15, y0: 0.05, y1: 0.095 };
const runnerBand = { y0: 0.55, y1: 0.75 };

// The files the page keeps in IndexedDB (emscripten's IDBFS database of the user-data folder).
const storedFiles = `new Promise((resolve) => {
  const open = indexedDB.open("/libsdl");
  open.onerror = () => resolve([]);
  open.onsuccess = () => {
    const db = open.result;
    if (!db.objectStoreNames.contains("FILE_DATA")) { resolve([]); return; }
    const keys = db.transaction("FILE_DATA").objectStore("FILE_DATA").getAllKeys();
    keys.onsuccess = () => resolve(keys.result.map(String));
    keys.onerror = () => resolve([]);
  };
})`;

const server = await serveSite(siteDir);
const profile = mkdtempSync(join(tmpdir(), "bd-web-test-"));
const browser = await Browser.launch(profile);
let exitCode = 1;
try {
  const page = await browser.newPage(phone);
  const url = `http://127.0.0.1:${server.port}/index.html`;

  async function load(label) {
    const start = Date.now();
    await page.navigate(url);
    const ready = await page.waitFor("document.getElementById('loading').className === 'done'", 120000);
    const seconds = (Date.now() - start) / 1000;
    check(ready, `${label}: the game loaded (${seconds.toFixed(1)} s)`);
    return seconds;
  }
  async function shot(name) {
    const png = await page.screenshot();
    writeFileSync(join(outDir, `${name}.png`), png);
    return decodePng(png);
  }
  // The canvas's box in CSS pixels.
  async function canvasBox() {
    return page.evaluate("(() => { const r = Module.canvas.getBoundingClientRect(); return {x: r.x, y: r.y, w: r.width, h: r.height, pw: Module.canvas.width, ph: Module.canvas.height}; })()");
  }
  async function tapAt(box, at) {
    await page.tap(box.x + at.x * box.w, box.y + at.y * box.h);
  }
  // A drag in canvas fractions over the given time.
  async function drag(box, from, to, ms) {
    await page.drag(box.x + from.x * box.w, box.y + from.y * box.h, box.x + to.x * box.w, box.y + to.y * box.h, ms);
  }
  // Takes screenshots until one shows what is wanted; the last one, or null after timeoutMs.
  async function waitForScreen(name, wanted, timeoutMs = 90000) {
    const end = Date.now() + timeoutMs;
    while (Date.now() < end) {
      const image = await shot(name);
      if (wanted(image)) return image;
      await sleep(400);
    }
    return null;
  }

  const firstLoad = await load("first visit");
  const box = await canvasBox();
  check(box.pw === phone.width * phone.deviceScaleFactor && box.ph === phone.height * phone.deviceScaleFactor,
    `the canvas fills the phone at its pixel ratio (${box.pw}x${box.ph})`);
  const webgl = await page.evaluate("(() => { const c = document.createElement('canvas').getContext('webgl2'); return c ? c.getParameter(c.VERSION) : 'none'; })()");
  console.log(`     WebGL: ${webgl}`);
  check(!!(await waitForScreen("1-consent", showsConsent)), "a first visit asks for consent");

  await tapAt(box, acceptButton);
  await sleep(1000);
  await shot("2-after-consent");
  check(!!(await waitForScreen("3-start", showsStartScreen)), "accepting the privacy popup leads to the start screen");

  // The runner is steered at once, while it still wears the coat it starts the level in.
  await tapAt(box, { x: 0.5, y: 0.6 });
  await sleep(100);
  await drag(box, { x: 0.5, y: 0.75 }, { x: 0.85, y: 0.75 }, 200);
  const right = runnerSide(await shot("5-steered-right"));
  await drag(box, { x: 0.85, y: 0.75 }, { x: 0.15, y: 0.75 }, 300);
  const left = runnerSide(await shot("6-steered-left"));
  check(!showsStartScreen(await shot("4-running")), "a tap starts the run");
  check(right > 0.6 && left < 0.4, `dragging steers the runner (right: at ${right.toFixed(2)}, left: at ${left.toFixed(2)} of the width)`);
  const frames = await page.evaluate("new Promise(r => { let n = 0; const t0 = performance.now(); function f() { n++; if (performance.now() - t0 < 3000) requestAnimationFrame(f); else r(n / ((performance.now() - t0) / 1000)); } requestAnimationFrame(f); })");
  await shot("7-later");

  await page.hide();  // the player switches away: the page saves the player's data
  await sleep(1000);
  await page.show();
  const reloadSeconds = await load("reload");
  const stored = await page.evaluate(storedFiles);
  check(stored.includes("/libsdl/bullion-dash/prefs.db") && stored.includes("/libsdl/bullion-dash/consent.db"),
    `the player's store and consent are in the browser's storage (${stored.join(", ")})`);
  let askedAgain = false;
  const back = await waitForScreen("8-after-reload", (image) => (askedAgain = askedAgain || showsConsent(image)) || showsStartScreen(image));
  check(!!back && !askedAgain, "after a reload the game goes straight to the start screen, consent kept");

  // A browser that keeps nothing (private mode): the game says so in the console and plays on.
  await page.addScript("Object.defineProperty(window, 'indexedDB', { get: () => undefined });");
  const linesBefore = page.consoleLines().length;
  await load("without storage");
  check(page.consoleLines().slice(linesBefore).some((line) => line.includes("keeps no data")),
    "without storage one console line says progress lasts only while the page is open");
  check(!!(await waitForScreen("9-without-storage", showsConsent)), "without storage the game plays, from the consent");

  const exceptions = page.exceptions();
  check(exceptions.length === 0, `no uncaught exception in the page${exceptions.length ? ": " + exceptions.join(" | ") : ""}`);
  writeFileSync(join(outDir, "console.log"), page.consoleLines().join("\n") + "\n");
  console.log(`load: ${firstLoad.toFixed(1)} s first visit, ${reloadSeconds.toFixed(1)} s reload; frame rate ${frames.toFixed(1)} frames/s under ${webgl}`);
  console.log(`screenshots and console in ${outDir}`);
  exitCode = failures.length ? 1 : 0;
} catch (e) {
  console.error(`web-test: ${e.stack || e}`);
} finally {
  await browser.close();
  server.close();
  rmSync(profile, { recursive: true, force: true });
}
console.log(`web-test: ${passed} passed, ${failures.length} failed`);
process.exit(exitCode);

// The pixels of the privacy popup's green ACCEPT button.
function showsConsent(image) {
  const [r, g, b] = meanColour(image, acceptButton);
  return g > 150 && r < 120 && b < 140;
}

// The start screen: the blue settings button (gone once the run starts) and the white "TAP TO
// START" line (a neutral white, unlike the sand or the track).
function showsStartScreen(image) {
  const blue = countPixels(image, settingsButton, (r, g, b) => b > r + 80 && b > 180);
  const white = countPixels(image, tapToStartText, (r, g, b) => r > 240 && g > 240 && b > 240 && r - b < 8);
  return blue > 300 && white > 300;
}

// Where the runner is across the screen, 0 (left) to 1 (right): the mean column of the brown coat
// it starts the level in, in the band it runs in: a dull brown (the track is grey, the grass green,
// gold and its shaded sides saturated, the curbs red); 0.5 when no coat is seen.
function runnerSide(image) {
  let sum = 0, n = 0;
  for (let y = Math.round(runnerBand.y0 * image.height); y < runnerBand.y1 * image.height; y++)
    for (let x = 0; x < image.width; x++) {
      const i = (y * image.width + x) * 4;
      const r = image.data[i], g = image.data[i + 1], b = image.data[i + 2];
      if (r > g + 15 && g > b + 5 && r - b < 80 && b > 25 && r < 170 && g > 45 && g < 120) { sum += x; n++; }
    }
  return n > 200 ? sum / n / image.width : 0.5;
}

function meanColour(image, at, radius = 6) {
  let r = 0, g = 0, b = 0, n = 0;
  const cx = Math.round(at.x * image.width), cy = Math.round(at.y * image.height);
  for (let y = cy - radius; y <= cy + radius; y++)
    for (let x = cx - radius; x <= cx + radius; x++) {
      const i = (y * image.width + x) * 4;
      r += image.data[i]; g += image.data[i + 1]; b += image.data[i + 2]; n++;
    }
  return [r / n, g / n, b / n];
}

function countPixels(image, area, wanted) {
  let n = 0;
  for (let y = Math.round(area.y0 * image.height); y < area.y1 * image.height; y++)
    for (let x = Math.round(area.x0 * image.width); x < area.x1 * image.width; x++) {
      const i = (y * image.width + x) * 4;
      if (wanted(image.data[i], image.data[i + 1], image.data[i + 2])) n++;
    }
  return n;
}

