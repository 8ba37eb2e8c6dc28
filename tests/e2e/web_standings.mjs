// The standings page in Debian's headless Chromium, driven by playwright-core, against the
// documents in GAMEDIR/standings, the server's standings directory: first none, then damaged
// ones (an empty page, never an error), charts at their edges and names that are markup (shown
// as text), then the campaign's own (the table, the chart, the hall of fame; the screenshot),
// then one more daily turn run while the page is open (shown within a minute). The league's
// section shows GAMEDIR/standings/league.json, a bulletin of a league of three boards, and
// is absent while that file is missing or not a league's.
//
//   node web_standings.mjs URL GAMEDIR SCREENSHOT   (environment: CHROMIUM, KRM_SOURCE_DIR,
//                                                   KRM_SYSOP_BIN)
import { createRequire } from "node:module";
import { execFileSync } from "node:child_process";
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";

const [base, game, screenshot] = process.argv.slice(2);
const dir = path.join(game, "standings");
const env = process.env;
const require = createRequire(path.join(env.KRM_SOURCE_DIR, "web", "package.json"));
const { chromium } = require("playwright-core");

const WAIT = 30000;  // generous: the test waits on the page, never on time
const url = new URL("standings.html", base).href;
const DOCUMENTS = ["scores.json", "history.json", "halloffame.json"];
const LEAGUE = "league.json";

function fail(message) {
  console.error("FAIL: " + message);
  process.exit(1);
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const readJson = (file) => JSON.parse(readFileSync(file, "utf8"));

// The campaign's documents, kept aside while the directory shows other things.
const saved = mkdtempSync(path.join(tmpdir(), "krm-standings-"));
for (const f of [...DOCUMENTS, LEAGUE]) cpSync(path.join(dir, f), path.join(saved, f));
const scores = readJson(path.join(saved, "scores.json"));
const history = readJson(path.join(saved, "history.json"));
const fame = readJson(path.join(saved, "halloffame.json"));
const league = readJson(path.join(saved, LEAGUE));
const publish = (documents) => {
  for (const f of [...DOCUMENTS, LEAGUE]) rmSync(path.join(dir, f), { force: true });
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
    league: (() => {
      const section = document.getElementById("league");
      if (!section) return null;
      return {
        title: section.querySelector("h2").textContent,
        text: section.textContent,
        tables: Object.fromEntries([...section.querySelectorAll("table")].map((t) => [t.className,
            [...t.querySelectorAll("tbody tr")].map(
                (tr) => [...tr.querySelectorAll("td")].map((td) => td.textContent))])),
      };
    })(),
    rest: ["scores", "chart", "fame"].map((id) => document.getElementById(id).outerHTML),
    injected: window.krmInjected ?? window.x ?? null,
    images: document.querySelectorAll("img").length,
    bold: document.querySelectorAll("b").length,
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
      s.title !== "This round" ? "title " + s.title :
      s.league !== null ? "league's section" : "";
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
  let s;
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

  // Names that are markup go in as the text they are, in every part of the page.
  const markup = ["<script>window.krmInjected = 1</script>", "<img src=x onerror=\"window.krmInjected = 2\">",
                  "Tom & \"Jerry\""];
  publish({
    "scores.json": JSON.stringify({ commanders: 3, standings: markup.map((name, i) => (
      { rank: i + 1, slot: i + 1, name, score: 30 - i, tankStanding: true, baseStanding: true })) }),
    "history.json": JSON.stringify({ round: 1, days: [1, 2].map((turn) => ({ turn, commanders: markup.map(
      (name, i) => ({ slot: i + 1, name, score: turn * (30 - i), computer: false })) })) }),
    "halloffame.json": JSON.stringify({ rounds: [{ round: 1, started: "2026-11-01", ended: "2026-11-30",
      settings: "<b>bold</b>", standings: markup.map((name, i) => ({ rank: i + 1, name, score: 5, computer: false })) }] }),
  });
  s = await load(page);
  const textual = JSON.stringify(s.table.map((r) => r[1])) === JSON.stringify(markup) &&
      JSON.stringify(s.legend) === JSON.stringify(markup) &&
      JSON.stringify(s.series.map((l) => l.name)) === JSON.stringify(markup) &&
      s.series.every((l, i) => l.tips[1] === `${markup[i]}: ${score(2 * (30 - i))} on day 2`) &&
      JSON.stringify(s.fame[0].rows.map((r) => r[1])) === JSON.stringify(markup) &&
      s.fame[0].dates === "2026-11-01 to 2026-11-30 · settings <b>bold</b>";
  if (!textual) fail("a name is not shown as its text: " + JSON.stringify(s));
  if (s.injected !== null || s.images !== 0 || s.scripts !== 1 || s.bold !== 0) {
    fail("a name was taken as markup");
  }

  // The campaign.
  for (const f of DOCUMENTS) cpSync(path.join(saved, f), path.join(dir, f));
  s = await load(page);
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
  if (s.league !== null) fail("without league.json the page shows a league: " + JSON.stringify(s.league));
  const rest = s.rest;

  // The league: its boards and its commanders as the bulletin ranks them, names as text, and
  // nothing else of the page changed. Gone again with the file, and while it is not a league's.
  cpSync(path.join(saved, LEAGUE), path.join(dir, LEAGUE));
  s = await load(page);
  if (!s.league) fail("league.json is there, and the page shows no league");
  const leagueWant = {
    boards: league.boards.map((b) => [String(b.rank), b.board, b.address, score(b.total), String(b.commanders)]),
    commanders: league.commanders.map((c) => [String(c.rank), c.name, c.board, score(c.score)]),
    computers: league.computers.map((c) => [String(c.rank), c.name, c.board, score(c.score)]),
  };
  if (s.league.title !== "League: " + league.league ||
      JSON.stringify(s.league.tables) !== JSON.stringify(leagueWant)) {
    fail("the league reads:\n" + JSON.stringify(s.league) + "\n" + JSON.stringify(leagueWant));
  }
  if (!league.commanders.some((c) => c.name === "<script>x=1</script>") ||
      !league.boards.some((b) => b.board === "<b>Alpha</b> & Co")) {
    fail("the league has not the names that are markup: " + JSON.stringify(league));
  }
  if (s.injected !== null || s.scripts !== 1 || s.bold !== 0) fail("a league's name was taken as markup");
  if (JSON.stringify(s.rest) !== JSON.stringify(rest)) fail("the league changed the rest of the page");
  if (!s.league.text.includes("As of " + league.updated.slice(0, 10) + " " + league.updated.slice(11, 16))) {
    fail("the league's section does not date the bulletin: " + s.league.text);
  }
  if (errors.length) fail("the page threw: " + errors.join("; "));
  await page.screenshot({ path: screenshot, fullPage: true });
  const notLeagues = [null, "{\"boards\": [", "[]", "{\"league\": 5, \"boards\": []}",
                      "{\"league\": \"L\", \"boards\": {}, \"commanders\": [], \"computers\": []}",
                      JSON.stringify({ league: "L", boards: [] })];
  for (const text of notLeagues) {
    rmSync(path.join(dir, LEAGUE), { force: true });
    if (text !== null) writeFileSync(path.join(dir, LEAGUE), text);
    s = await load(page);
    if (s.league !== null) fail("league.json of " + text + " shows a league: " + JSON.stringify(s.league));
    if (JSON.stringify(s.rest) !== JSON.stringify(rest)) fail("league.json of " + text + " changed the page");
  }
  // An entry of the wrong shape is left out; the others show.
  const mixed = JSON.parse(JSON.stringify(league));
  mixed.boards.splice(1, 0, { rank: "2", board: "Fake", address: "1:1/1", total: 1, commanders: 1 }, 7);
  mixed.commanders.push({ rank: 9, name: null, board: "Fake", score: 1 });
  writeFileSync(path.join(dir, LEAGUE), JSON.stringify(mixed));
  s = await load(page);
  if (JSON.stringify(s.league?.tables) !== JSON.stringify(leagueWant)) {
    fail("entries of the wrong shape show: " + JSON.stringify(s.league));
  }
  if (errors.length) fail("the page threw: " + errors.join("; "));
  cpSync(path.join(saved, LEAGUE), path.join(dir, LEAGUE));
  await page.close();

  // One more daily turn while the page is open: within a minute the table and the chart show it.
  page = await context.newPage();
  await page.clock.install();
  s = await load(page);
  const today = new Date().getDate();
  writeFileSync(path.join(game, "date.tnk"), Buffer.from([today % 31 + 1, 0]));  // a turn is due
  const maint = execFileSync(env.KRM_SYSOP_BIN, ["-d", game, "--wait", "5", "maint"], { encoding: "utf8" });
  if (!maint.includes("run and saved")) fail("no daily turn: " + maint);
  const newScores = readJson(path.join(dir, "scores.json"));
  await page.clock.fastForward("01:00");
  const end = Date.now() + WAIT;
  for (;;) {
    s = await page.evaluate(shown);
    if (s.series.length && s.series.every((l) => l.points.length === 11)) break;
    if (Date.now() > end) fail("a minute on, the page still shows " + s.series[0]?.points.length + " days");
    await sleep(100);
  }
  if (JSON.stringify(s.table.map((r) => r[2])) !== JSON.stringify(newScores.standings.map((c) => score(c.score)))) {
    fail("a minute on, the table shows " + JSON.stringify(s.table));
  }
  await context.close();
} finally {
  await browser.close();
  rmSync(saved, { recursive: true, force: true });
}
console.log("PASS: the standings page showed nothing, damaged and real documents as it should, the league only with its file, and a new day");
