// The standings page in Debian's headless Chromium, driven by playwright-core, against the
// documents in DIR (the server's standings directory): first none, then damaged ones (an empty
// page, never an error), then the campaign's (the table, the chart, the hall of fame; the
// screenshot), then a new day published while the page is open (shown within a minute).
//
//   node web_standings.mjs URL DIR SCREENSHOT   (environment: CHROMIUM, KRM_SOURCE_DIR)
import { createRequire } from "node:module";
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";

const [base, dir, screenshot] = process.argv.slice(2);
const env = process.env;
const require = createRequire(path.join(env.KRM_SOURCE_DIR, "web", "package.json"));
const { chromium } = require("playwright-core");

const WAIT = 30000;  // generous: the test waits on the page, never on time
const url = new URL("standings.html", base).href;
const DOCUMENTS = ["scores.json", "history.json", "halloffame.json"];

function fail(message) {
  console.error("FAIL: " + message);
  process.exit(1);
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const readJson = (file) => JSON.parse(readFileSync(file, "utf8"));

// The campaign's documents, kept aside while the directory shows other things.
const saved = mkdtempSync(path.join(tmpdir(), "krm-standings-"));
for (const f of DOCUMENTS) cpSync(path.join(dir, f), path.join(saved, f));
const scores = readJson(path.join(saved, "scores.json"));
const history = readJson(path.join(saved, "history.json"));
const fame = readJson(path.join(saved, "halloffame.json"));
const publish = (documents) => {
  for (const f of DOCUMENTS) rmSync(path.join(dir, f), { force: true });
  for (const [f, text] of Object.entries(documents)) writeFileSync(path.join(dir, f), text);
};

// What the page shows, read from its elements.
function shown() {
  const rows = (selector) => [...document.querySelectorAll(selector + " tbody tr")].map(
      (tr) => [...tr.querySelectorAll("td")].map((td) => td.textContent));
  return {
    status: document.getElementById("status").textContent,
    title: document.getElementById("scores-title").textContent,
    table: rows("#scores"),
    series: [...document.querySelectorAll("#chart svg g.series")].map((g) => ({
      slot: Number(g.dataset.slot),
      name: g.dataset.name,
      points: [...g.querySelectorAll("circle")].map(
          (c) => [Number(c.dataset.turn), Number(c.dataset.score)]),
      tips: [...g.querySelectorAll("circle title")].map((t) => t.textContent),
    })),
    legend: [...document.querySelectorAll("#chart .legend li")].map((li) => li.textContent),
    chartText: document.querySelector("#chart svg")?.textContent ?? null,
    fame: [...document.querySelectorAll("#fame article")].map((a) => ({
      heading: a.querySelector("h3").textContent,
      dates: a.querySelector(".dates").textContent,
      rows: [...a.querySelectorAll("tbody tr")].map(
          (tr) => [...tr.querySelectorAll("td")].map((td) => td.textContent)),
    })),
    fameText: document.querySelector("#fame").textContent,
    injected: window.krmInjected ?? null,
    images: document.querySelectorAll("img").length,
    scripts: document.querySelectorAll("script").length,
  };
}

// Waits until the page has drawn its documents (the status leaves "Loading…").
async function load(page) {
  await page.goto(url);
  await page.waitForFunction(() => !document.getElementById("status").textContent.startsWith("Loading"),
                             null, { timeout: WAIT });
  return page.evaluate(shown);
}

// The door's way of writing a score: commas once it takes five characters, sign included.
const score = (n) => (String(n).length > 4 ? n.toLocaleString("en-US") : String(n));

function expectEmpty(what, s) {
  const problem =
      s.status !== "No standings are published yet." ? "status " + JSON.stringify(s.status) :
      JSON.stringify(s.table) !== JSON.stringify([["No commander has joined yet."]]) ? "table" :
      s.series.length !== 0 ? "chart" :
      s.chartText !== "No day of this round has been played yet." ? "chart's line" :
      !s.fameText.includes("No round has ended yet.") ? "hall of fame" :
      s.title !== "This round" ? "title " + s.title : "";
  if (problem) fail(what + ": the page is not empty in its " + problem + ": " + JSON.stringify(s));
}

const browser = await chromium.launch({
  executablePath: env.CHROMIUM,
  args: ["--no-sandbox", "--disable-gpu"],
  timeout: 60000,
});
try {
  const context = await browser.newContext({ viewport: { width: 1000, height: 900 } });
  const errors = [];
  context.on("weberror", (e) => errors.push(String(e.error())));
  let page = await context.newPage();

  // Nothing published yet, then documents that are no JSON or of another shape.
  publish({});
  expectEmpty("no documents", await load(page));
  const damaged = [
    { "scores.json": "{\"standings\": [", "history.json": "[]", "halloffame.json": "null" },
    { "scores.json": "{\"standings\": {\"rank\": 1}}", "history.json": "{\"days\": 7}",
      "halloffame.json": "{\"rounds\": [{\"round\": \"one\"}]}" },
    { "scores.json": "{\"standings\": [{\"rank\": \"1\", \"name\": \"X\", \"score\": 1}, 5, null]}",
      "history.json": "{\"round\": null, \"days\": [{\"turn\": 1, \"commanders\": [{\"slot\": 1}]}]}",
      "halloffame.json": "\u0000\u00ff" },
  ];
  for (const [i, documents] of damaged.entries()) {
    publish(documents);
    expectEmpty("damaged documents " + (i + 1), await load(page));
  }
  if (errors.length) fail("the page threw: " + errors.join("; "));

  // Charts of one point, of equal scores and of scores below zero are drawn on the plot.
  const chartCases = [
    ["the round's first day, nobody scored", [[1, [0, 0]]]],
    ["two days, the same score", [[4, [250, 250]], [5, [250, 250]]]],
    ["scores below zero", [[1, [-1500, 0]], [2, [-2147483648, 2147483647]]]],
  ];
  for (const [what, days] of chartCases) {
    publish({ "history.json": JSON.stringify({ round: 1, days: days.map(([turn, two]) => ({
      turn, commanders: two.map((score, i) => ({ slot: i + 1, name: "C" + i, score, computer: false })),
    })) }) });
    await load(page);
    const drawn = await page.evaluate(() => {
      const box = document.querySelector("#chart svg").viewBox.baseVal;
      const at = [...document.querySelectorAll("#chart svg circle")].map(
          (c) => [c.cx.baseVal.value, c.cy.baseVal.value]);
      const lines = [...document.querySelectorAll("#chart svg polyline")].map((l) => l.getAttribute("points"));
      return { width: box.width, height: box.height, at, lines };
    });
    const inside = ([cx, cy]) => cx >= 0 && cx <= drawn.width && cy >= 0 && cy <= drawn.height;
    if (drawn.at.length !== 2 * days.length || !drawn.at.every(inside) ||
        drawn.lines.some((l) => l.includes("NaN") || l.includes("Infinity"))) {
      fail(what + ": the chart's points are off the plot: " + JSON.stringify(drawn));
    }
  }
  if (errors.length) fail("the page threw: " + errors.join("; "));

  // The campaign.
  for (const f of DOCUMENTS) cpSync(path.join(saved, f), path.join(dir, f));
  let s = await load(page);
  if (s.title !== "Round " + history.round) fail("the round's title is " + s.title);
  if (!s.status.startsWith("As of " + scores.updated.slice(0, 10) + " " + scores.updated.slice(11, 16))) {
    fail("the status does not date the bulletin: " + s.status);
  }
  const want = scores.standings.map((c) => [String(c.rank), c.name + "computer", score(c.score),
                                             c.tankStanding ? "standing" : "destroyed",
                                             c.baseStanding ? "standing" : "destroyed"]);
  if (JSON.stringify(s.table) !== JSON.stringify(want)) {
    fail("the table is not the bulletin:\n" + JSON.stringify(s.table) + "\n" + JSON.stringify(want));
  }
  const last = history.days[history.days.length - 1].commanders;
  if (s.series.length !== last.length) fail(s.series.length + " lines for " + last.length + " commanders");
  for (const c of last) {
    const line = s.series.find((l) => l.slot === c.slot && l.name === c.name);
    if (!line) fail("no line for " + c.name);
    const points = history.days.map((d) => [d.turn, d.commanders.find((x) => x.slot === c.slot).score]);
    if (line.points.length !== 10) fail(c.name + " has " + line.points.length + " points, not ten");
    if (JSON.stringify(line.points) !== JSON.stringify(points)) {
      fail(c.name + "'s points are not the days' scores: " + JSON.stringify(line.points));
    }
    if (line.tips[9] !== `${c.name}: ${score(c.score)} on day 10`) fail("a point's tip reads " + line.tips[9]);
    const row = s.table.find((r) => r[1] === c.name + "computer");
    if (!row || row[2] !== score(line.points[9][1])) fail(c.name + "'s last point is not the table's score");
  }
  const order = [...last].sort((a, b) => b.score - a.score || a.slot - b.slot).map((c) => c.name + "computer");
  if (JSON.stringify(s.legend) !== JSON.stringify(order)) fail("the legend reads " + JSON.stringify(s.legend));

  // The hall of fame, the latest round first, every name as the text it is.
  const rounds = [...fame.rounds].sort((a, b) => b.round - a.round);
  const fameWant = rounds.map((r) => ({
    heading: "Round " + r.round,
    dates: `${r.started} to ${r.ended} · settings ${r.settings}`,
    rows: r.standings.map((c) => [String(c.rank), c.name + (c.computer ? "computer" : ""), score(c.score)]),
  }));
  if (JSON.stringify(s.fame) !== JSON.stringify(fameWant)) {
    fail("the hall of fame reads:\n" + JSON.stringify(s.fame) + "\n" + JSON.stringify(fameWant));
  }
  if (s.injected !== null || s.images !== 0 || s.scripts !== 1) fail("a name was taken as markup");
  if (errors.length) fail("the page threw: " + errors.join("; "));
  await page.screenshot({ path: screenshot, fullPage: true });
  await page.close();

  // A day more while the page is open: within a minute the table and the chart show it.
  page = await context.newPage();
  await page.clock.install();
  s = await load(page);
  const next = last.map((c) => ({ ...c, score: c.score + 100 * c.slot }));
  const later = { round: history.round, days: [...history.days, { turn: 11, commanders: next }] };
  const newScores = { ...scores, standings: scores.standings.map((c) => ({ ...c, score: c.score + 100 * c.slot })) };
  publish({ "scores.json": JSON.stringify(newScores), "history.json": JSON.stringify(later),
            "halloffame.json": JSON.stringify(fame) });
  await page.clock.fastForward("01:00");
  const end = Date.now() + WAIT;
  for (;;) {
    s = await page.evaluate(shown);
    if (s.series.length && s.series.every((l) => l.points.length === 11)) break;
    if (Date.now() > end) fail("a minute on, the page still shows " + s.series[0]?.points.length + " days");
    await sleep(100);
  }
  const first = newScores.standings[0];
  if (s.table[0][2] !== score(first.score)) fail("a minute on, the table shows " + s.table[0][2]);
  await context.close();
} finally {
  await browser.close();
  rmSync(saved, { recursive: true, force: true });
}
console.log("PASS: the standings page showed nothing, damaged and real documents as it should, and a new day");
