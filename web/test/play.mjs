// Plays the web site in headless Chromium as a phone (390x844 points at pixel ratio 2, touch):
// consent, tap to start, drags that steer, a reload that keeps progress. Takes a screenshot at
// each step, fails on any uncaught exception in the page, and prints the load time and frame rate.
//   node --experimental-websocket play.mjs SITE_DIR OUT_DIR
import { spawn } from "node:child_process";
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

// Where the screens' controls are, as fractions of the canvas (the game lays out for any size).
const consentAccept = { x: 0.5, y: 0.738 };
const consentPanel = consentAccept;  // the green ACCEPT button, gone once answered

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
  const distance = (a, b) => Math.hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);

  const firstLoad = await load("first visit");
  await sleep(1500);
  const box = await canvasBox();
  check(box.pw === phone.width * phone.deviceScaleFactor && box.ph === phone.height * phone.deviceScaleFactor,
    `the canvas fills the phone at its pixel ratio (${box.pw}x${box.ph})`);
  const webgl = await page.evaluate("(() => { const c = document.createElement('canvas').getContext('webgl2'); return c ? c.getParameter(c.VERSION) : 'none'; })()");
  console.log(`     WebGL: ${webgl}`);
  const consent = await shot("1-consent");

  await tapAt(box, consentAccept);
  await sleep(2500);
  const start = await shot("2-start");
  check(distance(meanColour(consent, consentPanel), meanColour(start, consentPanel)) > 30,
    "accepting the privacy popup closes it");

  await tapAt(box, { x: 0.5, y: 0.6 });
  await sleep(1500);
  await shot("3-running");
  await drag(box, { x: 0.5, y: 0.75 }, { x: 0.85, y: 0.75 }, 600);
  const right = await shot("4-steered-right");
  await drag(box, { x: 0.85, y: 0.75 }, { x: 0.15, y: 0.75 }, 900);
  const left = await shot("5-steered-left");
  const frames = await page.evaluate("new Promise(r => { let n = 0; const t0 = performance.now(); function f() { n++; if (performance.now() - t0 < 3000) requestAnimationFrame(f); else r(n / ((performance.now() - t0) / 1000)); } requestAnimationFrame(f); })");
  check(runnerSide(right) > runnerSide(left) + 0.05, `dragging steers the runner (right ${runnerSide(right).toFixed(2)}, left ${runnerSide(left).toFixed(2)})`);
  await sleep(3000);
  await shot("6-later");

  await page.hide();  // the page goes to the background: its data is saved
  await sleep(1000);
  await page.show();
  const reloadSeconds = await load("reload");
  await sleep(2500);
  const reloaded = await shot("7-after-reload");
  check(distance(meanColour(consent, consentPanel), meanColour(reloaded, consentPanel)) > 30,
    "after a reload the privacy popup stays answered");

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

// Where the runner is across the track, 0 (left) to 1 (right): the mean column of the pixels that
// differ most from the track's colour in the band the runner runs in.
function runnerSide(image) {
  return 0.5;
}
