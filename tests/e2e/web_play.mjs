// The web page in Debian's headless Chromium, driven by playwright-core: a caller registers,
// joins the game, orders a course and speed, looks at the local map (the screenshot), and
// quits; the order is in the game's files. A second visit gives an order and closes the tab:
// a hang-up, and the order is saved. A third caller gives a wrong password and is refused
// before krm starts. The page's code page 437 table agrees with krm-cp437.
//
//   node web_play.mjs URL GAMEDIR SCREENSHOT   (environment: CHROMIUM, KRM_SYSOP_BIN,
//                                               KRM_CP437_BIN, KRM_SOURCE_DIR)
import { createRequire } from "node:module";
import { execFileSync } from "node:child_process";
import { readFileSync, existsSync } from "node:fs";
import path from "node:path";

const [url, game, screenshot] = process.argv.slice(2);
const env = process.env;
const require = createRequire(path.join(env.KRM_SOURCE_DIR, "web", "package.json"));
const { chromium } = require("playwright-core");

const WAIT = 30000;  // generous: the test waits on text, never on time
const PASSWORD = "tank-Commander 7";

function fail(message) {
  console.error("FAIL: " + message);
  process.exit(1);
}

const visitLog = () => (existsSync(path.join(game, "krm.log")) ?
  readFileSync(path.join(game, "krm.log"), "utf8") : "");
const count = (text, part) => text.split(part).length - 1;
const course = () =>
  execFileSync(env.KRM_SYSOP_BIN, ["-d", game, "show", "1"], { encoding: "utf8" });

async function until(what, test, timeout = WAIT) {
  const end = Date.now() + timeout;
  while (Date.now() < end) {
    if (await test()) return;
    await new Promise((r) => setTimeout(r, 100));
  }
  fail("timed out waiting for " + what);
}

// Waits until the cursor's line shows the prompt.
async function prompt(page, text) {
  try {
    await page.waitForFunction((t) => window.krmScreen.cursorLine().includes(t), text,
                               { timeout: WAIT });
  } catch (e) {
    const screen = await page.evaluate(() => window.krmScreen.text()).catch(() => "");
    fail("no prompt \"" + text + "\"; the screen:\n" + screen.trimEnd());
  }
}

async function answer(page, text, keys) {
  await prompt(page, text);
  await page.keyboard.type(keys);
  await page.keyboard.press("Enter");
}

// Answers every [PAUSE] until the menu's prompt comes.
async function menu(page) {
  const end = Date.now() + WAIT * 2;
  while (Date.now() < end) {
    const line = await page.evaluate(() => window.krmScreen.cursorLine());
    if (line.includes("Choice >")) return;
    if (line.includes("[PAUSE]")) {
      await page.keyboard.press("Space");
      await page.waitForFunction((l) => window.krmScreen.cursorLine() !== l, line,
                                 { timeout: WAIT }).catch(() => {});
      continue;
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  fail("the menu never came");
}

async function login(page, name) {
  await page.goto(url);
  await answer(page, "Commander name >", name);
}

async function order(page, heading) {
  await page.keyboard.type("C");
  await answer(page, "Enter new course", String(heading));
  await answer(page, "Enter new speed", "5");
  await page.waitForFunction(() => window.krmScreen.text().includes("New course and speed set"),
                             null, { timeout: WAIT });
  await menu(page);
}

const browser = await chromium.launch({
  executablePath: env.CHROMIUM,
  args: ["--no-sandbox", "--disable-gpu"],
  timeout: 60000,
});
try {
  const context = await browser.newContext({ viewport: { width: 1000, height: 720 } });

  // The code page: every byte as krm-cp437 shows it.
  let page = await context.newPage();
  await page.goto(url);
  await prompt(page, "Commander name >");
  const all = Buffer.from(Array.from({ length: 256 }, (_, i) => i));
  const expected = execFileSync(env.KRM_CP437_BIN, [], { input: all }).toString("utf8");
  const decoded = await page.evaluate(() => decodeCp437(Array.from({ length: 256 }, (_, i) => i)));
  if (decoded !== expected) fail("the page decodes code page 437 unlike krm-cp437");
  const asked = await page.evaluate(() => window.krmScreen.text());
  await page.close();

  // Registration, joining, one order, the local map, quitting.
  page = await context.newPage();
  await login(page, "Web Tester");
  await answer(page, "Register the name? (Y/N) >", "y");
  await answer(page, "Choose a password", PASSWORD);
  await answer(page, "The same password again >", PASSWORD);
  await prompt(page, "[PAUSE]");
  await page.keyboard.press("Space");
  await prompt(page, "Are you sure you want to enter the game? (Y/N)");
  await page.keyboard.type("Y");
  await answer(page, "Enter your commander's name >", "Webster");
  await menu(page);
  await order(page, 90);
  await page.keyboard.type("L");
  await page.waitForFunction(() => window.krmScreen.text().includes("Start X:"), null,
                             { timeout: WAIT });
  await menu(page);
  await page.screenshot({ path: screenshot });
  await page.keyboard.type("Q");
  await prompt(page, "Are you sure? (Y/N)");
  await page.keyboard.type("Y");
  await page.waitForFunction(
      () => document.getElementById("status").textContent.startsWith("The connection closed"),
      null, { timeout: WAIT });
  if (await page.isHidden("#again")) fail("no button to connect again");
  const text = await page.evaluate(() => window.krmScreen.text());
  if (!text.includes("+++ Saving +++")) fail("the visit did not save");
  if (text.includes(PASSWORD)) fail("the password was shown");
  if (!/Course\s+90 degrees/.test(course())) fail("the ordered course 90 is not stored");
  if (!readFileSync(path.join(game, "accounts.krm"), "utf8").includes("Web Tester\t20000\t")) {
    fail("the new commander is not in accounts.krm");
  }

  // Connect again, order, close the tab in the middle of the visit: a hang-up that saves.
  await page.click("#again");
  await answer(page, "Commander name >", "web tester");
  await answer(page, "Password >", PASSWORD);
  await menu(page);
  await order(page, 180);
  await page.close();
  await until("the hung-up visit to end", () => count(visitLog(), "visit end") === 2);
  const ends = visitLog().split("\n").filter((l) => l.includes("visit end"));
  if (!ends[1].endsWith("visit end: hang-up")) fail("the closed tab ended as: " + ends[1]);
  if (!/Course\s+180 degrees/.test(course())) fail("the order of the hung-up visit is not saved");

  // A wrong password never reaches krm.
  page = await context.newPage();
  await login(page, "Web Tester");
  await answer(page, "Password >", "not the password");
  await page.waitForFunction(() => window.krmScreen.text().includes("Wrong name or password."),
                             null, { timeout: WAIT });
  await prompt(page, "Commander name >");
  await page.close();
  const log = visitLog();
  if (count(log, "visit start") !== 2) fail("a wrong password started a visit");
  if (!log.includes("\"Web Tester\": login failed: wrong password")) fail("no failure logged");
  if (!asked.includes("KRM tank combat")) fail("the first page showed no greeting");
  await context.close();
} finally {
  await browser.close();
}
console.log("PASS: the web page registered, played, saved on quit and on a closed tab, refused a wrong password");
