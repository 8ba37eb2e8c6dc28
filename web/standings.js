// The standings page: the current round's scores, a chart of each commander's score over the
// round's days, the hall of fame of the rounds that ended, and on a board of a league the
// league's standings. It reads the JSON documents that the game's bulletins publish and
// krm-web-serve serves in standings/ beside this page, on load and then every minute, so that
// each daily turn shows within a minute:
//
//   scores.json      {"commanders": N, "updated": STAMP, "standings": [{"rank", "slot",
//                    "name", "score", "tankStanding", "baseStanding"}, ...]}
//   history.json     {"round": R, "days": [{"turn": T, "commanders": [{"slot", "name",
//                    "score", "computer"}, ...]}, ...]}
//   halloffame.json  {"rounds": [{"round", "started", "ended", "settings", "standings":
//                    [{"rank", "name", "score", "computer"}, ...]}, ...]}
//   league.json      {"league", ["updated",] "boards": [{"rank", "address", "board", "total",
//                    "commanders", ...}], "commanders": [{"rank", "address", "board", "slot",
//                    "name", "score"}], "computers": [the same]}, ranked by the game
//
// A document that is missing or cannot be read shows as empty, and an entry of the wrong shape
// is left out; the league's section is there only while league.json is a league's. Names go
// into the page as text only, never as markup.
"use strict";

const SOURCES = {
  scores: "standings/scores.json",
  history: "standings/history.json",
  fame: "standings/halloffame.json",
  league: "standings/league.json",
};
const POLL_MS = 60 * 1000;
const SVG = "http://www.w3.org/2000/svg";
// One colour per slot (1 to 10), the same in the table, the chart and its legend.
const SLOT_COLOURS = ["#55ffff", "#ffff55", "#55ff55", "#ff55ff", "#ff5555", "#5555ff",
                      "#ffffff", "#ffaa00", "#00aaaa", "#aa55ff"];
const CHART = { width: 800, height: 360, top: 14, right: 18, bottom: 40 };

// ----- reading the documents -----

const isWhole = (v) => Number.isSafeInteger(v);
const isText = (v) => typeof v === "string";
const isObject = (v) => v !== null && typeof v === "object" && !Array.isArray(v);
const list = (v) => (Array.isArray(v) ? v : []);

async function fetchDocument(name) {
  try {
    const response = await fetch(new URL(name, location.href), { cache: "no-store" });
    if (!response.ok) return null;
    return await response.json();
  } catch (e) {
    return null;  // unreachable or not JSON: shown as empty
  }
}

function readScores(doc) {
  if (!isObject(doc)) return { updated: "", rows: [] };
  const rows = list(doc.standings).filter(
      (s) => isObject(s) && isWhole(s.rank) && isText(s.name) && isWhole(s.score)).map((s) => ({
    rank: s.rank,
    slot: isWhole(s.slot) ? s.slot : 0,
    name: s.name,
    score: s.score,
    tank: s.tankStanding === true,
    base: s.baseStanding === true,
  }));
  return { updated: isText(doc.updated) ? doc.updated : "", rows };
}

function readHistory(doc) {
  if (!isObject(doc)) return { round: null, days: [] };
  const days = list(doc.days).filter((d) => isObject(d) && isWhole(d.turn)).map((d) => ({
    turn: d.turn,
    commanders: list(d.commanders).filter(
        (c) => isObject(c) && isWhole(c.slot) && isText(c.name) && isWhole(c.score)),
  }));
  days.sort((a, b) => a.turn - b.turn);
  return { round: isWhole(doc.round) ? doc.round : null, days };
}

function readFame(doc) {
  if (!isObject(doc)) return [];
  const rounds = list(doc.rounds).filter((r) => isObject(r) && isWhole(r.round)).map((r) => ({
    round: r.round,
    started: isText(r.started) ? r.started : "",
    ended: isText(r.ended) ? r.ended : "",
    settings: isText(r.settings) ? r.settings : "",
    standings: list(r.standings).filter(
        (s) => isObject(s) && isWhole(s.rank) && isText(s.name) && isWhole(s.score)),
  }));
  return rounds.sort((a, b) => b.round - a.round);  // the latest first
}

// The league, or null when the document is not one.
function readLeague(doc) {
  if (!isObject(doc) || !isText(doc.league) || ![doc.boards, doc.commanders, doc.computers].every(
      Array.isArray)) {
    return null;
  }
  const commanders = (from) => from.filter((c) => isObject(c) && isWhole(c.rank) && isText(c.name) &&
                                                  isText(c.board) && isWhole(c.score));
  return {
    name: doc.league,
    updated: isText(doc.updated) ? doc.updated : "",
    boards: doc.boards.filter((b) => isObject(b) && isWhole(b.rank) && isText(b.board) &&
                                     isText(b.address) && isWhole(b.total) && isWhole(b.commanders)),
    commanders: commanders(doc.commanders),
    computers: commanders(doc.computers),
  };
}

// ----- drawing -----

// As the door writes numbers: commas between thousands once the number takes five
// characters, its sign included (9000, 12,345, -1,500).
function formatScore(n) {
  let s = String(Math.trunc(n));
  if (s.length > 4) {
    for (let k = s.length - 3; k > (s[0] === "-" ? 1 : 0); k -= 3) {
      s = s.slice(0, k) + "," + s.slice(k);
    }
  }
  return s;
}

const slotColour = (slot) => SLOT_COLOURS[(slot - 1 + SLOT_COLOURS.length) % SLOT_COLOURS.length];

// el("td", {class: "score"}, "12,345"): an element whose string children become text nodes.
function el(tag, attributes, ...children) {
  const e = document.createElement(tag);
  for (const [k, v] of Object.entries(attributes || {})) e.setAttribute(k, v);
  for (const c of children) e.append(c);
  return e;
}

function svg(tag, attributes, ...children) {
  const e = document.createElementNS(SVG, tag);
  for (const [k, v] of Object.entries(attributes || {})) e.setAttribute(k, String(v));
  for (const c of children) e.append(c);
  return e;
}

function swatch(slot) {
  const s = el("span", { class: "swatch", "aria-hidden": "true" });
  s.style.background = slotColour(slot);
  return s;
}

function nameCell(name, computer, slot) {
  const cell = el("td", { class: "name" });
  if (slot) cell.append(swatch(slot));
  cell.append(name);
  if (computer) cell.append(el("span", { class: "tag" }, "computer"));
  return cell;
}

function emptyRow(columns, text) {
  return el("tr", {}, el("td", { class: "empty", colspan: String(columns) }, text));
}

function upDown(standing) {
  return el("td", { class: standing ? "up" : "down" }, standing ? "standing" : "destroyed");
}

// Whether the round's last day names this slot's commander a computer commander.
function computerOf(history) {
  const last = history.days.length ? history.days[history.days.length - 1].commanders : [];
  return (row) => last.some((c) => c.slot === row.slot && c.name === row.name && c.computer === true);
}

function drawScores(scores, history) {
  document.getElementById("scores-title").textContent =
      history.round !== null ? "Round " + history.round : "This round";
  const body = document.querySelector("#scores tbody");
  const isComputer = computerOf(history);
  const rows = scores.rows.map((s) => el("tr", s.rank === 1 ? { class: "winner" } : {},
      el("td", { class: "rank" }, String(s.rank)), nameCell(s.name, isComputer(s), s.slot),
      el("td", { class: "score" }, formatScore(s.score)), upDown(s.tank), upDown(s.base)));
  body.replaceChildren(...(rows.length ? rows : [emptyRow(5, "No commander has joined yet.")]));
}

// A round step for an axis over range (> 0) in about count steps: 1, 2 or 5 times a power of
// ten, at least 1.
function niceStep(range, count) {
  const raw = range / count;
  const power = Math.pow(10, Math.floor(Math.log10(raw)));
  return Math.max(1, [1, 2, 5, 10].map((m) => m * power).find((s) => s >= raw));
}

// The multiples of step from lo to hi.
function ticks(lo, hi, step) {
  const out = [];
  for (let v = Math.ceil(lo / step) * step; v <= hi; v += step) out.push(v);
  return out;
}

// One line per commander (a slot and a name: a slot that changes hands starts a new line).
function seriesOf(history) {
  const bySeries = new Map();
  for (const day of history.days) {
    for (const c of day.commanders) {
      const key = c.slot + "\n" + c.name;
      if (!bySeries.has(key)) {
        bySeries.set(key, { slot: c.slot, name: c.name, computer: false, points: [] });
      }
      const s = bySeries.get(key);
      s.computer = c.computer === true;
      s.points.push({ turn: day.turn, score: c.score });
    }
  }
  const last = (s) => s.points[s.points.length - 1].score;
  return [...bySeries.values()].sort((a, b) => last(b) - last(a) || a.slot - b.slot);
}

function drawChart(history) {
  const plot = document.querySelector("#chart .plot");
  const legend = document.querySelector("#chart .legend");
  const series = seriesOf(history);
  const { width, height, top, right, bottom } = CHART;
  const root = svg("svg", { viewBox: `0 0 ${width} ${height}`, role: "img",
                            "aria-label": "Each commander's score over the days of the round" });
  if (!series.length) {
    root.append(svg("text", { class: "empty", x: width / 2, y: height / 2, "text-anchor": "middle" },
                    "No day of this round has been played yet."));
    plot.replaceChildren(root);
    legend.replaceChildren();
    return;
  }
  const turns = history.days.map((d) => d.turn);
  const scores = series.flatMap((s) => s.points.map((p) => p.score));
  let [x0, x1] = [Math.min(...turns), Math.max(...turns)];
  let [y0, y1] = [Math.min(0, ...scores), Math.max(0, ...scores)];
  if (x0 === x1) [x0, x1] = [x0 - 1, x1 + 1];
  if (y0 === y1) y1 = y0 + 10;
  const yStep = niceStep(y1 - y0, 5);
  [y0, y1] = [Math.floor(y0 / yStep) * yStep, Math.ceil(y1 / yStep) * yStep];
  const yTicks = ticks(y0, y1, yStep);
  const left = 16 + 7 * Math.max(...yTicks.map((v) => formatScore(v).length));
  const x = (t) => left + (t - x0) / (x1 - x0) * (width - left - right);
  const y = (v) => top + (y1 - v) / (y1 - y0) * (height - top - bottom);

  const grid = svg("g", { class: "grid" });
  const axis = svg("g", { class: "axis" });
  for (const v of yTicks) {
    grid.append(svg("line", { x1: left, x2: width - right, y1: y(v), y2: y(v) }));
    axis.append(svg("text", { x: left - 6, y: y(v) + 4, "text-anchor": "end" }, formatScore(v)));
  }
  for (const t of ticks(x0, x1, niceStep(x1 - x0, 12))) {
    grid.append(svg("line", { x1: x(t), x2: x(t), y1: top, y2: height - bottom }));
    axis.append(svg("text", { x: x(t), y: height - bottom + 16, "text-anchor": "middle" },
                    String(t)));
  }
  axis.append(svg("line", { x1: left, x2: width - right, y1: y(y0), y2: y(y0) }));
  axis.append(svg("line", { x1: left, x2: left, y1: top, y2: height - bottom }));
  axis.append(svg("text", { x: (left + width - right) / 2, y: height - 6, "text-anchor": "middle" },
                  "Day of the round"));
  root.append(grid, axis);

  for (const s of series) {
    const colour = slotColour(s.slot);
    const line = svg("g", { class: "series", "data-slot": s.slot, "data-name": s.name });
    line.append(svg("polyline", { stroke: colour,
                                  points: s.points.map((p) => `${x(p.turn)},${y(p.score)}`).join(" ") }));
    for (const p of s.points) {
      line.append(svg("circle", { cx: x(p.turn), cy: y(p.score), r: 3.5, fill: colour,
                                  "data-turn": p.turn, "data-score": p.score },
                      svg("title", {}, `${s.name}: ${formatScore(p.score)} on day ${p.turn}`)));
    }
    root.append(line);
  }
  plot.replaceChildren(root);
  legend.replaceChildren(...series.map((s) => el("li", {}, swatch(s.slot), s.name,
      ...(s.computer ? [el("span", { class: "tag" }, "computer")] : []))));
}

function drawFame(rounds) {
  const box = document.querySelector("#fame .rounds");
  if (!rounds.length) {
    box.replaceChildren(el("p", { class: "empty" }, "No round has ended yet."));
    return;
  }
  box.replaceChildren(...rounds.map((r) => {
    const dates = [r.started && r.ended ? r.started + " to " + r.ended : r.started || r.ended,
                   r.settings ? "settings " + r.settings : ""].filter(Boolean).join(" · ");
    const rows = r.standings.map((s) => el("tr", s.rank === 1 ? { class: "winner" } : {},
        el("td", { class: "rank" }, String(s.rank)), nameCell(s.name, s.computer === true, 0),
        el("td", { class: "score" }, formatScore(s.score))));
    return el("article", { class: "round" }, el("h3", {}, "Round " + r.round),
              el("p", { class: "dates" }, dates),
              el("table", {},
                 el("thead", {}, el("tr", {}, el("th", { class: "num" }, "Rank"),
                                    el("th", {}, "Commander"), el("th", { class: "num" }, "Score"))),
                 el("tbody", {}, ...(rows.length ? rows : [emptyRow(3, "Nobody took part.")]))));
  }));
}

// The league's section after the hall of fame, made while there is a league and removed
// while there is none.
function drawLeague(league) {
  const old = document.getElementById("league");
  if (!league) {
    if (old) old.remove();
    return;
  }
  const head = (...names) => el("thead", {}, el("tr", {}, ...names.map(
      (n) => el("th", n === "Rank" || n === "Total" || n === "Score" || n === "Commanders"
                          ? { class: "num" } : {}, n))));
  const parts = [el("h2", { id: "league-title" }, "League: " + league.name)];
  if (league.updated) {
    parts.push(el("p", { class: "dates" },
                  "As of " + league.updated.slice(0, 10) + " " + league.updated.slice(11, 16)));
  }
  if (!league.boards.length) {
    parts.push(el("p", { class: "empty" }, "No board's standings have come in yet."));
  } else {
    parts.push(el("h3", {}, "Boards, by the total score of their commanders"),
               el("table", { class: "boards" }, head("Rank", "Board", "Address", "Total", "Commanders"),
                  el("tbody", {}, ...league.boards.map((b) => el("tr", b.rank === 1 ? { class: "winner" } : {},
                      el("td", { class: "rank" }, String(b.rank)), el("td", { class: "name" }, b.board),
                      el("td", {}, b.address), el("td", { class: "score" }, formatScore(b.total)),
                      el("td", { class: "rank" }, String(b.commanders)))))));
  }
  const table = (heading, kind, rows) => rows.length ? [el("h3", {}, heading),
      el("table", { class: kind }, head("Rank", "Commander", "Board", "Score"),
         el("tbody", {}, ...rows.map((c) => el("tr", c.rank === 1 ? { class: "winner" } : {},
             el("td", { class: "rank" }, String(c.rank)), el("td", { class: "name" }, c.name),
             el("td", {}, c.board), el("td", { class: "score" }, formatScore(c.score))))))] : [];
  parts.push(...table("Commanders of every board", "commanders", league.commanders),
             ...table("Computer commanders", "computers", league.computers));
  const section = el("section", { id: "league", "aria-labelledby": "league-title" }, ...parts);
  if (old) old.replaceWith(section);
  else document.querySelector("main").append(section);
}

// ----- keeping it current -----

let refreshing = false;

async function refresh() {
  if (refreshing) return;
  refreshing = true;
  try {
    const [scores, history, fame, league] = await Promise.all(
        [SOURCES.scores, SOURCES.history, SOURCES.fame, SOURCES.league].map(fetchDocument));
    const current = readScores(scores);
    const days = readHistory(history);
    drawScores(current, days);
    drawChart(days);
    drawFame(readFame(fame));
    drawLeague(readLeague(league));
    document.getElementById("status").textContent = current.updated
        ? "As of " + current.updated.slice(0, 10) + " " + current.updated.slice(11, 16)
        : current.rows.length ? "" : "No standings are published yet.";
  } finally {
    refreshing = false;
  }
}

refresh();
setInterval(refresh, POLL_MS);
document.addEventListener("visibilitychange", () => {
  if (document.visibilityState === "visible") refresh();
});
