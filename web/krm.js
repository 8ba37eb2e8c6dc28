// The KRM page: a terminal on a WebSocket that carries one login and one visit.
//
// The door speaks code page 437 with ANSI colours, in bytes: each byte from the socket is
// decoded through the table below and written to the terminal; keys go back as bytes (only
// ASCII: the door reads nothing else). The visit is told the terminal's width, at least 80.
"use strict";

// Code page 437, bytes 128 to 255.
const CP437_HIGH =
  "ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»" +
  "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀" +
  "αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0";
// A form feed clears the screen, as on a BBS terminal (krm-cp437 does the same).
const CLEAR_SCREEN = "\x1b[H\x1b[2J";
const FORM_FEED = 12;
const MIN_COLS = 80;
const MIN_ROWS = 25;

function decodeCp437(bytes) {
  let text = "";
  for (const b of bytes) {
    if (b === FORM_FEED) text += CLEAR_SCREEN;
    else text += b < 128 ? String.fromCharCode(b) : CP437_HIGH[b - 128];
  }
  return text;
}

function encodeKeys(data) {
  const out = [];
  for (const ch of data) {
    const c = ch.codePointAt(0);
    if (c < 128) out.push(c);
  }
  return new Uint8Array(out);
}

const status = document.getElementById("status");
const again = document.getElementById("again");
const term = new Terminal({
  cols: MIN_COLS,
  rows: MIN_ROWS,
  convertEol: false,
  cursorBlink: true,
  fontFamily: "'DejaVu Sans Mono', 'Liberation Mono', monospace",
  fontSize: 16,
  scrollback: 1000,
  theme: {
    background: "#000000", foreground: "#aaaaaa",
    black: "#000000", red: "#aa0000", green: "#00aa00", yellow: "#aa5500",
    blue: "#0000aa", magenta: "#aa00aa", cyan: "#00aaaa", white: "#aaaaaa",
    brightBlack: "#555555", brightRed: "#ff5555", brightGreen: "#55ff55",
    brightYellow: "#ffff55", brightBlue: "#5555ff", brightMagenta: "#ff55ff",
    brightCyan: "#55ffff", brightWhite: "#ffffff",
  },
});
const fit = new FitAddon.FitAddon();
term.loadAddon(fit);
term.open(document.getElementById("terminal"));

// As large as the window allows, but never narrower than the door's 80 columns.
function size() {
  const d = fit.proposeDimensions();
  const cols = Math.max(MIN_COLS, Math.min(255, d && d.cols ? d.cols : MIN_COLS));
  const rows = Math.max(MIN_ROWS, d && d.rows ? d.rows : MIN_ROWS);
  if (cols !== term.cols || rows !== term.rows) term.resize(cols, rows);
}

let socket = null;

function connect() {
  size();
  term.reset();
  again.hidden = true;
  status.textContent = "Connecting…";
  // Beside the page, so that a reverse proxy may serve it under a path of its own.
  const url = new URL("visit?cols=" + term.cols, location.href);
  url.protocol = location.protocol === "https:" ? "wss:" : "ws:";
  const ws = new WebSocket(url.href);
  ws.binaryType = "arraybuffer";
  socket = ws;
  ws.onopen = () => {
    status.textContent = "Connected (" + term.cols + " columns).";
    term.focus();
  };
  ws.onmessage = (event) => {
    if (typeof event.data === "string") {
      term.write(event.data);
    } else {
      term.write(decodeCp437(new Uint8Array(event.data)));
    }
  };
  ws.onclose = () => {
    if (socket !== ws) return;
    socket = null;
    term.write("\r\n\x1b[0m");
    status.textContent = "The connection closed at " + new Date().toLocaleTimeString() + ".";
    again.hidden = false;
    again.focus();
  };
}

term.onData((data) => {
  if (socket && socket.readyState === WebSocket.OPEN) socket.send(encodeKeys(data));
});
window.addEventListener("resize", () => {
  // The visit keeps the width it began with; the page only grows the view.
  if (!socket) size();
});
again.addEventListener("click", connect);
// For the page's own test: the screen's text and the line of the cursor.
window.krmScreen = {
  text() {
    const b = term.buffer.active;
    const lines = [];
    for (let i = 0; i < b.length; ++i) lines.push(b.getLine(i).translateToString(true));
    return lines.join("\n");
  },
  cursorLine() {
    const b = term.buffer.active;
    return b.getLine(b.baseY + b.cursorY).translateToString(true);
  },
};
connect();
