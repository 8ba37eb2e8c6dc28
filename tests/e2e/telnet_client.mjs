// A scripted telnet client for the server tests: it connects to 127.0.0.1:PORT, answers the
// server's option negotiation as a real client does (8-bit both ways, window size, and the
// terminal type given, or none), then plays the steps given after the port, and writes every
// data byte the server sent (telnet commands removed) to OUTPUT.
//
//   node telnet_client.mjs PORT OUTPUT [--ttype NAME] STEP...
//
//   expect:TEXT   wait until TEXT has arrived after the previous match
//   send:TEXT     send TEXT; \r in it is a carriage return
//   menu          answer every [PAUSE] with a space until "Choice >" comes
//   wait:SECONDS  do nothing for that long
//   closed        wait until the server closes the connection
//
// Exits 0 when every step is done, 1 (with the screen so far on standard error) when one
// does not come within 20 seconds.
import { createConnection } from "node:net";
import { writeFileSync } from "node:fs";

const IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240;
const BINARY = 0, ECHO = 1, SGA = 3, TTYPE = 24, NAWS = 31;
const TTYPE_IS = 0, TTYPE_SEND = 1;
const WAIT_MS = 20000;

const args = process.argv.slice(2);
const port = Number(args.shift());
const output = args.shift();
let ttype = null;
if (args[0] === "--ttype") {
  args.shift();
  ttype = args.shift();
}
const steps = args;

const received = [];   // data bytes, telnet commands removed
let searchFrom = 0;    // where the next expect: looks from
let closed = false;
let wake = null;       // resolves the step that waits for more bytes

const socket = createConnection({ host: "127.0.0.1", port });
const ours = new Set();     // options this side has agreed to do (WILL sent)
const theirs = new Set();   // options the server has been asked to do (DO sent)

function reply(bytes) { socket.write(Buffer.from(bytes)); }

// As a real client does, offer the window size (and the terminal type) at once, before the
// server asks: telnetd starts the login as soon as the terminal type is settled.
socket.on("connect", () => {
  ours.add(NAWS);
  reply([IAC, WILL, NAWS, IAC, SB, NAWS, 0, 90, 0, 50, IAC, SE]);
  if (ttype !== null) {
    ours.add(TTYPE);
    reply([IAC, WILL, TTYPE]);
  }
});

function negotiate(command, option) {
  if (command === DO) {
    const willing = option === BINARY || option === SGA || option === NAWS ||
        (option === TTYPE && ttype !== null);
    if (!willing) return reply([IAC, WONT, option]);
    if (!ours.has(option)) {
      ours.add(option);
      reply([IAC, WILL, option]);
    }
    // The size again once the server has said it wants it.
    if (option === NAWS) reply([IAC, SB, NAWS, 0, 90, 0, 50, IAC, SE]);
  } else if (command === WILL) {
    const wanted = option === BINARY || option === SGA || option === ECHO;
    if (!wanted) return reply([IAC, DONT, option]);
    if (!theirs.has(option)) {
      theirs.add(option);
      reply([IAC, DO, option]);
    }
  }
}

function subnegotiation(bytes) {
  if (bytes[0] === TTYPE && bytes[1] === TTYPE_SEND && ttype !== null) {
    reply([IAC, SB, TTYPE, TTYPE_IS, ...Buffer.from(ttype, "latin1"), IAC, SE]);
  }
}

// The telnet stream's parser: plain bytes go to received, commands are answered.
let state = "data", command = 0, sub = [];
socket.on("data", (chunk) => {
  for (const b of chunk) {
    switch (state) {
      case "data":
        if (b === IAC) state = "iac"; else received.push(b);
        break;
      case "iac":
        if (b === IAC) { received.push(b); state = "data"; }
        else if (b === DO || b === DONT || b === WILL || b === WONT) { command = b; state = "option"; }
        else if (b === SB) { sub = []; state = "sub"; }
        else state = "data";
        break;
      case "option":
        negotiate(command, b);
        state = "data";
        break;
      case "sub":
        if (b === IAC) state = "subiac"; else sub.push(b);
        break;
      case "subiac":
        if (b === SE) { subnegotiation(sub); state = "data"; }
        else { sub.push(b); state = "sub"; }
        break;
    }
  }
  if (wake) wake();
});
socket.on("close", () => { closed = true; if (wake) wake(); });
socket.on("error", () => { closed = true; if (wake) wake(); });

function text() { return Buffer.from(received).toString("latin1"); }

function save() { writeFileSync(output, Buffer.from(received)); }

function fail(why) {
  save();
  process.stderr.write(`telnet_client: ${why}; the screen so far:\n${text()}\n`);
  process.exit(1);
}

// Waits until test() holds, reading more as it comes; false at the deadline.
async function until(test, deadline) {
  while (!test()) {
    if (closed || Date.now() > deadline) return test();
    await new Promise((resolve) => {
      wake = resolve;
      setTimeout(resolve, 100);
    });
    wake = null;
  }
  return true;
}

async function expect(what) {
  let at = -1;
  const found = await until(() => (at = text().indexOf(what, searchFrom)) >= 0,
                            Date.now() + WAIT_MS);
  if (!found) fail(`no "${what}"`);
  searchFrom = at + what.length;
}

async function menu() {
  const deadline = Date.now() + WAIT_MS * 2;
  while (Date.now() < deadline) {
    const rest = text().slice(searchFrom);
    const choice = rest.indexOf("Choice >");
    const pause = rest.indexOf("[PAUSE]");
    if (choice >= 0 && (pause < 0 || choice < pause)) {
      searchFrom += choice + "Choice >".length;
      return;
    }
    if (pause >= 0) {
      searchFrom += pause + "[PAUSE]".length;
      socket.write(" ");
      continue;
    }
    if (closed) break;
    await until(() => closed || text().length > searchFrom + rest.length, deadline);
  }
  fail("the menu never came");
}

for (const step of steps) {
  if (step.startsWith("expect:")) await expect(step.slice(7));
  else if (step.startsWith("send:")) socket.write(step.slice(5).replaceAll("\\r", "\r"));
  else if (step === "menu") await menu();
  else if (step.startsWith("wait:")) {
    await new Promise((resolve) => setTimeout(resolve, Number(step.slice(5)) * 1000));
  }
  else if (step === "closed") {
    if (!(await until(() => closed, Date.now() + WAIT_MS))) fail("the connection stayed open");
  } else fail(`unknown step ${step}`);
}
save();
socket.destroy();
process.exit(0);
