// Drives the playground in headless Chromium: serves the built folder on the loopback address,
// runs a table of calls through the page and writes what it gave, and takes screenshots.
//
// usage: node drive.mjs --site DIR [--cases CASES.json --out RESULTS.json [--min-ms MS] [--plain 1]] [--shots DIR]
//                        [--typed GIVEN.json --typed-out GOT.json]
//                        [--chromium PATH]
import { createServer } from "node:http";
import { mkdtempSync, readFileSync, rmSync, writeFileSync, mkdirSync, existsSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, extname, resolve, sep } from "node:path";
import puppeteer from "puppeteer-core";

const opts = {};
for (let k = 2; k < process.argv.length; k += 2) opts[process.argv[k].replace(/^--/, "")] = process.argv[k + 1];
const site = resolve(opts.site);
const chromium = opts.chromium || ["/usr/lib/chromium/chromium", "/usr/bin/chromium"].find(existsSync);

const TYPES = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".wasm": "application/wasm" };
const server = createServer((req, res) => {
  const path = resolve(site, "." + decodeURIComponent(new URL(req.url, "http://x").pathname).replace(/\/$/, "/index.html"));
  if (!path.startsWith(site + sep) || !existsSync(path)) {
    res.writeHead(404);
    res.end();
    return;
  }
  res.writeHead(200, { "Content-Type": TYPES[extname(path)] || "application/octet-stream" });
  res.end(readFileSync(path));
});
await new Promise((ok) => server.listen(0, "127.0.0.1", ok));
const url = `http://127.0.0.1:${server.address().port}/`;

const profile = mkdtempSync(join(tmpdir(), "zed-chromium-"));
const args = ["--disable-gpu", "--no-first-run", "--disable-background-networking", "--disable-component-update",
              "--disable-sync", `--user-data-dir=${profile}`, "--window-size=1280,900", "--lang=en-US"];
if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args, userDataDir: profile });
let failed = false;
try {
  const page = await browser.newPage();
  const problems = [];
  page.on("pageerror", (e) => problems.push("page error: " + e.message));
  page.on("console", (m) => m.type() === "error" && problems.push("console: " + m.text()));
  page.on("requestfailed", (r) => problems.push("request failed: " + r.url()));
  page.on("request", (r) => { if (!r.url().startsWith(url) && !r.url().startsWith("data:") && !r.url().startsWith("blob:")) problems.push("fetched from elsewhere: " + r.url()); });
  await page.setViewport({ width: 1280, height: 900 });
  await page.goto(url, { waitUntil: "load" });
  await page.evaluate(() => window.zedPlayground.ready);
  if (opts.plain) await page.evaluate(() => window.zedPlayground.setFastPaths(false));

  if (opts.cases) {
    const cases = JSON.parse(readFileSync(opts.cases, "utf8"));
    const results = [], traces = [], each = [];
    let calls = 0, ms = 0;
    for (let k = 0; k < cases.length; k += 1000) {
      const chunk = cases.slice(k, k + 1000);
      const r = await page.evaluate((c, rep) => window.zedPlayground.runBatch(c, rep), chunk, Number(opts["min-ms"] || 0));
      results.push(...r.results);
      traces.push(...r.traces);
      each.push(...r.each);
      calls += r.calls;
      ms += r.ms;
    }
    writeFileSync(opts.out, JSON.stringify({ results, traces, calls, ms, each }));
  }

  if (opts.typed) {
    // Input as a user gives it: typed text in each encoding, hex, and a chosen file.
    const given = JSON.parse(readFileSync(opts.typed, "utf8"));
    const got = { typed: {} };
    await page.click('[data-tab="text"]');
    for (const code of ["0", "2", "1"]) {
      await page.select("#text-encoding", code);
      await page.$eval("#text", (el) => { el.value = ""; });
      await page.type("#text", given.text);
      got.typed[code] = await page.evaluate(() => window.zedPlayground.inputBase64());
    }
    await page.click('[data-tab="hex"]');
    await page.type("#hex", given.hex);
    got.hex = await page.evaluate(() => window.zedPlayground.inputBase64());
    await page.click('[data-tab="file"]');
    await (await page.$("#file")).uploadFile(given.file);
    await page.waitForFunction(() => document.getElementById("input-summary").textContent.startsWith("sample.txt"));
    got.file = await page.evaluate(() => window.zedPlayground.inputBase64());
    writeFileSync(opts["typed-out"], JSON.stringify(got));
  }

  if (opts.shots) {
    await page.evaluate(() => window.zedPlayground.load(window.zedPlayground.sampleBase64(), "Shift_JIS sample"));
    mkdirSync(opts.shots, { recursive: true });
    // The Shift_JIS sample, converted to EUC-JP with detection, as a user would see it first.
    await page.evaluate(() => window.zedPlayground.selectFunction("Zed_KCConvert", [-1, 2]));
    await page.screenshot({ path: join(opts.shots, "playground.png"), fullPage: true });
    // The README's picture: from the top to the end of the function's output, a little narrower.
    await page.setViewport({ width: 1100, height: 900 });
    const end = await page.evaluate(() => document.getElementById("function-section").getBoundingClientRect().bottom + window.scrollY + 8);
    await page.screenshot({ path: join(opts.shots, "playground-readme.png"), clip: { x: 0, y: 0, width: 1100, height: Math.ceil(end) } });
    await page.setViewport({ width: 1280, height: 900 });
    // Half-width katakana: the trap of detection, with the scan of HkanaSJIS shown.
    await page.click('[data-sample="kana"]');
    await page.evaluate(() => { window.zedPlayground.selectOptionSet(4); window.zedPlayground.selectFunction("Zed_KanaToKanji", []); });
    await page.screenshot({ path: join(opts.shots, "playground-kana.png"), fullPage: true });
  }
  if (problems.length) {
    console.error(problems.join("\n"));
    failed = true;
  }
} finally {
  await browser.close();
  server.close();
  rmSync(profile, { recursive: true, force: true });
}
process.exit(failed ? 1 : 0);
